// The node server's orderly stop under open connections, through the
// network manager as the program runs it: the stop only asks and returns,
// the server ends its sessions within its shutdown time whatever the peers
// do, and the discussion server that passed on the moderator's "Stop RSO"
// goes on relaying lines meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNetTestKit.h"
#include "TzNodeTestKit.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzNodeServer.h"

using Clock = std::chrono::steady_clock;

namespace {

double MillisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A client on a blocking TLS connection, once the server listens.
class Client : public TzTlsTestClient {
public:
    bool Connect(int port) {
        Options options;
        options.untilListening = true;
        return TzTlsTestClient::Connect(port, options);
    }
};

class StopApp : public TzOwnTaskMgrApp<CTzKbTestApp> {
public:
    CTzNet* GetNet() override { return m_net; }
    bool TestSystemState(uint32_t bits) override { return (bits & 0x2) != 0; }
    // A test under load keeps only the lines up to a level, as the
    // program's log does.
    bool DropsLogLine(int level) override { return level > m_keptLevel; }
    void LogMsg(std::string text, int level) override {
        if (!DropsLogLine(level)) TzOwnTaskMgrApp<CTzKbTestApp>::LogMsg(std::move(text), level);
    }
    CTzNet* m_net = nullptr;
    int m_keptLevel = 1000;
};

class ServerStop : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        m_kb.CopySample();
        if (!m_users.empty()) m_kb.Write("TzBUsr.utf", m_users);
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_SYSTEM | TZOPT_PRODUCTION;
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_base = tz_test::FreePorts(2);
        ASSERT_NE(m_base, 0);
        m_app.WriteProfileInt("Options", "NetOpt",
                              static_cast<int>(NETOPT_CHAT_SERVER | NETOPT_RSO_SERVER | NETOPT_CHECK_USER));
        m_app.WriteProfileInt("Network", "NetChatPort", m_base);
        m_app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
        m_app.WriteProfileString("Network", "ChatModerator", "Ann");
        m_app.m_net = &m_net;
        m_net.GetNetOpt(true);
        // An old wait's question is answered No at once.
        for (int i = 0; i < 10; ++i) m_boxes.Answer(IDNO);
    }
    void TearDown() override {
        m_net.StopAllServers();
        m_app.m_net = nullptr;
        m_app.mgr.StopThreads();
    }
    // Starts the node server, after the discussion server when asked, once
    // they listen: on other ports when another program took one meanwhile.
    // The node server's orderly shutdown gives its sessions that long.
    void StartNodeServer(unsigned shutdownMs, bool withChat = false) {
        auto start = [&](int base) {
            m_base = base;
            m_app.WriteProfileInt("Network", "NetChatPort", m_base);
            const bool chatUp = !withChat || (m_net.StartChatServer() && tz_test::WaitUntilListening(ChatPort(), [&] {
                                                  return !m_net.IsChatServerRunning();
                                              }));
            const bool up = chatUp && m_net.StartRSOServer() &&
                            tz_test::WaitUntilListening(NodePort(), [&] { return !m_net.IsRSOServerRunning(); });
            if (!up) {
                m_net.StopAllServers();
                m_app.ClearLines();
            }
            return up;
        };
        if (!start(m_base)) ASSERT_NE(tz_test::StartOnFreePorts(2, start), 0);
        auto* server = dynamic_cast<CTzNodeServer*>(m_net.GetThread(CTzNetManager::kRSOServer));
        ASSERT_NE(server, nullptr);
        server->SetShutdownTime(shutdownMs);
    }
    // Beats the heartbeat, as the main frame does, until the node server's
    // stop is over; its time in milliseconds, or -1 after a minute.
    double WaitForNodeServerStop() { return TzBeatUntilNodeServerEnds(m_net); }
    // The sessions of the running node server.
    std::size_t NodeTasks() {
        auto* server = dynamic_cast<CTzNodeServer*>(m_net.GetThread(CTzNetManager::kRSOServer));
        if (!server) return 0;
        server->TzLock();
        const std::size_t n = server->m_TaskList.size();
        server->TzUnLock();
        return n;
    }
    int ChatPort() const { return m_base; }
    int NodePort() const { return m_base + 1; }

    TzServerTestScope m_scope{"sstop-id"};
    TzKbBuilder m_kb{TzTestFolder("sstop")};
    StopApp m_app;
    CTzNetManager m_net;
    TzScriptedAnswerer m_boxes;
    int m_base = 0;
    std::string m_users;  // the system user table of the test, when it has one
};

}  // namespace

// Open node connections: peers that leave end their sessions, and the server
// stops as soon as none is left; a peer that stays is closed at the end of
// the shutdown time. The stop itself returns at once either way.
TEST_F(ServerStop, AnOrderlyStopEndsWithinItsTimeWhateverThePeersDo) {
    const struct {
        const char* name;
        unsigned shutdownMs;
        bool peersLeave;
    } cases[] = {
        {"the peers leave", 120000, true},
        {"a peer stays", 1000, false},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(StartNodeServer(c.shutdownMs)) << c.name;
        Client first, second;
        ASSERT_TRUE(first.Connect(NodePort())) << c.name;
        ASSERT_TRUE(second.Connect(NodePort())) << c.name;
        ASSERT_TRUE(TzEventually([&] { return NodeTasks() == 2; })) << c.name;
        m_app.ClearLines();

        const auto start = Clock::now();
        EXPECT_TRUE(m_net.StopRSOServer()) << c.name;
        // Far below the first case's shutdown time, which a stop that waited
        // for the sessions would take.
        EXPECT_LT(MillisSince(start), 10000.0) << c.name << ": the stop waited for the sessions";
        if (c.peersLeave) {
            first.Drop();
            second.Drop();
        }
        const double stopped = WaitForNodeServerStop();
        ASSERT_GE(stopped, 0.0) << c.name << ": the node server did not stop";
        // Ended within its shutdown time, with a generous margin for a busy machine.
        EXPECT_LT(stopped, (c.peersLeave ? 0.0 : double(c.shutdownMs)) + 20000.0) << c.name;
        EXPECT_TRUE(m_app.LoggedPrefix("KNS124 RSO Server has stopped.")) << c.name;
        if (!c.peersLeave) {
            EXPECT_TRUE(first.Drain());
            EXPECT_TRUE(m_app.LoggedPrefix("SBS145 RSO Server closes the sessions still open after 1000 ms."));
        }
    }
}

// The moderator proves her token at her logon: the system user table names
// her.
class ModeratorStop : public ServerStop {
protected:
    ModeratorStop() { m_users = TzUserTableRecord("ANN", "Ann", "YNYNNNYY"); }
};

// The moderator's "Stop RSO" reaches the node server, which has a connection
// open, and the discussion server relays lines all the while.
TEST_F(ModeratorStop, StopRSOFromTheModeratorLeavesTheDiscussionEchoing) {
    // Longer than an echo may take here: the stop's wait for the session shows.
    constexpr unsigned kNodeShutdownMs = 12000;
    ASSERT_NO_FATAL_FAILURE(StartNodeServer(kNodeShutdownMs, true));
    Client node;
    ASSERT_TRUE(node.Connect(NodePort()));
    ASSERT_TRUE(TzEventually([&] { return NodeTasks() == 1; }));
    Client ann;
    ASSERT_TRUE(ann.Connect(ChatPort()));
    ASSERT_TRUE(ann.Send(LOGON_REQ, "Ann: has just joined the discussion",
                         {"Org", "secret12", "Ann", "Team", "", "Conversation", "ws1"}));
    ASSERT_FALSE(ann.ReadUntil("Ann: has just joined the discussion").empty());

    const auto start = Clock::now();
    ASSERT_TRUE(ann.Send(CMD_REQ, "Stop RSO", {"text1", "text2", "Ann", "text4"}));
    std::vector<double> echoes;
    for (int i = 0; i < 5; ++i) {
        const std::string line = "Ann: line " + std::to_string(i);
        const auto sent = Clock::now();
        ASSERT_TRUE(ann.Send(NUL_REQ, line));
        ASSERT_EQ(ann.ReadUntil(line).back(), line);
        echoes.push_back(MillisSince(sent));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double slowest = *std::max_element(echoes.begin(), echoes.end());
    std::printf("discussion echoes while the node server stops: median %.0f ms, slowest %.0f ms\n", TzMedian(echoes),
                slowest);
    // A discussion thread that waited for the node server's stop would give
    // the first echo after the node session's shutdown time.
    EXPECT_LT(slowest, kTzHonestWaitMs);
    EXPECT_TRUE(TzEventually([&] { return m_app.LoggedPrefix("SAS134 StopRSO for Ann"); }));

    // The session's peer leaves: the stop ends without its shutdown time.
    node.Drop();
    const double stopped = WaitForNodeServerStop();
    ASSERT_GE(stopped, 0.0) << "the node server did not stop";
    EXPECT_LT(MillisSince(start), kNodeShutdownMs + 20000.0);
    EXPECT_TRUE(m_app.LoggedPrefix("KNS124 RSO Server has stopped."));
    EXPECT_TRUE(m_net.IsChatServerRunning());
}

namespace {

// True when a connection to the port on 127.0.0.1 is refused: nothing
// listens there any more.
bool PortRefuses(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    int error = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error = errno;
        pollfd p{fd, POLLOUT, 0};
        if (error == EINPROGRESS && poll(&p, 1, 200) == 1) {
            socklen_t len = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
        }
    }
    close(fd);
    return error == ECONNREFUSED;
}

// The servers under clients that flood them, run with short stop times
// (their order kept) and the program's log level.
class StopUnderLoad : public ServerStop {
protected:
    static constexpr unsigned kNodeShutdownMs = 1000;
    static constexpr unsigned kTaskStopWaitMs = 500;
    static constexpr unsigned kChatShutdownMs = 500;
    // The manager's waits, longer than the servers' times with room for a
    // loaded machine: a forced stop is the fault, not a slow one.
    static constexpr unsigned kStopWaitMs = 5000;
    static constexpr unsigned kOrderlyStopMs = 12000;
    // A server has a long queue: a heartbeat that got far ahead of it.
    static constexpr int kQueuedTicks = 20000;

    StopUnderLoad() {
        m_users = TzUserTableRecord("ANN", "ann", "YNYNNNYY") +
                  "0<>0<>002<>03/15/24<>12:00:00<>Group<>Garden<><>ANN<>\r\n";
        m_app.m_keptLevel = 10;
    }
    // The servers' and the manager's own times are in order, then the short
    // ones of the test are set.
    void ShortenTimes(CTzNodeServer& node, CTzChatServer* chat) {
        EXPECT_LT(node.ShutdownTime() + node.TaskStopWait(), m_orderlyStopMs);
        EXPECT_LT(node.TaskStopWait(), m_stopWaitMs);
        if (chat) EXPECT_LT(chat->ShutdownTime(), m_stopWaitMs);
        EXPECT_LE(m_orderlyStopMs + m_stopWaitMs, 20000u) << "the program's exit waits 20 s at most";
        m_net.SetOrderlyStopWait(kOrderlyStopMs);
        m_net.SetStopWait(kStopWaitMs);
        node.SetShutdownTime(kNodeShutdownMs);
        node.SetTaskStopWait(kTaskStopWaitMs);
        if (chat) chat->SetShutdownTime(kChatShutdownMs);
    }
    CTzNodeServer* NodeServer() {
        return dynamic_cast<CTzNodeServer*>(m_net.GetThread(CTzNetManager::kRSOServer));
    }
    CTzChatServer* ChatServer() {
        return dynamic_cast<CTzChatServer*>(m_net.GetThread(CTzNetManager::kChatServer));
    }
    void QueueTicks() {
        for (int i = 0; i < kQueuedTicks; ++i) m_net.OnNetTimer(NET_TIMER_ID, 0);
    }
    // Node clients from 127.0.7.x that flood the port until the test ends:
    // with requests whose answers they never read, or with requests that
    // get no answer, as fast as the server takes them.
    std::unique_ptr<TzNodeFlood> Flood(bool readsNothing) {
        std::string batch;
        for (int i = 0; i < 64; ++i) batch += TzEncodeRecord(readsNothing ? GET_FILE : kUnansweredCode, "Roses.htx");
        auto flood = std::make_unique<TzNodeFlood>(NodePort(), 8, "127.0.7.", batch);
        EXPECT_EQ(flood->Connected(), 8u);
        EXPECT_TRUE(TzEventually([&] { return flood->Writes() > 100; }));
        return flood;
    }
    // A request code no handler takes: the task drops it unanswered.
    static constexpr uint32_t kUnansweredCode = 0x7F0;
    // The manager's own times.
    const unsigned m_orderlyStopMs = m_net.OrderlyStopWait();
    const unsigned m_stopWaitMs = m_net.StopWait();
};

}  // namespace

// Under clients that never read their answers, and under clients whose
// requests keep the server busy, with its queue far behind: Stop RSO goes
// before that queue and the socket work, so the port stops taking
// connections at once, and the orderly stop ends within its time, not
// forced.
TEST_F(StopUnderLoad, StopRSOStopsListeningAtOnceAndEndsInOrderWithinItsTime) {
    for (const bool readsNothing : {true, false}) {
        const char* name = readsNothing ? "never-reading clients" : "pipelined requests";
        ASSERT_NO_FATAL_FAILURE(StartNodeServer(kNodeShutdownMs)) << name;
        CTzNodeServer* node = NodeServer();
        ASSERT_NE(node, nullptr);
        ShortenTimes(*node, nullptr);
        auto flood = Flood(readsNothing);
        QueueTicks();
        m_app.ClearLines();

        const auto start = Clock::now();
        ASSERT_TRUE(m_net.StopRSOServer()) << name;
        double closed = -1, stopped = -1;
        while ((closed < 0 || stopped < 0) && MillisSince(start) < 60000) {
            if (closed < 0 && PortRefuses(NodePort())) closed = MillisSince(start);
            m_net.OnNetTimer(NET_TIMER_ID, 0);
            if (stopped < 0 && !m_net.GetThread(CTzNetManager::kRSOServer)) stopped = MillisSince(start);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::printf("%s: the port closed after %.0f ms, the stop was over after %.0f ms\n", name, closed, stopped);
        ASSERT_GE(closed, 0.0) << name << ": the port still takes connections";
        ASSERT_GE(stopped, 0.0) << name << ": the node server did not stop";
        // Bounds loose enough for a busy machine and the sanitizers; a stop
        // behind the queue took the whole orderly time.
        EXPECT_LT(closed, 5000.0) << name;
        EXPECT_LT(stopped, double(kOrderlyStopMs)) << name;
        EXPECT_FALSE(m_app.LoggedPrefix("KNX124 ")) << name << ": the orderly stop was forced";
        flood.reset();
    }
}

// The end of all servers, as the program's exit runs it, while a discussion
// client that never reads holds megabytes of lines and node clients flood
// the node server: the discussion server ends within the manager's wait
// for it, the node server within its orderly time, and the whole within
// the exit's budget, every thread ended.
TEST_F(StopUnderLoad, TheEndOfAllServersUnderLoadKeepsWithinTheExitsBudget) {
    ASSERT_NO_FATAL_FAILURE(StartNodeServer(kNodeShutdownMs, true));
    CTzNodeServer* node = NodeServer();
    CTzChatServer* chat = ChatServer();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(chat, nullptr);
    ShortenTimes(*node, chat);

    TzChatTestClient silent, talker;
    ASSERT_TRUE(silent.Connect(ChatPort()));
    ASSERT_TRUE(silent.Logon("Cy", "Team"));
    ASSERT_TRUE(talker.Connect(ChatPort()));
    ASSERT_TRUE(talker.Logon("Dee", "Team"));
    ASSERT_FALSE(talker.ReadUntil(TzChatTestClient::Join("Dee")).empty());
    // More than the system's socket buffers take for the silent client.
    const std::string text(8000, 'x');
    for (int batch = 0; batch < 30; ++batch) {
        std::string bytes, last;
        for (int i = 0; i < 100; ++i) {
            last = "Dee: " + std::to_string(batch * 100 + i) + " " + text;
            bytes += TzEncodeRecord(NUL_REQ, last);
        }
        ASSERT_TRUE(talker.WriteBytes(bytes));
        ASSERT_FALSE(talker.ReadUntil(last).empty()) << batch;
    }
    auto flood = Flood(true);
    QueueTicks();
    const TzThreadHandle chatThread = chat->GetHandle();
    const TzThreadHandle nodeThread = node->GetHandle();
    m_app.ClearLines();

    const auto start = Clock::now();
    EXPECT_TRUE(m_net.StopAllServers());
    const double took = MillisSince(start);
    std::printf("the end of all servers took %.0f ms\n", took);
    EXPECT_TRUE(chatThread.WaitForEnd(0)) << "the discussion server still runs";
    EXPECT_TRUE(nodeThread.WaitForEnd(0)) << "the node server still runs";
    EXPECT_FALSE(m_app.LoggedPrefix("KNX121 ")) << "a server did not stop within the manager's wait";
    EXPECT_FALSE(m_app.LoggedPrefix("KNX124 ")) << "the node server's orderly stop was forced";
    EXPECT_LT(took, double(kOrderlyStopMs + kStopWaitMs));
    EXPECT_TRUE(silent.Closed());
}
