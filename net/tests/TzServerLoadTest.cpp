// The node server under many hostile clients at once, over real TLS
// connections on 127.0.0.x: clients that pipeline requests and never read
// the answers, silent connections from several addresses that would fill
// the connection cap, and many addresses flooding large records within
// their shares. What the server holds is measured on the heap, as the log
// is kept at the program's default level.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <malloc.h>
#include <openssl/ssl.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TZ_LOAD_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TZ_LOAD_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef TZ_LOAD_SANITIZER_ALLOCATOR
#define TZ_LOAD_SANITIZER_ALLOCATOR 0
#endif
#if TZ_LOAD_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNullNet.h"
#include "TzTestFolder.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzNodeServer.h"
#include "tz/net/TzTls.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDefaultLevel = 3;
constexpr const char* kRosesRel = "Garden/HTX/Roses/Roses.htx";  // the log's level unless the profile names another

// The bytes this process holds on its heap now: the sanitizers' count of
// live blocks (their quarantine left out), else the C library's.
std::size_t LiveHeapBytes() {
#if TZ_LOAD_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A base port whose next port is free too (the node server listens there).
int FreeBasePort() {
    for (int tries = 0; tries < 50; ++tries) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                           getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
        close(fd);
        const int base = bound ? ntohs(a.sin_port) : 0;
        if (base <= 0 || base >= 65535) continue;
        int next = socket(AF_INET, SOCK_STREAM, 0);
        a.sin_port = htons(static_cast<uint16_t>(base + 1));
        const bool free = bind(next, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(next);
        if (free) return base;
    }
    return 0;
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

class LoadNet : public CTzNullNet {
public:
    uint32_t GetNetOpt(bool) override { return NETOPT_RSO_SERVER | NETOPT_CHECK_USER; }
    bool TestNetOpt(uint32_t bits) override { return (GetNetOpt(false) & bits) != 0; }
    void GetComputerName(std::string& name) override { name = "HOST1"; }
};

// Keeps the lines the program's log writes at its default level, and the
// refusals and close reasons (level 10), which the tests look for.
class LoadApp : public CTzKbTestApp {
public:
    CTzNet* GetNet() override { return &net; }
    CTzTaskMgr* GetTaskMgr() override { return &mgr; }
    CTzTaskMgr* GetTMgr() override { return &mgr; }
    void AddThread(CTzTask* task, bool ordinary) override { mgr.AddThread(task, ordinary); }
    int RemoveThread(CTzTask* task) override { return mgr.RemoveThread(task); }
    bool DropsLogLine(int level) override { return level > 10; }
    void LogMsg(std::string text, int level) override {
        if (!DropsLogLine(level)) CTzKbTestApp::LogMsg(std::move(text), level);
    }
    // The lines at the default level that begin so.
    std::size_t DefaultLevelLines(const std::string& prefix) const {
        std::size_t n = 0;
        for (const Line& line : Lines())
            if (line.level <= kDefaultLevel && line.text.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    // The code (the first six characters) logged most often at the default
    // level, and how often.
    std::pair<std::string, std::size_t> MostRepeatedDefaultCode() const {
        std::map<std::string, std::size_t> counts;
        std::pair<std::string, std::size_t> most;
        for (const Line& line : Lines()) {
            if (line.level > kDefaultLevel) continue;
            const std::string code = line.text.substr(0, 6);
            if (++counts[code] > most.second) most = {code, counts[code]};
        }
        return most;
    }
    LoadNet net;
    CTzTaskMgr mgr;
};

// The archive form of a record.
std::string Encoded(uint32_t type, const std::string& text, Lines list1 = {}) {
    CTzNetMsg msg;
    msg.m_nType = type;
    msg.m_strText = text;
    msg.m_List1 = std::move(list1);
    return tz::net::TzEncodeNetMsg(msg);
}

// A blocking TLS client from the address given.
class Client {
public:
    ~Client() { Drop(); }
    bool Connect(int port, const std::string& from) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{30, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        const int one = 1;
        setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &source.sin_addr);
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        m_ssl = SSL_new(tz::net::TzClientContext().get());
        SSL_set_fd(m_ssl, m_fd);
        return SSL_connect(m_ssl) == 1;
    }
    // The server has closed the connection (it sends a silent one nothing
    // else).
    bool Closed() const {
        pollfd p{m_fd, POLLIN, 0};
        return m_fd < 0 || poll(&p, 1, 0) != 0;
    }
    // Ends a write or read under way on another thread.
    void Shutdown() {
        if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
    }
    void Drop() {
        if (m_ssl) SSL_free(m_ssl);
        if (m_fd >= 0) close(m_fd);
        m_ssl = nullptr;
        m_fd = -1;
    }
    bool Write(const std::string& bytes) {
        return m_ssl && SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
    }
    bool Receive(CTzNetMsg& msg) {
        char buf[4096];
        while (!m_decoder.HasRecord()) {
            const int got = m_ssl ? SSL_read(m_ssl, buf, sizeof buf) : 0;
            if (got <= 0) return false;
            m_decoder.Feed(std::string_view(buf, std::size_t(got)));
        }
        return m_decoder.Take(msg);
    }
    std::string Logon(const std::string& user, const std::string& id) {
        if (!Write(Encoded(LOGON_REQ, "Service request", {"Org", "secret12", user, id, "", "Modify", "HOST1"})))
            return "(unsent)";
        CTzNetMsg reply;
        return Receive(reply) ? reply.m_strText : "(closed)";
    }

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    tz::net::TzNetMsgDecoder m_decoder;
};

std::string UserRecord(const std::string& id, const std::string& name) {
    return "0<>0<>001<>03/15/24<>12:00:00<>User<>" + id + "<>" + name + "<>" + *TzHashUserToken("secret12") +
           "<>YNYNNNYY<>\r\n";
}

class ServerLoad : public ::testing::Test {
protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN);  // clients write to connections the server closed
        m_kb.CopySample();
        // ann may read the topic (its author, and a member of its group).
        std::string roses = m_kb.Read(kRosesRel);
        roses.replace(roses.find(";author:&Owner"), 14, ";author:ann");
        m_kb.Write(kRosesRel, roses);
        m_kb.Write("TzBUsr.utf",
                   UserRecord("ANN", "ann") + "0<>0<>002<>03/15/24<>12:00:00<>Group<>Garden<><>ANN<>\r\n");
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_SYSTEM;
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_identity = TzTestFolder("sload-id");
        fs::create_directories(m_identity);
        tz::net::TzSetServerIdentityFolder(m_identity.string());
        m_previousWindows = TzSetMsgWindowFactory(&m_windows);
        m_base = FreeBasePort();
        ASSERT_NE(m_base, 0);
        m_app.WriteProfileInt("Network", "NetChatPort", m_base);
        m_app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
    }
    void TearDown() override {
        Stop();
        // The server's threads have ended: the limits they read go back.
        if (m_savedLimits) tz::net::TzSocketLimits() = *m_savedLimits;
        m_app.mgr.StopThreads();
        TzSetMsgWindowFactory(m_previousWindows);
        tz::net::TzSetServerIdentityFolder({});
        fs::remove_all(m_identity);
    }
    bool Start() {
        m_server = new CTzNodeServer;
        m_server->SetAutoDelete(false);
        if (!m_server->CreateThread(false)) return false;
        return Eventually([&] { return m_app.LoggedPrefix("SBS120 RSO Server has Started.") || Ended(); }) &&
               !Ended();
    }
    bool Ended() { return m_server && m_server->WaitForEnd(0); }
    // The socket limits of this test, set before the server starts.
    void SetLimits(const tz::net::TzSockLimits& limits) {
        if (!m_savedLimits) m_savedLimits = tz::net::TzSocketLimits();
        tz::net::TzSocketLimits() = limits;
    }
    // How long the stop took.
    std::chrono::milliseconds Stop() {
        if (!m_server) return {};
        const auto start = Clock::now();
        m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
        m_server->WaitForEnd(TZ_INFINITE);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        delete m_server;
        m_server = nullptr;
        return took;
    }
    std::size_t Sockets() {
        m_server->TzLock();
        const std::size_t n = m_server->m_SocketList.size();
        m_server->TzUnLock();
        return n;
    }
    int Port() const { return m_base + 1; }
    // The time a right logon from this address takes, or a negative time
    // when it is not accepted.
    double RightLogonMillis(const std::string& from) {
        const auto start = Clock::now();
        Client client;
        if (!client.Connect(Port(), from) || client.Logon("ann", "ANN") != "Logon Accepted") return -1;
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    TzKbBuilder m_kb{TzTestFolder("sload")};
    LoadApp m_app;
    fs::path m_identity;
    TzHeadlessMsgWindows m_windows;
    TzMsgWindowFactory* m_previousWindows = nullptr;
    int m_base = 0;
    CTzNodeServer* m_server = nullptr;
    std::optional<tz::net::TzSockLimits> m_savedLimits;
};

// Clients that log on and then pipeline GET_FILE requests (each answered by
// the topic's lines) without ever reading an answer, each on a thread of
// its own until its connection ends.
class NeverReaders {
public:
    NeverReaders(int port, int count, const std::string& addressPrefix) {
        std::string batch;
        for (int i = 0; i < 64; ++i) batch += Encoded(GET_FILE, "Roses.htx");
        for (int i = 0; i < count; ++i) {
            auto client = std::make_unique<Client>();
            const std::string from = addressPrefix + std::to_string(i + 1);
            if (!client->Connect(port, from) || client->Logon("ann", "ANN") != "Logon Accepted") continue;
            Client* c = client.get();
            m_clients.push_back(std::move(client));
            m_threads.emplace_back([this, c, batch] {
                while (!m_done && c->Write(batch)) m_sent += 64;
            });
        }
    }
    ~NeverReaders() { End(); }
    void End() {
        m_done = true;
        for (auto& client : m_clients) client->Shutdown();
        for (std::thread& t : m_threads) t.join();
        m_threads.clear();
        m_clients.clear();
    }
    std::size_t Connected() const { return m_clients.size(); }
    std::size_t Sent() const { return m_sent; }

private:
    std::vector<std::unique_ptr<Client>> m_clients;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_done{false};
    std::atomic<std::size_t> m_sent{0};
};

}  // namespace

// Never-reading clients hold the server only within each connection's
// limits (their output waits at half the output limit, their requests stay
// unread), a right logon from another address gets in at once, no line is
// logged per record at the default level, the connections that read nothing
// for the record time are closed, and a stop ends within its stop time
// while such connections are held.
TEST_F(ServerLoad, ClientsThatNeverReadTheirAnswersStayWithinTheirLimits) {
    tz::net::TzSockLimits limits;
    limits.maxOutput = std::size_t(4) << 20;
    limits.maxInput = std::size_t(1) << 20;
    limits.record = std::chrono::seconds(2);
    SetLimits(limits);
    ASSERT_TRUE(Start());
    m_server->SetTaskStopWait(2000);
    constexpr int kClients = 4;
    const std::size_t before = LiveHeapBytes();
    std::size_t peak = before;
    std::vector<double> logons;
    {
        NeverReaders readers(Port(), kClients, "127.0.1.");
        ASSERT_EQ(readers.Connected(), std::size_t(kClients));
        // Until every connection is held back, then a while longer.
        const auto until = Clock::now() + std::chrono::milliseconds(1500);
        while (Clock::now() < until) {
            peak = std::max(peak, LiveHeapBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int i = 0; i < 5; ++i) logons.push_back(RightLogonMillis("127.0.2.1"));
        peak = std::max(peak, LiveHeapBytes());
        std::printf("never-reading clients sent %zu requests; the heap grew by %zu MiB at most; right logons: "
                    "median %.0f ms\n",
                    readers.Sent(), (peak - std::min(peak, before)) >> 20, Median(logons));
        EXPECT_GT(readers.Sent(), std::size_t(kClients) * 1000);
        // No line per record at the default level.
        EXPECT_EQ(m_app.DefaultLevelLines("IAS127"), 0u);
        // A line per logon at most (user profile, logon accepted).
        const auto [code, times] = m_app.MostRepeatedDefaultCode();
        EXPECT_LE(times, std::size_t(2 * (kClients + 5 + 1))) << code;
        // Each reads nothing for the record time: it is closed.
        EXPECT_TRUE(Eventually([&] { return Sockets() == 0; }, std::chrono::seconds(30)));
        EXPECT_TRUE(m_app.LoggedPrefix("IAX146 Connection 127.0.1.1:"));
    }
    EXPECT_LT(peak - std::min(peak, before), std::size_t(kClients) * 2 * limits.maxOutput)
        << "the heap grew by " << ((peak - before) >> 20) << " MiB";
    for (double ms : logons) EXPECT_GE(ms, 0) << "a right logon was not accepted";
    EXPECT_LT(Median(logons), 1000.0);

    // Held connections do not hold the stop back.
    NeverReaders again(Port(), kClients, "127.0.3.");
    ASSERT_EQ(again.Connected(), std::size_t(kClients));
    ASSERT_TRUE(Eventually([&] { return again.Sent() > std::size_t(kClients) * 1000; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto took = Stop();
    EXPECT_LT(took, std::chrono::milliseconds(2000 + 3000)) << took.count() << " ms";
}

// Silent TLS connections from four addresses, each within its share, that
// come back as soon as they are closed: a right logon from a fifth address
// is accepted: with the cap reached, the connections waiting for their
// logon hold only half of it, and the oldest silent one makes room.
TEST_F(ServerLoad, SilentConnectionsFromFourAddressesLeaveRoomForARightLogon) {
    tz::net::TzSockLimits limits;
    limits.logon = std::chrono::seconds(60);
    SetLimits(limits);
    constexpr int kCap = 20;
    m_app.WriteProfileInt("Network", "MaxConnections", kCap);
    ASSERT_TRUE(Start());
    std::atomic<bool> done{false};
    std::atomic<int> made{0};
    std::vector<std::thread> silent;
    for (int a = 0; a < 4; ++a) {
        silent.emplace_back([&, a] {
            const std::string from = "127.0.4." + std::to_string(a + 1);
            // A share of the cap from each address, each connection made
            // again as soon as the server has closed it.
            std::vector<std::unique_ptr<Client>> held(kCap / 4);
            while (!done) {
                for (auto& client : held) {
                    if (client && !client->Closed()) continue;
                    client = std::make_unique<Client>();
                    if (client->Connect(Port(), from)) ++made;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ASSERT_TRUE(Eventually([&] { return made >= kCap; }));
    int accepted = 0;
    std::vector<double> millis;
    for (int i = 0; i < 10; ++i) {
        const double ms = RightLogonMillis("127.0.5.1");
        if (ms >= 0) {
            ++accepted;
            millis.push_back(ms);
        }
    }
    done = true;
    for (std::thread& t : silent) t.join();
    std::printf("right logons accepted: %d of 10, median %.0f ms\n", accepted, Median(millis));
    EXPECT_GE(accepted, 9);
    EXPECT_TRUE(m_app.LoggedPrefix("SCS140 RSO Connection from 127.0.4."));
}

// Clients of forty addresses, logged on, each send large records faster
// than the server takes them: what the server holds for them all stays
// within its memory budget ("Network"/"MaxServerMemory"), a connection
// holds about one record however large (the input limit counts the record
// begun and what its task has not run), and the memory goes back when they
// have closed.
TEST_F(ServerLoad, FortyAddressesFloodingLargeRecordsStayWithinTheServersBudget) {
    tz::net::TzSockLimits limits;
    limits.maxInput = std::size_t(256) << 10;
    SetLimits(limits);
    constexpr std::size_t kBudgetMiB = 24;
    m_app.WriteProfileInt("Network", "MaxServerMemory", int(kBudgetMiB));
    ASSERT_TRUE(Start());
    constexpr int kAddresses = 40;
    // A replacement of a topic that is not locked: answered "NL", small.
    const std::string record = Encoded(REPLACE_FILE, "Roses.htx", Lines(32, std::string(64 << 10, 'x')));
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kAddresses; ++i) {
        auto client = std::make_unique<Client>();
        const std::string from = "127.0.6." + std::to_string(i + 1);
        ASSERT_TRUE(client->Connect(Port(), from)) << i;
        ASSERT_EQ(client->Logon("ann", "ANN"), "Logon Accepted") << i;
        clients.push_back(std::move(client));
    }
    const std::size_t before = LiveHeapBytes();
    std::atomic<int> sending{kAddresses};
    std::vector<std::thread> senders;
    for (auto& client : clients) {
        Client* c = client.get();
        senders.emplace_back([&, c] {
            for (int i = 0; i < 2 && c->Write(record); ++i) {
            }
            --sending;
        });
    }
    std::size_t peak = before;
    while (sending > 0) {
        peak = std::max(peak, LiveHeapBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& t : senders) t.join();
    const std::size_t grew = peak - std::min(peak, before);
    std::printf("forty addresses flooding: the heap grew by %zu MiB at most\n", grew >> 20);
    // The budget, and what each connection costs besides its records.
    EXPECT_LT(grew, (kBudgetMiB << 20) + kAddresses * (std::size_t(512) << 10)) << (grew >> 20) << " MiB";
    clients.clear();
    ASSERT_TRUE(Eventually([&] { return Sockets() == 0; }));
    EXPECT_TRUE(Eventually([&] { return LiveHeapBytes() < before + (std::size_t(4) << 20); }, std::chrono::seconds(10)))
        << ((LiveHeapBytes() - std::min(LiveHeapBytes(), before)) >> 20) << " MiB left";
}
