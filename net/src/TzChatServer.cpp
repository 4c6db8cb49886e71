// The discussion server: groups, the update cycle, the welcome lines,
// moderator commands, clearing, polling, the shutdown and the status report.
#include "tz/net/TzChatServer.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>
#include <tuple>

#include "tz/core/TzMFrame.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzStanding.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/platform/MessageBox.h"
#include "tz/net/TzChatClient.h"
#include "tz/net/TzNetManager.h"
#include "tz/platform/Thread.h"
#include "tz/platform/UiQueue.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzChatServer, CTzNetSrv)

using tz::net::CTzClientSocket;

namespace {

constexpr uint32_t kTraceServer = 0x20;  // support option: servers and connections
constexpr uint32_t kTraceChat = 0x200;   // support option: the discussion
constexpr uint32_t kStateModerated = 0x2;
constexpr uint32_t kSysAdminBit = 0x4000;
constexpr int kDefaultBasePort = 904;
constexpr int kSupportPort = 904;
const char* const kDisplayText = "GDF_Dsply";
const char* const kUpdateRule = "SAS139 =============================";
const char* const kShutdownLine = "The server has shutdown";
const char* const kClearedLine = "Discussion messages cleared by Moderator ";
const char* const kNothingToClear = "SAS129 There is no discussion to clear.";

std::string Id(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }
std::string Item(const CTzNetMsg& msg, std::size_t n) { return n < msg.m_List1.size() ? msg.m_List1[n] : std::string(); }

std::string Field(CTzDBFile& table, int n) {
    const std::string* field = table.GetField(n);
    return field ? *field : std::string();
}

// The default token check: an active "User" record of the system user table
// with the name (case ignored) whose token field matches. The table is only
// read; nothing of it changes here. A check that did not get its turn
// counts as unchecked unless another record matched. A name no record has
// is refused after a check as long as any (TzRefuseUncheckedToken).
TzTokenMatch CheckTokenInUserTable(const std::string& user, const std::string& token, const TzCheckTurn& turn) {
    CTzApp* app = TzGetApp();
    if (!app) return TzTokenMatch::None;
    CTzDBFile table;
    if (!table.LoadTzStr(app->GetSystemDir() + "TzBUsr.utf", false)) return TzTokenMatch::None;
    TzTokenMatch found = TzTokenMatch::None;
    bool named = false;
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        table.GetLineText(n);
        if (Field(table, 1) != "0" || Field(table, 6) != "User" || !tz::EqualNoCase(Field(table, 8), user)) continue;
        named = true;
        const TzTokenMatch match = TzVerifyUserToken(Field(table, 9), Field(table, 7), token, turn);
        if (TzTokenMatched(match)) return match;
        if (match == TzTokenMatch::Unchecked) found = match;
    }
    return named ? found : TzRefuseUncheckedToken(token, turn);
}

// A copy of a logon request to go on with once its token is checked: all
// but the token, which is the check's alone.
TzNetMsgPtr KeptLogon(const CTzNetMsg& msg) {
    auto kept = std::make_unique<CTzNetMsg>();
    kept->m_nType = msg.m_nType;
    kept->m_strText = msg.m_strText;
    kept->m_List1 = msg.m_List1;
    kept->m_List2 = msg.m_List2;
    kept->m_strPeer = msg.m_strPeer;
    if (kept->m_List1.size() > 1) kept->m_List1[1].clear();
    return kept;
}

// What a line costs the server's memory: its bytes and the string holding it.
std::size_t LineCost(const std::string& line) { return line.size() + sizeof(std::string); }

// The line that tells a member the lines it did not get.
std::string MissedLine(std::size_t missed) {
    return "SAS145 " + std::to_string(missed) + (missed == 1 ? " line" : " lines") +
           " of the discussion did not reach you: your connection did not take them in time.";
}

std::string TzClearQuestion(const std::string& group) {
    return "SAS129 OK to Clear all prior Discussion messages for '" + group + "'?";
}

// The operator's questions of a clearing, on the window thread: every group
// agreed to goes back to the server, then the end of the questions. One for
// the program, never destroyed, so that no question outlives its asker.
class ClearAsker final : public TzMessageHandler {
public:
    enum : unsigned { kAsk = 1, kTell = 2 };
    struct Ask {
        std::vector<std::string> groups;
        TzThreadHandle server;
        bool wasAway = false;
    };

    static ClearAsker& Get() {
        static ClearAsker* const asker = new ClearAsker;
        return *asker;
    }

    void OnMessage(unsigned message, TzWParam, TzLParam lParam) override {
        if (message == kTell) {
            const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
            TzMessageBox(*text, MB_OK | MB_ICONEXCLAMATION, "Clear messages");
            return;
        }
        const std::unique_ptr<Ask> ask(reinterpret_cast<Ask*>(lParam));
        if (ask->groups.empty()) TzMessageBox(kNothingToClear, MB_OK | MB_ICONINFORMATION, "Clear messages");
        for (const std::string& group : ask->groups) {
            if (TzMessageBox(TzClearQuestion(group), MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
            auto name = std::make_unique<std::string>(group);
            if (ask->server.PostThreadMessage(CTzChatServer::kClearGroupMsg, 0, reinterpret_cast<TzLParam>(name.get()),
                                              &TzDeletePayload<std::string>))
                name.release();
        }
        ask->server.PostThreadMessage(CTzChatServer::kClearDoneMsg, ask->wasAway ? 1 : 0, 0);
    }
};

// Asks on the window thread; false when there is no window loop.
bool TzAskClearing(std::vector<std::string> groups, TzThreadHandle server, bool wasAway) {
    TzUiLoop* loop = TzGetUiLoop();
    if (!loop) return false;
    auto* ask = new ClearAsker::Ask{std::move(groups), std::move(server), wasAway};
    loop->Post(&ClearAsker::Get(), ClearAsker::kAsk, 0, reinterpret_cast<TzLParam>(ask),
               &TzDeletePayload<ClearAsker::Ask>);
    return true;
}

// Tells the operator on the window thread; false when there is no window loop.
bool TzTellClearing(const std::string& text) {
    TzUiLoop* loop = TzGetUiLoop();
    if (!loop) return false;
    loop->Post(&ClearAsker::Get(), ClearAsker::kTell, 0, reinterpret_cast<TzLParam>(new std::string(text)),
               &TzDeletePayload<std::string>);
    return true;
}

}  // namespace

bool TzIsChatGroupName(const std::string& name) {
    if (name.empty() || name.size() > CTzChatServer::kMaxGroupName) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) && u < 0x80) && c != '_' && c != '-') return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The token checks of logons

// The token checks of the logons in progress, each on a thread of its own,
// so that the discussion thread never waits for one (a check by hash takes
// tens of megabytes and a good part of a second, and waits for its turn
// among the process's checks). A connection has one check at a time; the
// check's outcome comes back to the server thread as a WM_TZ_NET_CONNECTION
// notice (wParam the check's number, lParam the TzTokenMatch). A connection
// that goes cancels its check (a check waiting for its turn leaves at once);
// the server's end cancels them all and waits for those that run. Only the
// server thread uses the object.
class CTzChatServer::TokenChecks {
public:
    // The logon of a decided check.
    struct Logon {
        CTzClientSocket* socket;
        TzNetMsgPtr record;
    };

    ~TokenChecks() { EndAll(); }

    // Starts the check on a thread of its own; false when it could not.
    bool Start(TzThreadHandle server, const TokenCheck& check, CTzClientSocket* socket, const CTzNetMsg& record,
               const std::string& user, const std::string& token, TzCheckTurn turn) {
        const unsigned serial = ++m_last;
        Run& run = m_runs[serial];
        run.socket = socket;
        run.record = KeptLogon(record);
        run.known = turn.known;
        turn.cancel = run.cancel.get();
        try {
            run.thread = std::thread([server, check, user, token, turn, cancel = run.cancel, serial] {
                const TzTokenMatch match = check(user, token, turn);
                server.PostThreadMessage(WM_TZ_NET_CONNECTION, static_cast<TzWParam>(serial),
                                         static_cast<TzLParam>(match));
            });
        } catch (const std::system_error&) {
            m_runs.erase(serial);
            return false;
        }
        return true;
    }

    bool Pending(const CTzClientSocket* socket) const {
        return socket && std::any_of(m_runs.begin(), m_runs.end(),
                                     [socket](const auto& run) { return run.second.socket == socket; });
    }

    // The connection's check is under way for a user not proved at its
    // address before.
    bool PendingUnproved(const CTzClientSocket* socket) const {
        return socket && std::any_of(m_runs.begin(), m_runs.end(), [socket](const auto& run) {
                   return run.second.socket == socket && !run.second.known;
               });
    }

    // The logon whose check has been decided; nothing when its connection
    // went meanwhile (or the check is not known).
    std::optional<Logon> Decided(unsigned serial) {
        const auto it = m_runs.find(serial);
        if (it == m_runs.end()) return std::nullopt;
        Run& run = it->second;
        if (run.thread.joinable()) run.thread.join();  // it has just posted its outcome
        std::optional<Logon> logon;
        if (run.socket) logon = Logon{run.socket, std::move(run.record)};
        m_runs.erase(it);
        return logon;
    }

    // The connection goes: its check is cancelled and its outcome dropped.
    void Forget(const CTzClientSocket* socket) {
        for (auto& [serial, run] : m_runs) {
            if (run.socket != socket) continue;
            run.socket = nullptr;
            run.record.reset();
            run.cancel->Cancel();
        }
    }

    void CancelAll() {
        for (auto& [serial, run] : m_runs) run.cancel->Cancel();
    }

    // Cancels every check and waits for those that run (the server ends).
    void EndAll() {
        CancelAll();
        for (auto& [serial, run] : m_runs)
            if (run.thread.joinable()) run.thread.join();
        m_runs.clear();
    }

private:
    struct Run {
        CTzClientSocket* socket = nullptr;  // null once the connection went
        TzNetMsgPtr record;                 // the logon request, without its token
        std::shared_ptr<TzCheckCancel> cancel = std::make_shared<TzCheckCancel>();
        bool known = false;                 // the user was proved at the address before
        std::thread thread;
    };
    std::map<unsigned, Run> m_runs;
    unsigned m_last = 0;
};

// ---------------------------------------------------------------------------
// Life

CTzChatServer::CTzChatServer() : m_TokenCheck(CheckTokenInUserTable), m_tokenChecks(std::make_unique<TokenChecks>()) {
    m_strServerName = "GDF";
    // A line is the text alone; a logon has seven items, a command four.
    // A line, a logon, a close and a command: a record of any other code is
    // refused at its code.
    m_recordLimits = tz::net::TzRecordLimits::Listed({NUL_REQ, LOGON_REQ, CLOSE_REQ, CMD_REQ}, {});
    const int budgetMB = m_pApp ? m_pApp->GetProfileInt("Network", "ChatHistoryMB", kDefaultHistoryMB) : 0;
    m_nHistoryBudget = std::size_t(budgetMB >= 1 ? budgetMB : kDefaultHistoryMB) << 20;
    if (m_pApp && m_pApp->IsOpt(TZOPT_PRODUCTION) &&
        m_pApp->GetProfileInt("Network", "NetChatPort", kDefaultBasePort) == kSupportPort) {
        AddGroup("Support");
        AddWelcomeMsg("Support");
    }
}

CTzChatServer::~CTzChatServer() {
    m_tokenChecks->EndAll();
    RemoveAllGroups();
}

int CTzChatServer::ExitInstance() {
    const int code = CTzNetSrv::ExitInstance();
    m_tokenChecks->EndAll();
    return code;
}

void CTzChatServer::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == kChatUpdateMsg) return OnUpdateClients();
    if (message == kClearGroupMsg) {
        const std::unique_ptr<std::string> group(reinterpret_cast<std::string*>(lParam));
        return ClearAsked(*group);
    }
    if (message == kClearDoneMsg) return ClearingDone(wParam != 0);
    if (message == WM_TZ_NET_CONNECTION)
        return OnTokenChecked(static_cast<unsigned>(wParam), static_cast<TzTokenMatch>(lParam));
    CTzNetSrv::OnThreadMessage(message, wParam, lParam);
}

std::string CTzChatServer::Now() {
    std::string when;
    if (m_pApp) m_pApp->GetDateTimeText(when);
    return when;
}

bool CTzChatServer::StartServer() {
    if (!OpenNetPort(NETOPT_CHAT_SERVER)) {
        StopServer();
        return false;
    }
    Log("SAS120 Chat Server has Started.", 3);
    return true;
}

void CTzChatServer::StopServer() {
    Log("SAS127 ChatServer is Stopping.", 3);
    CTzNetSrv::StopServer();
}

// ---------------------------------------------------------------------------
// Groups

CTzGDQ* CTzChatServer::FindGroup(const std::string& group) const {
    for (CTzGDQ* gdq : m_GroupList)
        if (tz::EqualNoCase(gdq->m_strGroup, group)) return gdq;
    return nullptr;
}

CTzGDQ* CTzChatServer::GetNextGroup(std::size_t& position) const {
    if (position >= m_GroupList.size()) return nullptr;
    return m_GroupList[position++];
}

CTzGDQ* CTzChatServer::GetGDF(CTzClientSocket* socket) {
    return socket ? OpenGroup(*socket, nullptr) : nullptr;
}

CTzGDQ* CTzChatServer::OpenGroup(CTzClientSocket& socket, std::string* refusal) {
    const std::string& name = socket.m_strGroup;
    if (CTzGDQ* gdq = FindGroup(name)) return gdq;
    if (!TzIsChatGroupName(name)) {
        if (refusal) *refusal = "SAS128 Discussion Group name '" + name + "' is not allowed.";
        return nullptr;
    }
    const bool proved = IsProved(socket);
    const std::string address = socket.PeerHost();
    const std::size_t opened = GroupsOpenedFrom(address);
    if (opened >= kMaxGroupsPerAddress && !GiveUpIdleGroup(&address, proved)) {
        if (refusal)
            *refusal = "SAS128 No more Discussion Groups can be opened from " + address + ": the " +
                       std::to_string(opened) + " groups it opened have members, and one address opens at most " +
                       std::to_string(kMaxGroupsPerAddress) + ".";
        return nullptr;
    }
    CTzGDQ* gdq = NewGroup(name, proved);
    if (!gdq) {
        if (refusal) *refusal = "SAS128 No more Discussion Groups can be opened.";
        return nullptr;
    }
    m_groups[gdq].opener = address;
    AddWelcomeMsg(gdq->m_strGroup);
    return gdq;
}

std::size_t CTzChatServer::GroupsOpenedFrom(const std::string& address) const {
    return static_cast<std::size_t>(
        std::count_if(m_groups.begin(), m_groups.end(), [&](const auto& group) { return group.second.opener == address; }));
}

// Group names are told apart without case, so the name alone says it.
bool CTzChatServer::InGroup(const CTzClientSocket& socket, const CTzGDQ& group) {
    return tz::EqualNoCase(socket.m_strGroup, group.m_strGroup);
}

bool CTzChatServer::HasMember(const CTzGDQ& group) const {
    return std::any_of(m_SocketList.begin(), m_SocketList.end(), [&](const CTzClientSocket* socket) {
        return InGroup(*socket, group) && !IsOwnWindow(*socket);
    });
}

CTzGDQ* CTzChatServer::FindIdleGroup(const std::string* opener, bool provedMayGo) const {
    CTzGDQ* idle = nullptr;
    const GroupState* idleState = nullptr;
    for (CTzGDQ* gdq : m_GroupList) {
        const GroupState& state = m_groups.at(gdq);
        if ((opener && state.opener != *opener) || (state.proved && !provedMayGo) || HasMember(*gdq)) continue;
        // Unproved before proved, then the one idle longest.
        if (!idle || std::tie(state.proved, state.used) < std::tie(idleState->proved, idleState->used)) {
            idle = gdq;
            idleState = &state;
        }
    }
    return idle;
}

bool CTzChatServer::PlaceForProved(const CTzClientSocket& socket) const {
    const std::string address = socket.PeerHost();
    return (GroupsOpenedFrom(address) < kMaxGroupsPerAddress || FindIdleGroup(&address, true)) &&
           (m_GroupList.size() < kMaxGroups || FindIdleGroup(nullptr, true));
}

// A group that nobody is in keeps nothing anyone waits for: with the list
// full, an idle one makes room, so that one-off names never use up the
// groups for good; a crowd's one-off groups make room for each other before
// a proved group goes. One line at the default level tells of each group
// given up.
bool CTzChatServer::GiveUpIdleGroup(const std::string* opener, bool provedMayGo) {
    CTzGDQ* idle = FindIdleGroup(opener, provedMayGo);
    if (!idle) return false;
    Log("SAS143 Discussion Group '" + idle->m_strGroup + "' has no member: it gives up its place and its " +
            std::to_string(idle->m_Lines.size()) + " lines.",
        3);
    CloseOwnWindows(*idle);
    m_nKeptBytes -= m_groups[idle].bytes;
    m_groups.erase(idle);
    m_GroupList.erase(std::find(m_GroupList.begin(), m_GroupList.end(), idle));
    delete idle;
    return true;
}

// The window's connection is closed as one that ended: it is dropped after
// the next update, and being in no group it takes no line meanwhile.
void CTzChatServer::CloseOwnWindows(const CTzGDQ& group) {
    bool closed = false;
    for (CTzClientSocket* socket : m_SocketList) {
        if (!tz::EqualNoCase(socket->m_strGroup, group.m_strGroup)) continue;
        CTzNetMsg notice;
        notice.m_strPeer = "GDF";
        notice.m_nType = CLOSE_REQ;
        notice.m_strText = kDisplayText;
        notice.m_List1.push_back("SAS143 Discussion Group '" + group.m_strGroup + "' gave up its place.");
        SendMsg(socket, &notice);
        socket->m_strGroup.clear();
        socket->m_bClosed = 1;
        closed = true;
    }
    if (closed) PostThreadMessage(kChatUpdateMsg, 0, 0);
}

CTzGDQ* CTzChatServer::AddGroup(const std::string& group) {
    if (group.empty()) return nullptr;
    if (CTzGDQ* gdq = FindGroup(group)) return gdq;
    if (!TzIsChatGroupName(group)) return nullptr;
    return NewGroup(group, true);
}

CTzGDQ* CTzChatServer::NewGroup(const std::string& group, bool proved) {
    if (m_GroupList.size() >= kMaxGroups && !GiveUpIdleGroup(nullptr, proved)) return nullptr;
    auto* gdq = new CTzGDQ;
    gdq->m_strGroup = group;
    m_GroupList.push_back(gdq);
    m_groups[gdq].used = tz::net::TzSockClock::now();
    if (proved) ProveGroup(*gdq);
    return gdq;
}

void CTzChatServer::ProveGroup(CTzGDQ& group) {
    GroupState& state = m_groups[&group];
    state.proved = true;
    if (state.windowAsked) return;
    state.windowAsked = true;
    AskForWindow(group);
}

void CTzChatServer::AskForWindow(const CTzGDQ& group) {
    CTzMFrame* frame = m_pApp ? m_pApp->GetMainFrame() : nullptr;
    if (!frame) return;
    auto* request = new CTzNetMsg;
    request->m_nType = kStartChatClientType;
    request->m_strText = group.m_strGroup;
    request->m_strPeer = "Adm";
    if (!frame->PostMessage(kStartChatClientMsg, 0, reinterpret_cast<TzLParam>(request))) delete request;
}

void CTzChatServer::AppendLine(CTzGDQ& group, const std::string& line) {
    const std::size_t cost = LineCost(line);
    GroupState& state = m_groups[&group];
    std::size_t& bytes = state.bytes;
    state.used = tz::net::TzSockClock::now();
    group.m_Lines.push_back(line);
    bytes += cost;
    m_nKeptBytes += cost;
    // The group's own bounds: its oldest lines go, never the new one.
    std::size_t drop = 0, freed = 0;
    while (drop + 1 < group.m_Lines.size() &&
           (group.m_Lines.size() - drop > kMaxGroupLines || bytes - freed > kMaxGroupBytes))
        freed += LineCost(group.m_Lines[drop++]);
    DropOldest(group, drop);
    KeepWithinBudget(group);
}

// Past the server's budget the group that keeps most loses its oldest lines
// (the group just added to keeps its new line), so that a group flooded with
// lines pays for them before the others.
void CTzChatServer::KeepWithinBudget(const CTzGDQ& added) {
    while (m_nKeptBytes > m_nHistoryBudget) {
        CTzGDQ* most = nullptr;
        for (CTzGDQ* gdq : m_GroupList) {
            const std::size_t keep = gdq == &added ? 1 : 0;
            if (gdq->m_Lines.size() > keep && (!most || m_groups[gdq].bytes > m_groups[most].bytes)) most = gdq;
        }
        if (!most) return;
        const std::size_t keep = most == &added ? 1 : 0;
        std::size_t drop = 0, freed = 0;
        while (drop + keep < most->m_Lines.size() && m_nKeptBytes - freed > m_nHistoryBudget)
            freed += LineCost(most->m_Lines[drop++]);
        DropOldest(*most, drop);
    }
}

void CTzChatServer::DropOldest(CTzGDQ& group, std::size_t count) {
    count = std::min(count, group.m_Lines.size());
    if (count == 0) return;
    DeliverBeforeDropping(group, count);
    std::size_t freed = 0;
    for (std::size_t n = 0; n < count; ++n) freed += LineCost(group.m_Lines[n]);
    group.m_Lines.erase(group.m_Lines.begin(), group.m_Lines.begin() + static_cast<std::ptrdiff_t>(count));
    m_groups[&group].bytes -= freed;
    m_nKeptBytes -= freed;
    // The connections' counts follow the shift; one that had not had the
    // lines dropped (its peer did not take what went before) is told how
    // many it missed with its next lines.
    for (CTzClientSocket* socket : m_SocketList) {
        if (socket->m_nSentCount < 0 || !InGroup(*socket, group) || m_tokenChecks->Pending(socket)) continue;
        const auto sent = static_cast<std::size_t>(socket->m_nSentCount);
        if (sent < count) m_missed[socket] += count - sent;
        socket->m_nSentCount = static_cast<int>(sent > count ? sent - count : 0);
    }
}

// Lines appended faster than the updates run (a client pipelining lines)
// may leave a connection behind by more than the group keeps: it is sent
// what it has not had before those lines go, so that every connection that
// takes its lines gets every line; one without room for them (its peer does
// not read) loses the oldest.
void CTzChatServer::DeliverBeforeDropping(const CTzGDQ& group, std::size_t count) {
    for (CTzClientSocket* socket : m_SocketList) {
        if (socket->m_nSentCount < 0 || static_cast<std::size_t>(socket->m_nSentCount) >= count) continue;
        // One without room would be passed over all the same: a member that
        // never reads does not make every new line an update of them all.
        if (!InGroup(*socket, group) || m_tokenChecks->Pending(socket) || !socket->MayWrite()) continue;
        UpdateClients();
        return;
    }
}

int CTzChatServer::AddWelcomeMsg(const std::string& group) {
    CTzGDQ* gdq = group.empty() ? nullptr : FindGroup(group);
    if (!gdq) return 0;
    AppendLine(*gdq, "Welcome to " + group + " Group Discussion");
    if (m_pApp && m_pApp->IsOpt(TZOPT_PRODUCTION)) {
        AppendLine(*gdq, "This session is not monitored on a regular basis.");
        AppendLine(*gdq, "It is primarily used for testing Chat (GDF).");
        AppendLine(*gdq, "Please use Feedback from the HLS web site to communicate with HLS. Thanks.");
    }
    UpdateClients();
    return 1;
}

void CTzChatServer::RemoveAllGroups() {
    for (CTzGDQ* gdq : m_GroupList) delete gdq;
    m_GroupList.clear();
    m_groups.clear();
    m_nKeptBytes = 0;
}

bool CTzChatServer::BroadcastMsg(const std::string& text, CTzNetMsg*) {
    for (CTzGDQ* gdq : m_GroupList) AppendLine(*gdq, text);
    return true;
}

// ---------------------------------------------------------------------------
// Lines and the update cycle

bool CTzChatServer::ProcessPendingRead(CTzClientSocket* socket) {
    // A connection whose logon is being checked hands on nothing more; what
    // it sends waits in the connection (ReadOn takes it up).
    if (m_tokenChecks->Pending(socket)) return false;
    // The peer ended its stream after the last line it sent: it has left.
    if (socket && socket->AtEnd() && socket->FailedWith() == 0) {
        CloseSocket(socket);
        return false;
    }
    return CTzNetSrv::ProcessPendingRead(socket);
}

bool CTzChatServer::HandsOnAfterPeerLeft(const CTzClientSocket& socket, tz::net::CTzSocket::Leaving /*how*/) {
    return !m_tokenChecks->PendingUnproved(&socket);
}

bool CTzChatServer::AddMessage(CTzClientSocket* socket, CTzNetMsg* msg) {
    if (!socket || !msg) return false;
    if (m_tokenChecks->Pending(socket)) {
        // A connection that closed while its logon is checked goes at the
        // next update, its check with it, not once the check is decided.
        if (socket->m_bClosed) PostUpdate(*socket);
        return false;
    }
    if (msg->m_strText.size() > kMaxLineBytes) {
        RefuseLine(*socket, msg->m_strText.size());
        return false;
    }
    CTzGDQ* gdq = GetGDF(socket);
    if (!gdq) return false;
    AppendLine(*gdq, msg->m_strText);
    if (TzIsOpt(TZOPT_SUPPORT)) Log("SAS136 Add GDF Message to " + gdq->m_strGroup + ".", 48);
    PostUpdate(*socket);
    return true;
}

// However many lines come before it runs, one update serves them all: the
// update sends every connection all it has not had. While it waits in the
// thread's queue it counts in the budget of the connection that asked for it.
void CTzChatServer::PostUpdate(CTzClientSocket& socket) {
    if (m_updatePosted || !PostThreadMessage(kChatUpdateMsg, 0, 0)) return;
    m_updatePosted = true;
    m_updateAccount = socket.Account();
    if (m_updateAccount) m_updateAccount->Add(tz::net::TzBudgetAccount::Queued, kQueuedUpdateCost);
}

void CTzChatServer::UpdateTaken() {
    if (!m_updatePosted) return;
    m_updatePosted = false;
    if (m_updateAccount) m_updateAccount->Remove(tz::net::TzBudgetAccount::Queued, kQueuedUpdateCost);
    m_updateAccount.reset();
}

// The line is not kept and nobody else sees it: a cut line would show the
// group what its sender did not write. The sender alone gets the reason, as
// a line of a reply of its own, outside its group's lines.
void CTzChatServer::RefuseLine(CTzClientSocket& socket, std::size_t length) {
    const std::string reason = "SAS141 The line of " + std::to_string(length) +
                               " bytes was not sent to the discussion: a line may have at most " +
                               std::to_string(kMaxLineBytes) + " bytes.";
    Log("SAS141 GDF Client '" + tz::net::TzLogSafe(socket.m_strUser) + "' at '" + socket.PeerHost() +
            "': a line of " + std::to_string(length) + " bytes refused.",
        10);
    CTzNetMsg notice;
    notice.m_strPeer = "GDF";
    notice.m_strText = kDisplayText;
    notice.m_List1.push_back(reason);
    SendMsg(&socket, &notice);
}

void CTzChatServer::OnUpdateClients() {
    UpdateTaken();
    UpdateClients();
    DropEnded();
}

// Once their closing line is in their group, not only at the heartbeat.
void CTzChatServer::DropEnded() {
    for (auto it = m_SocketList.begin(); it != m_SocketList.end();) {
        CTzClientSocket* socket = *it++;  // the connection leaves the list
        if (socket->m_bClosed || socket->IsAborted()) StopSessionQuick(socket);
    }
}

bool CTzChatServer::SendLines(CTzClientSocket* socket, CTzNetMsg& work) {
    // A connection before its logon has no group to be sent; one that has
    // no room keeps its lines in its group until it has.
    if (socket->m_strGroup.empty() || !socket->MayWrite() || !AssembleMsg(socket, &work)) return false;
    SendMsg(socket, &work);
    return true;
}

void CTzChatServer::OutputTaken(CTzClientSocket* socket) {
    CTzNetMsg work;
    work.m_strPeer = "GDF";
    SendLines(socket, work);
}

void CTzChatServer::UpdateClients() {
    const bool trace = m_pApp && m_pApp->IsSupOpt(kTraceChat);
    if (trace) Log(kUpdateRule, 48);
    Timing("S", "TzChatServer::UpdateClients", kTraceChat);
    CTzNetMsg work;
    work.m_strPeer = "GDF";
    int sent = 0;
    // A failed send only aborts its connection; the list stays as it is.
    for (CTzClientSocket* socket : m_SocketList) sent += SendLines(socket, work) ? 1 : 0;
    Log("SAS139 TzChatServer::UpdateClients SendMsg: Count = " + std::to_string(sent) + "/" +
            std::to_string(m_SocketList.size()),
        48);
    Timing("E", "TzChatServer::UpdateClients", kTraceChat);
    if (trace) Log(kUpdateRule, 48);
}

CTzNetMsg* CTzChatServer::AssembleMsg(CTzClientSocket* socket, CTzNetMsg* msg) {
    if (!socket || !msg || m_tokenChecks->Pending(socket)) return nullptr;
    CTzGDQ* gdq = FindGroup(socket->m_strGroup);
    if (!gdq) {
        Log("SAS131 TzChatServer::AssembleMsg GetGDF for " + Id(socket) + " failed", 2);
        return nullptr;
    }
    msg->Reset();
    const std::size_t lines = gdq->m_Lines.size();
    if (socket->m_nSentCount < 0 || static_cast<std::size_t>(socket->m_nSentCount) >= lines) return nullptr;
    msg->m_List1.clear();
    if (const auto missed = m_missed.find(socket); missed != m_missed.end()) {
        msg->m_List1.push_back(MissedLine(missed->second));
        m_missed.erase(missed);
    }
    msg->m_List1.insert(msg->m_List1.end(), gdq->m_Lines.begin() + socket->m_nSentCount, gdq->m_Lines.end());
    socket->m_nSentCount = static_cast<int>(lines);
    msg->m_strText = kDisplayText;
    return msg;
}

// ---------------------------------------------------------------------------
// Logon

bool CTzChatServer::ProcessLogon(CTzClientSocket* socket, CTzNetMsg* msg) {
    if (socket) {
        m_Verified.erase(socket);
        m_ownWindows.erase(socket);
    }
    if (!CTzNetSrv::ProcessLogon(socket, msg)) return false;
    const std::string group = socket->m_strGroup;
    if (!TzIsChatGroupName(group))
        return RefuseGroup(*socket, *msg, "SAS128 Discussion Group name '" + group + "' is not allowed.");
    if (TzIsOwnChatConnection(*socket)) m_ownWindows.insert(socket);
    const std::string token = TzIsTokenless(Item(*msg, 1)) ? std::string() : Item(*msg, 1);
    // A peer that left before its logon was read has nobody waiting for a
    // check of its token, unless it proved the user from its address before.
    if (!token.empty() && socket->PeerLeft() && !TzProcessStanding().Proved(socket->m_strUser, socket->PeerHost()))
        return false;
    std::string refusal;
    const bool opened = OpenGroup(*socket, &refusal) != nullptr;
    // The logon goes on once its check is decided (OnTokenChecked); until
    // then the connection's records, this one's line included, wait. A new
    // group that only a proved connection finds a place for is opened then.
    if (!token.empty() && m_TokenCheck && (opened || PlaceForProved(*socket)) &&
        StartTokenCheck(*socket, *msg, token))
        return true;
    if (!opened) return RefuseGroup(*socket, *msg, refusal);
    LoggedOn(*socket);
    return true;
}

bool CTzChatServer::StartTokenCheck(CTzClientSocket& socket, const CTzNetMsg& msg, const std::string& token) {
    // The check waits for its turn while the connection waits for its logon
    // (on one logged on already, the checks' own wait).
    TzCheckTurn turn;
    turn.source = socket.PeerHost();
    turn.user = socket.m_strUser;
    turn.known = TzProcessStanding().Proved(turn.user, turn.source);
    turn.until = socket.LogonEnd();
    if (m_tokenChecks->Start(GetHandle(), m_TokenCheck, &socket, msg, socket.m_strUser, token, std::move(turn)))
        return true;
    Log("SAS128 GDF Client '" + tz::net::TzLogSafe(socket.m_strUser) +
            "': the token check could not be started; the logon goes on unproved.",
        2);
    return false;
}

void CTzChatServer::OnTokenChecked(unsigned serial, TzTokenMatch match) {
    std::optional<TokenChecks::Logon> logon = m_tokenChecks->Decided(serial);
    // A connection that went meanwhile has nothing to go on with.
    if (logon) FinishLogon(*logon->socket, *logon->record, match);
}

void CTzChatServer::FinishLogon(CTzClientSocket& socket, CTzNetMsg& record, TzTokenMatch match) {
    const bool proved = TzTokenMatched(match);
    const bool unchecked = match == TzTokenMatch::Unchecked;
    if (!CountLogon(socket, proved, unchecked)) {
        // The lockout holds the user at this address: refused as any logon.
        RefuseLogon(socket, record, socket.m_strUser, "held back after failed logons");
        CloseSocket(&socket);
        return;
    }
    if (proved) {
        m_Verified.insert(&socket);
        socket.SetProved();
    }
    if (unchecked)
        Log("SAS128 GDF Client '" + tz::net::TzLogSafe(socket.m_strUser) + "' at '" + socket.PeerHost() +
                "': the token check did not get its turn in time; the logon goes on unproved.",
            10);
    std::string refusal;
    CTzGDQ* gdq = OpenGroup(socket, &refusal);
    if (!gdq) {
        RefuseGroup(socket, record, refusal);
        CloseSocket(&socket);
        return;
    }
    if (proved) ProveGroup(*gdq);
    LoggedOn(socket);
    AddMessage(&socket, &record);
    ReadOn(&socket);
}

void CTzChatServer::ReadOn(CTzClientSocket* socket) {
    // The socket tells of records only as bytes arrive: those that waited
    // are taken here, as far as they may be.
    // (The end of the stream behind them closes the connection.)
    while ((socket->HasRecord() || socket->AtEnd()) && ProcessPendingRead(socket)) {
    }
}

// Like the base's refusal: the request becomes a close request with the
// reason as its only item; the caller closes the connection.
bool CTzChatServer::RefuseGroup(CTzClientSocket& socket, CTzNetMsg& msg, const std::string& reason) {
    // The reason may quote the group name the peer sent.
    LogFromPeer(socket, tz::net::TzLogSafe(reason), 10);
    socket.m_strGroup.clear();
    msg.m_List1.clear();
    msg.m_nType = CLOSE_REQ;
    msg.m_List1.push_back(reason);
    SendMsg(&socket, &msg);
    return false;
}

void CTzChatServer::RemoveSocket(CTzClientSocket* socket) {
    m_missed.erase(socket);
    // A group is idle from its last member's leaving.
    if (CTzGDQ* gdq = socket ? FindGroup(socket->m_strGroup) : nullptr) m_groups[gdq].used = tz::net::TzSockClock::now();
    m_Verified.erase(socket);
    m_ownWindows.erase(socket);
    m_tokenChecks->Forget(socket);
    CTzNetSrv::RemoveSocket(socket);
}

// ---------------------------------------------------------------------------
// Moderator commands

bool CTzChatServer::IsModerator(CTzClientSocket* socket, const std::string& requester) {
    if (!socket || !m_pApp) return false;
    const std::string moderator = m_pApp->GetProfileString("Network", "ChatModerator", "");
    if (moderator.empty() || !tz::EqualNoCase(requester, moderator) || !tz::EqualNoCase(socket->m_strUser, moderator))
        return false;
    // Proved by the moderator's token, or one of this program's own
    // discussion windows, known by both ends of its connection; a peer of
    // this computer that only names the moderator is neither.
    return m_Verified.count(socket) != 0 || IsOwnWindow(*socket);
}

int CTzChatServer::HandleCmdRequest(CTzClientSocket* socket, CTzNetMsg* msg) {
    if (!socket || !msg || msg->m_nType != CMD_REQ) return 0;
    const std::string line = "SAS130 HandleCmdRequest " + tz::net::TzLogExcerpt(msg->m_strText) + " for " +
                             tz::net::TzLogExcerpt(socket->m_strGroup);
    const std::string requester = Item(*msg, 2);
    const bool moderated = m_pApp && (m_pApp->TestSystemState(kStateModerated) || m_pApp->IsOpt(TZOPT_PRODUCTION));
    if (!moderated || !IsModerator(socket, requester)) {
        // Anyone may send one, logged on or not: a detail, and limited.
        LogFromPeer(*socket, line + " not taken.", 47);
        return 0;
    }
    Log(line, 3);
    const std::string& command = msg->m_strText;
    const bool hasParameter = msg->m_List1.size() > 3;
    const std::string parameter = Item(*msg, 3);
    if (tz::EqualNoCase(command, "Clear Discussion")) {
        Log("SAS130 ClearDiscussion issued.", 47);
        return ClearMsgQue(socket->m_strGroup);
    }
    if (!hasParameter) return 0;
    if (tz::EqualNoCase(command, "Set SysAdmin")) return SetSysAdmin(socket, parameter, requester);
    if (tz::EqualNoCase(command, "Stop RSO")) return StopRSO(socket, parameter, requester);
    if (tz::EqualNoCase(command, "Start RSO")) return StartRSO(socket, parameter, requester);
    if (tz::EqualNoCase(command, "Run Test")) CheckInput();
    return 0;
}

// The bit is toggled on the session user in memory only; the profile keeps
// its word.
int CTzChatServer::SetSysAdmin(CTzClientSocket*, const std::string& parameter, const std::string& requester) {
    CTzNet* net = Net();
    if (!m_pApp || !m_pApp->IsOpt(TZOPT_PRODUCTION) || !net || parameter.empty()) return 0;
    // The session's own thread toggles the bit on its user.
    if (!net->ToggleSessionUserOpt(requester, kSysAdminBit)) return 0;
    Log("SAS133 SetSysAdmin for " + requester, 3);
    return 1;
}

// The node server's stop is asked for and this thread goes on at once; the
// network manager reports the stop when the node server has ended.
int CTzChatServer::StopRSO(CTzClientSocket*, const std::string& parameter, const std::string& requester) {
    CTzNet* net = Net();
    if (!m_pApp || !m_pApp->IsOpt(TZOPT_PRODUCTION) || !net || parameter.empty()) return 0;
    net->StopRSOServer();
    Log("SAS134 StopRSO for " + requester, 3);
    return 0;
}

int CTzChatServer::StartRSO(CTzClientSocket*, const std::string& parameter, const std::string& requester) {
    CTzNet* net = Net();
    if (!m_pApp || !m_pApp->IsOpt(TZOPT_PRODUCTION) || !net || parameter.empty()) return 0;
    net->StartRSOServer();
    Log("SAS135 StartRSO for " + requester, 3);
    return 0;
}

// ---------------------------------------------------------------------------
// Clearing

int CTzChatServer::ClearMsgQue(const std::string& group) {
    if (group.empty()) return 0;
    Log("SAS132 ClearMsgQue for " + group, 3);
    CTzGDQ* gdq = FindGroup(group);
    if (!gdq) return 0;
    const std::string notice = std::string(kClearedLine) + "[" + Now() + "]";
    AppendLine(*gdq, notice);
    UpdateClients();
    DropOldest(*gdq, gdq->m_Lines.size());
    AppendLine(*gdq, notice);
    for (CTzClientSocket* socket : m_SocketList) {
        // One whose logon is being checked has had nothing yet: it gets the
        // notice with the rest once it is on.
        if (FindGroup(socket->m_strGroup) != gdq || m_tokenChecks->Pending(socket)) continue;
        LogSocket("SAS132 TzChatServer::ClearMsgQue", socket);
        socket->m_nSentCount = 1;
    }
    AddWelcomeMsg(gdq->m_strGroup);
    return 1;
}

// The operator's boxes of a clearing are shown on the window thread, so
// that the server serves on while they are open; each group the operator
// agrees to clear comes back to the server thread (kClearGroupMsg), then the
// end of the questions (kClearDoneMsg). Without a window loop (a tool) the
// boxes are shown here.
void CTzChatServer::ClearDiscussion() {
    std::vector<std::string> names;
    for (const CTzGDQ* gdq : m_GroupList) names.push_back(gdq->m_strGroup);
    if (names.empty()) Log(kNothingToClear, 3);
    CTzNet* net = Net();
    const bool wasAway = !names.empty() && net && net->TestNetOpt(NETOPT_AWAY);
    if (wasAway) net->SetNetOpt(NETOPT_AWAY, 0);
    if (!TzAskClearing(std::move(names), GetHandle(), wasAway)) ClearDiscussionHere(wasAway);
}

void CTzChatServer::ClearDiscussionHere(bool wasAway) {
    if (m_GroupList.empty()) TzMessageBox(kNothingToClear, MB_OK | MB_ICONINFORMATION, "Clear messages");
    // A copy: a clearing never changes the list, but the boxes are modal.
    const std::vector<CTzGDQ*> groups = m_GroupList;
    for (CTzGDQ* gdq : groups)
        if (TzMessageBox(TzClearQuestion(gdq->m_strGroup), MB_YESNO | MB_ICONQUESTION) == IDYES)
            ClearAsked(gdq->m_strGroup);
    ClearingDone(wasAway);
}

void CTzChatServer::ClearAsked(const std::string& group) {
    if (ClearMsgQue(group)) return;
    const std::string text = "SAS129 Discussion Group '" + group + "' not active.";
    if (!TzTellClearing(text)) TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION, "Clear messages");
}

void CTzChatServer::ClearingDone(bool wasAway) {
    CTzNet* net = Net();
    if (wasAway && net) net->SetNetOpt(0, NETOPT_AWAY);
}

// ---------------------------------------------------------------------------
// Polling

void CTzChatServer::WalkConnections(const char* code, bool dropAborted) {
    for (auto it = m_SocketList.begin(); it != m_SocketList.end();) {
        CTzClientSocket* socket = *it++;  // the connection may leave the list
        if (!socket) {
            Log(std::string(code) + " TzClientSocket is missing.", 2);
        } else if (socket->IsAborted() || (dropAborted && socket->m_bClosed)) {
            // Aborted, or failed at the socket level (a broken connection,
            // one that did not log on in time): nothing more comes from it.
            LogFromPeer(*socket, std::string(code) + " TzClientSocket [" + Id(socket) + "] IsAborted'.",
                        dropAborted ? 10 : 1);
            if (dropAborted) StopSessionQuick(socket);
        } else if (tz::net::HasDataReady(*socket)) {
            Log(std::string(code) + " TzClientSocket [" + Id(socket) + "] has Data Ready'.", dropAborted ? 69 : 1);
            ProcessPendingRead(socket);
        }
    }
}

void CTzChatServer::PollInput() { WalkConnections("SAS138", true); }

void CTzChatServer::CheckInput() {
    if (!TzIsOpt(TZOPT_SUPPORT)) return;
    const bool trace = m_pApp && m_pApp->IsSupOpt(kTraceServer);
    if (trace) Log("SAS137 ======= S from Client =======", 24);
    Timing("S", "TzChatServer::CheckInput", kTraceServer);
    WalkConnections("SAS137", false);
    Timing("E", "TzChatServer::CheckInput", kTraceServer);
    if (trace) Log("SAS137 ======= E from Client =======", 24);
}

void CTzChatServer::RunTestFunction() { CheckInput(); }
void CTzChatServer::OnServerTimer() { PollInput(); }

void CTzChatServer::StopSessionQuick(CTzClientSocket* socket) {
    if (!socket) return Log("SAX140 TzChatServer::StopSessionQuick for " + Id(socket) + ".", 10);
    LogOfPeer(*socket, "SAX140 TzChatServer::StopSessionQuick for " + Id(socket) + ".", 10);
    RemoveSocket(socket);
    if (!socket->IsAborted()) socket->Abort();
    delete socket;
}

// ---------------------------------------------------------------------------
// Shutdown and status

int CTzChatServer::DeleteNetContents() {
    if (!m_pListenSocket) return 0;
    // Nobody waits for the checks any more: those waiting for their turn
    // leave at once.
    m_tokenChecks->CancelAll();
    delete m_pListenSocket;
    m_pListenSocket = nullptr;
    BroadcastMsg(std::string(kShutdownLine) + " [" + Now() + "]", nullptr);
    Log("SAS900 TzChatServer DeleteNetContents [" + std::to_string(m_SocketList.size()) + " open]", 41);
    CTzNetMsg work;
    work.m_strPeer = "GDF";
    // Every connection that takes what it is sent gets its last lines whole,
    // however long its history (one that does not, how many it misses);
    // they go to all connections side by side, within one time limit for
    // the whole shutdown, so that a peer that reads slowly holds up no other.
    const auto end = tz::net::TzSockClock::now() + std::chrono::milliseconds(m_shutdownMs);
    std::vector<CTzClientSocket*> ending;
    while (CTzClientSocket* socket = TakeFirstSocket()) {
        m_Verified.erase(socket);
        SendLastLines(socket, work);
        m_missed.erase(socket);
        ending.push_back(socket);
    }
    std::vector<tz::net::CTzSocket*> sending;
    for (CTzClientSocket* socket : ending)
        if (!socket->IsAborted()) sending.push_back(socket);
    tz::net::CTzSocket::ShutDownSending(sending, end);
    for (CTzClientSocket* socket : ending) {
        socket->Close();
        delete socket;
    }
    m_tokenChecks->EndAll();
    return 1;
}

void CTzChatServer::SendLastLines(CTzClientSocket* socket, CTzNetMsg& work) {
    LogSocket("SAS900 TzChatServer DeleteNetContents", socket);
    // A peer that has not taken what waits for it gets only the count of the
    // lines it misses: the end holds no copy of a history for a connection
    // that does not read, however many there are.
    const CTzGDQ* gdq = socket->MayWrite() ? nullptr : FindGroup(socket->m_strGroup);
    if (gdq && socket->m_nSentCount >= 0 && static_cast<std::size_t>(socket->m_nSentCount) < gdq->m_Lines.size()) {
        m_missed[socket] += gdq->m_Lines.size() - static_cast<std::size_t>(socket->m_nSentCount);
        socket->m_nSentCount = static_cast<int>(gdq->m_Lines.size());
        work.Reset();
        work.m_List1 = {MissedLine(m_missed[socket])};
        work.m_strText = kDisplayText;
        work.m_nType = CLOSE_REQ;
        SendMsg(socket, &work);
        return;
    }
    if (AssembleMsg(socket, &work)) {
        work.m_nType = CLOSE_REQ;
        SendMsg(socket, &work);
    }
}

bool CTzChatServer::GetStatusReport(std::string& text) {
    text = "SAS123 At " + Now() + " \r\n";
    char line[160];
    std::snprintf(line, sizeof line, "SAS123 %3d Chat Server Connections are active.\r\n",
                  static_cast<int>(m_SocketList.size()));
    text += line;
    std::snprintf(line, sizeof line, "SAS123 %3d Chat Groups are active.\r\n", static_cast<int>(m_GroupList.size()));
    text += line;
    for (CTzGDQ* gdq : m_GroupList) {
        std::snprintf(line, sizeof line, "SAS123 %3d Chat Server Messages are active for '",
                      static_cast<int>(gdq->m_Lines.size()));
        text += std::string(line) + gdq->m_strGroup + "'.\r\n";
    }
    if (TzIsOpt(TZOPT_SUPPORT)) {
        text += " \r\n";
        for (CTzClientSocket* socket : m_SocketList) {
            if (socket->IsAborted())
                text += "SAS123 TzClientSocket [" + Id(socket) + "] Is Aborted'.\r\n";
            else if (tz::net::HasDataReady(*socket))
                text += "SAS123 TzClientSocket [" + Id(socket) + "] has Data Ready'.\r\n";
        }
    }
    return true;
}
