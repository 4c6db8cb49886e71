// The node server's orderly stop under open connections, through the
// network manager as the program runs it: the stop only asks and returns,
// the server ends its sessions within its shutdown time whatever the peers
// do, and the discussion server that passed on the moderator's "Stop RSO"
// goes on relaying lines meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNetTestKit.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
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
    CTzNet* m_net = nullptr;
};

class ServerStop : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        m_kb.CopySample();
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
        EXPECT_LT(MillisSince(start), 1000.0) << c.name << ": the stop waited for the sessions";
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

// The moderator's "Stop RSO" reaches the node server, which has a connection
// open, and the discussion server relays lines at once all the while.
TEST_F(ServerStop, StopRSOFromTheModeratorLeavesTheDiscussionEchoing) {
    ASSERT_NO_FATAL_FAILURE(StartNodeServer(3000, true));
    Client node;
    ASSERT_TRUE(node.Connect(NodePort()));
    ASSERT_TRUE(TzEventually([&] { return NodeTasks() == 1; }));
    Client ann;
    ASSERT_TRUE(ann.Connect(ChatPort()));
    ASSERT_TRUE(ann.Send(LOGON_REQ, "Ann: has just joined the discussion",
                         {"Org", "", "Ann", "Team", "", "Conversation", "ws1"}));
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
    EXPECT_LT(slowest, 2000.0);
    EXPECT_TRUE(TzEventually([&] { return m_app.LoggedPrefix("SAS134 StopRSO for Ann"); }));

    const double stopped = WaitForNodeServerStop();
    ASSERT_GE(stopped, 0.0) << "the node server did not stop";
    EXPECT_LT(MillisSince(start), 3000.0 + 20000.0);
    EXPECT_TRUE(m_app.LoggedPrefix("KNS124 RSO Server has stopped."));
    EXPECT_TRUE(node.Drain());
    EXPECT_TRUE(m_net.IsChatServerRunning());
}
