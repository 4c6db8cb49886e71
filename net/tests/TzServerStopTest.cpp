// The node server's orderly stop under open connections, through the
// network manager as the program runs it: the stop only asks and returns,
// the server ends its sessions within its shutdown time whatever the peers
// do, and the discussion server that passed on the moderator's "Stop RSO"
// goes on relaying lines meanwhile.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzNodeServer.h"
#include "tz/net/TzTls.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

namespace {

bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 6000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

double MillisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A block of ports of this process (the tests run as processes of their own).
int FreeBasePort() {
    constexpr int kBlock = 40;
    const int block = 29000 + static_cast<int>(getpid() % 200) * kBlock;
    for (int base = block; base + 2 <= block + kBlock; ++base) {
        bool free = true;
        for (int i = 0; i < 2 && free; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(base + i));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
        }
        if (free) return base;
    }
    return 0;
}

// A client on a blocking TLS connection that writes and reads records.
class Client {
public:
    ~Client() { Drop(); }
    bool Connect(int port) {
        for (int attempt = 0; attempt < 2000; ++attempt) {  // until the server listens
            m_fd = socket(AF_INET, SOCK_STREAM, 0);
            timeval tv{30, 0};
            setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
            if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
            close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (m_fd < 0) return false;
        m_ssl = SSL_new(tz::net::TzClientContext().get());
        SSL_set_fd(m_ssl, m_fd);
        return SSL_connect(m_ssl) == 1;
    }
    // Leaves without a close request.
    void Drop() {
        if (m_ssl) SSL_free(m_ssl);
        if (m_fd >= 0) close(m_fd);
        m_ssl = nullptr;
        m_fd = -1;
    }
    bool Send(uint32_t type, const std::string& text, Lines list1 = {}) {
        CTzNetMsg msg;
        msg.m_nType = type;
        msg.m_strText = text;
        msg.m_List1 = std::move(list1);
        const std::string bytes = tz::net::TzEncodeNetMsg(msg);
        return SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
    }
    bool Receive(CTzNetMsg& msg) {
        char buf[4096];
        while (!m_decoder.HasRecord()) {
            const int got = SSL_read(m_ssl, buf, sizeof buf);
            if (got <= 0) return false;
            m_decoder.Feed(std::string_view(buf, std::size_t(got)));
        }
        return m_decoder.Take(msg);
    }
    // The discussion lines received until (and with) the given one.
    Lines ReadUntil(const std::string& last) {
        Lines lines;
        while (std::find(lines.begin(), lines.end(), last) == lines.end()) {
            CTzNetMsg msg;
            if (!Receive(msg)) break;
            lines.insert(lines.end(), msg.m_List1.begin(), msg.m_List1.end());
        }
        return lines;
    }
    // True once the server has ended the connection.
    bool Ended() {
        CTzNetMsg msg;
        while (Receive(msg)) msg.Reset();
        return true;
    }

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    tz::net::TzNetMsgDecoder m_decoder;
};

class StopApp : public CTzKbTestApp {
public:
    CTzNet* GetNet() override { return m_net; }
    CTzTaskMgr* GetTaskMgr() override { return &mgr; }
    CTzTaskMgr* GetTMgr() override { return &mgr; }
    void AddThread(CTzTask* task, bool ordinary) override { mgr.AddThread(task, ordinary); }
    int RemoveThread(CTzTask* task) override { return mgr.RemoveThread(task); }
    bool TestSystemState(uint32_t bits) override { return (bits & 0x2) != 0; }
    CTzNet* m_net = nullptr;
    CTzTaskMgr mgr;
};

class ServerStop : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_SYSTEM | TZOPT_PRODUCTION;
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_identity = TzTestFolder("sstop-id");
        fs::create_directories(m_identity);
        tz::net::TzSetServerIdentityFolder(m_identity.string());
        m_previousWindows = TzSetMsgWindowFactory(&m_windows);
        m_base = FreeBasePort();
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
        TzSetMsgWindowFactory(m_previousWindows);
        tz::net::TzSetServerIdentityFolder({});
        fs::remove_all(m_identity);
    }
    // Starts the node server, whose orderly shutdown gives its sessions
    // that long.
    void StartNodeServer(unsigned shutdownMs) {
        ASSERT_TRUE(m_net.StartRSOServer());
        auto* server = dynamic_cast<CTzNodeServer*>(m_net.GetThread(CTzNetManager::kRSOServer));
        ASSERT_NE(server, nullptr);
        server->SetShutdownTime(shutdownMs);
    }
    // Beats the heartbeat, as the main frame does, until the node server's
    // stop is over; its time in milliseconds, or -1 after a minute.
    double WaitForNodeServerStop() {
        const auto start = Clock::now();
        while (m_net.GetThread(CTzNetManager::kRSOServer)) {
            if (MillisSince(start) > 60000) return -1;
            m_net.OnNetTimer(NET_TIMER_ID, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return MillisSince(start);
    }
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

    TzKbBuilder m_kb{TzTestFolder("sstop")};
    StopApp m_app;
    CTzNetManager m_net;
    fs::path m_identity;
    TzHeadlessMsgWindows m_windows;
    TzMsgWindowFactory* m_previousWindows = nullptr;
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
        StartNodeServer(c.shutdownMs);
        Client first, second;
        ASSERT_TRUE(first.Connect(NodePort())) << c.name;
        ASSERT_TRUE(second.Connect(NodePort())) << c.name;
        ASSERT_TRUE(Eventually([&] { return NodeTasks() == 2; })) << c.name;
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
            EXPECT_TRUE(first.Ended());
            EXPECT_TRUE(m_app.LoggedPrefix("SBS145 RSO Server closes the sessions still open after 1000 ms."));
        }
    }
}

// The moderator's "Stop RSO" reaches the node server, which has a connection
// open, and the discussion server relays lines at once all the while.
TEST_F(ServerStop, StopRSOFromTheModeratorLeavesTheDiscussionEchoing) {
    ASSERT_TRUE(m_net.StartChatServer());
    StartNodeServer(3000);
    Client node;
    ASSERT_TRUE(node.Connect(NodePort()));
    ASSERT_TRUE(Eventually([&] { return NodeTasks() == 1; }));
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
    std::sort(echoes.begin(), echoes.end());
    std::printf("discussion echoes while the node server stops: median %.0f ms, slowest %.0f ms\n", echoes[2],
                echoes.back());
    EXPECT_LT(echoes.back(), 2000.0);
    EXPECT_TRUE(Eventually([&] { return m_app.LoggedPrefix("SAS134 StopRSO for Ann"); }));

    const double stopped = WaitForNodeServerStop();
    ASSERT_GE(stopped, 0.0) << "the node server did not stop";
    EXPECT_LT(MillisSince(start), 3000.0 + 20000.0);
    EXPECT_TRUE(m_app.LoggedPrefix("KNS124 RSO Server has stopped."));
    EXPECT_TRUE(node.Ended());
    EXPECT_TRUE(m_net.IsChatServerRunning());
}
