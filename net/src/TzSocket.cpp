#include "tz/net/TzSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include <openssl/buffer.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzResolve.h"
#include "tz/net/TzSockErr.h"
#include "tz/net/TzTrust.h"

namespace tz::net {

namespace {

constexpr int kRefusalLevel = 10;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kReadPerEvent = 1 << 20;  // then the loop serves others
// Output pieces up to this size take the next bytes written.
constexpr std::size_t kOutputPiece = 64 * 1024;
// A record goes into the channel in slices of one TLS record, so that the
// channel's outgoing buffer never grows past about one.
constexpr std::size_t kWriteSlice = 16 * 1024;
// The channel's incoming buffer, emptied, is made anew when it has grown
// past this (a read of many bytes at once), so that it does not keep that
// room while the connection is idle.
constexpr std::size_t kChannelKeeps = 32 * 1024;
// Output below this never waits for the budget: the peer that reads keeps
// its connection going.
constexpr std::size_t kSmallOutput = 64 * 1024;
// What a connection waiting for its logon may always hold: a logon is seven
// short items.
constexpr std::size_t kLogonRoom = 4 * 1024;
// How often held-back reading and writers look at the budget again.
constexpr auto kRecheck = std::chrono::milliseconds(50);
// The items one read event decodes at most; what the socket holds more is
// read in the loop's next turn, after the other connections had theirs.
constexpr std::size_t kItemsPerEvent = 64 * 1024;
// What the complete records a connection holds decoded for its owner may
// cost: a record of a few bytes costs some hundreds decoded, so the bytes of
// the later ones wait as they came (counted as bytes) until the owner takes
// those before them.
constexpr std::size_t kDecodedAhead = 64 * 1024;

std::mutex g_settings;
TzReasonText g_reason;
std::string g_identityFolder;

// Empties the thread's TLS error queue before a call whose failure is read
// with SSL_get_error; an empty queue (the usual case) is only looked at.
void ClearTlsErrors() {
    if (ERR_peek_error() != 0) ERR_clear_error();
}

std::string Seconds(std::chrono::milliseconds ms) {
    const auto n = ms.count();
    return n % 1000 ? std::to_string(n) + " ms" : std::to_string(n / 1000) + " s";
}

std::string AddressOf(const sockaddr_in& a) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

int RemainingMs(TzSockClock::time_point end) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(end - TzSockClock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Waits for the events on fd until end; false on time-out. Once end has
// passed it is false even when the events are there, so that a loop that
// waits between its steps ends in its time against a peer that always has
// something to read or room to take (one that sends without pause).
bool WaitFor(int fd, short events, TzSockClock::time_point end) {
    for (;;) {
        if (TzSockClock::now() >= end) return false;
        pollfd p{fd, events, 0};
        int n = poll(&p, 1, RemainingMs(end));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

TzSockLimits& TzSocketLimits() {
    static TzSockLimits limits;
    return limits;
}

void TzSetSocketReasonText(TzReasonText text) {
    std::lock_guard lock(g_settings);
    g_reason = std::move(text);
}

std::string TzSocketReasonText(int wsaError) {
    TzReasonText reason;
    {
        std::lock_guard lock(g_settings);
        reason = g_reason;
    }
    if (reason) return reason(wsaError);
    // The network manager's table; a number without a text of its own is named.
    const std::string text = WsaReasonText(wsaError);
    if (text != "Unknown]") return "Reason[" + text;
    return "Reason[Windows Sockets error " + std::to_string(wsaError) + "]";
}

void TzSetServerIdentityFolder(const std::string& folder) {
    std::lock_guard lock(g_settings);
    g_identityFolder = folder;
}

std::string TzServerIdentityFolder() {
    {
        std::lock_guard lock(g_settings);
        if (!g_identityFolder.empty()) return g_identityFolder;
    }
    return TzServerIdentity::DefaultFolder();
}

std::string TzLogSafe(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    return out;
}

std::string TzLogExcerpt(const std::string& text, std::size_t most) {
    if (text.size() <= most) return TzLogSafe(text);
    return TzLogSafe(text.substr(0, most)) + "... (" + std::to_string(text.size()) + " bytes)";
}

bool TzIsLogonRequest(uint32_t type) {
    const uint32_t code = type & NETMSG_CODE_MASK;
    return code == 0x10 || code == 0x12 || code == 0x14;
}

// ---- TzOutputQueue

// What a piece costs: its room, its place in the queue and the allocator's
// own bytes.
std::size_t TzOutputQueue::Room(const std::string& piece) { return piece.capacity() + sizeof(std::string) + 16; }

void TzOutputQueue::Append(const char* data, std::size_t n) {
    if (!n) return;
    if (empty()) Stamp();
    const std::size_t before = m_room;
    // A piece grows within its room, or up to the size of a piece at once:
    // never by doubling past what it holds.
    std::string* back = m_pieces.empty() ? nullptr : &m_pieces.back();
    if (back && back->size() + n > back->capacity() && back->size() + n <= kOutputPiece) {
        m_room -= Room(*back);
        back->reserve(kOutputPiece);
        m_room += Room(*back);
    }
    if (back && back->size() + n <= back->capacity()) {
        back->append(data, n);
    } else {
        m_pieces.emplace_back(data, n);
        m_room += Room(m_pieces.back());
    }
    m_size.fetch_add(n, std::memory_order_relaxed);
    if (m_account) m_account->Add(TzBudgetAccount::Output, m_room - before);
}

std::string_view TzOutputQueue::Front() const {
    if (m_pieces.empty()) return {};
    return std::string_view(m_pieces.front()).substr(m_offset);
}

void TzOutputQueue::Consume(std::size_t n) {
    if (!n) return;
    n = std::min(n, size());
    const std::size_t before = m_room;
    m_offset += n;
    while (!m_pieces.empty() && m_offset >= m_pieces.front().size()) {
        m_offset -= m_pieces.front().size();
        m_room -= Room(m_pieces.front());
        m_pieces.pop_front();
    }
    m_size.fetch_sub(n, std::memory_order_relaxed);
    if (m_account) m_account->Remove(TzBudgetAccount::Output, before - m_room);
    Stamp();
}

void TzOutputQueue::Clear() {
    if (m_account) m_account->Remove(TzBudgetAccount::Output, m_room);
    m_pieces.clear();
    m_offset = 0;
    m_room = 0;
    m_size.store(0, std::memory_order_relaxed);
}

void TzOutputQueue::SetAccount(TzBudgetAccount* account) {
    if (m_account) m_account->Remove(TzBudgetAccount::Output, m_room);
    m_account = account;
    if (m_account) m_account->Add(TzBudgetAccount::Output, m_room);
}

// ---- TzSocketWriter

struct TzSocketLink {
    explicit TzSocketLink(CTzSocket* s) : socket(s) {}
    std::mutex mutex;
    std::condition_variable room;  // told when output went or the connection ended
    CTzSocket* socket;  // null once the connection is closed
};

TzSocketWriter::Outcome TzSocketWriter::Write(CTzNetMsg& msg, bool endsLogon) const {
    if (!m_link) return Outcome::Gone;
    std::unique_lock lock(m_link->mutex);
    // The budget frees room on other connections too, untold: looked at again
    // now and then.
    while (m_link->socket && !m_link->socket->HasRoomForWrite()) m_link->room.wait_for(lock, kRecheck);
    if (!m_link->socket) return Outcome::Gone;
    // The records are scanned under this lock too.
    if (endsLogon) m_link->socket->ApplyRecordLimits(false);
    switch (m_link->socket->WriteLocked(msg)) {
        case CTzSocket::Written::sent: return Outcome::Sent;
        case CTzSocket::Written::pending: return Outcome::Pending;
        case CTzSocket::Written::queued: return Outcome::Queued;
        case CTzSocket::Written::refused: break;
    }
    return Outcome::Refused;
}

CTzSocket::CTzSocket() : m_alive(std::make_shared<bool>(true)), m_decoder(kDecodedAhead) {}

CTzSocket::~CTzSocket() {
    *m_alive = false;
    Close();
}

void CTzSocket::LogLine(const std::string& text, int level) { TzLog(text, level); }

void CTzSocket::Unwatch() {
    if (m_loop && m_fd >= 0) m_loop->Unwatch(m_fd);
}

std::unique_lock<std::mutex> CTzSocket::LockChannel() const {
    return m_link ? std::unique_lock<std::mutex>(m_link->mutex) : std::unique_lock<std::mutex>();
}

void CTzSocket::DetachWriters() {
    if (!m_link) return;
    {
        // Waits for a write under way: the descriptor is closed only after it.
        std::lock_guard lock(m_link->mutex);
        m_link->socket = nullptr;
    }
    m_link->room.notify_all();
    m_link.reset();
}

TzSocketWriter CTzSocket::Writer() const { return TzSocketWriter(m_link); }

void CTzSocket::SetBudget(std::shared_ptr<TzServerBudget> budget) {
    auto account = budget ? std::make_shared<TzBudgetAccount>(std::move(budget)) : nullptr;
    auto lock = LockChannel();
    if (m_account) m_account->Remove(TzBudgetAccount::Input, m_inCounted);
    m_inCounted = 0;
    m_account = std::move(account);
    if (m_account) m_account->SetAwaitingLogon(AwaitsLogon());
    m_out.SetAccount(m_account.get());
    CountInput();
}

void CTzSocket::InputGrew(std::size_t bytes) {
    if (m_account) m_account->Received(bytes);
    m_inHeld += bytes;
    m_inPeak = std::max(m_inPeak, m_inHeld);
    CountInput();
}

void CTzSocket::InputShrank(std::size_t bytes) {
    m_inHeld -= std::min(bytes, m_inHeld);
    CountInput();
}

void CTzSocket::CountInput() {
    const std::size_t now = m_fd >= 0 ? m_decoder.MemoryHeld() : 0;
    if (m_account && now > m_inCounted) m_account->Add(TzBudgetAccount::Input, now - m_inCounted);
    if (m_account && now < m_inCounted) m_account->Remove(TzBudgetAccount::Input, m_inCounted - now);
    m_inCounted = m_account ? now : 0;
}

void CTzSocket::NotifySoon() {
    if (!m_loop || m_fd < 0 || !m_decoder.HasRecord()) return;
    m_notifyPending = true;
    m_loop->SetDeadline(m_fd, TzSockClock::now());
}

std::size_t CTzSocket::OutputMark() const { return std::max<std::size_t>(1, TzSocketLimits().maxOutput / 2); }

bool CTzSocket::HasRoomForWrite() const {
    // A write that is refused anyway does not wait.
    if (m_fd < 0 || !IsSecure() || m_pendingError || m_eof || m_sendingEnded) return true;
    const std::size_t waiting = m_out.size();
    if (waiting >= OutputMark()) return false;
    return waiting < kSmallOutput || !m_account || m_account->MayGrow();
}

bool CTzSocket::MayWrite() const {
    auto lock = LockChannel();
    if (m_fd < 0 || !IsSecure() || m_pendingError || m_eof || m_sendingEnded || !AcceptsWrites()) return false;
    return HasRoomForWrite();
}

bool CTzSocket::InputFull() {
    // A server's peer that does not read its answers gets no more read.
    if (m_role == Role::server && m_out.size() >= OutputMark()) return true;
    const std::size_t queued = m_account ? m_account->Held(TzBudgetAccount::Queued) : 0;
    // The record begun counts by its bytes, the whole ones by what they cost
    // decoded (their items included).
    const std::size_t held = m_inHeld - std::min(m_inHeld, m_decoder.BytesReady()) + m_decoder.CostReady();
    // One record begun may be completed while nothing else is held, however
    // large it is; before the logon the connection holds one record's worth.
    const std::size_t most = AwaitsLogon() ? kBytesBeforeLogon : TzSocketLimits().maxInput;
    if (held + queued >= most && (queued > 0 || m_decoder.HasRecord())) return true;
    // The connections waiting for their logon hold a part of the budget
    // together; past it each keeps the room of a logon, so a newcomer's
    // logon is still read.
    if (AwaitsLogon() && m_account && m_account->Budget().AwaitingFull() && held + queued >= kLogonRoom) return true;
    if (!m_account || m_account->MayGrow()) return false;
    // A logged-on connection completes the record it has begun while it has
    // the budget's pass, one connection at a time.
    return !(m_decoder.HasPartial() && !AwaitsLogon() && m_account->TakePass());
}

void CTzSocket::UpdateReading() {
    if (m_fd < 0 || (m_role != Role::server && m_role != Role::client)) return;
    // No record begun: the pass goes, and so does a place in its line.
    if (m_account && !m_decoder.HasPartial()) m_account->DropPass();
    const bool full = InputFull();
    // The owner's view of the peer changes with its logon (refused, accepted
    // or proved): the watch of its leaving follows.
    if (full == m_readPaused && WatchesPeerEnd() == m_endWatched) return;
    m_readPaused = full;
    auto lock = LockChannel();
    ArmLoop();
}

bool CTzSocket::TakePendingFailure(int& error, std::string& why) {
    auto lock = LockChannel();
    if (!m_pendingError) return false;
    error = m_pendingError;
    why = m_pendingWhy;
    m_pendingError = 0;
    return true;
}

void CTzSocket::Close() {
    DetachWriters();
    m_out.Clear();
    m_inHeld = 0;
    // The account may live on with the records a task has not run; the
    // budget's pass goes now.
    if (m_account) m_account->DropPass();
    if (m_account) m_account->Remove(TzBudgetAccount::Input, m_inCounted);
    m_inCounted = 0;
    m_out.SetAccount(nullptr);
    m_account.reset();
    m_inPeak = 0;
    m_resumeAsked = false;
    Unwatch();
    m_loop.reset();
    if (m_ssl) SSL_free(m_ssl);  // frees both memory BIOs
    m_ssl = nullptr;
    m_in = m_out_bio = nullptr;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_role = Role::none;
    m_secure = false;
    m_sendingEnded = false;
    m_decoder = TzNetMsgDecoder(kDecodedAhead);
    m_afterLogon = TzRecordLimits();
    m_eof = false;
    m_draining = false;
    m_endError = 0;
    m_endWhy.clear();
    m_recordDeadline = false;
    m_logonEnd.reset();
    m_armed.reset();
    m_pendingError = 0;
    m_notifyPending = false;
    m_readPaused = false;
    m_failedWith = 0;
}

void CTzSocket::ShutDownSending(TzSockClock::time_point end) { ShutDownSending({this}, end); }

// Every connection's last bytes go side by side: a peer that reads slowly
// holds up no other, and all of them share the one time.
void CTzSocket::ShutDownSending(const std::vector<CTzSocket*>& sockets, TzSockClock::time_point end) {
    std::vector<CTzSocket*> open;
    for (CTzSocket* socket : sockets)
        if (socket && socket->m_fd >= 0) open.push_back(socket);
    for (CTzSocket* socket : open) socket->EndChannel();
    // Those with bytes left wait for the room their peers give.
    std::vector<CTzSocket*> waiting;
    for (CTzSocket* socket : open)
        if (socket->SendLast()) waiting.push_back(socket);
    std::vector<pollfd> polled;
    while (!waiting.empty() && TzSockClock::now() < end) {
        polled.clear();
        for (CTzSocket* socket : waiting) polled.push_back({socket->m_fd, POLLOUT, 0});
        const int n = poll(polled.data(), polled.size(), RemainingMs(end));
        if (n < 0 && errno != EINTR) break;
        std::vector<CTzSocket*> still;
        for (std::size_t i = 0; i < waiting.size(); ++i)
            if (!polled[i].revents || waiting[i]->SendLast()) still.push_back(waiting[i]);
        waiting.swap(still);
    }
    for (CTzSocket* socket : open) socket->EndSending();
    // Unread bytes at the close would reset a connection and could cost the
    // peer what it has not read yet: a moment for the peers' ends.
    const auto linger = std::min(end, TzSockClock::now() + std::chrono::milliseconds(500));
    std::vector<CTzSocket*> reading = open;
    char discard[512];
    while (!reading.empty() && TzSockClock::now() < linger) {
        polled.clear();
        for (CTzSocket* socket : reading) polled.push_back({socket->m_fd, POLLIN, 0});
        const int n = poll(polled.data(), polled.size(), RemainingMs(linger));
        if (n < 0 && errno != EINTR) break;
        std::vector<CTzSocket*> still;
        for (std::size_t i = 0; i < reading.size(); ++i) {
            if (!polled[i].revents) {
                still.push_back(reading[i]);
                continue;
            }
            const ssize_t got = recv(reading[i]->m_fd, discard, sizeof discard, 0);
            if (got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)))
                still.push_back(reading[i]);
        }
        reading.swap(still);
    }
}

void CTzSocket::EndChannel() {
    Unwatch();
    auto lock = LockChannel();
    m_sendingEnded = true;
    if (IsSecure() && !m_pendingError) {
        ClearTlsErrors();
        SSL_shutdown(m_ssl);  // the channel's end of stream
        DrainBio();
    }
}

bool CTzSocket::SendLast() {
    auto lock = LockChannel();
    while (!m_out.empty() && !m_pendingError) {
        const std::string_view front = m_out.Front();
        const ssize_t n = send(m_fd, front.data(), front.size(), MSG_NOSIGNAL);
        if (n > 0)
            m_out.Consume(static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return false;
}

void CTzSocket::EndSending() {
    auto lock = LockChannel();
    m_out.Clear();
    ::shutdown(m_fd, SHUT_WR);
}

bool CTzSocket::IsSecure() const { return m_secure; }

uint16_t CTzSocket::LocalPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

void CTzSocket::Attach(int fd, Role role) {
    m_fd = fd;
    m_role = role;
    m_link = std::make_shared<TzSocketLink>(this);
    SetNonBlocking(fd);
    m_loop = TzSocketLoop::ForThisThread();
    if (!m_loop) return;
    std::weak_ptr<bool> alive = m_alive;
    m_loop->Watch(fd, kSockRead, [this, alive](unsigned ready) {
        if (auto a = alive.lock(); a && *a) OnReady(ready);
    });
}

bool CTzSocket::Listen(uint16_t port, const std::string& address) {
    return Create(port, address) && ListenOn(SOMAXCONN);
}

bool CTzSocket::Create(uint16_t port, const std::string& address) {
    Close();
    std::string message;
    if (!TzServerContext(TzServerIdentityFolder(), message)) {
        m_lastError = 0;
        m_lastMessage = message;
        LogLine(message, 2);
        return false;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_lastError = WsaFromErrno(errno);
        return false;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!address.empty() && inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
        ::close(fd);
        m_lastError = kWsaEInval;
        return false;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        m_lastError = WsaFromErrno(errno);
        m_lastMessage = "IAX145 Port " + std::to_string(port) + " cannot be opened: " + TzSocketReasonText(m_lastError);
        ::close(fd);
        return false;
    }
    m_fd = fd;  // watched once it listens
    return true;
}

bool CTzSocket::ListenOn(int backlog) {
    if (m_fd < 0 || m_role != Role::none) {
        m_lastError = kWsaEInval;
        return false;
    }
    if (listen(m_fd, backlog) != 0) {
        m_lastError = WsaFromErrno(errno);
        m_lastMessage = "IAX145 Port " + std::to_string(LocalPort()) +
                        " cannot be opened: " + TzSocketReasonText(m_lastError);
        Close();
        return false;
    }
    Attach(m_fd, Role::listening);
    return true;
}

bool CTzSocket::GetSockName(std::string& ip, uint16_t& port) const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return false;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(a.sin_port);
    return true;
}

bool CTzSocket::GetPeerName(std::string& ip, uint16_t& port) const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (m_fd < 0 || getpeername(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return false;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(a.sin_port);
    return true;
}

bool CTzSocket::HasPendingAccept() const {
    if (m_fd < 0 || m_role != Role::listening) return false;
    pollfd p{m_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool CTzSocket::Accept(CTzSocket& conn) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int fd = accept4(m_fd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        m_lastError = WsaFromErrno(errno);
        return false;
    }
    std::string message;
    TzSslCtx ctx = TzServerContext(TzServerIdentityFolder(), message);
    conn.Close();
    if (!ctx) {
        ::close(fd);
        m_lastError = kWsaEConnAborted;
        m_lastMessage = message;
        return false;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    conn.m_peer = AddressOf(a);
    conn.m_ssl = SSL_new(ctx.get());
    conn.m_in = BIO_new(BIO_s_mem());
    conn.m_out_bio = BIO_new(BIO_s_mem());
    SSL_set_bio(conn.m_ssl, conn.m_in, conn.m_out_bio);
    SSL_set_accept_state(conn.m_ssl);
    conn.Attach(fd, Role::server);
    if (conn.m_loop)
        conn.m_loop->SetDeadline(fd, TzSockClock::now() + TzSocketLimits().handshake);
    return true;
}

bool CTzSocket::Connect(const std::string& host, uint16_t port) {
    Close();
    m_peer = host + ":" + std::to_string(port);
    const auto end = TzSockClock::now() + TzSocketLimits().connect;
    auto refuse = [this](int error, const std::string& message) {
        m_lastError = error;
        m_lastMessage = message;
        LogLine(message, kRefusalLevel);
        Close();
        return false;
    };
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    switch (TzResolveHost(host, end, a.sin_addr)) {
        case TzLookup::Found: break;
        case TzLookup::Unknown: return refuse(kWsaEAddrNotAvail, "IAX144 The address " + m_peer + " is not known.");
        case TzLookup::TimedOut:
            return refuse(kWsaETimedOut, "IAX144 The address " + m_peer + " was not found within " +
                                             Seconds(TzSocketLimits().connect) + ".");
    }

    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return refuse(WsaFromErrno(errno), "IAX144 No socket for " + m_peer + ".");
    int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (errno != EINPROGRESS)
            return refuse(WsaFromErrno(errno), "IAX144 Connection to " + m_peer + " failed: " +
                                                   TzSocketReasonText(WsaFromErrno(errno)));
        if (!WaitFor(m_fd, POLLOUT, end))
            return refuse(kWsaETimedOut, "IAX144 Connection to " + m_peer + " not made within " +
                                             Seconds(TzSocketLimits().connect) + ".");
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err)
            return refuse(WsaFromErrno(err),
                          "IAX144 Connection to " + m_peer + " failed: " + TzSocketReasonText(WsaFromErrno(err)));
    }

    m_ssl = SSL_new(TzClientContext().get());
    m_in = BIO_new(BIO_s_mem());
    m_out_bio = BIO_new(BIO_s_mem());
    SSL_set_bio(m_ssl, m_in, m_out_bio);
    SSL_set_connect_state(m_ssl);
    const std::string notTls = "IAX143 The server " + m_peer + " does not speak TLS 1.3; connection refused.";
    for (;;) {
        ClearTlsErrors();
        const int r = SSL_do_handshake(m_ssl);
        DrainBio();
        while (!m_out.empty()) {
            const std::string_view front = m_out.Front();
            ssize_t n = send(m_fd, front.data(), front.size(), MSG_NOSIGNAL);
            if (n > 0) {
                m_out.Consume(static_cast<std::size_t>(n));
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                if (!WaitFor(m_fd, POLLOUT, end)) return refuse(kWsaETimedOut, notTls);
            } else {
                return refuse(kWsaEConnReset, notTls);
            }
        }
        if (r == 1) break;
        if (SSL_get_error(m_ssl, r) != SSL_ERROR_WANT_READ) return refuse(kWsaEConnAborted, notTls);
        if (!WaitFor(m_fd, POLLIN, end))
            return refuse(kWsaETimedOut, "IAX143 The server " + m_peer + " did not complete a TLS 1.3 handshake within " +
                                             Seconds(TzSocketLimits().connect) + "; connection refused.");
        char buf[kReadChunk];
        ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return refuse(kWsaEConnReset, notTls);
        BIO_write(m_in, buf, static_cast<int>(n));
    }
    X509* cert = SSL_get1_peer_certificate(m_ssl);
    const std::string presented = TzCertFingerprint(cert);
    X509_free(cert);
    std::string message;
    if (presented.empty()) return refuse(kWsaEConnAborted, notTls);
    if (!TzCheckServerTrust(m_peer, presented, message)) return refuse(kWsaEConnAborted, message);
    m_secure = true;
    Attach(m_fd, Role::client);
    // Records that came with the end of the handshake are told as soon as
    // the loop runs.
    {
        auto lock = LockChannel();
        PullPlain();
    }
    if (m_decoder.HasRecord() && m_loop) {
        m_notifyPending = true;
        m_loop->SetDeadline(m_fd, TzSockClock::now());
    }
    return true;
}

void CTzSocket::OnReady(unsigned ready) {
    std::weak_ptr<bool> alive = m_alive;
    auto gone = [&alive] {
        auto a = alive.lock();
        return !a || !*a;
    };
    if (m_role == Role::listening) {
        if (ready & kSockRead) OnAccept(0);
        return;
    }
    if ((ready & kSockPeerEnded) && WatchesPeerEnd()) {
        // The peer left. One that broke off is taken as a failed send; what
        // a peer that ended its stream sent is read on, or, when nothing is
        // handed on for it, not read or decoded for nobody.
        if (const int broke = PendingSocketError()) {
            auto lock = LockChannel();
            if (!m_pendingError) {
                m_pendingError = WsaFromErrno(broke);
                m_pendingWhy = "the peer broke off";
            }
        } else if (DropsWhenPeerEnded()) {
            return FailPeerEnded();
        }
        m_endTold = true;
        auto lock = LockChannel();
        ArmLoop();
    } else if ((ready & kSockPeerEnded) && m_endWatched) {
        // The owner's view of the peer changed since the watch was set (its
        // logon was accepted or proved): the watch goes, or the loop would
        // tell the end again and again while reading is paused.
        auto lock = LockChannel();
        ArmLoop();
    }
    int error = 0;
    std::string why;
    if (TakePendingFailure(error, why)) {
        // A send failed, or the peer broke off: the peer has gone. On a server's end what it sent
        // before, still in the socket, is read, and the whole records are
        // handed on first.
        if (m_role != Role::server || !IsSecure() || !HandsOnAfterPeerLeft(Leaving::reset)) return Fail(error, why);
        ReadRest();
        if (!m_decoder.HasRecord() || m_decoder.Failed()) return Fail(error, why);
        PeerGone(error, why);
    }
    if (ready & kSockTimeout) {
        m_armed.reset();  // the loop has let go of the deadline that fired
        if (m_notifyPending) {
            m_notifyPending = false;
            UpdateDeadline();
            if (!m_decoder.HasRecord() && m_decoder.Failed())
                return FailMalformed();
            return m_decoder.HasRecord() ? Notify() : TellEnd();
        }
        if (!IsSecure())
            return Fail(kWsaETimedOut, "TLS handshake not finished within " + Seconds(TzSocketLimits().handshake));
        const auto now = TzSockClock::now();
        if (m_logonEnd && now >= *m_logonEnd) {
            const std::string why = "no logon within " + Seconds(m_logonTime);
            return SentNothingInTime() ? FailForFault(kWsaETimedOut, why) : Fail(kWsaETimedOut, why);
        }
        if (m_decoder.HasPartial() && m_recordDeadline && now >= m_recordEnd)
            return Fail(kWsaETimedOut, "record begun and not complete within " + Seconds(TzSocketLimits().record));
        if (!m_out.empty() && now >= m_out.Since() + TzSocketLimits().record)
            return Fail(kWsaETimedOut, "the peer took nothing of the " + std::to_string(m_out.size()) +
                                           " bytes waiting for it within " + Seconds(TzSocketLimits().record));
        UpdateReading();
        UpdateDeadline();
        return;
    }
    if (ready & kSockWrite) {
        bool flushed = false;
        bool drained = false;
        {
            auto lock = LockChannel();
            const bool wasWaiting = !m_out.empty();
            flushed = FlushOut();
            drained = wasWaiting && m_out.empty();
        }
        if (!flushed) return;
        if (drained) {
            OnSend(0);
            if (gone()) return;
        }
        UpdateReading();
        if (!(ready & kSockRead)) UpdateDeadline();
    }
    if (ready & kSockRead) ReadChannel();
}

void CTzSocket::ReadChannel() {
    int error = 0;
    std::string why;
    Step step;
    {
        auto lock = LockChannel();
        step = ReadLocked(error, why);
    }
    if (step == Step::fail) {
        // A server's peer that went without a word (a reset) after whole
        // records has them handed on first.
        if (m_role != Role::server || !IsSecure() || !m_decoder.HasRecord() || !HandsOnAfterPeerLeft(Leaving::reset))
            return Fail(error, why);
        PeerGone(error, why);
    }
    if (step == Step::stop) return;
    if (m_eof && IsSecure()) {
        if (DropsWhenPeerEnded()) return FailPeerEnded();
        PeerGone(0, {});
    }
    UpdateReading();
    std::weak_ptr<bool> alive = m_alive;
    if (m_decoder.HasRecord()) {
        Notify();
        if (auto a = alive.lock(); !a || !*a) return;
    }
    if (m_decoder.Failed()) return FailMalformed();
    if (m_eof) {
        if (!IsSecure())
            return Fail(kWsaEConnAborted, "the peer does not speak TLS 1.3 (closed before the handshake ended)");
        return TellEnd();
    }
    UpdateDeadline();
}

void CTzSocket::ReadRest() {
    int error = 0;
    std::string why;
    auto lock = LockChannel();
    ReadLocked(error, why);  // a failure ends the connection all the same
}

void CTzSocket::PeerGone(int wsaError, const std::string& why) {
    if (m_draining) return;  // the first reason stands
    m_endError = wsaError;
    m_endWhy = why;
    {
        // Writers look at the end under the lock.
        auto lock = LockChannel();
        m_draining = true;
        m_eof = true;
        ArmLoop();  // nothing more to read or send
        if (m_link) m_link->room.notify_all();
    }
    // The records are told from the loop, also when the owner holds them
    // back now (it is asked again, and takes them when it may).
    if (m_decoder.HasRecord() && m_loop && m_fd >= 0) {
        m_notifyPending = true;
        m_loop->SetDeadline(m_fd, TzSockClock::now());
    }
}

void CTzSocket::TellEnd() {
    if (!m_eof || m_decoder.HasRecord()) return;  // told once the owner has taken them (ReadMsg)
    if (m_endError) return Fail(m_endError, m_endWhy);
    // An orderly end: the owner's next read finds the end of the stream.
    std::weak_ptr<bool> alive = m_alive;
    Unwatch();
    OnReceive(0);
    if (auto a = alive.lock(); !a || !*a) return;
    OnClose(0);
}

CTzSocket::Step CTzSocket::ReadLocked(int& error, std::string& why) {
    std::size_t total = 0;
    const std::size_t loaded = m_decoder.ItemsLoaded();
    while (total < kReadPerEvent && !m_eof) {
        char buf[kReadChunk];
        ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        if (n > 0) {
            BIO_write(m_in, buf, static_cast<int>(n));
            total += static_cast<std::size_t>(n);
            // A short read took all there was: what comes later (or the end
            // of the stream) the next poll tells, without a read to learn it.
            if (static_cast<std::size_t>(n) < sizeof buf) break;
            // What was read is decoded before more is read, so that the
            // limits are looked at as it grows.
            if (IsSecure()) {
                PullPlain();
                if (m_eof || m_decoder.Failed() || InputFull()) break;
                if (m_decoder.ItemsLoaded() - loaded >= kItemsPerEvent) break;
            }
            continue;
        }
        if (n == 0) {
            m_eof = true;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        error = WsaFromErrno(errno);
        why = "receive failed";
        return Step::fail;
    }
    if (!IsSecure()) {
        const Step step = PumpHandshake(why);
        if (step == Step::fail) error = kWsaEConnAborted;
        if (step != Step::go) return step;
    }
    if (IsSecure()) PullPlain();
    return Step::go;
}

// The server end's handshake; under the lock.
CTzSocket::Step CTzSocket::PumpHandshake(std::string& why) {
    ClearTlsErrors();
    const int r = SSL_do_handshake(m_ssl);
    DrainBio();
    if (r != 1 && SSL_get_error(m_ssl, r) != SSL_ERROR_WANT_READ) {
        why = "the peer does not speak TLS 1.3";
        return Step::fail;
    }
    if (!FlushOut()) return Step::stop;  // the failure is told from the loop
    if (r == 1) {
        m_secure = true;
        ArmLoop();  // with the events of a secure channel
        if (m_loop) {
            m_loop->SetDeadline(m_fd, std::nullopt);
            m_armed.reset();
            UpdateDeadline();  // the logon time, when one is set
        }
    }
    return Step::go;
}

void CTzSocket::PullPlain() {
    char buf[kReadChunk];
    for (;;) {
        ClearTlsErrors();
        int n = SSL_read(m_ssl, buf, sizeof buf);
        if (n <= 0) {
            const int e = SSL_get_error(m_ssl, n);
            if (e == SSL_ERROR_ZERO_RETURN) m_eof = true;
            else if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) m_eof = true;
            break;
        }
        const std::size_t before = m_decoder.RecordsReady();
        if (!m_decoder.Feed(std::string_view(buf, static_cast<std::size_t>(n)))) {
            // The record begun is dropped; the complete ones stay.
            InputShrank(m_inHeld - std::min(m_inHeld, m_decoder.BytesReady()));
            break;
        }
        InputGrew(static_cast<std::size_t>(n));
        if (m_decoder.RecordsReady() > before) m_recordDeadline = false;  // a new record begins
        // Neither plain bytes kept by the channel nor bytes to decrypt: a
        // further read would only say so.
        if (SSL_pending(m_ssl) == 0 && BIO_ctrl_pending(m_in) == 0) break;
    }
    DrainBio();  // answers of the channel itself (key updates)
    if (!m_out.empty()) FlushOut();
    if (BIO_ctrl_pending(m_in) == 0) {
        BUF_MEM* room = nullptr;
        BIO_get_mem_ptr(m_in, &room);
        if (room && room->max > kChannelKeeps) {
            if (BIO* fresh = BIO_new(BIO_s_mem())) {
                m_in = fresh;
                SSL_set0_rbio(m_ssl, m_in);  // frees the one it had
            }
        }
    }
}

void CTzSocket::DrainBio() {
    if (!m_out_bio) return;
    char* data = nullptr;
    const long pending = BIO_get_mem_data(m_out_bio, &data);
    if (pending <= 0 || !data) return;
    m_out.Append(data, static_cast<std::size_t>(pending));
    (void)BIO_reset(m_out_bio);
}

bool CTzSocket::SendBioDirect() {
    if (!m_out_bio || !m_out.empty()) return true;
    char* data = nullptr;
    const long pending = BIO_get_mem_data(m_out_bio, &data);
    if (pending <= 0 || !data) return true;
    std::size_t sent = 0;
    const auto size = static_cast<std::size_t>(pending);
    while (sent < size) {
        const ssize_t n = send(m_fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        const int error = n < 0 ? errno : ECONNRESET;
        (void)BIO_reset(m_out_bio);
        SendFailed(error);
        return false;
    }
    m_out.Append(data + sent, size - sent);
    (void)BIO_reset(m_out_bio);
    return true;
}

void CTzSocket::SendFailed(int error) {
    m_pendingError = WsaFromErrno(error);
    m_pendingWhy = "send failed";
    m_out.Clear();
    if (m_link) m_link->room.notify_all();
}

// The failure is told from the loop, never from inside a caller's send.
bool CTzSocket::FlushOut() {
    const bool sent = SendOut();
    ArmLoop();
    return sent;
}

void CTzSocket::ArmLoop() {
    // With nothing left to send, the next writer that leaves bytes waiting
    // asks the owning thread again.
    if (m_out.empty()) m_resumeAsked = false;
    if (!m_loop || m_fd < 0) return;
    if (m_pendingError)
        m_loop->SetDeadline(m_fd, TzSockClock::now());
    else if (m_draining)
        m_loop->SetEvents(m_fd, 0);  // the peer has gone: only its records are told
    else {
        m_endWatched = WatchesPeerEnd();
        m_loop->SetEvents(m_fd, (m_readPaused ? 0u : kSockRead) | (m_out.empty() ? 0u : kSockWrite) |
                                    (m_endWatched ? kSockPeerEnded : 0u));
    }
}

bool CTzSocket::DropsWhenPeerEnded() const {
    return m_role == Role::server && IsSecure() && !HandsOnAfterPeerLeft(Leaving::ended);
}

bool CTzSocket::WatchesPeerEnd() const {
    return m_role == Role::server && IsSecure() && !m_endTold && !m_eof && !m_draining &&
           (!HandsOnAfterPeerLeft(Leaving::ended) || !HandsOnAfterPeerLeft(Leaving::reset));
}

int CTzSocket::PendingSocketError() const {
    int error = 0;
    socklen_t size = sizeof error;
    if (m_fd < 0 || getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return 0;
    return error;
}

void CTzSocket::Resume() {
    {
        auto lock = LockChannel();
        if (m_fd < 0) return;
        if (!m_pendingError) SendOut();
        ArmLoop();
    }
    // The time the peer has to take what waits.
    UpdateDeadline();
}

bool CTzSocket::SendOut() {
    const std::size_t before = m_out.size();
    struct Tell {
        CTzSocket& socket;
        std::size_t before;
        ~Tell() {
            if (socket.m_link && socket.m_out.size() < before) socket.m_link->room.notify_all();
        }
    } tell{*this, before};
    while (!m_out.empty()) {
        const std::string_view front = m_out.Front();
        ssize_t n = send(m_fd, front.data(), front.size(), MSG_NOSIGNAL);
        if (n > 0) {
            m_out.Consume(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        SendFailed(n < 0 ? errno : ECONNRESET);
        return false;
    }
    if (m_out.size() > TzSocketLimits().maxOutput) {
        m_pendingError = kWsaENoBufs;
        m_pendingWhy = "the peer stopped reading: " + std::to_string(m_out.size()) + " bytes wait";
        m_out.Clear();
        ::shutdown(m_fd, SHUT_RDWR);
        return false;
    }
    return true;
}

// One receive notification. When the owner took records but left some (it
// ends its read loop early), the rest are told again from the loop at once,
// without waiting for more bytes (also after the peer has gone); an owner
// that takes none is not asked again until bytes arrive or it reads on.
void CTzSocket::Notify() {
    const std::size_t before = m_recordsTaken;
    std::weak_ptr<bool> alive = m_alive;
    OnReceive(0);
    if (auto a = alive.lock(); !a || !*a) return;
    if (m_decoder.HasRecord() && m_recordsTaken > before && m_loop && m_fd >= 0) {
        m_notifyPending = true;
        m_loop->SetDeadline(m_fd, TzSockClock::now());
    }
}

void CTzSocket::Fail(int wsaError, const std::string& why) {
    m_failedWith = wsaError ? wsaError : kWsaEConnAborted;
    LogLine("IAX146 Connection " + m_peer + " closed: " + why + " (" + TzSocketReasonText(wsaError) + ").",
            kRefusalLevel);
    Unwatch();
    {
        auto lock = LockChannel();
        if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
        m_out.Clear();
        m_eof = true;
        if (m_link) m_link->room.notify_all();
    }
    OnClose(wsaError);
}

void CTzSocket::FailForFault(int wsaError, const std::string& why) {
    OnFault();
    Fail(wsaError, why);
}

void CTzSocket::FailPeerEnded() { Fail(kWsaEConnAborted, "the peer ended its stream: what it sent is not read"); }

void CTzSocket::FailMalformed() { FailForFault(kWsaEConnAborted, "malformed record: " + m_decoder.Error()); }

bool CTzSocket::SentNothingInTime() const {
    return m_recordsTaken == 0 && !m_decoder.HasRecord() && !m_readPaused;
}

void CTzSocket::UpdateDeadline() {
    if (!m_loop || m_fd < 0 || !IsSecure() || m_notifyPending) return;
    // While reading is paused for the owner, the peer cannot finish a
    // record: its time starts again when reading goes on.
    if (!m_decoder.HasPartial() || m_readPaused) {
        m_recordDeadline = false;
    } else if (!m_recordDeadline) {
        m_recordDeadline = true;
        m_recordEnd = TzSockClock::now() + TzSocketLimits().record;
    }
    // The earlier of the record's end and the logon's end; the loop is told
    // only of a change.
    std::optional<TzSockClock::time_point> end;
    auto earlier = [&end](TzSockClock::time_point t) {
        if (!end || t < *end) end = t;
    };
    if (m_recordDeadline) earlier(m_recordEnd);
    if (m_logonEnd) earlier(*m_logonEnd);
    // The peer must take some of what waits for it within the record time.
    if (!m_out.empty()) earlier(m_out.Since() + TzSocketLimits().record);
    // Reading held back is looked at again soon: what holds it back (the
    // owner's queue, the output, the budget) may go on other threads.
    if (m_readPaused) earlier(TzSockClock::now() + kRecheck);
    if (end == m_armed) return;
    m_armed = end;
    m_loop->SetDeadline(m_fd, end);
}

void CTzSocket::SetLogonTime(std::optional<std::chrono::milliseconds> limit) {
    {
        // Before its logon a connection's records are of a logon's size (a
        // handful of items, a few KiB): one that declares more is refused at
        // its count or its text's length, before those are read; after it
        // they follow the connection's table. The records are scanned under
        // the connection's lock.
        auto lock = LockChannel();
        ApplyRecordLimits(limit.has_value());
    }
    m_logonTime = limit.value_or(std::chrono::milliseconds(0));
    if (limit)
        m_logonEnd = TzSockClock::now() + *limit;
    else
        m_logonEnd.reset();
    if (m_account) m_account->SetAwaitingLogon(limit.has_value());
    UpdateDeadline();
}

void CTzSocket::SetRecordLimits(TzRecordLimits afterLogon) {
    auto lock = LockChannel();
    m_afterLogon = std::move(afterLogon);
    ApplyRecordLimits(AwaitsLogon());
}

void CTzSocket::ApplyRecordLimits(bool beforeLogon) {
    m_decoder.SetLimits(beforeLogon ? TzLimitsBeforeLogon(m_afterLogon) : m_afterLogon);
}

CTzSocket::Written CTzSocket::WriteLocked(CTzNetMsg& msg) {
    if (m_fd < 0 || !IsSecure() || m_pendingError || m_eof || m_sendingEnded || !AcceptsWrites())
        return Written::refused;
    const std::string bytes = TzEncodeNetMsg(msg);
    // Through the channel a slice at a time, so that its buffer never holds
    // a whole large record: what the peer does not take at once waits in
    // the output queue, counted.
    bool failed = false;
    for (std::size_t at = 0; at < bytes.size() && !failed; at += kWriteSlice) {
        const std::size_t n = std::min(kWriteSlice, bytes.size() - at);
        ClearTlsErrors();
        if (SSL_write(m_ssl, bytes.data() + at, static_cast<int>(n)) <= 0) return Written::refused;
        failed = !SendBioDirect();
        if (!failed) DrainBio();
    }
    if (!failed && SendOut() && m_out.empty()) return Written::sent;
    // The owning thread is asked once to watch for the peer's room; a
    // failure is always told.
    if (m_resumeAsked && !m_pendingError) return Written::queued;
    m_resumeAsked = true;
    return Written::pending;
}

bool CTzSocket::WriteMsg(CTzNetMsg& msg) {
    bool written = false;
    {
        auto lock = LockChannel();
        if (WriteLocked(msg) == Written::refused) return false;
        ArmLoop();
        written = m_pendingError == 0;
    }
    // The peer must take some of what waits within the record time.
    UpdateDeadline();
    return written;
}

bool CTzSocket::ReadMsg(CTzNetMsg& msg) {
    const std::size_t before = m_decoder.BytesReady();
    if (!m_decoder.Take(msg)) return false;
    ++m_recordsTaken;
    InputShrank(before - m_decoder.BytesReady());
    DecodeWaiting();
    UpdateReading();
    if ((m_eof || m_decoder.Failed()) && !m_decoder.HasRecord() && m_loop && m_fd >= 0) {
        // The peer's last record (or the last before a malformed one): its
        // end is told from the loop next.
        m_notifyPending = true;
        m_loop->SetDeadline(m_fd, TzSockClock::now());
    }
    UpdateDeadline();
    return true;
}

void CTzSocket::DecodeWaiting() {
    bool decoded = false;
    {
        // The records are scanned under the connection's lock.
        auto lock = LockChannel();
        decoded = m_decoder.DecodeWaiting();
    }
    // A malformed record drops the bytes behind the whole ones.
    if (!decoded) return InputShrank(m_inHeld - std::min(m_inHeld, m_decoder.BytesReady()));
    CountInput();
}

bool CTzSocket::WaitForRecord(TzSockClock::time_point end) {
    std::weak_ptr<bool> alive = m_alive;
    for (;;) {
        if (m_decoder.HasRecord()) return true;
        if (m_fd < 0 || !IsSecure() || m_eof || m_failedWith) return false;
        int error = 0;
        std::string why;
        if (TakePendingFailure(error, why)) {
            Fail(error, why);
            return false;
        }
        if (!WaitFor(m_fd, POLLIN, end)) return false;
        {
            auto lock = LockChannel();
            std::size_t total = 0;
            while (total < kReadPerEvent && !m_eof && !error) {
                char buf[kReadChunk];
                const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
                if (n > 0) {
                    BIO_write(m_in, buf, static_cast<int>(n));
                    total += static_cast<std::size_t>(n);
                } else if (n == 0) {
                    m_eof = true;
                } else if (errno == EINTR) {
                    continue;
                } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    break;
                } else {
                    error = WsaFromErrno(errno);
                }
            }
            if (!error) PullPlain();
        }
        if (error) {
            Fail(error, "receive failed");
            return false;
        }
        if (auto a = alive.lock(); !a || !*a) return false;
        if (m_decoder.HasRecord()) {
            UpdateDeadline();
            return true;
        }
        if (m_decoder.Failed()) {
            FailMalformed();
            return false;
        }
        // The end of the stream is told by the loop, which still sees it.
        UpdateDeadline();
    }
}

bool CTzSocket::HasBytesWaiting() const {
    auto lock = LockChannel();
    if (m_ssl && (SSL_pending(m_ssl) > 0 || BIO_ctrl_pending(m_in) > 0)) return true;
    int n = 0;
    return m_fd >= 0 && !m_eof && ioctl(m_fd, FIONREAD, &n) == 0 && n > 0;
}

bool HasDataReady(const CTzSocket& socket) { return socket.HasRecord() || socket.HasBytesWaiting(); }

}  // namespace tz::net
