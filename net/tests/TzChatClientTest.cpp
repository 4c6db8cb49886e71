// The protocol side of the discussion window, headless, against a real
// discussion server on 127.0.0.1: three clients in two groups, refusals
// before connecting, the server text's host, several records in one
// notification, and the numbering of the log files.
#include "tz/net/TzChatClient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "TzNetTestKit.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzStanding.h"
#include "tz/kb/TzPath.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzLogonThrottle.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzSocketLoop.h"
#include "tz/net/TzTls.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

constexpr std::time_t kJan2 = 1704190800;  // 01/02/24 10:20 UTC

// A member that writes and reads with blocking calls, outside the loop.
class RawMember : public TzTlsTestClient {
public:
    bool Connect(int port) {
        Options options;
        options.waitSeconds = 20;
        return TzTlsTestClient::Connect(port, options);
    }
    // Reads records until one holds the line.
    bool Heard(const std::string& line) {
        const Lines lines = ReadUntil(line);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

class ClientTestApp : public NetTestApp {
public:
    CTzNet* m_net = nullptr;
    CTzNet* GetNet() override { return m_net; }
    // The discussion is moderated (system-state bit 0x2).
    bool TestSystemState(uint32_t bits) override { return moderated && (bits & 0x2) != 0; }
    bool moderated = false;
};

// A client that keeps what it shows and counts its receive notifications.
class Shown : public CTzChatClient {
public:
    Shown(const std::string& handle, const std::string& group)
        : CTzChatClient([this](const std::string& line) { lines.push_back(line); }) {
        m_strHandle = handle;
        m_strGroup = group;
    }
    void ProcessPendingCRead() override {
        ++notifications;
        CTzChatClient::ProcessPendingCRead();
    }
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    Lines lines;
    int notifications = 0;
};

bool EndsWithPrefix(const Lines& lines, const std::string& prefix) {
    return !lines.empty() && lines.back().starts_with(prefix);
}

class ChatClient : public ::testing::Test {
protected:
    ChatClient() {
        app.m_baseDir = "C:\\ChatClientKB\\";
        app.m_mgr = &mgr;
        app.m_net = &net;
        tz::net::TzSocketLoop::SetForThisThread(loop);
        port = TzFreePort();
        app.WriteProfileInt("Options", "NetOpt", static_cast<int>(NETOPT_CHAT_SERVER));
        app.WriteProfileInt("Network", "NetChatPort", port);
        net.GetNetOpt(true);
    }
    ~ChatClient() override {
        StopServer();
        mgr.StopThreads();
        tz::net::TzSocketLoop::SetForThisThread(nullptr);
        tz::SetClock({});
        fs::remove_all(fs::path(std::getenv("HOME")) / "ChatClientKB");
    }
    // It listens on `port` once this returns: on other ports, when another
    // program took that one meanwhile.
    void StartServer() { ASSERT_NE(server = TzStartChatServer(app, port), nullptr); }
    void StopServer() { TzStopServer(server); }
    // Connects, retrying while the server thread starts to listen.
    bool Connect(CTzChatClient& client, const std::string& serverText) {
        std::string reason;
        for (int attempt = 0; attempt < 2000; ++attempt) {
            if (client.Connect(serverText, port, reason)) return true;
            usleep(5000);
        }
        ADD_FAILURE() << reason;
        return false;
    }
    // Runs the socket loop until done; a generous bound, never a timing claim.
    bool Until(const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) loop->RunOnce(20);
        return done();
    }

    TzServerTestScope scope{"net-chat-client"};
    TzHeadlessMsgWindows& windows = scope.windows;
    ClientTestApp app;
    CTzTaskMgr mgr;
    CTzNetManager net;
    std::shared_ptr<tz::net::TzPollLoop> loop = std::make_shared<tz::net::TzPollLoop>();
    int port = 0;
    CTzChatServer* server = nullptr;
};

TEST_F(ChatClient, ThreeClientsInTwoGroupsSeeTheirGroupOnlyAndTheShutdown) {
    StartServer();
    Shown ann("Ann", "Team"), bob("Bob", "team"), cy("Cy", "Other");
    ASSERT_TRUE(Connect(ann, "127.0.0.1"));
    ASSERT_TRUE(Until([&] { return !ann.lines.empty() && ann.lines.back().starts_with("Ann: has just joined"); }));
    ASSERT_TRUE(Connect(bob, "127.0.0.1:910"));  // the port field counts, not the text after ':'
    ASSERT_TRUE(Until([&] { return EndsWithPrefix(bob.lines, "Bob: has just joined"); }));
    ASSERT_EQ(bob.lines.size(), 3u);
    EXPECT_EQ(bob.lines[0], "Welcome to Team Group Discussion");
    EXPECT_TRUE(bob.lines[1].starts_with("Ann: has just joined the discussion ["));
    ASSERT_TRUE(Connect(cy, "127.0.0.1"));
    ASSERT_TRUE(Until([&] { return EndsWithPrefix(cy.lines, "Cy: has just joined"); }));
    EXPECT_EQ(cy.lines.front(), "Welcome to Other Group Discussion");

    // Two lines of others reach Ann in one notification.
    ASSERT_TRUE(Until([&] { return EndsWithPrefix(ann.lines, "Bob: has just joined"); }));
    ASSERT_TRUE(Until([&] { return EndsWithPrefix(bob.lines, "Bob: has just joined"); }));
    RawMember dan;  // its lines are sent while the loop stands still
    ASSERT_TRUE(dan.Connect(port));
    ASSERT_TRUE(dan.Send(LOGON_REQ, "Dan: joins", {"", "text2", "Dan", "Team", "", "Conversation", "ws"}));
    ASSERT_TRUE(dan.Heard("Dan: joins"));
    ASSERT_TRUE(dan.Send(NUL_REQ, "Dan: one"));
    ASSERT_TRUE(dan.Send(NUL_REQ, "Dan: two"));
    ASSERT_TRUE(dan.Heard("Dan: two"));  // Ann, an older member, was served first
    const int before = ann.notifications;
    ASSERT_TRUE(Until([&] { return ann.Has("Dan: two"); }));
    EXPECT_EQ(ann.notifications, before + 1);
    for (const Shown* c : {&ann, &bob}) {
        EXPECT_EQ(std::count(c->lines.begin(), c->lines.end(), "Dan: one"), 1);
        EXPECT_EQ(std::count(c->lines.begin(), c->lines.end(), "Dan: joins"), 1);
    }
    bob.SendText("hi");
    ASSERT_TRUE(Until([&] { return ann.Has("Bob: hi") && bob.Has("Bob: hi"); }));

    cy.SendText("");
    ASSERT_TRUE(Until([&] { return cy.Has("Cy: "); }));
    for (const Shown* c : {&ann, &bob}) EXPECT_FALSE(c->Has("Cy: "));
    EXPECT_FALSE(cy.Has("Bob: hi") || cy.Has("Dan: one"));

    StopServer();
    for (Shown* c : {&ann, &bob, &cy}) {
        ASSERT_TRUE(Until([&] { return !c->IsConnected(); })) << c->m_strHandle;
        EXPECT_TRUE(EndsWithPrefix(c->lines, "The server has shutdown [")) << c->m_strHandle;
    }
}

// Lines that piled up for a member that did not read reach it whole at the
// shutdown, with the shutdown line last, though they are far more than the
// connection takes at once.
TEST_F(ChatClient, ALongBacklogIsDeliveredWholeBeforeTheShutdownCloses) {
    StartServer();
    Shown ann("Ann", "Team");
    ASSERT_TRUE(Connect(ann, "127.0.0.1"));
    ASSERT_TRUE(Until([&] { return EndsWithPrefix(ann.lines, "Ann: has just joined"); }));
    RawMember dan;  // Ann's loop stands still while Dan talks
    ASSERT_TRUE(dan.Connect(port));
    ASSERT_TRUE(dan.Send(LOGON_REQ, "Dan: joins", {"", "text2", "Dan", "Team", "", "Conversation", "ws"}));
    constexpr int kLines = 3000;
    const std::string filler(2500, 'x');  // far beyond what the kernel buffers hold
    for (int n = 0; n < kLines; ++n) ASSERT_TRUE(dan.Send(NUL_REQ, "Dan: " + std::to_string(n) + filler));
    ASSERT_TRUE(dan.Heard("Dan: " + std::to_string(kLines - 1) + filler));

    server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
    ASSERT_TRUE(Until([&] { return !ann.IsConnected(); }));
    StopServer();
    EXPECT_TRUE(EndsWithPrefix(ann.lines, "The server has shutdown ["));
    int seen = 0;
    for (const std::string& line : ann.lines)
        if (line == "Dan: " + std::to_string(seen) + filler) ++seen;
    EXPECT_EQ(seen, kLines);
}

// The program's client without a token sends the placeholder in the token
// item. Its logons are tokenless: however many, none counts as a failed one,
// none is held back, and the address's standing stays as it was.
TEST_F(ChatClient, LogonsWithoutATokenCountAsNoFailure) {
    StartServer();
    const int logons = static_cast<int>(tz::net::TzLogonThrottle::kFreeFailures) + 3;
    for (int n = 0; n < logons; ++n) {
        Shown ann("Ann", "Team");
        ASSERT_TRUE(Connect(ann, "127.0.0.1"));
        ASSERT_TRUE(Until([&] { return EndsWithPrefix(ann.lines, "Ann: has just joined"); })) << "logon " << n;
        ann.Leave();
    }
    EXPECT_FALSE(app.LoggedPrefix("SCS129 GDF Client 'Ann'"));
    EXPECT_EQ(TzProcessStanding().Of("Ann", "127.0.0.1", TzStanding::Clock::now()), TzStanding::Rank::Unknown);
}

// The set-up wizard keeps the organisation as "License"/"OrgName"; the
// server's summary of a new member's logon shows it.
TEST_F(ChatClient, TheLogonCarriesTheOrganisationTheWizardStored) {
    app.WriteProfileString("License", "OrgName", "Acme Gardens");
    StartServer();
    Shown ann("Ann", "Team");
    ASSERT_TRUE(Connect(ann, "127.0.0.1"));
    ann.SendText("hello");
    ASSERT_TRUE(windows.WaitFor(
        [](const auto& shown) {
            for (const auto& w : shown)
                if (w.caption == "Logon Request" && w.textsShown > 0) return true;
            return false;
        },
        20000));
    for (const auto& w : windows.Windows())
        if (w.caption == "Logon Request") EXPECT_TRUE(w.text.starts_with("Organization \t: Acme Gardens\r\n")) << w.text;
}

// This program's own discussion window is no member that keeps its group:
// with every place taken, a new group from elsewhere takes the place of the
// window's group, and the window's connection is closed. Another program's
// client in a group keeps it.
TEST_F(ChatClient, ThisProgramsOwnWindowHoldsNoGroupAgainstANewOne) {
    server = TzStartChatServer(app, port, [](CTzChatServer& s) {
        for (std::size_t g = 2; g < CTzChatServer::kMaxGroups; ++g) s.AddGroup("G" + std::to_string(g));
    });
    ASSERT_NE(server, nullptr);
    auto logOn = [&](RawMember& member, const std::string& user, const std::string& group) {
        return member.Connect(port) &&
               member.Send(LOGON_REQ, user + ": joins", {"", "", user, group, "", "Conversation", "ws"});
    };
    RawMember held;  // another program's client: its group stays
    ASSERT_TRUE(logOn(held, "Held", "Theirs"));
    ASSERT_TRUE(held.Heard("Held: joins"));
    Shown own("Op", "Mine");
    ASSERT_TRUE(Connect(own, "127.0.0.1"));
    ASSERT_TRUE(Until([&] { return EndsWithPrefix(own.lines, "Op: has just joined"); }));

    RawMember guest;
    ASSERT_TRUE(logOn(guest, "Guest", "Other"));
    ASSERT_TRUE(guest.Heard("Guest: joins"));
    EXPECT_TRUE(Until([&] { return !own.IsConnected(); }));
    held.Send(NUL_REQ, "Held: still here");
    EXPECT_TRUE(held.Heard("Held: still here"));
    EXPECT_FALSE(app.LoggedPrefix("SAS143 Discussion Group 'Theirs'"));
    EXPECT_TRUE(app.LoggedPrefix("SAS143 Discussion Group 'Mine'"));
}

// Under the moderator's name and without a token, this program's own
// discussion window is the moderator; another client of this computer is
// not, whatever name it gives.
TEST_F(ChatClient, OnlyThisProgramsOwnWindowIsTheModeratorWithoutAToken) {
    app.moderated = true;
    app.WriteProfileString("Network", "ChatModerator", "Mod");
    StartServer();
    const Lines command = {"text1", "text2", "Mod", "text4"};
    RawMember local;
    ASSERT_TRUE(local.Connect(port));
    ASSERT_TRUE(local.Send(LOGON_REQ, "Mod: joins", {"", "", "Mod", "Room", "", "Conversation", "ws"}));
    ASSERT_TRUE(local.Heard("Mod: joins"));
    ASSERT_TRUE(local.Send(CMD_REQ, "Clear Discussion", command));
    ASSERT_TRUE(local.Send(NUL_REQ, "Mod: probe"));
    const Lines before = local.ReadUntil("Mod: probe");
    EXPECT_FALSE(std::any_of(before.begin(), before.end(), [](const std::string& line) {
        return line.starts_with("Discussion messages cleared by Moderator");
    }));

    Shown own("Mod", "Room");
    ASSERT_TRUE(Connect(own, "127.0.0.1"));
    own.SendText("here");
    ASSERT_TRUE(local.Heard("Mod: here"));
    CTzNetMsg clear;
    clear.m_nType = CMD_REQ;
    clear.m_strText = "Clear Discussion";
    clear.m_List1 = command;
    ASSERT_TRUE(own.SendNetMsg(clear));
    own.SendText("after");
    const Lines after = local.ReadUntil("Mod: after");
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const std::string& line) {
        return line.starts_with("Discussion messages cleared by Moderator");
    }));
}

TEST_F(ChatClient, RefusedGroupNamesAndMissingServersNeverConnect) {
    for (const std::string& group : Lines{"a\\b", "..", std::string(33, 'g'), std::string()}) {
        Shown c("Ann", group);
        std::string reason;
        EXPECT_FALSE(c.Connect("127.0.0.1", port, reason)) << group;
        EXPECT_NE(reason.find("is not allowed"), std::string::npos) << reason;
    }
    Shown c("Ann", "Team");
    std::string reason;
    EXPECT_FALSE(c.Connect(":904", port, reason));
    EXPECT_EQ(reason, "DHS121 Chat failed, no Server Name provided.");
    EXPECT_FALSE(c.Connect("127.0.0.1", port, reason));  // nobody listens
    EXPECT_NE(reason.find("Reason[connection refused]"), std::string::npos) << reason;
    EXPECT_FALSE(c.IsConnected());
}

TEST_F(ChatClient, LogFilesAreNumberedOneToNineAndTheNinthIsReused) {
    const std::string base = "C:\\ChatClientKB\\";
    const std::string day = base + "GDF\\Team\\G240102";
    CTzPath maker;
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(TzNextChatLogPath(base, "Team", kJan2), day + std::to_string(n) + ".net");
        ASSERT_TRUE(maker.MakeFile(day + std::to_string(n) + ".net"));
    }
    EXPECT_EQ(TzNextChatLogPath(base, "Team", kJan2), day + "9.net");
    EXPECT_EQ(TzNextChatLogPath(base, "Team", kJan2 + 86400), base + "GDF\\Team\\G2401031.net");
}

TEST_F(ChatClient, ANewLogIsMadeAndRecordedForTheGroup) {
    tz::SetClock([] { return kJan2; });
    const std::string base = "C:\\ChatClientKB\\";
    std::string path;
    ASSERT_TRUE(TzOpenNewChatLog(base, "Team", "Annie", path));
    EXPECT_EQ(path, base + "GDF\\Team\\G2401021.net");
    EXPECT_TRUE(fs::exists(fs::path(std::getenv("HOME")) / "ChatClientKB" / "GDF" / "Team" / "G2401021.net"));
    EXPECT_EQ(app.GetProfileString("GDFGroup", "Team", ""), path);
    EXPECT_EQ(app.GetProfileString("GDFHandle", "Team", ""), "Annie");
    ASSERT_TRUE(TzOpenNewChatLog(base, "Team", "Annie", path));
    EXPECT_EQ(path, base + "GDF\\Team\\G2401022.net");
    EXPECT_EQ(TzChatLogProposal(base, "Team", kJan2), base + "GDF\\Team\\G2401021.net");
}

TEST_F(ChatClient, IAmAwayTwiceRestoresTheOptionWord) {
    for (uint32_t first : {0u, NETOPT_AWAY}) {
        net.SetNetOpt(NETOPT_AWAY, first);
        const uint32_t before = net.GetNetOpt(true);
        EXPECT_EQ(TzToggleAway(net), first == 0);
        EXPECT_EQ(net.GetNetOpt(true) & NETOPT_AWAY, first ^ NETOPT_AWAY);
        TzToggleAway(net);
        EXPECT_EQ(net.GetNetOpt(true), before);
    }
}

}  // namespace
