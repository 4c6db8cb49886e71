// The server thread base: ports, connections, reading and sending records,
// server commands, status texts and windows, and the log lines of records and
// connections. The logon check is in TzNetLogon.cpp.
#include "tz/net/TzNetSrv.h"

#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <map>
#include <vector>
#include <mutex>

#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzSTM.h"
#include "tz/core/TzSettingsLabels.h"
#include "tz/core/TzProofTable.h"
#include "tz/core/TzStanding.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzSockErr.h"

TZ_IMPLEMENT_DYNCREATE(CTzNetSrv, CTzTask)

using tz::net::CTzClientSocket;
using tz::net::CTzListeningSocket;

namespace {

constexpr uint32_t kTraceServer = 0x20;  // support option: servers and connections
constexpr uint32_t kTraceRead = 0x200;   // support option: the servers' record reads
constexpr int kDefaultBasePort = 904;
// The connections the system holds for the server until it accepts them:
// as many as it allows. A short queue filled by a crowd that connects faster
// than the server accepts would have the system drop everyone else's
// attempts, to be tried again only seconds later.
constexpr int kBacklog = SOMAXCONN;
constexpr int kNoPortExitCode = -8;
constexpr std::size_t kMaxErrorText = 255;
const char* const kReadRule = "SCS130 -----------------------------";

std::string Id(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// The session's user name as the task published it: the server thread never
// reads the task's own user, which the task replaces at every logon.
std::string UserOf(CTzNTask* task) { return task ? task->GetSessionInfo().userName : std::string(); }

// What to tick for a server kind that the options word does not allow, after
// a refusal; nothing for a kind without a box.
std::string ServingAdvice(uint32_t kind) {
    const char* box = kind == NETOPT_RSO_SERVER    ? tz::labels::kNetTzBServing
                      : kind == NETOPT_CHAT_SERVER ? tz::labels::kNetChatServing
                                                   : nullptr;
    if (!box) return {};
    return ": tick " + tz::labels::Quoted(box) + " " + tz::labels::OnPage(tz::labels::kNetPage, tz::labels::kSettingsMenu) +
           ".";
}

// After a listening port that another program holds: which port, and where
// to choose another. Every server's port follows from the one box.
std::string PortTakenAdvice(const TzServerKind& server, int basePort) {
    using namespace tz::labels;
    std::string text = "SCS120 Port " + std::to_string(server.port) + " is held by another program: ";
    const int offset = server.port - basePort;
    if (offset != 0)
        text += "the " + TzServerTitle(server.name) + " listens on the port in the " + Quoted(kNetChatPort) +
                " box plus " + std::to_string(offset) + "; ";
    return text + "choose another port in the " + Quoted(kNetChatPort) + " box " + OnPage(kNetPage, kSettingsMenu) + ".";
}

}  // namespace

void TzDropNetMsg(TzLParam record) { delete reinterpret_cast<CTzNetMsg*>(record); }

TzServerKind TzServerKindOf(uint32_t kindBit, int basePort) {
    switch (kindBit) {
        case NETOPT_RSO_SERVER: return {"RSO", basePort + 1};
        case NETOPT_RAO_SERVER: return {"RAO", basePort + 2};
        case NETOPT_MNT_SERVER: return {"MNT", basePort + 3};
        default: return {"GDF", basePort};
    }
}

std::string TzServerTitle(const std::string& kindName) {
    if (kindName == "RSO") return "Node server";
    if (kindName == "RAO") return "Remote administration server";
    if (kindName == "MNT") return "Maintenance server";
    return "Discussion server";
}

std::string TzListeningLine(const std::string& kindName, const std::string& address, int port) {
    const std::string where = address == "0.0.0.0" ? "all interfaces (0.0.0.0)" : address;
    return "SCS120 " + TzServerTitle(kindName) + " (" + kindName + ") listening on " + where + " port " +
           std::to_string(port);
}

namespace {
std::mutex& ListenNoticeMutex() {
    static std::mutex mutex;
    return mutex;
}
TzListenNotice& ListenNotice() {
    static TzListenNotice notice;
    return notice;
}
void TellListeners(const std::string& kindName, const std::string& address, int port) {
    std::lock_guard lock(ListenNoticeMutex());
    if (ListenNotice()) ListenNotice()(kindName, address, port);
}
}  // namespace

void TzSetListenNotice(TzListenNotice notice) {
    std::lock_guard lock(ListenNoticeMutex());
    ListenNotice() = std::move(notice);
}

int TzDefaultMaxPerAddress(int maxConnections) {
    return std::max(1, (maxConnections + kTzPerAddressDivisor - 1) / kTzPerAddressDivisor);
}

std::string TzListenAddress(const std::string& netAddr, const std::string& computerName) {
    if (netAddr.empty() || strcasecmp(netAddr.c_str(), computerName.c_str()) == 0) return "0.0.0.0";
    return netAddr;
}

// ---------------------------------------------------------------------------
// Life

CTzNetSrv::CTzNetSrv() : m_pApp(TzGetApp()) {
    auto* manager = dynamic_cast<CTzNetManager*>(Net());
    m_logonThrottle = manager ? manager->LogonThrottle() : std::make_shared<tz::net::TzLogonThrottle>();
    m_strUserListPath = (m_pApp ? m_pApp->GetTzBaseDir() : std::string()) + "NUList.dbf";
    m_UserList.LoadTzStr(m_strUserListPath, true);
    m_MsgIn.m_strPeer = "Svr";
    Records();
}

CTzNetSrv::~CTzNetSrv() {
    if (m_pListenSocket) {
        Log("SCE999 TzNetSrv logic error.", 2);
        CTzNetSrv::DeleteNetContents();
    }
    // The summary window goes with its server, also one whose thread never
    // ran or did not end in order.
    CloseLogonSummaries();
    // Whatever a derived server left open is freed; its thread has ended.
    for (CTzClientSocket* socket : m_SocketList) delete socket;
    m_SocketList.clear();
    delete m_pListenSocket;
    m_pListenSocket = nullptr;
}

bool CTzNetSrv::InitInstance() { return StartServer(); }

int CTzNetSrv::ExitInstance() {
    if (m_pListenSocket) DeleteNetContents();
    AnnounceStopped();
    TellLogonCounts(true);
    tz::net::TzLogLeftOut(m_logLimiter.get(), true);
    CloseLogonSummaries();
    if (m_pApp) m_pApp->RemoveThread(this);
    return CTzTask::ExitInstance();
}

void CTzNetSrv::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_SERVER_COMMAND) return OnServerCommand(static_cast<unsigned>(wParam), lParam);
    CTzTask::OnThreadMessage(message, wParam, lParam);
}

void CTzNetSrv::Log(const std::string& text, int level) {
    m_strLogLine = text;
    if (TzDetailLinesTo::Route(text, level)) return;
    if (m_pApp && !m_pApp->DropsLogLine(level)) m_pApp->LogMsg(text, level);
}

void CTzNetSrv::LogFromPeer(const std::string& source, const std::string& text, int level) {
    tz::net::TzLogLimited(m_logLimiter.get(), source, text, level);
}

void CTzNetSrv::LogFromPeer(const CTzClientSocket& socket, const std::string& text, int level) {
    LogFromPeer(socket.PeerHost(), text, level);
}

void CTzNetSrv::LogOfPeer(const CTzClientSocket& socket, const std::string& text, int level) {
    if (socket.IsProved())
        Log(text, level);
    else
        LogFromPeer(socket, text, level);
}

bool CTzNetSrv::Logs(int level) { return m_pApp && !m_pApp->DropsLogLine(level); }

void CTzNetSrv::Timing(const char* mark, const char* name, uint32_t traceBit) {
    if (m_pApp && m_pApp->IsSupOpt(traceBit)) m_pApp->LogTiming(mark, name, 48);
}

CTzNet* CTzNetSrv::Net() const { return m_pApp ? m_pApp->GetNet() : nullptr; }

// ---------------------------------------------------------------------------
// The base's simple operations

void CTzNetSrv::ToggleServer() {
    if (m_pListenSocket)
        StopServer();
    else
        StartServer();
}

void CTzNetSrv::SetServerFlags(int clear, int set) { m_nServerFlags = (m_nServerFlags & ~clear) | set; }
bool CTzNetSrv::TestServerFlags(int bits) { return (m_nServerFlags & bits) != 0; }
std::string CTzNetSrv::GetServerName() { return m_strServerName; }
bool CTzNetSrv::BroadcastMsg(const std::string&, CTzNetMsg*) { return false; }
bool CTzNetSrv::StartServer() { return false; }
void CTzNetSrv::CloseTzSession(CTzClientSocket*, CTzNetMsg*) {}
bool CTzNetSrv::IsChatServer() { return strcasecmp(m_strServerName.c_str(), "GDF") == 0; }
bool CTzNetSrv::AddMessage(CTzClientSocket*, CTzNetMsg*) { return false; }
void CTzNetSrv::OrderlyShutdown() {}
void CTzNetSrv::RunTestFunction() {}
void CTzNetSrv::OnServerTimer() {}
void CTzNetSrv::SessionRequest(CTzNetMsg*) {}
int CTzNetSrv::HandleCmdRequest(CTzClientSocket*, CTzNetMsg*) { return 0; }
void CTzNetSrv::ClearDiscussion() {}
CTzNetMsg* CTzNetSrv::AssembleMsg(CTzClientSocket*, CTzNetMsg*) { return nullptr; }

void CTzNetSrv::Message(const std::string&) {
    if (TzIsOpt(TZOPT_TEST)) Log("SCS135 Start CTzNetSrv::Message.", 43);
}

int CTzNetSrv::DeleteNetContents() {
    if (TzIsOpt(TZOPT_TEST)) Log("SCS901 TzNetSrv DeleteNetContents.", 43);
    return 0;
}

bool CTzNetSrv::GetStatusReport(std::string& text) {
    text.clear();
    return true;
}

int CTzNetSrv::TzLock() {
    // The mutex waits without limit and is never abandoned here.
    if (!m_hMutex.Lock(TZ_INFINITE)) {
        Log("SCS162 TzNetSrv::TzLock non zero RC.", 2);
        return 1;
    }
    return 0;
}

bool CTzNetSrv::TzUnLock() {
    m_hMutex.Unlock();
    return true;
}

// ---------------------------------------------------------------------------
// The port

bool CTzNetSrv::OpenNetPort(uint32_t kind) {
    Timing("S", "OpenNetPort", kTraceServer);
    const bool opened = OpenPort(kind);
    Timing("E", "OpenNetPort", kTraceServer);
    return opened;
}

bool CTzNetSrv::OpenPort(uint32_t kind) {
    CTzNet* net = Net();
    if (m_pListenSocket || !net) return false;
    const uint32_t netOpt = net->GetNetOpt(true);
    if ((netOpt & kind) == 0) {
        const std::string refusal = "SCS120 StartServer not authorized" + ServingAdvice(kind);
        Log(refusal, 10);
        ShowMessage(refusal, "");
        return false;
    }
    std::string computer;
    net->GetComputerName(computer);
    if (computer.empty()) {
        Log("SCS120 TzNetSrv::OpenNetPort: No computer name", 2);
        return false;
    }
    if ((netOpt & NETOPT_DIAL) && !TzDialInternet(*net)) return false;
    const std::string address = TzListenAddress(m_pApp->GetProfileString("Network", "NetAddr", ""), computer);
    m_nBasePort = m_pApp->GetProfileInt("Network", "NetChatPort", kDefaultBasePort);
    const int most = m_pApp->GetProfileInt("Network", "MaxConnections", kTzDefaultMaxConnections);
    m_nMaxConnections = most >= 1 ? most : kTzDefaultMaxConnections;
    const int perAddress = m_pApp->GetProfileInt("Network", "MaxConnectionsPerAddress", 0);
    m_nMaxPerAddress = perAddress >= 1 ? perAddress : TzDefaultMaxPerAddress(m_nMaxConnections);
    const int budgetMiB = m_pApp->GetProfileInt("Network", "MaxServerMemory", int(tz::net::TzServerBudget::kDefaultMiB));
    const std::size_t mib = budgetMiB >= 1 ? std::size_t(budgetMiB) : tz::net::TzServerBudget::kDefaultMiB;
    m_budget = tz::net::TzServerBudget::ForProcess(mib * tz::net::TzServerBudget::kMiB);
    return OpenListenSocket(*net, kind, address, TzServerKindOf(kind, m_nBasePort));
}

bool CTzNetSrv::OpenListenSocket(CTzNet& net, uint32_t kind, const std::string& address, const TzServerKind& server) {
    m_pListenSocket = new CTzListeningSocket(this);
    const bool validPort = server.port > 0 && server.port <= 0xFFFF;
    const char* step = "Create";
    net.TzLock();
    bool ok = validPort && m_pListenSocket->Create(static_cast<uint16_t>(server.port), address);
    net.TzUnLock();
    if (ok) {
        step = "Listen";
        net.TzLock();
        ok = m_pListenSocket->ListenOn(kBacklog);
        net.TzUnLock();
    }
    if (!ok) {
        const int error = validPort ? m_pListenSocket->LastError() : tz::net::kWsaEInval;
        delete m_pListenSocket;
        m_pListenSocket = nullptr;
        const std::string failed = std::string("SCS120 StartServer failed in ") + step + " with RC '" +
                                   std::to_string(error) + "'";
        const std::string where = "SCS120 IP Address[" + address + "] Port[" + std::to_string(server.port) + "] RC[" +
                                  std::to_string(error) + "]";
        Log(failed, 10);
        Log(where, 3);
        std::string reason;
        net.GetSocketErrorText(reason, error);
        std::string shown = failed + " \n" + where + " \r\nSCS120 " + reason;
        if (error == tz::net::kWsaEAddrInUse) {
            const std::string advice = PortTakenAdvice(server, m_nBasePort);
            Log(advice, 10);
            shown += " \r\n" + advice;
        }
        ShowMessage(shown, "");
        return false;
    }
    std::string ip;
    uint16_t port = 0;
    if (m_pListenSocket->GetSockName(ip, port)) {
        const std::string line =
            std::string("SCS120 ") + server.name + " Server at " + ip + " port '" + std::to_string(port) + "'";
        Log(line, 3);
        if (kind == NETOPT_MNT_SERVER) ShowMessage(line, "");
        AnnounceListening(server.name, ip, port);
    } else {
        const std::string line =
            std::string("SCS120 Start ") + server.name + " Server on port '" + std::to_string(server.port) + "'";
        Log(line, 3);
        ShowMessage(line, "");
        AnnounceListening(server.name, address, server.port);
    }
    // What users proved before a restart counts again.
    if (m_pApp) TzLoadProofs(m_pApp->GetTzBaseDir() + kProofTableName, TzProcessStanding());
    return true;
}

// Every start says, whatever the log level, which server listens where; the
// receiver of the notices (the status bar) shows it too.
void CTzNetSrv::AnnounceListening(const std::string& kindName, const std::string& address, int port) {
    if (m_pApp) m_pApp->LogMsg(TzListeningLine(kindName, address, port), 0);
    m_strListenKind = kindName;
    TellListeners(kindName, address, port);
}

void CTzNetSrv::AnnounceStopped() {
    if (m_strListenKind.empty()) return;
    TellListeners(m_strListenKind, {}, 0);
    m_strListenKind.clear();
}

// ---------------------------------------------------------------------------
// Connections

void CTzNetSrv::ProcessPendingAccept() {
    Timing("S", "ProcessPendingAccept", kTraceServer);
    auto* socket = new CTzClientSocket(this);
    if (!m_pListenSocket || !m_pListenSocket->Accept(*socket)) {
        delete socket;
        Log("SCS140 New Socket not accepted", 10);
    } else if (!AdmitConnection(*socket)) {
        delete socket;
    } else {
        socket->Init();
        TzLock();
        m_SocketList.push_back(socket);
        TzUnLock();
        LogFromPeer(*socket, "SCS140 New Socket[" + Id(socket) + "]", 43);
    }
    Timing("E", "ProcessPendingAccept", kTraceServer);
}

std::size_t CTzNetSrv::PeerShare() const {
    return static_cast<std::size_t>(std::max(1, m_nMaxConnections / kTzPeerShareDivisor));
}

std::size_t CTzNetSrv::WaitingShare() const {
    return static_cast<std::size_t>(std::max(1, m_nMaxConnections / kTzWaitingDivisor));
}

namespace {

using Rank = TzStanding::Rank;

// An open connection as a newcomer sees it at the cap.
struct OpenPlace {
    CTzClientSocket* socket;
    std::string host;
    Rank rank;  // its address's standing (a proved connection is not listed)
};

// What the open connections hold, as a newcomer from `host` sees them. A
// proved connection whose peer has left holds no place (it finishes what it
// was sent); an unproved one holds its place, but nothing else, until it is
// closed: its task and what it was sent still cost the server.
struct CapCounts {
    std::size_t open = 0, fromHost = 0, waiting = 0, allWaiting = 0, proved = 0;
    // Open connections of addresses that proved a logon, proved themselves
    // or not: they take the places held for such addresses first.
    std::size_t ofProvedAddresses = 0;
    std::size_t unprovedFromHost = 0, unprovedFromBlock = 0, waitingInBlock = 0;
    std::map<std::string, std::size_t> waitingIn;  // connections waiting for their logon, by network block
    std::map<std::string, std::size_t> waitingAt;  // of those, of the newcomer's block by address
    std::vector<OpenPlace> unproved;                  // oldest first
    std::vector<OpenPlace> left;                      // unproved, their peers gone; oldest first
};

CapCounts CountOpen(const std::list<CTzClientSocket*>& sockets, const std::string& host, TzStanding::Clock::time_point now) {
    CapCounts counts;
    const std::string block = TzNetBlock(host);
    for (CTzClientSocket* other : sockets) {
        if (other->PeerLeft()) {
            if (other->IsProved()) continue;
            ++counts.open;
            counts.left.push_back({other, other->PeerHost(), TzProcessStanding().Of(other->PeerHost(), now)});
            if (counts.left.back().rank >= Rank::ProvedAddress) ++counts.ofProvedAddresses;
            continue;
        }
        ++counts.open;
        const std::string otherHost = other->PeerHost();
        const bool awaits = other->AwaitsLogon();
        if (awaits) {
            ++counts.allWaiting;
            ++counts.waitingIn[TzNetBlock(otherHost)];
            if (TzNetBlock(otherHost) == block) {
                ++counts.waitingInBlock;
                ++counts.waitingAt[otherHost];
            }
        }
        if (other->IsProved()) {
            ++counts.proved;
            ++counts.ofProvedAddresses;
        } else {
            counts.unproved.push_back({other, otherHost, TzProcessStanding().Of(otherHost, now)});
            if (counts.unproved.back().rank >= Rank::ProvedAddress) ++counts.ofProvedAddresses;
            if (otherHost == host) ++counts.unprovedFromHost;
            if (TzNetBlock(otherHost) == block) ++counts.unprovedFromBlock;
        }
        if (otherHost != host) continue;
        ++counts.fromHost;
        if (awaits) ++counts.waiting;
    }
    return counts;
}

// The logged-on unproved connection that has sent nothing for kTzIdleAtCap
// the longest, of those `among` picks; none when none has.
template <class Among>
CTzClientSocket* IdleLongest(const CapCounts& counts, Among among) {
    CTzClientSocket* idle = nullptr;
    const auto idleSince = tz::net::TzSockClock::now() - kTzIdleAtCap;
    for (const OpenPlace& place : counts.unproved) {
        CTzClientSocket* other = place.socket;
        if (!among(place) || other->AwaitsLogon() || other->LastRecord() > idleSince) continue;
        if (!idle || other->LastRecord() < idle->LastRecord()) idle = other;
    }
    return idle;
}

// Of the places `within` lets through, the one of the lowest standing, the
// one that sent nothing the longest first; none when it lets none through.
template <class Within>
const OpenPlace* Lowest(const std::vector<OpenPlace>& places, Within within) {
    const OpenPlace* lowest = nullptr;
    for (const OpenPlace& place : places) {
        if (!within(place)) continue;
        if (!lowest || place.rank < lowest->rank ||
            (place.rank == lowest->rank && place.socket->LastRecord() < lowest->socket->LastRecord()))
            lowest = &place;
    }
    return lowest;
}

// The unproved connection of the lowest standing below the newcomer's,
// whatever its state; none when every one stands as high as the newcomer
// or higher.
const OpenPlace* LowerThan(const CapCounts& counts, Rank rank) {
    return Lowest(counts.unproved, [rank](const OpenPlace& place) { return place.rank < rank; });
}

// The unproved connection whose peer has left, of the lowest standing no
// higher than the newcomer's; none when there is none.
const OpenPlace* LeftBehind(const CapCounts& counts, Rank rank) {
    return Lowest(counts.left, [rank](const OpenPlace& place) { return place.rank <= rank; });
}

// Of the newcomer's standing: among the connections waiting for their logon,
// whatever their state (in the handshake, a logon being checked), the
// oldest of the network block that holds the most of them (the new one
// counted with its own), when that block holds more than the new one's or
// the new one's has no other waiting; else an unproved logged-on connection that has
// sent nothing for kTzIdleAtCap, the one idle longest. A block never takes
// the place of its own, or of a block that holds as many, so a crowd that
// connects again at once cannot make the server close others in a chain.
CTzClientSocket* SameStanding(const CapCounts& counts, Rank rank, std::size_t waitingShare, std::size_t& victimFrom) {
    CTzClientSocket* victim = nullptr;
    victimFrom = 0;
    if (counts.allWaiting >= waitingShare) {
        const std::size_t least = counts.waitingInBlock == 0 ? 1 : counts.waitingInBlock + 2;
        for (const OpenPlace& place : counts.unproved) {
            if (place.rank != rank || !place.socket->AwaitsLogon()) continue;
            const std::size_t from = counts.waitingIn.at(TzNetBlock(place.host));
            if (from >= least && from > victimFrom) {
                victim = place.socket;
                victimFrom = from;
            }
        }
    }
    if (victim) return victim;
    return IdleLongest(counts, [rank](const OpenPlace& place) { return place.rank == rank; });
}

// When the newcomer's own block holds the most connections waiting for
// their logon (SameStanding takes none of them): of its standing, the
// oldest of the block's address that holds the most of them, when that
// address holds two more than the newcomer's. A block's crowd of waiting
// connections thus never shuts out its other addresses, and an address
// never takes the place of its own or of one that holds about as many.
CTzClientSocket* HeaviestInOwnBlock(const CapCounts& counts, Rank rank, const std::string& host,
                                    std::size_t waitingShare, std::size_t& victimFrom) {
    victimFrom = 0;
    if (counts.allWaiting < waitingShare) return nullptr;
    const std::size_t least = counts.waiting + 2;
    CTzClientSocket* victim = nullptr;
    for (const OpenPlace& place : counts.unproved) {
        if (place.rank != rank || place.host == host || !place.socket->AwaitsLogon()) continue;
        const auto at = counts.waitingAt.find(place.host);
        if (at == counts.waitingAt.end() || at->second < least || at->second <= victimFrom) continue;
        victim = place.socket;
        victimFrom = at->second;
    }
    return victim;
}

// Why the connection was closed to make room (the middle of the line).
std::string ClosedBecause(CTzClientSocket& victim, std::size_t victimFrom, bool left, bool lower, bool share,
                          const CapCounts& counts, bool ofAddress = false) {
    if (left) return "its peer has left and it has proved nothing";
    if (ofAddress)
        return std::to_string(counts.waitingInBlock) + " of its network block wait for their logon, its address " +
               victim.PeerHost() + " " + std::to_string(victimFrom) + " of them, the most";
    if (share)
        return "its address or network block holds its most connections that proved no logon, and it has sent "
               "nothing for " +
               std::to_string(
                   std::chrono::duration_cast<std::chrono::seconds>(tz::net::TzSockClock::now() - victim.LastRecord())
                       .count()) +
               " s";
    if (lower) return "its address stands below the new one's (it has proved nothing)";
    if (victimFrom != 0)
        return std::to_string(counts.allWaiting) + " wait for their logon, more than all addresses may hold (1/" +
               std::to_string(kTzWaitingDivisor) +
               " of \"Network\"/\"MaxConnections\"); its network block holds the most of them (" +
               std::to_string(victimFrom) + ")";
    const auto idle = std::chrono::duration_cast<std::chrono::seconds>(tz::net::TzSockClock::now() - victim.LastRecord());
    return "it has proved no logon and sent nothing for " + std::to_string(idle.count()) + " s";
}

}  // namespace

std::size_t CTzNetSrv::UnprovedShare(int divisor) const {
    return static_cast<std::size_t>(std::max(1, m_nMaxConnections / divisor));
}

std::size_t CTzNetSrv::ProvedReserve() const {
    return static_cast<std::size_t>(m_nMaxConnections / kTzProvedReserveDivisor);
}

bool CTzNetSrv::AdmitConnection(CTzClientSocket& socket) {
    const std::string host = socket.PeerHost();
    const auto now = TzStanding::Clock::now();
    const Rank rank = TzProcessStanding().Of(host, now);
    const std::string refused = "SCS140 " + m_strServerName + " Connection from " + socket.PeerAddress() + " refused: ";
    // Connections from it ended in protocol faults: it waits out its penalty.
    if (rank == Rank::Penalised) {
        LogFromPeer(host, refused + "connections from " + host + " (or its network block " + TzNetBlock(host) +
                ") failed for protocol faults; it may connect again once its penalty has passed.",
            10);
        return false;
    }
    // The last places of the cap are held for addresses that proved a logon.
    const bool reserved = rank < Rank::ProvedAddress;
    const std::size_t most = static_cast<std::size_t>(m_nMaxConnections) - (reserved ? ProvedReserve() : 0);
    TzLock();
    const CapCounts counts = CountOpen(m_SocketList, host, now);
    std::size_t open = counts.open + EndingUnproved(rank);
    // The connections of addresses that proved a logon take the held places
    // first: a newcomer of a proved block, which may not use them, counts
    // only the others. For a newcomer of no standing they count in full, so
    // that a crowd never holds more than its places while they are away.
    const bool ofProvedBlock = reserved && rank >= Rank::ProvedBlock;
    std::size_t taken =
        open - (ofProvedBlock ? std::min<std::size_t>(counts.ofProvedAddresses, ProvedReserve()) : 0);
    // At the cap, an unproved connection of lower standing than the new
    // one's makes room for it; else one of the same standing may (see
    // SameStanding). A connection never makes room for one of lower
    // standing, and a proved one never does.
    CTzClientSocket* victim = nullptr;
    std::size_t victimFrom = 0;
    // A discussion connection that has proved nothing has a small share of
    // its address and block: past it the idle longest there makes room.
    const bool shareFull = IsChatServer() && reserved &&
                           (counts.unprovedFromHost >= UnprovedShare(kTzUnprovedAddressDivisor) ||
                            counts.unprovedFromBlock >= UnprovedShare(kTzUnprovedBlockDivisor));
    const std::string block = TzNetBlock(host);
    const OpenPlace* left = !shareFull && taken >= most ? LeftBehind(counts, rank) : nullptr;
    const OpenPlace* lower = !shareFull && !left && taken >= most ? LowerThan(counts, rank) : nullptr;
    if (shareFull)
        victim = IdleLongest(counts, [&block](const OpenPlace& place) { return TzNetBlock(place.host) == block; });
    else if (left)
        victim = left->socket;
    else if (lower)
        victim = lower->socket;
    else if (taken >= most)
        victim = SameStanding(counts, rank, WaitingShare(), victimFrom);
    const bool ofAddress = taken >= most && !shareFull && !left && !lower && !victim;
    if (ofAddress) victim = HeaviestInOwnBlock(counts, rank, host, WaitingShare(), victimFrom);
    TzUnLock();
    // At the budget only an address that proved a logon is let in: the
    // budget is the process's, and a crowd at one port must not shut out
    // the proved users of another.
    if (m_budget->Full() && reserved) {
        LogFromPeer(host, refused + "the server holds " + std::to_string(m_budget->Held() >> 20) +
                " MiB for its clients, its most (\"Network\"/\"MaxServerMemory\", " +
                std::to_string(m_budget->Limit() >> 20) + " MiB).",
            10);
        return false;
    }
    if (counts.fromHost >= static_cast<std::size_t>(m_nMaxPerAddress)) {
        LogFromPeer(host, refused + std::to_string(counts.fromHost) + " connections from " + host +
                " are open, the most one address may have (\"Network\"/\"MaxConnectionsPerAddress\").",
            10);
        return false;
    }
    if (counts.waiting >= PeerShare()) {
        LogFromPeer(host, refused + std::to_string(counts.waiting) + " connections from " + host +
                " wait for their logon, the most one address may have (1/" + std::to_string(kTzPeerShareDivisor) +
                " of \"Network\"/\"MaxConnections\").",
            10);
        return false;
    }
    if (shareFull && !victim) {
        LogFromPeer(host, refused + std::to_string(counts.unprovedFromHost) + " connections from " + host + " and " +
                std::to_string(counts.unprovedFromBlock) + " from its network block " + block +
                " have proved no logon, the most one address (1/" + std::to_string(kTzUnprovedAddressDivisor) +
                " of \"Network\"/\"MaxConnections\") or block (1/" + std::to_string(kTzUnprovedBlockDivisor) +
                ") may have, and none of them has been idle for " + std::to_string(kTzIdleAtCap.count()) + " s.",
            10);
        return false;
    }
    if (victim) {
        LogFromPeer(host, "SCS140 " + m_strServerName + " Connection from " + victim->PeerAddress() + " closed: " +
                std::to_string(open) + " connections are open, " + ClosedBecause(*victim, victimFrom, left != nullptr, lower != nullptr, shareFull, counts, ofAddress) +
                ", and a new one from " + host + " takes its place.",
            10);
        CloseSocket(victim);
        --open;
        --taken;
    }
    if (taken >= most) {
        const std::string held = reserved && ProvedReserve() > 0 ? ", " + std::to_string(ProvedReserve()) +
                                                                       " of them held for addresses that proved a logon"
                                                                 : std::string();
        LogFromPeer(host, refused + std::to_string(open) + " connections are open, the most this server takes (\"Network\"/\"MaxConnections\"" +
                held + ").",
            10);
        return false;
    }
    socket.SetRecordLimits(m_recordLimits);
    socket.SetLogonTime(tz::net::TzSocketLimits().logon);
    socket.SetBudget(m_budget);
    return true;
}

void CTzNetSrv::RemoveSocket(CTzClientSocket* socket) {
    TzLock();
    for (auto it = m_SocketList.begin(); it != m_SocketList.end(); ++it) {
        if (*it == socket) {
            m_SocketList.erase(it);
            break;
        }
    }
    TzUnLock();
}

void CTzNetSrv::CloseSocket(CTzClientSocket* socket) {
    if (TzIsOpt(TZOPT_TEST)) Log("SCS136 Start CTzNetSrv::CloseSocket.", 57);
    LogSocket("SCS136 TzNetSrv::CloseSocket", socket);
    if (!socket) return;
    socket->Close();
    RemoveSocket(socket);
    if (socket->m_pTask) socket->m_pTask->ClearSocket();
    Log("SCS136: Delete Socket[" + Id(socket) + "]", 43);
    delete socket;
}

CTzClientSocket* CTzNetSrv::TakeFirstSocket() {
    TzLock();
    CTzClientSocket* socket = nullptr;
    if (!m_SocketList.empty()) {
        socket = m_SocketList.front();
        m_SocketList.pop_front();
    }
    TzUnLock();
    return socket;
}

void CTzNetSrv::CloseAllSockets() {
    if (TzIsOpt(TZOPT_TEST)) Log("SCS902 S TzNetSrv::CloseAllSockets.", 43);
    Log("SCS902 TzNetSrv::CloseAllSockets [" + std::to_string(m_SocketList.size()) + " open]", 41);
    for (;;) {
        CTzClientSocket* socket = TakeFirstSocket();
        if (!socket) break;
        LogSocket("SCS902 TzNetSrv::CloseAllSockets", socket);
        socket->Close();
        if (socket->m_pTask) socket->m_pTask->ClearSocket();
        Log("SCS902 Delete Socket[" + Id(socket) + "]", 41);
        delete socket;
    }
    if (TzIsOpt(TZOPT_TEST)) Log("SCS902 E TzNetSrv::CloseAllSockets.", 43);
}

// ---------------------------------------------------------------------------
// Records

bool CTzNetSrv::ProcessPendingRead(CTzClientSocket* socket) {
    const bool trace = m_pApp && m_pApp->IsSupOpt(kTraceServer);
    if (trace) Log(kReadRule, 48);
    Timing("S", "ProcessPendingRead", kTraceServer);
    if (TzIsOpt(TZOPT_TEST)) Log("SCS130 Start CTzNetSrv::ProcessPendingRead.", 43);
    const bool more = Dispatch(socket);
    Timing("E", "ProcessPendingRead", kTraceServer);
    if (trace) Log(kReadRule, 48);
    return more;
}

bool CTzNetSrv::Dispatch(CTzClientSocket* socket) {
    if (!socket) {
        Log("SCS130 ClientSocket is not present - logic error.", 2);
        return false;
    }
    CTzNetMsg* msg = ReadMsg(socket);
    if (!msg) {
        Log("SCS130 ReadMsg failed - No Data.", 21);
        return false;
    }
    socket->NoteRecord();
    if (TestServerFlags(SRVF_SHUTTING_DOWN) && socket->m_pTask) {
        // The sessions are ending: what they still send is dropped.
        for (;;) {
            socket->NoteDiscarded(socket->m_pTask->GetSessionNumber(), *msg);
            if (!socket->HasRecord() || !(msg = ReadMsg(socket))) break;
        }
        return false;
    }
    return DispatchRecord(socket, msg);
}

bool CTzNetSrv::DispatchRecord(CTzClientSocket* socket, CTzNetMsg* msg) {
    const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
    if (IsChatServer() && socket->AwaitsLogon() && code != LOGON_REQ && code != RAO_LOGON_REQ) {
        // Before its logon a discussion connection has nothing else to say:
        // whatever else it sends ends it, at no cost beyond the record read.
        if (code != CLOSE_REQ) {
            LogFromPeer(*socket,
                        "SCS130 Connection [" + Id(socket) + "] at '" + socket->PeerHost() +
                            "' closed: a record of code " + std::to_string(code) + " before its logon.",
                        10);
            socket->NoteFault();
        }
        CloseSocket(socket);
        return false;
    }
    switch (code) {
        case LOGON_REQ:
        case RAO_LOGON_REQ:
            if (!ProcessLogon(socket, msg)) {
                CloseSocket(socket);
                return false;
            }
            AddMessage(socket, msg);
            return true;
        case CLOSE_REQ:
            if (TzIsOpt(TZOPT_TEST)) Log("SCS130 Received Close session at Client request.", 43);
            AddMessage(socket, msg);
            if (IsChatServer())
                CloseSocket(socket);
            else
                CloseTzSession(socket, msg);
            return false;
        case CMD_REQ:
            HandleCmdRequest(socket, msg);
            return true;
        default:
            // A record nobody takes stays in the incoming record until the
            // next read resets it.
            AddMessage(socket, msg);
            return true;
    }
}

CTzNetMsg* CTzNetSrv::ReadMsg(CTzClientSocket* socket) {
    Timing("S", "ReadMsg", kTraceRead);
    if (TzIsOpt(TZOPT_TEST)) Log("SCS131 Start CTzNetSrv::ReadMsg.", 43);
    if (!socket) {
        Log("SCX131 CTzNetSrv::ReadMsg: no socket.", 2);
        Timing("E", "ReadMsg", kTraceRead);
        return nullptr;
    }
    LogSocket("SCS131 TzNetSrv::ReadMsg", socket);
    m_MsgIn.Reset();
    if (!socket->HasRecord() && socket->FailedWith() != 0) {
        ReadFailed(*socket);
    } else {
        socket->ReceiveMsg(&m_MsgIn);
        LogNetMsg("SCS131 TzNetSrv::ReadMsg", &m_MsgIn);
        Message(m_MsgIn.m_strText);
    }
    Timing("E", "ReadMsg", kTraceRead);
    return &m_MsgIn;
}

// A connection that failed at the socket level reads as a close request;
// nothing of a record begun on it is dispatched.
void CTzNetSrv::ReadFailed(CTzClientSocket& socket) {
    const int error = socket.FailedWith();
    std::string reason = tz::net::TzSocketReasonText(error);
    if (reason.size() > kMaxErrorText) reason.resize(kMaxErrorText);
    LogFromPeer(socket, "SCX131 ReadMsg error[" + std::to_string(error) + "]: " + reason, 2);
    const std::string line = "SCX131 CTzNetSrv::ReadMsg Error reading socket.";
    LogFromPeer(socket, line, 2);
    Message(line);
    m_MsgIn.Reset();
    m_MsgIn.m_nType = CLOSE_REQ;
    LogFromPeer(socket, "SCS131 TzNetSrv::ReadMsg calling Abort.", 1);
    socket.Abort();
}

bool CTzNetSrv::SendMsg(CTzClientSocket* socket, CTzNetMsg* msg) {
    const bool trace = m_pApp && m_pApp->IsSupOpt(kTraceServer);
    if (trace) Log("SCS132 ======= S to Client =======", 24);
    Timing("S", "SendMsg", kTraceServer);
    LogNetMsg("SCS132 TzNetSrv::SendMsg", msg);
    LogSocket("SCS132 TzNetSrv::SendMsg", socket);
    bool sent = false;
    if (!socket) {
        Log("SCX132 TzNetSrv::SendMsg: no socket.", 2);
    } else if (!msg) {
        Log("SCX132 TzNetSrv::SendMsg: No Msg.", 2);
    } else if (socket->IsAborted()) {
        LogFromPeer(*socket, "SCX132 TzNetSrv::SendMsg: IsAborted.", 2);
    } else {
        socket->SendMsg(msg);
        if (const int error = socket->FailedWith(); error != 0) {
            // The connection has failed: nothing reaches the peer.
            Log("SCS132 TzNetSrv::SendMsg calling Abort.", 48);
            socket->Abort();
            const std::string line =
                "SCX132 SendMsg error[" + std::to_string(error) + "]: " + tz::net::TzSocketReasonText(error);
            LogFromPeer(*socket, line, 2);
            Message(line);
        } else {
            sent = true;
        }
    }
    Timing("E", "SendMsg", kTraceServer);
    if (trace) Log("SCS132 ======= E to Client =======", 24);
    return sent;
}

// ---------------------------------------------------------------------------
// Stopping and the server commands

void CTzNetSrv::StopServer() {
    Timing("S", "StopServer", kTraceServer);
    if (TzIsOpt(TZOPT_TEST)) Log("SCS900 TzNetSrv StopServer.", 1);
    const int exitCode = m_pListenSocket ? 0 : kNoPortExitCode;
    if (m_pListenSocket) SaveProofs(true);
    DeleteNetContents();
    EndThread(exitCode);
    Timing("E", "StopServer", kTraceServer);
}

// Once the server has let go of its port and connections, nothing it still
// has queued matters: the thread ends next.
void CTzNetSrv::EndThread(int exitCode) { PostUrgentThreadMessage(WM_QUIT, static_cast<TzWParam>(exitCode), 0); }

// The proved pairs are written to the servers' home when due, and at a stop.
void CTzNetSrv::SaveProofs(bool atOnce) {
    if (m_pApp)
        TzProcessProofSaver().Save(m_pApp->GetTzBaseDir() + kProofTableName, TzStanding::Clock::now(), atOnce);
}

void CTzNetSrv::OnServerCommand(unsigned command, TzLParam arg) {
    switch (command) {
        case SRV_CMD_STOP: StopServer(); break;
        case SRV_CMD_CHECK_STATUS: {
            std::string text;
            GetStatusReport(text);
            GetNetStatus(text);
            StartStatusWindow(text, "SCS134 NetSrv CheckStatus", "Check Server Status", TZ_STM_SERVER_STATUS);
            break;
        }
        case SRV_CMD_CLEAR_DISCUSSION: ClearDiscussion(); break;
        case SRV_CMD_WHO_AM_I: {
            std::string text;
            GetNetStatus(text);
            StartStatusWindow(text, "SCS134 NetSrv WhoAmI", "SCS134 NetSrv WhoAmI", TZ_STM_MESSAGE);
            break;
        }
        case SRV_CMD_SESSION_REQUEST: SessionRequest(reinterpret_cast<CTzNetMsg*>(arg)); break;
        case SRV_CMD_ORDERLY_SHUTDOWN: OrderlyShutdown(); break;
        case SRV_CMD_RUN_TEST: RunTestFunction(); break;
        case SRV_CMD_TICK:
            TellLogonCounts(false);
            tz::net::TzLogLeftOut(m_logLimiter.get(), false);
            SaveProofs(false);
            OnServerTimer();
            break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Status texts and windows

bool CTzNetSrv::GetNetStatus(std::string& text) {
    std::string computer;
    if (CTzNet* net = Net()) net->GetComputerName(computer);
    if (!computer.empty()) text += "\r\nSCS124 Network Name = " + computer;
    std::string ip;
    uint16_t port = 0;
    if (m_pListenSocket && m_pListenSocket->GetSockName(ip, port)) text += "\r\nSCS124 Listen IP address = " + ip;
    int locks = 0;
    bool first = true;
    TzLock();
    for (CTzClientSocket* socket : m_SocketList) {
        if (socket->IsAborted()) continue;
        if (first && socket->GetSockName(ip, port)) text += "\r\nSCS124 Server IP address = " + ip;
        first = false;
        CTzNTask* task = socket->m_pTask;
        const TzSessionInfo session = task ? task->GetSessionInfo() : TzSessionInfo{};
        // A session without a user name yet is named by its group; one let
        // in by public access is marked, its name not proved.
        std::string user = tz::net::TzLogSafe(session.userName.empty() ? socket->m_strGroup : session.userName);
        if (session.unproved) user = TzUnprovedUserName(user);
        if (socket->GetPeerName(ip, port)) text += "\r\nSCS125 Client IP address = " + ip + " User = " + user;
        if (!session.lockedFile.empty()) {
            text += "\r\nSCS125 File " + session.lockedFile + " is Locked for User = " + user;
            ++locks;
        }
    }
    TzUnLock();
    if (locks != 0) {
        const std::string line = "SCS125 " + std::to_string(locks) + " File Locks are held.";
        text += "\r\n" + line;
        Log(line, 12);
    }
    return true;
}

bool CTzNetSrv::ShowMessage(const std::string& text, const std::string& title) {
    return StartStatusWindow(text, title, "SCS141 TzNetSrv ShowMessage", TZ_STM_MESSAGE);
}

// A status window of its own thread that gets a copy of the text; one that
// cannot be started is dropped without a message.
bool CTzNetSrv::StartStatusWindow(const std::string& text, const std::string& caption, const std::string& name,
                                  int mode) {
    auto* monitor = static_cast<CTzSTM*>(TzBeginThread(TZ_RUNTIME_CLASS(CTzSTM), THREAD_PRIORITY_BELOW_NORMAL, true));
    if (!monitor) return false;
    monitor->m_strText = text;
    monitor->m_strCaption = caption;
    monitor->m_strName = name;
    monitor->m_nDlgId = IDD_TZ_STATUS;
    monitor->m_nMode = mode;
    if (m_pApp) {
        monitor->SetAutoDelete(false);
        m_pApp->AddThread(monitor, true);
    }
    monitor->ResumeThread();
    return true;
}

// ---------------------------------------------------------------------------
// Log lines

void CTzNetSrv::LogNetMsg(const std::string& label, CTzNetMsg* msg) {
    Timing("S", "LogNetMsg", kTraceServer);
    if (!msg) {
        Log(label + ": pMsg is NULL", 48);
    } else if (Logs(41)) {  // every record passes here: no line is made that the log drops
        std::string name;
        msg->GetRequestName(name);
        const std::string id = Id(msg);
        if (Logs(48))
            Log(label + " [" + id + ":" + name + "] " + std::to_string(msg->m_nType & NETMSG_CODE_MASK) + " [" +
                    std::to_string(msg->m_List1.size()) + "/" + std::to_string(msg->m_List2.size()) + "] '" +
                    tz::net::TzLogSafe(msg->m_strText) + "'",
                48);
        if (TzIsOpt(TZOPT_NET_LOG)) {
            const bool logon = tz::net::TzIsLogonRequest(msg->m_nType);
            for (std::size_t i = 0; i < msg->m_List1.size(); ++i) {
                if (logon && i == 1) continue;  // the user's token never goes to the log
                Log(label + " [" + id + ":Msg]" + tz::net::TzLogSafe(msg->m_List1[i]), 48);
            }
            for (const std::string& item : msg->m_List2) Log(label + " [" + id + ":CTL]" + tz::net::TzLogSafe(item), 41);
        }
    }
    Timing("E", "LogNetMsg", kTraceServer);
}

void CTzNetSrv::LogSocket(const std::string& label, CTzClientSocket* socket) {
    Timing("S", "LogSocket", kTraceServer);
    if (!socket) {
        Log(label + " Socket is NULL", 2);
    } else {
        CTzNTask* task = socket->m_pTask;
        const bool group = Logs(47);
        const bool user = task && Logs(47);
        if (!group && !user) return Timing("E", "LogSocket", kTraceServer);
        const std::string head = label + " [" + Id(socket) + "] Task[" + Id(task);
        if (group) Log(head + "]  Group[" + tz::net::TzLogSafe(socket->m_strGroup) + "]", 47);
        if (user)
            Log(head + ":" + std::to_string(task->GetSessionNumber()) + "] User[" + tz::net::TzLogSafe(UserOf(task)) +
                    "]",
                47);
    }
    Timing("E", "LogSocket", kTraceServer);
}
