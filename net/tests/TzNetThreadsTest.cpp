// The network manager's threads against stand-in server classes: start by
// class name, start-up by NetOpt, the forced and the orderly stop, the
// heartbeat and the task-list window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "ScriptedAnswerer.h"
#include "TzNetTestKit.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzSTM.h"
#include "tz/platform/Clock.h"

namespace {

constexpr unsigned kWaitMs = 60000;

bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 12000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

class NetThreads : public ::testing::Test {
protected:
    NetThreads() {
        app.m_mgr = &mgr;
        app.SetMainFrame(&frame);
        net.SetStopWait(kWaitMs);
    }
    ~NetThreads() override {
        servers.ignoreStop = false;
        servers.ignoreOrderlyShutdown = false;
        net.StopAllServers();
        app.SetMainFrame(nullptr);
    }
    bool LoggedAt(const std::string& text, int level) const {
        for (const auto& line : app.Lines())
            if (line.text == text && line.level == level) return true;
        return false;
    }

    FakeServerScope scope;  // first made, last gone: the threads end before it
    FakeServers& servers = scope.servers;
    NetTestApp app;
    CTzTaskMgr mgr;
    TimerFrame frame;
    CTzNetManager net;
};

TEST_F(NetThreads, StartUpStartsTheServersThatNetOptAsksFor) {
    const struct {
        int netOpt;
        bool chat;
        bool node;
    } cases[] = {
        {0x704, false, false},  // dialling: nothing at start-up
        {0x500, true, false},
        {0x300, false, true},
    };
    for (const auto& c : cases) {
        app.WriteProfileInt("Options", "NetOpt", c.netOpt);
        const int timers = frame.starts;
        EXPECT_TRUE(net.StartServers());
        EXPECT_EQ(net.IsChatServerRunning(), c.chat) << c.netOpt;
        EXPECT_EQ(net.IsRSOServerRunning(), c.node) << c.netOpt;
        EXPECT_FALSE(net.IsRAOServerRunning());
        EXPECT_EQ(frame.starts, timers + (c.chat || c.node ? 1 : 0));
        for (auto which : {CTzNetManager::kChatServer, CTzNetManager::kRSOServer}) {
            auto* task = dynamic_cast<CTzTask*>(net.GetThread(which));
            if (!task) continue;
            EXPECT_EQ(task->m_strName, which == CTzNetManager::kChatServer ? "Chat Server" : "RSO Server");
            EXPECT_EQ(task->m_nSrvLevel, TZ_TASK_SERVER_LEVEL);
            EXPECT_TRUE(mgr.IsRegistered(task));
            EXPECT_EQ(task->GetThreadPriority(), THREAD_PRIORITY_ABOVE_NORMAL);
        }
        EXPECT_TRUE(net.StopAllServers());
        EXPECT_EQ(servers.deleted, servers.made);
        EXPECT_EQ(mgr.GetCount(), 0u);
    }
    EXPECT_TRUE(app.Logged("KNS121 Start GDF Server."));
    EXPECT_TRUE(app.Logged("KNS123 Start RSO Server."));
}

TEST_F(NetThreads, AClassThatCannotBeMadeDoesNotStart) {
    servers.makeable[CTzNetManager::kChatServer] = false;
    servers.makeable[CTzNetManager::kRAOClient] = false;
    EXPECT_FALSE(net.StartChatServer());
    EXPECT_EQ(net.GetThread(CTzNetManager::kChatServer), nullptr);
    EXPECT_EQ(frame.starts, 1);  // the heartbeat starts all the same
    EXPECT_FALSE(net.StartRAOClient());
    EXPECT_EQ(frame.starts, 1);
    EXPECT_EQ(servers.made, 0);
    EXPECT_FALSE(net.StopChatServer());
}

TEST_F(NetThreads, StartIsRefusedWhileTheMemberIsSetUntilAStopClearsIt) {
    ASSERT_TRUE(net.StartRAOClient());
    EXPECT_TRUE(net.IsRAOClientRunning());
    EXPECT_EQ(net.GetRAOClient(), net.GetThread(CTzNetManager::kRAOClient));
    EXPECT_FALSE(net.StartRAOClient());
    EXPECT_EQ(servers.made, 1);

    // The client ends by itself: its dead object blocks a new start.
    TzThreadHandle client = net.GetThread(CTzNetManager::kRAOClient)->GetHandle();
    ASSERT_TRUE(client.PostThreadMessage(FakeServer::kQuit, 0, 0));
    ASSERT_TRUE(client.WaitForEnd(kWaitMs));
    EXPECT_FALSE(net.IsRAOClientRunning());
    EXPECT_EQ(net.GetRAOClient(), nullptr);
    EXPECT_FALSE(net.StartRAOClient());
    EXPECT_EQ(servers.made, 1);

    net.StopRAOClient();
    EXPECT_TRUE(LoggedAt("KNX130 RAO Client Thread not active.", 10));
    EXPECT_EQ(net.GetThread(CTzNetManager::kRAOClient), nullptr);
    EXPECT_EQ(servers.deleted, 1);
    EXPECT_TRUE(net.StartRAOClient());
    EXPECT_EQ(servers.made, 2);
}

TEST_F(NetThreads, AForcedStopPostsTheStopAndDeletesTheEndedThreadOnce) {
    ASSERT_TRUE(net.StartRAOServer());
    EXPECT_EQ(net.GetRAOServer(), net.GetThread(CTzNetManager::kRAOServer));
    EXPECT_TRUE(net.StopRAOServer());
    EXPECT_EQ(net.GetThread(CTzNetManager::kRAOServer), nullptr);
    EXPECT_EQ(servers.Commands(), std::vector<unsigned>{SRV_CMD_STOP});
    EXPECT_EQ(servers.deleted, 1);
    EXPECT_EQ(mgr.GetCount(), 0u);
    EXPECT_TRUE(LoggedAt("KNS129 Request for RAO Server to shutdown issued.", 47));
    EXPECT_FALSE(net.StopRAOServer());
    EXPECT_EQ(servers.deleted, 1);
}

TEST_F(NetThreads, AThreadThatDoesNotStopInTimeDeletesItsObjectWhenItEnds) {
    servers.ignoreStop = true;
    net.SetStopWait(20);
    ASSERT_TRUE(net.StartChatServer());
    TzThreadHandle chat = net.GetThread(CTzNetManager::kChatServer)->GetHandle();
    EXPECT_TRUE(net.StopChatServer());
    EXPECT_EQ(net.GetThread(CTzNetManager::kChatServer), nullptr);
    EXPECT_EQ(mgr.GetCount(), 0u);
    EXPECT_TRUE(app.Logged("KNX121 Chat Server did not stop in time; it ends on its own."));
    EXPECT_EQ(servers.deleted, 0);  // its thread still runs

    ASSERT_TRUE(chat.PostThreadMessage(FakeServer::kQuit, 0, 0));
    ASSERT_TRUE(chat.WaitForEnd(kWaitMs));
    EXPECT_EQ(servers.deleted, 1);
}

TEST_F(NetThreads, OrderlyStopOfTheNodeServerReturnsAtOnceAndEndsWithinItsTime) {
    const auto node = CTzNetManager::kRSOServer;
    auto nonTicks = [&] {
        std::vector<unsigned> commands = servers.Commands();
        std::erase(commands, SRV_CMD_TICK);
        return commands;
    };
    // The node server that ends on the orderly shut-down: the stop only
    // asks, and a heartbeat after the end reports it and frees the object.
    TzScriptedAnswerer boxes;
    ASSERT_TRUE(net.StartRSOServer());
    EXPECT_TRUE(net.StopRSOServer());
    EXPECT_TRUE(Eventually([&] {
        net.OnNetTimer(NET_TIMER_ID, 0);
        return net.GetThread(node) == nullptr;
    }));
    EXPECT_TRUE(LoggedAt("KNS124 Issue request for RSO Server OrderlyShutdown.", 47));
    EXPECT_TRUE(LoggedAt("KNS124 RSO Server has stopped.", 47));
    EXPECT_EQ(servers.deleted, 1);

    // One that keeps running is stopped by force once the orderly stop time
    // has passed (the clock is simulated); asking again meanwhile changes
    // nothing. Nobody is asked whether to wait on.
    servers.ignoreOrderlyShutdown = true;
    std::atomic<uint64_t> now{1000};
    tz::SetTickSource([&] { return now.load(); });
    ASSERT_TRUE(net.StartRSOServer());
    EXPECT_TRUE(net.StopRSOServer());
    EXPECT_TRUE(net.StopRSOServer());
    now += 14000;
    net.OnNetTimer(NET_TIMER_ID, 0);
    EXPECT_NE(net.GetThread(node), nullptr);
    EXPECT_FALSE(net.StartRSOServer());  // the old one is still stopping
    now += 1000;
    net.OnNetTimer(NET_TIMER_ID, 0);
    tz::SetTickSource({});
    EXPECT_EQ(net.GetThread(node), nullptr);
    EXPECT_TRUE(LoggedAt("KNX124 RSO Server did not stop in order within 15000 ms.", 10));
    EXPECT_TRUE(LoggedAt("KNS124 Request for RSO Server to shutdown issued.", 47));
    EXPECT_TRUE(Eventually([&] { return servers.deleted == 2; }));
    EXPECT_EQ(nonTicks(), (std::vector<unsigned>{SRV_CMD_ORDERLY_SHUTDOWN, SRV_CMD_ORDERLY_SHUTDOWN, SRV_CMD_STOP}));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(net.StopRSOServer());

    // The end of all servers waits for the orderly stop, within its time.
    servers.ignoreOrderlyShutdown = false;
    ASSERT_TRUE(net.StartRSOServer());
    EXPECT_TRUE(net.StopAllServers());
    EXPECT_EQ(net.GetThread(node), nullptr);
    EXPECT_EQ(servers.deleted, 3);
}

TEST_F(NetThreads, ServerCommandsReachOnlyRunningServers) {
    std::string text = "old";
    EXPECT_FALSE(net.WhoAmI());
    EXPECT_FALSE(net.CheckStatus(text));
    EXPECT_EQ(text, "");
    net.ClearDiscussion();
    EXPECT_TRUE(LoggedAt("KNS133 ClearDiscussion requested.", 47));

    ASSERT_TRUE(net.StartRSOServer());
    EXPECT_TRUE(net.WhoAmI());
    EXPECT_TRUE(net.CheckStatus(text));
    EXPECT_FALSE(net.FindSessionUser("ann").has_value());  // this node server offers no sessions
    EXPECT_FALSE(net.ToggleSessionUserOpt("ann", 0x8000));
    ASSERT_TRUE(Eventually([&] { return servers.Commands().size() == 2; }));
    EXPECT_EQ(servers.Commands(), (std::vector<unsigned>{SRV_CMD_WHO_AM_I, SRV_CMD_CHECK_STATUS}));

    struct Ui : CTzCmdUpdate {
        int check = -1;
        void Enable(bool) override {}
        void SetCheck(int c) override { check = c; }
    } ui;
    net.OnUpdateRSOServer(ui);
    EXPECT_EQ(ui.check, 1);
    net.ToggleRSOServer();  // stops it: over once a heartbeat has seen it end
    ASSERT_TRUE(Eventually([&] {
        net.OnNetTimer(NET_TIMER_ID, 0);
        return net.GetThread(CTzNetManager::kRSOServer) == nullptr;
    }));
    net.OnUpdateRSOServer(ui);
    EXPECT_EQ(ui.check, 0);
    net.ToggleChatServer();  // starts it
    EXPECT_TRUE(net.IsChatServerRunning());
}

TEST_F(NetThreads, HeartbeatTicksTheServersAndRefreshesTheTaskListOnEveryEleventhTick) {
    TzHeadlessMsgWindows windows;
    TzMsgWindowFactory* previous = TzSetMsgWindowFactory(&windows);
    ASSERT_TRUE(net.StartChatServer());
    ASSERT_TRUE(net.StartRSOServer());
    ASSERT_TRUE(net.StartRAOServer());
    EXPECT_FALSE(net.OnNetTimer(NET_TIMER_ID + 1, 0));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(net.OnNetTimer(NET_TIMER_ID, 0));
    std::string text;
    ASSERT_TRUE(net.CheckStatus(text));  // queued behind the ticks
    ASSERT_TRUE(Eventually([&] {
        const auto c = servers.Commands();
        return std::count(c.begin(), c.end(), SRV_CMD_CHECK_STATUS) == 3;
    }));
    EXPECT_EQ(servers.ticks[CTzNetManager::kChatServer], 3);
    EXPECT_EQ(servers.ticks[CTzNetManager::kRSOServer], 3);
    EXPECT_EQ(servers.ticks[CTzNetManager::kRAOServer], 0);

    const int timers = frame.starts;
    net.ShowTaskList();
    CTzSTM* taskList = net.GetTaskListTask();
    ASSERT_NE(taskList, nullptr);
    EXPECT_EQ(frame.starts, timers + 1);
    TzThreadHandle window = taskList->GetHandle();
    auto shown = [&](int texts) {
        return windows.WaitFor([&](const auto& w) { return w.size() == 1 && w[0].textsShown >= texts; }, kWaitMs);
    };
    ASSERT_TRUE(shown(1));
    net.ShowTaskList();  // still open: kept
    EXPECT_EQ(net.GetTaskListTask(), taskList);

    for (int i = 0; i < 11; ++i) net.OnNetTimer(NET_TIMER_ID, 0);
    ASSERT_TRUE(shown(2));
    EXPECT_EQ(windows.Windows().size(), 1u);

    // The window is closed: the task manager forgets it, and so does the
    // heartbeat at its next refresh tick.
    ASSERT_TRUE(mgr.PostToTask(taskList, WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0));
    ASSERT_TRUE(window.WaitForEnd(kWaitMs));
    ASSERT_TRUE(Eventually([&] { return mgr.GetCount() == 3; }));
    for (int i = 0; i < 10; ++i) net.OnNetTimer(NET_TIMER_ID, 0);
    EXPECT_EQ(net.GetTaskListTask(), taskList);
    net.OnNetTimer(NET_TIMER_ID, 0);
    EXPECT_EQ(net.GetTaskListTask(), nullptr);
    EXPECT_EQ(windows.Windows()[0].textsShown, 2);
    TzSetMsgWindowFactory(previous);
}

}  // namespace

// The discussion server looks into the node server's sessions from its own
// thread (a moderator's command) while the node server is started and
// stopped: the look never meets an object being deleted.
TEST_F(NetThreads, SessionLookupsFromAnotherThreadWhileTheNodeServerStartsAndStops) {
    std::atomic<bool> done{false};
    std::atomic<int> looks{0};
    std::thread moderator([&] {
        while (!done) {
            EXPECT_FALSE(net.FindSessionUser("ann").has_value());
            EXPECT_FALSE(net.ToggleSessionUserOpt("ann", 0x8000));
            ++looks;
        }
    });
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(net.StartRSOServer()) << i;
        EXPECT_TRUE(net.StopRSOServer()) << i;
        // The stop is over once a heartbeat has seen the server end.
        ASSERT_TRUE(Eventually([&] {
            net.OnNetTimer(NET_TIMER_ID, 0);
            return net.GetThread(CTzNetManager::kRSOServer) == nullptr;
        })) << i;
    }
    EXPECT_TRUE(Eventually([&] { return looks > 0; }));
    done = true;
    moderator.join();
}
