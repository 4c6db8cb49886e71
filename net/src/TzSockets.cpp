#include "tz/net/TzSockets.h"

#include "tz/core/TzStanding.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/MessageBox.h"

namespace tz::net {

namespace {

constexpr uint32_t kTraceServer = 0x20;  // support option: servers and connections
constexpr uint32_t kTraceChat = 0x200;   // support option: the discussion client

std::string Id(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

bool Sup(uint32_t bits) { return TzIsSupOpt(bits); }

void Timing(const char* mark, const char* name) {
    if (CTzApp* app = TzGetApp()) app->LogTiming(mark, name, 48);
}

// The start and end lines of a traced notification (made only when traced:
// a notification comes with every record).
struct Trace {
    Trace(uint32_t bits, const char* name, const char* start, const char* end)
        : on(Sup(bits)), name(name), endLine(end) {
        if (!on) return;
        if (*start) TzLog(start, 24);
        Timing("S", name);
    }
    ~Trace() {
        if (!on) return;
        Timing("E", name);
        if (*endLine) TzLog(endLine, 24);
    }
    bool on;
    const char* name;
    const char* endLine;
};

// Calls read while complete records wait and each call takes one.
template <class Read>
void ReadAll(CTzSocket& socket, std::weak_ptr<bool> alive, const char* again, int level, Read read) {
    std::size_t before = socket.RecordsReady();
    read();
    for (;;) {
        auto a = alive.lock();
        if (!a || !*a) return;
        const std::size_t now = socket.RecordsReady();
        if (now == 0 || now >= before) return;
        TzLog(again, level);
        before = now;
        read();
    }
}

}  // namespace

void TzServerSockOwner::LogFromPeer(const std::string&, const std::string& text, int level) { TzLog(text, level); }

std::string TzFailedSendLine(const std::string& prefix, const CTzNetMsg& msg) {
    std::string line = prefix + " " + std::to_string(msg.m_nType & NETMSG_CODE_MASK) + " [" +
                       std::to_string(msg.m_List1.size()) + "/" + std::to_string(msg.m_List2.size()) + "] '" +
                       TzLogExcerpt(msg.m_strText) + "'";
    if (!msg.m_List1.empty() && !TzIsLogonRequest(msg.m_nType))
        line += " text1: '" + TzLogExcerpt(msg.m_List1.front()) + "'";
    return line;
}

std::vector<std::string> TzRecordLogLines(const std::string& prefix, const CTzNetMsg& msg) {
    std::vector<std::string> lines;
    lines.push_back(prefix + " " + std::to_string(msg.m_nType & NETMSG_CODE_MASK) + " [" +
                    std::to_string(msg.m_List1.size()) + "/" + std::to_string(msg.m_List2.size()) + "] '" +
                    TzLogSafe(msg.m_strText) + "'");
    if (!TzIsOpt(TZOPT_NET_LOG)) return lines;
    const bool logon = TzIsLogonRequest(msg.m_nType);
    for (std::size_t i = 0; i < msg.m_List1.size(); ++i)
        lines.push_back(prefix + " text" + std::to_string(i + 1) + ": '" +
                        (i == 0 && logon ? std::string("(not shown)") : TzLogSafe(msg.m_List1[i])) + "'");
    for (std::size_t i = 0; i < msg.m_List2.size(); ++i)
        lines.push_back(prefix + " list2 " + std::to_string(i + 1) + ": '" + TzLogSafe(msg.m_List2[i]) + "'");
    return lines;
}

// ---- CTzListeningSocket

CTzListeningSocket::~CTzListeningSocket() { TzLog("IAS130 Start TzListeningSocket::Deconstructor.", 43); }

void CTzListeningSocket::OnAccept(int error) {
    Trace trace(kTraceServer, "OnAccept", "IAS126 ------- S OnAccept ----------", "IAS126 ------- E OnAccept ----------");
    if (error != 0) TzLog("IAX126 TzListeningSocket::OnAccept Error " + std::to_string(error) + ".", 2);
    // The connections waiting are taken in one turn, a bounded number of
    // them: one a turn would leave the queue to whoever connects fastest.
    // Whom to keep is the owner's choice, by what each address proved.
    std::weak_ptr<bool> alive = AliveToken();
    for (std::size_t taken = 0; m_pOwner && taken < kAcceptsPerTurn; ++taken) {
        m_pOwner->ProcessPendingAccept();
        if (auto a = alive.lock(); !a || !*a || !HasPendingAccept()) break;
    }
}

// ---- CTzClientSocket

CTzClientSocket::CTzClientSocket(TzServerSockOwner* owner) : m_pOwner(owner) {
    if (TzIsOpt(TZOPT_TEST)) TzLog("IAS100 TzClientSocket [" + Id(this) + "] is created.", 43);
}

CTzClientSocket::~CTzClientSocket() {
    const bool test = TzIsOpt(TZOPT_TEST);
    if (test) TzLog("IAS999 S TzClientSocket Deconstructor.", 43);
    if (m_discards.count)
        TzLog("SCX130 Discard Msg[" + std::to_string(m_discards.session) + "] " + m_discards.first + " (" +
                  std::to_string(m_discards.count) + (m_discards.count == 1 ? " record" : " records") +
                  " discarded while the server stopped)",
              10);
    Close();
    if (test) TzLog("IAS999 E TzClientSocket Deconstructor.", 43);
}

void CTzClientSocket::LogLine(const std::string& text, int level) {
    if (m_pOwner)
        m_pOwner->LogFromPeer(PeerHost(), text, level);
    else
        TzLog(text, level);
}

void CTzClientSocket::Init() {
    m_bClosed = 0;
    m_bAborted = false;
}

void CTzClientSocket::NoteDiscarded(int session, const CTzNetMsg& msg) {
    if (m_discards.count++) return;
    // The text is the peer's: a short excerpt, made safe to log.
    constexpr std::size_t kExcerpt = 80;
    m_discards.session = session;
    m_discards.first = std::to_string(msg.m_nType & NETMSG_CODE_MASK) + " [" + std::to_string(msg.m_List1.size()) +
                       "/" + std::to_string(msg.m_List2.size()) + "] '" +
                       TzLogSafe(msg.m_strText.substr(0, kExcerpt)) + "'";
}

void CTzClientSocket::SendMsg(CTzNetMsg* msg) {
    const bool trace = Sup(kTraceServer);
    if (trace) Timing("S", "SendMsg");
    struct End {
        bool on;
        ~End() {
            if (on) Timing("E", "SendMsg");
        }
    } end{trace};
    if (TzIsOpt(TZOPT_TEST)) TzLog("IAS120 TzClientSocket::SendMsg.", 43);
    if (m_bClosed) return;
    if (!msg) return LogLine("IAX120 TzClientSocket: No Msg.", 2);
    if (m_bAborted) return LogLine("IAX120 TzClientSocket: No ArchiveOut.", 2);
    if (WriteMsg(*msg)) {
        if (TzIsOpt(TZOPT_TEST)) TzLog("IAS120 TzClientSocket::SendMsg complete.", 43);
        return;
    }
    // Every later send on the connection fails alike: told once.
    if (m_bSendFailed.exchange(true)) return;
    LogLine(TzFailedSendLine("IAX120 TzClientSocket::SendMsg failed:", *msg), 2);
}

void CTzClientSocket::ReceiveMsg(CTzNetMsg* msg) {
    const bool trace = Sup(kTraceServer);
    if (trace) Timing("S", "ReceiveMsg");
    if (TzIsOpt(TZOPT_TEST)) TzLog("IAS123 TzClientSocket::ReceiveMsg.", 43);
    if (!msg) {
        LogLine("IAX121 TzClientSocket::ReceiveMsg failed.", 2);
    } else if (!ReadMsg(*msg)) {
        // The end of the stream (or no whole record) stands where the
        // archive's end-of-file exception stood.
        LogLine("IAX121 TzClientSocket::ReceiveMsg Exception " + std::to_string(AtEnd() ? 3 : 1), 2);
    }
    if (trace) Timing("E", "ReceiveMsg");
}

void CTzClientSocket::Abort() {
    m_bAborted = true;
    TzLog("IAS900 TzClientSocket Abort.", 48);
}

bool CTzClientSocket::IsAborted() {
    if (m_bAborted) TzLog("IAS135 TzClientSocket [" + Id(this) + "] IsAborted.", 48);
    return m_bAborted;
}

TzDetailLinesTo::Sink CTzClientSocket::PeerLines() const {
    if (m_bProved || !m_pOwner) return {};
    return [owner = m_pOwner, host = PeerHost()](const std::string& text, int level) {
        owner->LogFromPeer(host, text, level);
    };
}

void CTzClientSocket::OnReceive(int error) {
    const TzDetailLinesTo lines(PeerLines());
    Trace trace(kTraceServer, "OnReceive", "IAS127 ======= S from Client =======", "IAS127 ======= E from Client =======");
    if (TzIsOpt(TZOPT_TEST)) TzLog("IAS127 TzClientSocket::OnReceive.", 43);
    if (error != 0) return LogLine("IAX127 TzClientSocket::OnReceive Error " + std::to_string(error) + ".", 2);
    if (!m_pOwner) return;
    std::weak_ptr<bool> alive = AliveToken();
    bool more = m_pOwner->ProcessPendingRead(this);
    // A turn's share of the records; the socket tells the rest again.
    for (std::size_t taken = 1; taken < kRecordsPerTurn; ++taken) {
        auto a = alive.lock();
        if (!a || !*a || !more || !HasRecord()) return;
        // One line per record read: a detail level, as the other such lines.
        TzLog("IAS127 ***** ProcessPendingRead Again *****", 48);
        more = m_pOwner->ProcessPendingRead(this);
    }
}

void CTzClientSocket::OnSend(int error) {
    const TzDetailLinesTo lines(PeerLines());
    if (TzIsOpt(TZOPT_TEST)) TzLog("IAS129 TzClientSocket::OnSend.", 48);
    if (error != 0) return LogLine("IAX129 TzClientSocket::OnSend Error " + std::to_string(error) + ".", 2);
    if (m_pOwner) m_pOwner->OutputTaken(this);
}

void CTzClientSocket::NoteFault() { TzProcessStanding().NoteFault(PeerHost(), TzStanding::Clock::now()); }

bool CTzClientSocket::HandsOnAfterPeerLeft(Leaving how) const {
    return !m_pOwner || m_pOwner->HandsOnAfterPeerLeft(*this, how);
}

void CTzClientSocket::OnClose(int error) {
    const TzDetailLinesTo lines(PeerLines());
    const bool trace = Sup(kTraceServer);
    if (trace) Timing("S", "OnClose");
    if (error != 0) {
        m_bClosed = 1;
        LogLine("IAS136 TzClientSocket::OnClose Reason " + std::to_string(error) + ".", 10);
        LogLine("IAS136 " + TzSocketReasonText(error), 10);
        TzServerSockOwner* owner = m_pOwner;
        const std::string user = m_strUser;
        std::weak_ptr<bool> alive = AliveToken();
        if (owner) {
            owner->CloseTzSession(this, nullptr);
            auto a = alive.lock();
            // A chat server that deleted the connection has no socket to name.
            if (a && *a && owner->IsChatServer()) {
                std::string when;
                if (CTzApp* app = TzGetApp()) app->GetDateTimeText(when);
                CTzNetMsg closing;
                closing.m_nType = 0;
                closing.m_strPeer = "Gcl";
                closing.m_strText = "IAS136 " + user + " Session Closing [" + when + "].";
                owner->AddMessage(this, &closing);
            }
        }
    }
    if (trace) Timing("E", "OnClose");
}

// ---- CTzChatSocket

void CTzChatSocket::OnReceive(int error) {
    const bool on = Sup(kTraceChat);
    if (on) {
        TzLog("IAS128 ======= S from Server =======", 24);
        Timing("S", "OnReceive");
    }
    if (TzIsOpt(TZOPT_TEST)) TzLog("IAS128 TzChatSocket::OnReceive.", 43);
    std::weak_ptr<bool> alive = AliveToken();
    if (error != 0) {
        TzLog("IAX128 TzChatSocket::OnReceive Error " + std::to_string(error) + ".", 2);
    } else if (m_pOwner) {
        TzClientSockOwner* owner = m_pOwner;
        ReadAll(*this, alive, "IAS128 ***** ProcessPendingCRead Again *****", 48, [owner] { owner->ProcessPendingCRead(); });
    }
    if (on) {
        Timing("E", "OnReceive");
        TzLog("IAS128 ======= E from Server =======", 24);
        TzLog("IAS128 .............................", 24);
    }
}

void CTzChatSocket::OnClose(int error) {
    const bool on = Sup(kTraceChat);
    if (on) Timing("S", "OnClose");
    if (error != 0) {
        TzLog("IAS138 TzChatSocket::OnClose Reason " + std::to_string(error) + ".", 2);
        const std::string reason = TzSocketReasonText(error);
        TzLog("IAS138 " + reason, 10);
        std::weak_ptr<bool> alive = AliveToken();
        TzMessageBox(reason, MB_OK | MB_ICONINFORMATION);
        if (auto a = alive.lock(); a && *a) m_bClosed = 1;
    }
    if (on) Timing("E", "OnClose");
}

// ---- CTzRSOSocket

CTzRSOSocket::CTzRSOSocket(TzClientSockOwner* owner) : m_pOwner(owner), m_pApp(TzGetApp()) {
    if (TzIsOpt(TZOPT_SUPPORT)) TzLog("IAS101 TzRSOSocket [" + Id(this) + "] is Constructed.", 43);
}

CTzRSOSocket::~CTzRSOSocket() {
    if (TzIsOpt(TZOPT_TEST)) TzLog("IAS991 TzRSOSocket [" + Id(this) + "] is released.", 43);
}

void CTzRSOSocket::OnReceive(int error) {
    Trace trace(kTraceServer, "OnReceive", "IAS124 ------- S from Server --------", "IAS124 ------- E from Server --------");
    if (TzIsOpt(TZOPT_TEST)) TzLog("IAS124 TzRSOSocket::OnReceive.", 48);
    if (error != 0) TzLog("IAX124 TzRSOSocket::OnReceive Error " + std::to_string(error) + ".", 2);
    if (!m_pOwner) return;
    TzClientSockOwner* owner = m_pOwner;
    ReadAll(*this, AliveToken(), "IAS124 ***** ProcessPendingCRead Again *****", 48, [owner] { owner->ProcessPendingCRead(); });
}

void CTzRSOSocket::OnClose(int error) {
    Trace trace(kTraceServer, "OnClose", "", "");
    if (error != 0) TzLog("IAS137 " + TzSocketReasonText(error), 2);
}

// ---- CTzROSocket

void CTzROSocket::OnReceive(int error) {
    if (error != 0) TzLog("IAX125 TzROSocket::OnReceive Error " + std::to_string(error) + ".", 2);
    if (!m_pOwner) return;
    TzROSockOwner* owner = m_pOwner;
    ReadAll(*this, AliveToken(), "IAS125 ***** ProcessPendingRead Again *****", 48, [owner] { owner->ProcessPendingRead(); });
}

void CTzROSocket::OnClose(int error) {
    if (error != 0 && m_pOwner) m_pOwner->ConnectionFailed();
}

}  // namespace tz::net
