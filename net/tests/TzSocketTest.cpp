// Connections over TLS 1.3 on 127.0.0.1 between framework threads, and the
// peers that must be refused or closed: plain TCP, stalled handshakes,
// malformed records, stalled records, peers that stop reading.
#include "tz/net/TzSockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/ssl.h>

#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzResolve.h"
#include "tz/net/TzTls.h"
#include "tz/platform/Thread.h"

using namespace tz::net;
namespace fs = std::filesystem;

namespace {

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(char(b));
    return s;
}

const std::string kLogonBytes = Bytes({0x10, 0, 5}) + "Topic" + Bytes({1, 0, 5}) + "token";
const std::string kCloseBytes = Bytes({1, 0, 0, 0, 0});

// Waits (pumping nothing) until done; a generous bound, never a timing claim.
bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

struct Got {
    uint32_t type;
    std::string text;
    std::vector<std::string> list1;
    bool onOwnThread;
};

constexpr unsigned kFlood = 0x8101;       // send wParam records of 1 MiB to every connection
constexpr unsigned kAbortAndSend = 0x8102;
constexpr unsigned kCloseAll = 0x8103;
constexpr unsigned kTakeWriter = 0x8104;  // keep a writer of the newest connection
constexpr unsigned kResume = 0x8105;      // resume every connection after a writer's Pending
constexpr unsigned kTakeAll = 0x8106;     // stop holding and take every record waiting
constexpr unsigned kStall = 0x8107;       // keep the thread from its sockets while `stalled`

// A server thread: listens on a port of 127.0.0.1 and echoes every record.
class TestServer : public CTzThread, public TzServerSockOwner {
public:
    std::atomic<uint16_t> port{0};
    std::atomic<bool> started{false};
    std::atomic<bool> abortSeen{false};

    std::vector<Got> Received() {
        std::lock_guard lock(m_mutex);
        return m_got;
    }
    std::vector<std::string> Closed() {
        std::lock_guard lock(m_mutex);
        return m_closed;
    }
    std::size_t Connections() {
        std::lock_guard lock(m_mutex);
        return m_clients.size();
    }
    // The writer of the newest connection at the last kTakeWriter.
    TzSocketWriter Writer() {
        std::lock_guard lock(m_mutex);
        return m_writer;
    }
    std::atomic<int> writersTaken{0};
    bool echo = true;
    bool oneAtATime = false;  // ends each read loop after one record
    std::atomic<bool> hold{false};        // takes no record, only counts those waiting
    std::atomic<std::size_t> waiting{0};  // as the last notification found them
    bool handsOnAfterPeerLeft = true;
    std::atomic<bool> stalled{false};
    std::atomic<bool> inStall{false};

    // The records of the type, as received.
    std::size_t ReceivedOf(uint32_t type) {
        std::lock_guard lock(m_mutex);
        return std::size_t(std::count_if(m_got.begin(), m_got.end(), [&](const Got& g) { return g.type == type; }));
    }

protected:
    bool InitInstance() override {
        m_thread = TzGetCurrentThreadId();
        m_listen = new CTzListeningSocket(this);
        if (m_listen->Listen(0, "127.0.0.1")) port = m_listen->LocalPort();
        started = true;
        return true;
    }
    int ExitInstance() override {
        for (CTzClientSocket* c : m_clients) delete c;
        delete m_listen;
        return CTzThread::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam) override {
        std::vector<CTzClientSocket*> clients;
        {
            std::lock_guard lock(m_mutex);
            clients = m_clients;
        }
        if (message == kFlood) {
            for (TzWParam i = 0; i < wParam; ++i) {
                for (CTzClientSocket* c : Clients()) {
                    CTzNetMsg big;
                    big.m_nType = 2;
                    big.m_strText.assign(size_t(1) << 20, 'f');
                    c->SendMsg(&big);
                }
            }
        } else if (message == kAbortAndSend && !clients.empty()) {
            clients.front()->Abort();
            CTzNetMsg m;
            m.m_nType = CLOSE_REQ;
            clients.front()->SendMsg(&m);
            abortSeen = clients.front()->IsAborted();
        } else if (message == kCloseAll) {
            std::lock_guard lock(m_mutex);
            for (CTzClientSocket* c : m_clients) delete c;
            m_clients.clear();
        } else if (message == kTakeWriter && !clients.empty()) {
            std::lock_guard lock(m_mutex);
            m_writer = clients.back()->Writer();
            ++writersTaken;
        } else if (message == kResume) {
            for (CTzClientSocket* c : clients) c->Resume();
        } else if (message == kStall) {
            inStall = true;
            while (stalled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            inStall = false;
        } else if (message == kTakeAll) {
            hold = false;
            for (CTzClientSocket* c : clients)
                while (c->HasRecord()) ProcessPendingRead(c);
        }
    }

    void ProcessPendingAccept() override {
        auto* c = new CTzClientSocket(this);
        if (!m_listen->Accept(*c)) {
            delete c;
            return;
        }
        c->Init();
        std::lock_guard lock(m_mutex);
        m_clients.push_back(c);
    }
    bool ProcessPendingRead(CTzClientSocket* socket) override {
        if (hold) {
            waiting = socket->RecordsReady();
            return false;
        }
        CTzNetMsg msg;
        socket->ReceiveMsg(&msg);
        {
            std::lock_guard lock(m_mutex);
            m_got.push_back({msg.m_nType, msg.m_strText, msg.m_List1, TzGetCurrentThreadId() == m_thread});
        }
        if (echo) socket->SendMsg(&msg);
        return !oneAtATime;
    }
    void CloseTzSession(CTzClientSocket* socket, CTzNetMsg*) override {
        std::lock_guard lock(m_mutex);
        m_closed.push_back(socket->PeerAddress());
        std::erase(m_clients, socket);
        delete socket;
    }
    bool IsChatServer() override { return false; }
    bool AddMessage(CTzClientSocket*, CTzNetMsg*) override { return false; }
    bool HandsOnAfterPeerLeft(const CTzClientSocket&, tz::net::CTzSocket::Leaving) override { return handsOnAfterPeerLeft; }

private:
    std::vector<CTzClientSocket*> Clients() {
        std::lock_guard lock(m_mutex);
        return m_clients;
    }
    unsigned m_thread = 0;
    CTzListeningSocket* m_listen = nullptr;
    std::mutex m_mutex;
    std::vector<CTzClientSocket*> m_clients;  // changed on the server thread only
    std::vector<Got> m_got;
    std::vector<std::string> m_closed;
    TzSocketWriter m_writer;
};

constexpr unsigned kConnect = 0x8201;  // wParam: the port
constexpr unsigned kSend = 0x8202;     // lParam: a CTzNetMsg* to send and delete

// A client thread with the remote-administration client's socket.
class TestClient : public CTzThread, public TzROSockOwner {
public:
    std::atomic<int> connected{0};  // 1 connected, -1 refused
    std::vector<Got> Received() {
        std::lock_guard lock(m_mutex);
        return m_got;
    }

protected:
    bool InitInstance() override {
        m_thread = TzGetCurrentThreadId();
        return true;
    }
    int ExitInstance() override {
        delete m_socket;
        return CTzThread::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        if (message == kConnect) {
            m_socket = new CTzROSocket(this);
            connected = m_socket->Connect("127.0.0.1", static_cast<uint16_t>(wParam)) ? 1 : -1;
        } else if (message == kSend) {
            std::unique_ptr<CTzNetMsg> msg(reinterpret_cast<CTzNetMsg*>(lParam));
            m_socket->WriteMsg(*msg);
        }
    }
    void ProcessPendingRead() override {
        CTzNetMsg msg;
        if (!m_socket->ReadMsg(msg)) return;
        std::lock_guard lock(m_mutex);
        m_got.push_back({msg.m_nType, msg.m_strText, msg.m_List1, TzGetCurrentThreadId() == m_thread});
    }

private:
    unsigned m_thread = 0;
    CTzROSocket* m_socket = nullptr;
    std::mutex m_mutex;
    std::vector<Got> m_got;
};

// A blocking TCP connection of the test thread, with or without TLS.
class RawPeer {
public:
    ~RawPeer() {
        if (m_ssl) SSL_free(m_ssl);
        if (m_fd >= 0) close(m_fd);
    }
    // smallWindow keeps the kernel from taking megabytes for a peer that
    // does not read.
    bool Connect(uint16_t port, bool tls, bool smallWindow = false) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{10, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (smallWindow) {
            int size = 4096;
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        if (!tls) return true;
        m_ssl = SSL_new(TzClientContext().get());
        SSL_set_fd(m_ssl, m_fd);
        return SSL_connect(m_ssl) == 1;
    }
    uint16_t LocalPort() const {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(LocalPort()); }
    // The end of this side's stream; it can still read.
    void EndSending() { ::shutdown(m_fd, SHUT_WR); }
    // A close that resets the connection.
    void BreakOff() {
        const linger hard{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        close(m_fd);
        m_fd = -1;
    }
    bool Write(const std::string& bytes) {
        if (m_ssl) return SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
        return send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // Exactly n bytes, or fewer when the peer closes (or 10 s pass).
    std::string Read(std::size_t n) {
        std::string out;
        char buf[4096];
        while (out.size() < n) {
            int got = m_ssl ? SSL_read(m_ssl, buf, int(std::min(n - out.size(), sizeof buf)))
                            : int(recv(m_fd, buf, std::min(n - out.size(), sizeof buf), 0));
            if (got <= 0) break;
            out.append(buf, size_t(got));
        }
        return out;
    }
    // The next whole record, or false when the connection ends first.
    bool ReadRecord(CTzNetMsg& msg) {
        char buf[4096];
        while (!m_decoder.HasRecord()) {
            if (m_decoder.Failed()) return false;
            const int got = m_ssl ? SSL_read(m_ssl, buf, sizeof buf) : int(recv(m_fd, buf, sizeof buf, 0));
            if (got <= 0) return false;
            m_decoder.Feed(std::string_view(buf, std::size_t(got)));
        }
        return m_decoder.Take(msg);
    }
    // True when the peer ends the connection (reading until it does).
    bool ClosedByPeer() {
        char buf[4096];
        for (;;) {
            int got = m_ssl ? SSL_read(m_ssl, buf, sizeof buf) : int(recv(m_fd, buf, sizeof buf, 0));
            if (got > 0) continue;
            if (got < 0 && !m_ssl && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
            if (got < 0 && m_ssl && SSL_get_error(m_ssl, got) == SSL_ERROR_SYSCALL &&
                (errno == EAGAIN || errno == EWOULDBLOCK))
                return false;
            return true;
        }
    }

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    TzNetMsgDecoder m_decoder;
};

class SockTls : public ::testing::Test {
protected:
    void SetUp() override {
        folder = TzTestFolder("sock-tls");
        fs::remove_all(folder);
        fs::create_directories(folder);
        TzSetServerIdentityFolder(folder.string());
        saved = TzSocketLimits();
        // Short enough that the refusals come soon, and many times what a
        // handshake, a record's pieces and a connection take under a
        // sanitizer on a busy machine.
        TzSocketLimits().handshake = std::chrono::milliseconds(5000);
        TzSocketLimits().record = std::chrono::milliseconds(2000);
        TzSocketLimits().connect = std::chrono::milliseconds(10000);
    }
    void TearDown() override {
        for (CTzThread* t : threads) {
            t->PostQuitMessage(0);
            t->WaitForEnd(TZ_INFINITE);
            delete t;
        }
        TzSocketLimits() = saved;
        TzSetServerIdentityFolder({});
        fs::remove_all(folder);
    }
    template <class T>
    T* Start() {
        auto* t = new T;
        t->SetAutoDelete(false);
        threads.push_back(t);
        EXPECT_TRUE(t->CreateThread());
        return t;
    }
    TestServer* StartServer() {
        TestServer* s = Start<TestServer>();
        EXPECT_TRUE(Eventually([s] { return s->started.load(); }));
        EXPECT_NE(s->port.load(), 0);
        return s;
    }
    bool LoggedWith(const std::string& a, const std::string& b) {
        for (const std::string& t : app.Texts())
            if (t.find(a) != std::string::npos && t.find(b) != std::string::npos) return true;
        return false;
    }

    CTzTestApp app;
    fs::path folder;
    TzSockLimits saved;
    std::vector<CTzThread*> threads;
};

CTzNetMsg* NewMsg(uint32_t type, const std::string& text, std::vector<std::string> list1 = {}) {
    auto* m = new CTzNetMsg;
    m->m_nType = type;
    m->m_strText = text;
    m->m_List1 = std::move(list1);
    return m;
}

}  // namespace

TEST_F(SockTls, FrameworkThreadsExchangeRecordsWithNotificationsOnTheOwningThreads) {
    TestServer* server = StartServer();
    TestClient* client = Start<TestClient>();
    client->PostThreadMessage(kConnect, server->port, 0);
    ASSERT_TRUE(Eventually([client] { return client->connected != 0; }));
    ASSERT_EQ(client->connected, 1);
    const std::string address = "127.0.0.1:" + std::to_string(server->port);
    EXPECT_FALSE(app.GetProfileString("TrustedServers", address, "").empty());

    client->PostThreadMessage(kSend, 0, reinterpret_cast<TzLParam>(NewMsg(LOGON_REQ, "Topic", {"token", "user"})));
    client->PostThreadMessage(kSend, 0, reinterpret_cast<TzLParam>(NewMsg(0x51000, std::string(255, 'x'))));
    client->PostThreadMessage(kSend, 0, reinterpret_cast<TzLParam>(NewMsg(CLOSE_REQ, "")));
    ASSERT_TRUE(Eventually([client] { return client->Received().size() == 3; }));

    const std::vector<Got> atServer = server->Received();
    const std::vector<Got> atClient = client->Received();
    ASSERT_EQ(atServer.size(), 3u);
    const uint32_t types[] = {LOGON_REQ, 0x51000, CLOSE_REQ};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(atServer[i].type, types[i]);
        EXPECT_EQ(atClient[i].type, types[i]);
        EXPECT_TRUE(atServer[i].onOwnThread);
        EXPECT_TRUE(atClient[i].onOwnThread);
    }
    EXPECT_EQ(atServer[0].list1, (std::vector<std::string>{"token", "user"}));
    EXPECT_EQ(atClient[1].text, std::string(255, 'x'));
}

TEST_F(SockTls, BytesInsideTheChannelAreTheRecordsGoldenBytesAndTwoInOneSegmentAreOneNotification) {
    app.m_options = TZOPT_TEST;
    TestServer* server = StartServer();
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(server->port, true));
    ASSERT_TRUE(peer.Write(kLogonBytes + kCloseBytes));
    // The echoes come back as the same bytes.
    EXPECT_EQ(peer.Read(kLogonBytes.size() + kCloseBytes.size()), kLogonBytes + kCloseBytes);
    const std::vector<Got> got = server->Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, LOGON_REQ);
    EXPECT_EQ(got[0].text, "Topic");
    EXPECT_EQ(got[1].type, CLOSE_REQ);
    int notifications = 0, again = 0;
    for (const std::string& t : app.Texts()) {
        notifications += t == "IAS127 TzClientSocket::OnReceive.";
        again += t == "IAS127 ***** ProcessPendingRead Again *****";
    }
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(again, 1);
}

TEST_F(SockTls, RecordsLeftByAnOwnerThatEndsItsReadLoopComeWithoutMoreBytes) {
    app.m_options = TZOPT_TEST;
    auto* server = new TestServer;
    server->oneAtATime = true;
    server->SetAutoDelete(false);
    threads.push_back(server);
    ASSERT_TRUE(server->CreateThread());
    ASSERT_TRUE(Eventually([server] { return server->started.load(); }));
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(server->port, true));
    ASSERT_TRUE(peer.Write(kLogonBytes + kCloseBytes + kCloseBytes));
    ASSERT_TRUE(Eventually([server] { return server->Received().size() == 3; }));
    int notifications = 0;
    for (const std::string& t : app.Texts()) notifications += t == "IAS127 TzClientSocket::OnReceive.";
    EXPECT_EQ(notifications, 3);
    EXPECT_FALSE(app.Logged("IAS127 ***** ProcessPendingRead Again *****"));
}

// More small records than the socket decodes ahead of its owner, then a
// malformed one: an owner that takes one record a read loop is told of each
// of them, and the connection fails once they are all taken.
TEST_F(SockTls, RecordsWaitingUndecodedReachAnOwnerOfOneRecordAtATimeBeforeTheMalformedOneEnds) {
    auto* server = new TestServer;
    server->oneAtATime = true;
    server->SetAutoDelete(false);
    threads.push_back(server);
    ASSERT_TRUE(server->CreateThread());
    ASSERT_TRUE(Eventually([server] { return server->started.load(); }));
    constexpr std::size_t kRecords = 3000;  // decoded, some hundred KiB
    std::string bytes;
    for (std::size_t i = 0; i < kRecords; ++i) bytes += kCloseBytes;
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(server->port, true));
    ASSERT_TRUE(peer.Write(bytes + Bytes({2, 0, 0, 0xFF, 0xFF, 0x41, 0x42, 0x0F, 0x00})));
    ASSERT_TRUE(Eventually([server] { return server->Closed().size() == 1; }));
    EXPECT_EQ(server->Received().size(), kRecords);
    EXPECT_TRUE(LoggedWith(peer.Address(), "malformed record"));
}

TEST_F(SockTls, MalformedRecordClosesThatConnectionOnlyAndIsLoggedWithItsAddress) {
    TestServer* server = StartServer();
    RawPeer bad, good;
    ASSERT_TRUE(bad.Connect(server->port, true));
    ASSERT_TRUE(good.Connect(server->port, true));
    // A whole record, then a list count above the limit.
    ASSERT_TRUE(bad.Write(kCloseBytes + Bytes({2, 0, 0, 0xFF, 0xFF, 0x41, 0x42, 0x0F, 0x00})));
    EXPECT_TRUE(bad.ClosedByPeer());
    ASSERT_TRUE(Eventually([server] { return server->Closed().size() == 1; }));
    EXPECT_EQ(server->Closed().front(), bad.Address());
    EXPECT_TRUE(LoggedWith(bad.Address(), "malformed record"));

    ASSERT_TRUE(good.Write(kLogonBytes));
    EXPECT_EQ(good.Read(kLogonBytes.size()), kLogonBytes);
    const std::vector<Got> got = server->Received();
    ASSERT_EQ(got.size(), 2u);  // the bad peer's whole record, the good peer's
    EXPECT_EQ(got[0].type, CLOSE_REQ);
    EXPECT_EQ(got[1].type, LOGON_REQ);
}

TEST_F(SockTls, PlainAndStalledPeersAreRefused) {
    TestServer* server = StartServer();
    {
        RawPeer plain;  // speaks the records without TLS
        ASSERT_TRUE(plain.Connect(server->port, false));
        ASSERT_TRUE(plain.Write(kLogonBytes));
        EXPECT_TRUE(plain.ClosedByPeer());
        EXPECT_TRUE(LoggedWith(plain.Address(), "does not speak TLS 1.3"));
    }
    {
        RawPeer silent;  // never starts the handshake
        ASSERT_TRUE(silent.Connect(server->port, false));
        EXPECT_TRUE(silent.ClosedByPeer());
        EXPECT_TRUE(LoggedWith(silent.Address(), "TLS handshake not finished"));
    }
    {
        RawPeer stalled;  // begins a record and stops
        ASSERT_TRUE(stalled.Connect(server->port, true));
        ASSERT_TRUE(stalled.Write(kLogonBytes.substr(0, 4)));
        EXPECT_TRUE(stalled.ClosedByPeer());
        EXPECT_TRUE(LoggedWith(stalled.Address(), "record begun and not complete"));
    }
    EXPECT_TRUE(Eventually([server] { return server->Closed().size() == 3; }));
    EXPECT_TRUE(server->Received().empty());
}

TEST_F(SockTls, ClientRefusesAServerThatDoesNotSpeakTls) {
    // A plain server of the test thread: one answers with text, one is silent.
    for (bool answers : {true, false}) {
        int lfd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(listen(lfd, 1), 0);
        socklen_t len = sizeof a;
        getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
        std::thread plain([lfd, answers] {
            int fd = accept(lfd, nullptr, nullptr);
            char buf[512];
            if (answers) {
                recv(fd, buf, sizeof buf, 0);
                send(fd, "HELLO\r\n", 7, MSG_NOSIGNAL);
            }
            while (recv(fd, buf, sizeof buf, 0) > 0) {
            }  // until the client gives up
            close(fd);
        });
        CTzSocket client;
        EXPECT_FALSE(client.Connect("127.0.0.1", ntohs(a.sin_port))) << answers;
        EXPECT_NE(client.LastMessage().find("TLS 1.3"), std::string::npos) << client.LastMessage();
        EXPECT_FALSE(client.IsOpen());
        plain.join();
        close(lfd);
    }
}

TEST_F(SockTls, ClientPinsTheServerCertificateAndRefusesAChangedOne) {
    TestServer* server = StartServer();
    const std::string address = "127.0.0.1:" + std::to_string(server->port);
    CTzSocket first, second, changed, anew;
    ASSERT_TRUE(first.Connect("127.0.0.1", server->port)) << first.LastMessage();
    const std::string pinned = app.GetProfileString("TrustedServers", address, "");
    ASSERT_EQ(pinned.size(), 95u);  // 32 hex pairs joined by ':'
    ASSERT_TRUE(second.Connect("127.0.0.1", server->port)) << second.LastMessage();

    const std::string other(95, '0');
    app.WriteProfileString("TrustedServers", address, other);
    EXPECT_FALSE(changed.Connect("127.0.0.1", server->port));
    for (const std::string& wanted : {address, pinned, other, std::string("TrustedServers")})
        EXPECT_NE(changed.LastMessage().find(wanted), std::string::npos) << wanted << " in: " << changed.LastMessage();
    EXPECT_TRUE(app.Logged(changed.LastMessage()));

    app.WriteProfileString("TrustedServers", address, "");
    EXPECT_TRUE(anew.Connect("127.0.0.1", server->port)) << anew.LastMessage();
    EXPECT_EQ(app.GetProfileString("TrustedServers", address, ""), pinned);
}

TEST_F(SockTls, APeerThatStopsReadingIsClosedPastTheOutputLimit) {
    TzSocketLimits().maxOutput = 256 * 1024;
    TestServer* server = StartServer();
    RawPeer sleepy;
    ASSERT_TRUE(sleepy.Connect(server->port, true, true));
    ASSERT_TRUE(Eventually([server] { return server->Connections() == 1; }));
    // Keeps sending until the kernel's buffers, whatever their size on this
    // machine, are full and the waiting output passes the limit.
    ASSERT_TRUE(Eventually([server] {
        if (server->Closed().size() == 1) return true;
        server->PostThreadMessage(kFlood, 1, 0);
        return false;
    }));
    EXPECT_TRUE(LoggedWith(sleepy.Address(), "stopped reading"));
}

// An owner that takes no records holds the peer back: the socket stops
// reading once the input limit of whole records waits (the peer's sends
// then block), without failing a record it could not finish meanwhile, and
// reads on when the owner takes them.
TEST_F(SockTls, AnOwnerThatTakesNoRecordsHoldsThePeerBackAtTheInputLimit) {
    TzSocketLimits().maxInput = 64 * 1024;
    TestServer* server = StartServer();
    server->echo = false;
    server->hold = true;
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(server->port, true));
    CTzNetMsg record;
    record.m_nType = 2;
    record.m_strText.assign(16 * 1024, 'r');
    const std::string bytes = TzEncodeNetMsg(record);
    constexpr int kRecords = 2048;  // 32 MiB, more than the kernel's buffers take
    std::atomic<int> written{0};
    std::thread writer([&] {
        for (int i = 0; i < kRecords && peer.Write(bytes); ++i) ++written;
    });
    ASSERT_TRUE(Eventually([&] { return server->waiting * bytes.size() >= 64 * 1024; }));
    // Past the record time: a record begun when reading stopped is not
    // failed for it.
    std::this_thread::sleep_for(TzSocketLimits().record * 2);
    // At most one read's worth (1 MiB) past the limit.
    EXPECT_LE(server->waiting * bytes.size(), std::size_t(64 * 1024) + (std::size_t(1) << 20) + bytes.size());
    EXPECT_LT(written.load(), kRecords);
    EXPECT_TRUE(server->Closed().empty());
    server->PostThreadMessage(kTakeAll, 0, 0);
    writer.join();
    EXPECT_EQ(written.load(), kRecords);
    EXPECT_TRUE(Eventually([&] { return server->Received().size() == std::size_t(kRecords); }));
    EXPECT_TRUE(server->Closed().empty());
}

// A peer sends records while the server's thread is away from its sockets,
// and ends its stream: when the server comes back, its owner has them all
// handed on, or, when it takes nothing from a peer that left, the
// connection ends with none of them read.
TEST_F(SockTls, RecordsOfAPeerThatEndedItsStreamAreReadOnlyForAnOwnerThatTakesThem) {
    constexpr int kRecords = 100;  // what the kernel's buffers take without a read
    for (const bool handsOn : {true, false}) {
        SCOPED_TRACE(handsOn ? "handed on" : "not handed on");
        TestServer* server = StartServer();
        server->echo = false;
        server->handsOnAfterPeerLeft = handsOn;
        RawPeer peer;
        ASSERT_TRUE(peer.Connect(server->port, true));
        // The handshake ended at the server: its first record came.
        ASSERT_TRUE(peer.Write(kLogonBytes));
        ASSERT_TRUE(Eventually([server] { return server->ReceivedOf(LOGON_REQ) == 1; }));
        server->stalled = true;
        server->PostThreadMessage(kStall, 0, 0);
        ASSERT_TRUE(Eventually([server] { return server->inStall.load(); }));
        CTzNetMsg record;
        record.m_nType = 2;
        record.m_strText.assign(200, 'r');
        std::string bytes;
        for (int i = 0; i < kRecords; ++i) bytes += TzEncodeNetMsg(record);
        ASSERT_TRUE(peer.Write(bytes));
        peer.EndSending();
        server->stalled = false;
        if (handsOn) {
            EXPECT_TRUE(Eventually([server] { return server->ReceivedOf(2) == std::size_t(kRecords); }));
        } else {
            EXPECT_TRUE(Eventually([server] { return server->Closed().size() == 1; }));
            EXPECT_EQ(server->ReceivedOf(2), 0u);
        }
    }
}

// An owner that takes nothing holds the peer back at the input limit; the
// peer ends its stream or breaks off meanwhile. When nothing is handed on
// for a peer that left, the connection ends at once with what it holds,
// though it reads nothing.
TEST_F(SockTls, APeerHeldBackAtTheInputLimitThatLeavesEndsTheConnectionWhenNothingIsHandedOn) {
    TzSocketLimits().maxInput = 4 * 1024;
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "broke off" : "ended its stream");
        TestServer* server = StartServer();
        server->echo = false;
        server->hold = true;
        server->handsOnAfterPeerLeft = false;
        RawPeer peer;
        ASSERT_TRUE(peer.Connect(server->port, true));
        CTzNetMsg record;
        record.m_nType = 2;
        record.m_strText.assign(1000, 'r');
        std::string bytes;
        for (int i = 0; i < 100; ++i) bytes += TzEncodeNetMsg(record);
        ASSERT_TRUE(peer.Write(bytes));
        ASSERT_TRUE(Eventually([server] { return server->waiting > 0; }));
        if (reset)
            peer.BreakOff();
        else
            peer.EndSending();
        EXPECT_TRUE(Eventually([server] { return server->Closed().size() == 1; }));
    }
}

TEST_F(SockTls, SendMsgAfterAbortWritesNothing) {
    TestServer* server = StartServer();
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(server->port, true));
    ASSERT_TRUE(Eventually([server] { return server->Connections() == 1; }));
    server->PostThreadMessage(kAbortAndSend, 0, 0);
    server->PostThreadMessage(kCloseAll, 0, 0);
    EXPECT_EQ(peer.Read(1), "");
    EXPECT_TRUE(server->abortSeen);
    EXPECT_TRUE(app.Logged("IAS900 TzClientSocket Abort."));
    EXPECT_TRUE(app.Logged("IAX120 TzClientSocket: No ArchiveOut."));
    EXPECT_TRUE(app.LoggedPrefix("IAS135 TzClientSocket ["));
}

// A writer on another thread and the owning thread (echoing what the peer
// sends) write on one connection at once: every record arrives whole, and
// each side's records in the order written.
TEST_F(SockTls, AWriterOnAnotherThreadAndTheOwnerWriteWholeRecordsEachInOrder) {
    constexpr int kEach = 300;
    TestServer* server = StartServer();
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(server->port, true));
    ASSERT_TRUE(Eventually([server] { return server->Connections() == 1; }));
    server->PostThreadMessage(kTakeWriter, 0, 0);
    ASSERT_TRUE(Eventually([server] { return server->writersTaken == 1; }));
    std::thread writer([server] {
        TzSocketWriter w = server->Writer();
        for (int i = 0; i < kEach; ++i) {
            CTzNetMsg m;
            m.m_nType = 7;
            m.m_strText = "w" + std::to_string(i);
            m.m_List1.assign(std::size_t(i % 5), std::string(std::size_t(i * 37 % 3000), 'x'));
            const TzSocketWriter::Outcome sent = w.Write(m);
            // Queued: bytes of an earlier write still wait, and their resume
            // was asked for then.
            ASSERT_TRUE(sent == TzSocketWriter::Outcome::Sent || sent == TzSocketWriter::Outcome::Pending ||
                        sent == TzSocketWriter::Outcome::Queued);
            if (sent == TzSocketWriter::Outcome::Pending) server->PostThreadMessage(kResume, 0, 0);
        }
    });
    for (int i = 0; i < kEach; ++i) {
        CTzNetMsg m;
        m.m_nType = 8;
        m.m_strText = "e" + std::to_string(i);
        ASSERT_TRUE(peer.Write(TzEncodeNetMsg(m)));
    }
    int written = 0, echoed = 0;
    for (int n = 0; n < 2 * kEach; ++n) {
        CTzNetMsg got;
        ASSERT_TRUE(peer.ReadRecord(got)) << n;
        if (got.m_nType == 7) {
            EXPECT_EQ(got.m_strText, "w" + std::to_string(written));
            EXPECT_EQ(got.m_List1.size(), std::size_t(written % 5));
            ++written;
        } else {
            EXPECT_EQ(got.m_strText, "e" + std::to_string(echoed++));
        }
    }
    writer.join();
    EXPECT_EQ(written, kEach);
    EXPECT_EQ(echoed, kEach);
}

// A writer belongs to its connection: once that is closed and its object
// deleted, it writes nothing, also when the next connection gets the same
// descriptor number.
TEST_F(SockTls, AWriterOfAClosedConnectionWritesNothingToTheNextOne) {
    TestServer* server = StartServer();
    CTzNetMsg m;
    m.m_nType = 7;
    m.m_strText = "first";
    TzSocketWriter old;
    {
        RawPeer first;
        ASSERT_TRUE(first.Connect(server->port, true));
        ASSERT_TRUE(Eventually([server] { return server->Connections() == 1; }));
        server->PostThreadMessage(kTakeWriter, 0, 0);
        ASSERT_TRUE(Eventually([server] { return server->writersTaken == 1; }));
        old = server->Writer();
        EXPECT_EQ(old.Write(m), TzSocketWriter::Outcome::Sent);
        CTzNetMsg got;
        ASSERT_TRUE(first.ReadRecord(got));
        EXPECT_EQ(got.m_strText, "first");
        server->PostThreadMessage(kCloseAll, 0, 0);
        ASSERT_TRUE(Eventually([server] { return server->Connections() == 0; }));
        EXPECT_EQ(old.Write(m), TzSocketWriter::Outcome::Gone);
        EXPECT_TRUE(first.ClosedByPeer());
    }
    RawPeer second;
    ASSERT_TRUE(second.Connect(server->port, true));
    ASSERT_TRUE(Eventually([server] { return server->Connections() == 1; }));
    server->PostThreadMessage(kTakeWriter, 0, 0);
    ASSERT_TRUE(Eventually([server] { return server->writersTaken == 2; }));
    m.m_strText = "stale";
    EXPECT_EQ(old.Write(m), TzSocketWriter::Outcome::Gone);
    m.m_strText = "second";
    EXPECT_EQ(server->Writer().Write(m), TzSocketWriter::Outcome::Sent);
    CTzNetMsg got;
    ASSERT_TRUE(second.ReadRecord(got));
    EXPECT_EQ(got.m_strText, "second");
    EXPECT_EQ(TzSocketWriter().Write(m), TzSocketWriter::Outcome::Gone);
}

// A deadline is told, and waited for, whatever became of the other entries'
// deadlines before: cleared, dropped with a new watch, or removed.
TEST(NameLookup, OwnNameAndAddressesNeedNoResolverAndOtherNamesEndInTime) {
    using std::chrono::seconds;
    in_addr a{};
    ASSERT_EQ(TzResolveHost("10.1.2.3", TzSockClock::now() + seconds(2), a), TzLookup::Found);
    EXPECT_EQ(std::string(inet_ntoa(a)), "10.1.2.3");

    // This computer's own name, in any case and by its first label.
    std::string own = TzOwnHostName();
    ASSERT_FALSE(own.empty());
    for (char& c : own) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& name : {own, own.substr(0, own.find('.'))}) {
        in_addr found{};
        ASSERT_EQ(TzResolveHost(name, TzSockClock::now(), found), TzLookup::Found) << name;  // no time at all
        EXPECT_EQ(found.s_addr, TzOwnHostAddress().s_addr);
    }

    // A name no resolver knows is unknown or not answered, within the time,
    // and the connection says so with its code.
    const auto saved = TzSocketLimits().connect;
    TzSocketLimits().connect = std::chrono::milliseconds(1000);
    const auto start = TzSockClock::now();
    CTzSocket socket;
    EXPECT_FALSE(socket.Connect("no-such-host.invalid", 9));
    // Its second, and room for a loaded machine; a resolver left to its own
    // retries takes ten seconds and more.
    EXPECT_LT(TzSockClock::now() - start, seconds(6));
    EXPECT_EQ(socket.LastMessage().rfind("IAX144 The address no-such-host.invalid:9 ", 0), 0u) << socket.LastMessage();
    TzSocketLimits().connect = saved;
}

TEST(SockLoop, ADeadlineIsToldAfterOthersWereClearedReplacedOrRemoved) {
    TzPollLoop loop;
    int a[2], b[2], c[2];
    ASSERT_EQ(pipe(a), 0);
    ASSERT_EQ(pipe(b), 0);
    ASSERT_EQ(pipe(c), 0);
    std::vector<std::pair<char, unsigned>> told;
    auto note = [&told](char name) { return [&told, name](unsigned ready) { told.emplace_back(name, ready); }; };
    loop.Watch(a[0], kSockRead, note('a'));
    loop.Watch(b[0], kSockRead, note('b'));
    loop.Watch(c[0], kSockRead, note('c'));
    const auto past = TzSockClock::now();
    loop.SetDeadline(a[0], past);
    loop.SetDeadline(a[0], std::nullopt);
    loop.SetDeadline(b[0], past);
    loop.Watch(b[0], kSockRead, note('B'));  // a new watch comes without one
    loop.SetDeadline(c[0], past);
    loop.SetDeadline(c[0], past);
    loop.Unwatch(c[0]);
    EXPECT_EQ(loop.RunOnce(0), 0u);
    EXPECT_TRUE(told.empty());

    loop.SetDeadline(a[0], TzSockClock::now() + std::chrono::milliseconds(50));
    EXPECT_EQ(loop.RunOnce(10000), 1u);  // the wait ends at the deadline
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::make_pair('a', kSockTimeout));
    EXPECT_EQ(loop.RunOnce(0), 0u);  // told once
    for (int* p : {a, b, c}) {
        close(p[0]);
        close(p[1]);
    }
}

namespace {

// A framework thread whose sockets are all ready in every round; each
// handler takes a moment, and the third posts the thread an ordinary
// message and then an urgent one.
class BusySocketsThread : public CTzThread {
public:
    static constexpr unsigned kOrdinary = 0x8101;
    static constexpr unsigned kUrgent = 0x8102;
    static constexpr int kSockets = 10;
    std::vector<std::string> Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

protected:
    bool InitInstance() override {
        auto loop = TzSocketLoop::ForThisThread();
        if (!loop) return false;
        for (int i = 0; i < kSockets; ++i) {
            int p[2];
            if (pipe(p) != 0 || write(p[1], "x", 1) != 1) return false;
            m_pipes.push_back({p[0], p[1]});
            loop->Watch(p[0], kSockRead, [this](unsigned) { OnReady(); });
        }
        return true;
    }
    int ExitInstance() override {
        auto loop = TzSocketLoop::ForThisThread();
        for (auto [in, out] : m_pipes) {
            if (loop) loop->Unwatch(in);
            close(in);
            close(out);
        }
        return CTzThread::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam, TzLParam) override {
        std::lock_guard lock(m_mutex);
        m_events.push_back((message == kUrgent ? "urgent after " : "ordinary after ") + std::to_string(m_handled));
        if (message == kOrdinary) PostQuitMessage(0);
    }

private:
    void OnReady() {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (++m_handled != 3) return;
        PostThreadMessage(kOrdinary, 0, 0);
        PostUrgentThreadMessage(kUrgent, 0, 0);
    }
    std::vector<std::pair<int, int>> m_pipes;
    int m_handled = 0;  // on the thread
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

}  // namespace

// A stop must not wait behind the thread's socket work or its queue: an
// urgent message ends the socket round at the next handler and is taken
// before the messages queued earlier; the round goes on after it.
TEST(SockLoop, AnUrgentMessageGoesBeforeTheRestOfTheRoundAndTheQueue) {
    BusySocketsThread thread;
    thread.SetAutoDelete(false);
    ASSERT_TRUE(thread.CreateThread());
    ASSERT_TRUE(thread.WaitForEnd(60000));
    const std::vector<std::string> events = thread.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "urgent after 3");
    EXPECT_EQ(events[1].rfind("ordinary after ", 0), 0u) << events[1];
    EXPECT_GE(std::stoi(events[1].substr(15)), 3 + BusySocketsThread::kSockets) << "the sockets were not run again";
}
