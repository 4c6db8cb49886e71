// The network options word "Options"/"NetOpt" and its owner, the network
// manager: one default, which the start-up follows and which holds as well
// where there is no manager, and changes made on the word as stored, so that
// threads changing their own bits never undo each other's.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TzNetTestKit.h"
#include "tz/kb/TzOptions.h"

namespace {

constexpr uint32_t kDefaultWord = NETOPT_CHAT | NETOPT_CHAT_SERVER | NETOPT_AUTOSTART | NETOPT_RAO_SERVER;

uint32_t Stored(CTzApp& app) { return static_cast<uint32_t>(app.GetProfileInt("Options", "NetOpt", -1)); }

}  // namespace

// Without a stored word the program starts the discussion server, as the
// default word says, with or without the local wizard's client bit.
TEST(NetOpt, WithoutAStoredWordTheStartUpStartsTheDiscussionServer) {
    FakeServerScope scope;
    NetTestApp app;
    CTzTaskMgr mgr;
    TimerFrame frame;
    app.m_mgr = &mgr;
    app.SetMainFrame(&frame);
    for (uint32_t options : {0u, TZOPT_WIZARD_LOCAL}) {
        app.m_options = options;
        CTzNetManager net;
        EXPECT_TRUE(net.StartServers());
        EXPECT_TRUE(net.IsChatServerRunning()) << options;
        EXPECT_FALSE(net.IsRSOServerRunning()) << options;
        EXPECT_TRUE(net.StopAllServers());
    }
    EXPECT_EQ(scope.servers.deleted, scope.servers.made);
    app.SetMainFrame(nullptr);
}

// The program without the network manager reads and changes the word as the
// manager would: the same default, and only the bits asked for change.
TEST(NetOpt, WithoutTheManagerTheWordHasTheManagersDefaultAndChanges) {
    NetTestApp app;
    for (uint32_t options : {0u, TZOPT_WIZARD_LOCAL}) {
        app.m_options = options;
        CTzNetManager net;
        EXPECT_EQ(TzGetNetOpt(&app, true), net.GetNetOpt(true)) << options;
    }
    app.m_options = 0;
    EXPECT_EQ(TzGetNetOpt(&app, true), kDefaultWord);
    EXPECT_TRUE(TzSetNetOpt(&app, NETOPT_NO_WEB_PROMPT, 0));  // no change: nothing written
    EXPECT_EQ(Stored(app), static_cast<uint32_t>(-1));
    EXPECT_TRUE(TzSetNetOpt(&app, NETOPT_CHAT, NETOPT_NO_WEB_PROMPT));
    EXPECT_EQ(Stored(app), (kDefaultWord & ~NETOPT_RAO_SERVER & ~NETOPT_CHAT) | NETOPT_NO_WEB_PROMPT);
    EXPECT_EQ(TzGetNetOpt(nullptr, true), 0u);
}

// Threads that each switch a bit of their own through the manager, as the
// discussion server, the main frame and the settings do: every change is
// made on the word as stored, so none is undone by another thread's write
// of an older copy, and the manager's copy ends as the stored word.
TEST(NetOpt, ThreadsChangingTheirOwnBitsKeepEachOthersChanges) {
    NetTestApp app;
    CTzNetManager net;
    const uint32_t bits[] = {NETOPT_AWAY, NETOPT_NO_WEB_PROMPT, NETOPT_DIAL, NETOPT_PUBLIC_ACCESS};
    std::atomic<int> undone{0};
    std::vector<std::thread> threads;
    for (uint32_t bit : bits) {
        threads.emplace_back([&net, &app, &undone, bit] {
            for (int i = 0; i < 400; ++i) {
                const uint32_t want = i % 2 == 0 ? bit : 0;
                net.SetNetOpt(bit, want);
                if ((Stored(app) & bit) != want) ++undone;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(undone, 0);
    // Each thread's last change cleared its bit.
    EXPECT_EQ(Stored(app), kDefaultWord & ~NETOPT_RAO_SERVER);
    EXPECT_EQ(net.GetNetOpt(false), kDefaultWord);
}
