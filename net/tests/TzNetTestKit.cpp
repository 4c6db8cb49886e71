#include "TzNetTestKit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <malloc.h>
#include <openssl/ssl.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TZ_HAS_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TZ_HAS_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef TZ_HAS_SANITIZER_ALLOCATOR
#define TZ_HAS_SANITIZER_ALLOCATOR 0
#endif
#if TZ_HAS_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzSocket.h"
#include "tz/net/TzTls.h"

namespace {

// The test clients write through TLS on their own sockets, which a server
// may have closed (a refusal, a limit): such a write fails, and must not end
// the test program whichever test makes it.
[[maybe_unused]] const bool g_ignoresBrokenPipes = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

FakeServers* g_servers = nullptr;

// A class of the test that has no record (outside a test) cannot be made.
template <int Kind>
CObject* MakeServer() {
    if (!g_servers || !g_servers->makeable[Kind]) return nullptr;
    return new FakeServer(Kind);
}

const CRuntimeClass kChatServer = {"CTzChatServer", kTzSchemaNone, &MakeServer<0>, TZ_RUNTIME_CLASS(CTzTask)};
const CRuntimeClass kNodeServer = {"CTzNodeServer", kTzSchemaNone, &MakeServer<1>, TZ_RUNTIME_CLASS(CTzTask)};
const CRuntimeClass kRAOServer = {"CTzRAOServer", kTzSchemaNone, &MakeServer<2>, TZ_RUNTIME_CLASS(CTzTask)};
const CRuntimeClass kRAOClient = {"CTzRAOClient", kTzSchemaNone, &MakeServer<3>, TZ_RUNTIME_CLASS(CTzTask)};

}  // namespace

FakeServers& Servers() { return *g_servers; }

void FakeServer::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam) {
    if (message == kQuit) {
        PostQuitMessage(0);
        return;
    }
    if (message != WM_TZ_SERVER_COMMAND) return;
    FakeServers& s = Servers();
    {
        std::lock_guard lock(s.mutex);
        s.commands.push_back(static_cast<unsigned>(wParam));
    }
    if (wParam == SRV_CMD_TICK) ++s.ticks[m_kind];
    if ((wParam == SRV_CMD_STOP && !s.ignoreStop) || (wParam == SRV_CMD_ORDERLY_SHUTDOWN && !s.ignoreOrderlyShutdown))
        PostQuitMessage(0);
}

FakeServerScope::FakeServerScope() {
    g_servers = &servers;
    for (const CRuntimeClass* cls : {&kChatServer, &kNodeServer, &kRAOServer, &kRAOClient})
        m_standIns.push_back(std::make_unique<tz::detail::ClassRegistrar>(cls));
}

FakeServerScope::~FakeServerScope() {
    // Every stand-in thread has ended before the test's record goes.
    TzWaitForEndingThreads(60000);
    m_standIns.clear();
    g_servers = nullptr;
}

int TzFreePort(int count) { return tz_test::FreePorts(count); }

bool TzEventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

double TzBeatUntilNodeServerEnds(CTzNetManager& net) {
    const auto start = std::chrono::steady_clock::now();
    auto millis = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    while (net.GetThread(CTzNetManager::kRSOServer)) {
        if (millis() > 60000) return -1;
        net.OnNetTimer(NET_TIMER_ID, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return millis();
}

std::size_t TzLiveHeapBytes() {
#if TZ_HAS_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

double TzMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string TzUserTableRecord(const std::string& id, const std::string& name, const std::string& rights) {
    return "0<>0<>001<>03/15/24<>12:00:00<>User<>" + id + "<>" + name + "<>" + *TzHashUserToken("secret12") +
           "<>" + rights + "<>\r\n";
}

std::string TzEncodeRecord(uint32_t type, const std::string& text, std::vector<std::string> list1,
                           std::vector<std::string> list2) {
    CTzNetMsg msg;
    msg.m_nType = type;
    msg.m_strText = text;
    msg.m_List1 = std::move(list1);
    msg.m_List2 = std::move(list2);
    return tz::net::TzEncodeNetMsg(msg);
}

std::string TzEmptyItemsRecord(uint32_t code, std::size_t items) {
    return TzEncodeRecord(code | NETMSG_EXTENDED, "", std::vector<std::string>(items),
                          std::vector<std::string>(items));
}

CTzChatServer* TzStartChatServer(CTzTestApp& app, int& port, const std::function<void(CTzChatServer&)>& prepare) {
    CTzChatServer* server = nullptr;
    auto start = [&](int base) {
        port = base;
        app.WriteProfileInt("Network", "NetChatPort", port);
        server = new CTzChatServer;
        if (prepare) prepare(*server);
        EXPECT_TRUE(server->CreateThread(true));
        server->SetAutoDelete(false);
        app.AddThread(server, false);
        server->ResumeThread();
        if (tz_test::WaitUntilListening(port, [&] { return !server->IsRunning(); })) return true;
        TzStopServer(server);
        return false;
    };
    if (!start(port)) tz_test::StartOnFreePorts(1, start);
    return server;
}

TzServerTestScope::TzServerTestScope(const std::string& identityName) : m_identity(TzTestFolder(identityName)) {
    std::filesystem::create_directories(m_identity);
    tz::net::TzSetServerIdentityFolder(m_identity.string());
    m_previousWindows = TzSetMsgWindowFactory(&windows);
    // Each test's servers start with nothing proved and nothing failed.
    TzForgetFailedHashChecks();
}

TzServerTestScope::~TzServerTestScope() {
    TzSetMsgWindowFactory(m_previousWindows);
    tz::net::TzSetServerIdentityFolder({});
    std::filesystem::remove_all(m_identity);
}

bool TzTlsTestClient::Connect(int port, const Options& options) {
    const int attempts = options.untilListening ? 2000 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{options.waitSeconds, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (options.waitOnWrites) setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        const int one = 1;
        if (options.noDelay) setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (options.receiveBuffer > 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer);
        if (!options.from.empty()) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, options.from.c_str(), &source.sin_addr);
            if (bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return false;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, options.host.c_str(), &a.sin_addr);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            m_ssl = SSL_new(tz::net::TzClientContext().get());
            SSL_set_fd(m_ssl, m_fd);
            return SSL_connect(m_ssl) == 1;
        }
        close(m_fd);
        m_fd = -1;
    }
    return false;
}

void TzTlsTestClient::Drop() {
    if (m_ssl) SSL_free(m_ssl);
    if (m_fd >= 0) close(m_fd);
    m_ssl = nullptr;
    m_fd = -1;
}

void TzTlsTestClient::SetWait(long seconds) {
    timeval tv{seconds, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool TzTlsTestClient::Closed() const {
    pollfd p{m_fd, POLLIN, 0};
    return m_fd < 0 || poll(&p, 1, 0) != 0;
}

bool TzTlsTestClient::PeerEnded() const {
    pollfd p{m_fd, POLLRDHUP, 0};
    return m_fd < 0 || (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0);
}

void TzTlsTestClient::Shutdown() {
    if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
}

bool TzTlsTestClient::WriteBytes(const std::string& bytes) {
    return m_ssl && SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
}

bool TzTlsTestClient::Send(uint32_t type, const std::string& text, Lines list1) {
    return WriteBytes(TzEncodeRecord(type, text, std::move(list1)));
}

bool TzTlsTestClient::Receive(CTzNetMsg& msg) {
    char buf[4096];
    while (!m_decoder.HasRecord()) {
        const int got = m_ssl ? SSL_read(m_ssl, buf, sizeof buf) : 0;
        if (got <= 0) return false;
        m_decoder.Feed(std::string_view(buf, std::size_t(got)));
    }
    return m_decoder.Take(msg);
}

TzTlsTestClient::Lines TzTlsTestClient::ReadUntil(const std::string& last) {
    Lines lines;
    while (std::find(lines.begin(), lines.end(), last) == lines.end()) {
        CTzNetMsg msg;  // a fresh record each time: reading appends to its lists
        if (!Receive(msg)) break;
        ++m_records;
        m_lastType = msg.m_nType;
        lines.insert(lines.end(), msg.m_List1.begin(), msg.m_List1.end());
    }
    return lines;
}

bool TzTlsTestClient::Drain() {
    if (!m_ssl) return true;
    char buf[4096];
    errno = 0;
    while (SSL_read(m_ssl, buf, sizeof buf) > 0) {
    }
    return !(errno == EAGAIN || errno == EWOULDBLOCK);
}

bool TzChatTestClient::Connect(int port, const std::string& host, const std::string& from) {
    Options options;
    options.host = host;
    options.from = from;
    options.waitSeconds = 20;
    options.untilListening = true;
    return TzTlsTestClient::Connect(port, options);
}

bool TzChatTestClient::Logon(const std::string& user, const std::string& group, const std::string& token) {
    return Send(LOGON_REQ, Join(user), {"Org", token, user, group, "", "Conversation", "ws1"});
}
