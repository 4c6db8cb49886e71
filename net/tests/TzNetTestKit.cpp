#include "TzNetTestKit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <openssl/ssl.h>

#include "tz/net/TzTls.h"
#include "TzTestPorts.h"

namespace {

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

TzChatTestClient::~TzChatTestClient() {
    if (m_ssl) SSL_free(m_ssl);
    if (m_fd >= 0) close(m_fd);
}

bool TzChatTestClient::Connect(int port, const std::string& host, const std::string& from) {
    for (int attempt = 0; attempt < 2000; ++attempt) {  // until the server listens
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        timeval tv{20, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (!from.empty()) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            inet_pton(AF_INET, from.c_str(), &source.sin_addr);
            if (bind(m_fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return false;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host.c_str(), &a.sin_addr);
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

bool TzChatTestClient::Send(uint32_t type, const std::string& text, Lines list1) {
    CTzNetMsg msg;
    msg.m_nType = type;
    msg.m_strText = text;
    msg.m_List1 = std::move(list1);
    return WriteBytes(tz::net::TzEncodeNetMsg(msg));
}

bool TzChatTestClient::WriteBytes(const std::string& bytes) {
    return SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
}

bool TzChatTestClient::Logon(const std::string& user, const std::string& group, const std::string& token) {
    return Send(LOGON_REQ, Join(user), {"Org", token, user, group, "", "Conversation", "ws1"});
}

bool TzChatTestClient::Receive(CTzNetMsg& msg) {
    char buf[4096];
    while (!m_decoder.HasRecord()) {
        const int got = SSL_read(m_ssl, buf, sizeof buf);
        if (got <= 0) return false;
        m_decoder.Feed(std::string_view(buf, std::size_t(got)));
    }
    return m_decoder.Take(msg);
}

TzChatTestClient::Lines TzChatTestClient::ReadUntil(const std::string& last) {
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
