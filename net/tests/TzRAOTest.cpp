// A remote-administration session in one process over real TLS on
// 127.0.0.1: the server with a recording console, the client thread with a
// recording session log and the stand-in operations library. Logon both
// ways with the users' token hashes, operations and their replies, the
// server's close, the leave notice, and a refused connection.
#include "tz/net/TzRAOClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNetTestKit.h"
#include "TzNullNet.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzLogLimiter.h"
#include "tz/net/TzNTask.h"
#include "tz/net/TzRAOServer.h"
#include "tz/net/TzSocket.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// The base of the three ports of a base up to the remote administration's
// (see TzTestPorts.h).
int FreeBasePort() { return tz_test::FreePorts(3); }

class TestNet : public CTzNullNet {
public:
    uint32_t GetNetOpt(bool) override { return netOpt; }
    void GetComputerName(std::string& name) override { name = "HOST1"; }
    void GetSocketErrorText(std::string& text, int) override { text = "Reason[connection refused]"; }
    std::atomic<uint32_t> netOpt{NETOPT_RAO_SERVER};
};

class RAOApp : public TzOwnTaskMgrApp<CTzKbUserApp> {
public:
    CTzNet* GetNet() override { return &net; }
    TestNet net;
};

struct Reply {
    int session;  // the number of the session that handed it on
    uint32_t type;
    std::string text;
    Lines items;
};

// Records what the sessions show and hand to the console, and what the
// administered side's session log is told.
class Recorder : public tz::net::TzRAOConsole, public tz::net::TzRAOSessionLog {
public:
    Recorder() {
        tz::net::TzSetRAOConsole(this);
        tz::net::TzSetRAOSessionLog(this);
    }
    ~Recorder() override {
        tz::net::TzSetRAOConsole(nullptr);
        tz::net::TzSetRAOSessionLog(nullptr);
    }
    void DisplayMessage(const std::string& text) override { Add(m_lines, text); }
    bool ForwardReply(int session, CTzNetMsg* msg) override {
        std::unique_ptr<CTzNetMsg> owned(msg);
        std::lock_guard lock(m_mutex);
        m_replies.push_back({session, msg->m_nType, msg->m_strText, msg->m_List1});
        return true;
    }
    void ConnectFailed(const std::string& reason) override { Add(m_failed, reason); }

    bool Shown(const std::string& text) {
        std::lock_guard lock(m_mutex);
        return std::find(m_lines.begin(), m_lines.end(), text) != m_lines.end();
    }
    // The first reply of that code whose text is `text`, waiting for it.
    std::optional<Reply> Await(uint32_t type, const std::string& text) {
        std::optional<Reply> found;
        TzEventually([&] {
            std::lock_guard lock(m_mutex);
            for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
                if (it->type == type && it->text == text) {
                    found = *it;
                    m_replies.erase(it);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    std::size_t Replies() {
        std::lock_guard lock(m_mutex);
        return m_replies.size();
    }
    Lines Failed() {
        std::lock_guard lock(m_mutex);
        return m_failed;
    }

private:
    void Add(Lines& lines, const std::string& text) {
        std::lock_guard lock(m_mutex);
        lines.push_back(text);
    }
    std::mutex m_mutex;
    Lines m_lines, m_failed;
    std::vector<Reply> m_replies;
};

CTzNetMsg* Request(uint32_t type, const std::string& text, Lines items = {}) {
    auto* msg = new CTzNetMsg;
    msg->m_nType = type;
    msg->m_strText = text;
    msg->m_List1 = std::move(items);
    return msg;
}

class RAOSession : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.CopySample();
        m_kb.Write("TzBUsr.utf", TzUserTableRecord("ANN", "ann", "YNNNNNYY"));
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_SYSTEM;
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_app.m_ann.SetUserID("ANN");
        m_app.m_ann.SetUserToken("secret12");
        m_previousPlugins = TzGetPluginDir();
        TzSetPluginDir(TZ_RAO_TEST_PLUGIN_DIR);
        UseBase(FreeBasePort());
        ASSERT_NE(m_base, 0);
        m_app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
        m_app.WriteProfileString("Network", "NetChatSrvr", "127.0.0.1");
        m_app.net.netOpt = NETOPT_RAO_SERVER | NETOPT_CHECK_USER;
    }
    void TearDown() override {
        StopClient();
        StopServer();
        m_app.mgr.StopThreads();
        TzSetPluginDir(m_previousPlugins);
    }

    // True once the server listens: on other ports, when another program
    // took its port meanwhile.
    bool StartServer() {
        bool up = LaunchServer();
        if (!up && PortTaken())
            tz_test::StartOnFreePorts(3, [&](int base) {
                StopServer();
                m_app.ClearLines();
                UseBase(base);
                up = LaunchServer();
                return up || !PortTaken();
            });
        return up;
    }
    bool LaunchServer() {
        m_server = new CTzRAOServer;
        m_server->SetAutoDelete(false);
        return m_server->CreateThread(false) &&
               TzEventually(
                   [&] { return m_app.Logged("SDS120 RAO Server is Starting.") || m_server->WaitForEnd(0); }) &&
               m_app.Logged("SDS120 RAO Server is Starting.");
    }
    bool PortTaken() const { return m_app.LoggedPrefix("SCS120 StartServer failed in "); }
    void StopServer() { TzStopServer(m_server); }
    // The client reaches the remote administration at base + 2.
    void UseBase(int base) {
        m_base = base;
        m_app.WriteProfileInt("Network", "NetChatPort", m_base);
        m_app.WriteProfileInt("Network", "NetRAOPort", m_base + 2);
    }
    void StartClient() {
        m_client = new CTzRAOClient;
        m_client->SetAutoDelete(false);
        ASSERT_TRUE(m_client->CreateThread(false));
    }
    // Stops the client as the network manager does; its exit code.
    int StopClient() {
        if (!m_client) return 0;
        m_client->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
        m_client->WaitForEnd(TZ_INFINITE);
        uint32_t code = 0;
        m_client->GetExitCode(code);
        delete m_client;
        m_client = nullptr;
        return static_cast<int>(code);
    }
    // Both logons: the client's, then the console's answer to it.
    void LogOnBothWays() {
        ASSERT_TRUE(StartServer());
        StartClient();
        std::optional<Reply> forwarded = m_console.Await(RAO_LOGON_REQ, "Logon Accepted");
        ASSERT_TRUE(forwarded);
        m_session = forwarded->session;
        EXPECT_EQ(forwarded->items[2], "ann");
        EXPECT_TRUE(m_console.Shown("KYS128 Logon Accepted for ann."));
        ASSERT_TRUE(TzEventually([&] { return m_console.Shown("KYS129 Logon accepted by Server system."); }));
        Send(Request(RAO_SRV_LOGON_REQ, "Service request [now]", {"text1", "secret12", "ann", "ANN"}));
        ASSERT_TRUE(m_console.Await(RAO_SRV_LOGON_RPL, "Logon Accepted"));
        EXPECT_TRUE(m_console.Shown("KYS131 Logon accepted by Client system."));
        EXPECT_TRUE(m_console.Shown("KYS127 Logon Accepted for ann."));
    }
    // To the session whose accepted logon the console has.
    void Send(CTzNetMsg* msg) {
        if (!m_server->SendToSession(m_session, msg, false)) {
            delete msg;
            ADD_FAILURE() << "not sent";
        }
    }
    std::size_t LoggedCount(const std::string& text) {
        std::size_t n = 0;
        for (const std::string& line : m_app.Texts()) n += line == text;
        return n;
    }

    TzKbBuilder m_kb{TzTestFolder("rao")};
    RAOApp m_app;
    Recorder m_console;
    TzServerTestScope m_scope{"rao-id"};
    std::string m_previousPlugins;
    int m_base = 0;
    int m_session = 0;
    CTzRAOServer* m_server = nullptr;
    CTzRAOClient* m_client = nullptr;
};

TEST_F(RAOSession, LogsOnBothWaysWithCheckedUsersAndRunsOperations) {
    ASSERT_TRUE(StartServer());
    EXPECT_EQ(m_server->GetFirstTask(), nullptr);
    ASSERT_NO_FATAL_FAILURE(StartClient());
    std::optional<Reply> logon = m_console.Await(RAO_LOGON_REQ, "Logon Accepted");
    ASSERT_TRUE(logon);
    m_session = logon->session;
    EXPECT_TRUE(m_server->IsProvedSession(m_session));
    // Before the console's own logon the administered side runs nothing.
    Send(Request(RUN_PROCESS, "GetSystemFiles"));
    Send(Request(RAO_SRV_LOGON_REQ, "Service request [now]", {"text1", "secret12", "ann", "ANN"}));
    ASSERT_TRUE(m_console.Await(RAO_SRV_LOGON_RPL, "Logon Accepted"));

    // Two operations in a row load the library once.
    for (int run = 0; run < 2; ++run) {
        Send(Request(RUN_PROCESS, "GetSystemEnvironment"));
        std::optional<Reply> reply = m_console.Await(RUN_PROCESS_RPL, "GetSystemEnvironment");
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->items.size(), 6u);
        EXPECT_EQ(reply->items[5], "Loaded 1");
    }
    EXPECT_TRUE(m_console.Shown("KYS125 Process 'GetSystemEnvironment' is being run now."));
    // The environment request answers through the client with its own code.
    Send(Request(GET_ENVIRONMENT, ""));
    std::optional<Reply> environment = m_console.Await(GET_ENVIRONMENT, "");
    ASSERT_TRUE(environment);
    ASSERT_EQ(environment->items.size(), 33u);
    EXPECT_EQ(environment->items[14], "********");
    EXPECT_EQ(environment->items[17], "********");
    // A name that is no operation is answered unrun.
    Send(Request(RUN_PROCESS, "FormatDisk"));
    EXPECT_TRUE(m_console.Await(RUN_PROCESS_RPL, "SDE120 Unable to locate FormatDisk"));
    EXPECT_EQ(m_console.Replies(), 0u);  // none for the request before the logon
}

TEST_F(RAOSession, AWrongTokenIsRefusedAndNeverReachesTheConsole) {
    m_app.m_ann.SetUserToken("secret13");
    ASSERT_TRUE(StartServer());
    StartClient();
    EXPECT_TRUE(TzEventually([&] { return m_console.Shown("KYS129 Logon rejected by Server system!"); }));
    // The refused logon never reaches the console, and nothing of the
    // console goes to the refused session.
    EXPECT_FALSE(m_server->IsProvedSession(1));
    std::unique_ptr<CTzNetMsg> logon(
        Request(RAO_SRV_LOGON_REQ, "Service request [now]", {"text1", "secret12", "ann", "ANN"}));
    EXPECT_FALSE(m_server->SendToSession(1, logon.get(), false));
    EXPECT_FALSE(m_server->SendToSession(1, logon.get(), true));
    EXPECT_EQ(m_console.Replies(), 0u);
}

TEST_F(RAOSession, TheServersCloseDropsTheConnectionButNotTheThread) {
    ASSERT_NO_FATAL_FAILURE(LogOnBothWays());
    Send(Request(CLOSE_REQ, "bye"));
    ASSERT_TRUE(TzEventually([&] { return m_server->GetFirstTask() == nullptr; }));
    EXPECT_FALSE(m_client->WaitForEnd(0));
    // Stopped without connection: no leave notice, exit code -8.
    EXPECT_EQ(StopClient(), tz::net::kRAONoConnection);
    EXPECT_EQ(LoggedCount("SES900 TzRAOClient is Stopping."), 1u);
}

TEST_F(RAOSession, StoppingWhileConnectedSendsOneLeaveNotice) {
    ASSERT_NO_FATAL_FAILURE(LogOnBothWays());
    EXPECT_EQ(StopClient(), 0);
    ASSERT_TRUE(TzEventually([&] { return m_server->GetFirstTask() == nullptr; }));
    std::size_t notices = 0;
    for (const std::string& line : m_app.Texts()) notices += line.find("'ann: has left RO session'") != std::string::npos &&
                                                             line.rfind("SBS131 ReadMsg", 0) == 0;
    EXPECT_EQ(notices, 1u);
}

TEST_F(RAOSession, ARefusedConnectionAsksToRetryAndEndsWithoutConnection) {
    TzScriptedAnswerer boxes;
    boxes.Answer(IDOK);
    boxes.Answer(IDYES);  // a second attempt, refused again
    boxes.Answer(IDOK);
    boxes.Answer(IDNO);
    StartClient();  // nothing listens on the port
    ASSERT_TRUE(m_client->WaitForEnd(TZ_INFINITE));
    uint32_t code = 0;
    ASSERT_TRUE(m_client->GetExitCode(code));
    EXPECT_EQ(static_cast<int>(code), tz::net::kRAONoConnection);
    delete m_client;
    m_client = nullptr;
    const Lines texts = boxes.Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "SES125 Start RO Client failed in Connect with RC '10061' \r\nSES125 Reason[connection refused]");
    EXPECT_EQ(texts[1], "Failed to connect to server\nTry again?");
    EXPECT_EQ(texts[3], texts[1]);
    EXPECT_TRUE(m_app.Logged("SES900 TzRAOClient is Stopping."));
    const Lines failed = m_console.Failed();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find("Reason[connection refused]"), std::string::npos);
}

// A connection to the administration port as an outsider makes it: records
// written as they are, without the administered side's client.
class RAOPort : public RAOSession {
protected:
    bool ConnectRaw(TzTlsTestClient& raw) {
        TzTlsTestClient::Options options;
        options.waitSeconds = 20;
        options.untilListening = true;
        return raw.Connect(m_base + 2, options);
    }
    static std::string Logon() {
        return TzEncodeRecord(RAO_LOGON_REQ, "Service request [now]", {"text1", "secret12", "ann", "ANN"});
    }
    // The first 4 KiB of a record of a code no side of a session sends.
    static std::string OddRecordStart() {
        return TzEncodeRecord(0x3FF, std::string(tz::net::kMaxTextChars, 'x')).substr(0, 4096);
    }
};

// The port takes only what the administered side sends: a record of any
// other code ends the connection at its code, before the logon and after
// it, and its body is never awaited. The port goes on serving.
TEST_F(RAOPort, ARecordOfACodeTheAdministeredSideNeverSendsEndsTheConnectionAtItsCode) {
    ASSERT_TRUE(StartServer());
    for (const bool loggedOn : {false, true}) {
        SCOPED_TRACE(loggedOn ? "after the logon" : "before the logon");
        TzTlsTestClient raw;
        ASSERT_TRUE(ConnectRaw(raw));
        if (loggedOn) {
            ASSERT_TRUE(raw.WriteBytes(Logon()));
            CTzNetMsg answer;
            ASSERT_TRUE(raw.Receive(answer));
            ASSERT_EQ(answer.m_strText, "Logon Accepted");
        }
        raw.WriteBytes(OddRecordStart());  // may fail: the server closes at the code
        EXPECT_TRUE(raw.Drain());
        TzForgetFailedHashChecks();  // the fault put this address under a penalty
    }
    StartClient();
    EXPECT_TRUE(m_console.Await(RAO_LOGON_REQ, "Logon Accepted"));
}

// What an outsider sends before its logon is not logged record by record,
// even when the operator asked for the detail lines: a few of each code,
// then one line with how many more were left out.
TEST_F(RAOPort, RecordsBeforeTheLogonAreNotLoggedOneByOne) {
    ASSERT_TRUE(StartServer());
    constexpr int kRecords = 60;
    TzTlsTestClient raw;
    ASSERT_TRUE(ConnectRaw(raw));
    std::string burst;
    for (int i = 0; i < kRecords; ++i) burst += TzEncodeRecord(RUN_PROCESS_RPL, "GetEnvironment");
    ASSERT_TRUE(raw.WriteBytes(burst + Logon()));
    CTzNetMsg answer;
    ASSERT_TRUE(raw.Receive(answer));
    EXPECT_EQ(answer.m_strText, "Logon Accepted");
    std::size_t taskLines = 0, readLines = 0;
    for (const std::string& line : m_app.Texts()) {
        taskLines += line.rfind("KYS138 TzNTask[", 0) == 0 && line.find(" 129 ") != std::string::npos;
        readLines += line.rfind("SBS131 ReadMsg[", 0) == 0 && line.find(" 129 ") != std::string::npos;
    }
    EXPECT_LE(taskLines, tz::net::TzLogLimiter::kPerSource);
    EXPECT_LE(readLines, tz::net::TzLogLimiter::kPerSource);
}

// The administered side takes only what the console's server sends: a
// record of any other code ends its connection (the thread stays until it
// is stopped), and the session ends at the server.
TEST_F(RAOSession, TheAdministeredSideEndsItsConnectionAtACodeNoConsoleSends) {
    ASSERT_NO_FATAL_FAILURE(LogOnBothWays());
    Send(Request(0x3FF, std::string(64 << 10, 'x')));
    EXPECT_TRUE(TzEventually([&] { return m_server->GetFirstTask() == nullptr; }));
    EXPECT_TRUE(m_app.Logged("SEX 133 ReceiveMsg Excception"));
    EXPECT_FALSE(m_client->WaitForEnd(0));
    EXPECT_EQ(StopClient(), tz::net::kRAONoConnection);
}

TEST(RAOClientOperations, AMissingLibraryOrExportIsReportedAndTriedAgain) {
    RAOApp app;
    TzScriptedAnswerer boxes;
    const std::string previous = TzGetPluginDir();
    const fs::path empty = TzTestFolder("rao-noplugins");
    fs::create_directories(empty);
    TzSetPluginDir(empty.string());
    CTzRAOClient client;
    CTzNetMsg msg;
    EXPECT_EQ(client.RunOperation("GetEnvironment", &msg), 0);
    EXPECT_TRUE(app.Logged("SDE120 Unable to load TzBDLL05.DLL"));
    TzSetPluginDir(TZ_RAO_TEST_PLUGIN_DIR);
    EXPECT_EQ(client.RunOperation("GetEnvironment", &msg), 1);  // tried again
    EXPECT_EQ(msg.m_List1.size(), 33u);
    EXPECT_EQ(client.RunOperation("TzPluginAttach", &msg), 0);  // no operation: never looked up
    EXPECT_TRUE(app.Logged("SDE120 Unable to locate TzPluginAttach"));
    EXPECT_EQ(boxes.Texts(), (Lines{"SDE120 Unable to load TzBDLL05.DLL", "SDE120 Unable to locate TzPluginAttach"}));
    TzSetPluginDir(previous);
    fs::remove_all(empty);
}

}  // namespace
