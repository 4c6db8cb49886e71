// The logon check of the server threads, the network user list
// "NUList.dbf" (who has logged on from which address), the log lines of
// refused logons and the logon summary window.
//
// Every server of the process keeps a copy of the list, and the file is one:
// a change is made under one process-wide lock on a copy that is read again
// whenever the file is not as this server last saw it (another server wrote
// it, or its identity, length or times differ). A new user is appended as
// one whole line (a failed append is undone) while the list holds fewer than
// kMaxUserListRecords lines. A known user at a new address has the bytes of
// the record overwritten in place when the record keeps its length (the
// date, time and address texts mostly do); otherwise the whole file is
// replaced atomically, by one server at most once per
// kUserListRewriteInterval. Nothing is recorded before a logon is accepted:
// a refused or unknown name costs the list nothing.
//
// A refused logon is logged at the default level with its name and address,
// and summed up in the logon summary window; the refusals from one address
// within an interval after that are only counted, and told as one line.
//
// The logon summaries of a server go to one status window of its own thread,
// which shows the latest few, newest first; a new summary is posted to it,
// and only when the user has closed it does the next summary open another.
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzSTM.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/net/TzNetSrv.h"
#include "tz/net/TzRefusalTally.h"
#include "tz/platform/File.h"
#include "tz/platform/Text.h"

using tz::net::CTzClientSocket;

struct TzLogonBoard;

namespace {

constexpr uint32_t kTraceServer = 0x20;
constexpr int kUserListFields = 8;
constexpr int kFieldDate = 4;
constexpr int kFieldTime = 5;
constexpr int kFieldUser = 7;
constexpr int kFieldAddress = 8;
// The level of the lines the operator reads by default.
constexpr int kDefaultLevel = 3;

std::mutex& UserListLock() {
    static std::mutex lock;
    return lock;
}

// How often a server of the process has written the user list; under the
// lock. A copy read at another count is stale.
uint64_t& UserListWrites() {
    static uint64_t writes = 0;
    return writes;
}


// Item n of the first list; a missing item counts as empty.
std::string Item(const CTzNetMsg& msg, std::size_t n) { return n < msg.m_List1.size() ? msg.m_List1[n] : std::string(); }

bool IsRecordedKind(const std::string& kindKey) {
    for (const char* kind : {"RSOUser", "GDFUser", "NetUser", "ChatUser"})
        if (tz::EqualNoCase(kindKey, kind)) return true;
    return false;
}

// One line of the logon summary: label, blank, tab, colon, blank, value.
std::string SummaryLine(const char* label, const std::string& value) {
    return std::string(label) + " \t: " + value + "\r\n";
}

}  // namespace

// What this server last knew of the user list file, its counts of new users
// per address (discussion server) and its logon summary board.
struct CTzNetSrv::LogonRecords {
    // The file as the copy was read or last written by this server; the
    // copy is stale when the process's write count or the file differs.
    bool listRead = false;
    uint64_t listWrites = 0;
    TzFileStamp listStamp;

    std::map<std::string, unsigned> newUsers;  // by peer address
    bool addressesFullLogged = false;
    // When this server last wrote the whole list for a moved user.
    std::optional<std::chrono::steady_clock::time_point> lastRewrite;

    // Refused logons by peer address, and the new users a full list did not
    // take (under one key).
    tz::net::TzRefusalTally refusals;
    tz::net::TzRefusalTally unrecorded;

    std::shared_ptr<TzLogonBoard> board;
};

CTzNetSrv::LogonRecords& CTzNetSrv::Records() {
    if (!m_pLogonRecords) m_pLogonRecords = std::make_shared<LogonRecords>();
    return *m_pLogonRecords;
}

bool TzIsSafeLogonName(const std::string& name) {
    if (name.size() > kMaxLogonName || name.find("<>") != std::string::npos) return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

std::string TzUnprovedUserName(const std::string& name) { return name + " (public access, not proved)"; }

namespace {

// A name as the lines of refused logons show it: one the check would refuse
// is not repeated.
std::string ShownName(const std::string& name) {
    return TzIsSafeLogonName(name) ? name : std::string("(a name not allowed)");
}

std::string ShownAddress(const std::string& address) {
    if (address == tz::net::TzRefusalTally::kOtherKeys) return "other addresses";
    return "'" + (address.empty() ? std::string("(no address)") : address) + "'";
}

// Whether the connection's session was admitted by public access, its
// token not proving the name (as its task published it).
bool IsUnprovedSession(CTzClientSocket& socket) {
    return socket.m_pTask && socket.m_pTask->GetSessionInfo().unproved;
}

}  // namespace

bool CTzNetSrv::ProcessLogon(CTzClientSocket* socket, CTzNetMsg* msg) {
    Timing("S", "ProcessLogon", kTraceServer);
    const bool accepted = socket && msg && CheckLogon(*socket, *msg);
    // Its check goes on (the session's task, the token check) until it is
    // accepted or refused.
    if (accepted) socket->m_bLogonChecked = true;
    Timing("E", "ProcessLogon", kTraceServer);
    return accepted;
}

bool CTzNetSrv::CheckLogon(CTzClientSocket& socket, CTzNetMsg& msg) {
    const std::string organisation = Item(msg, 0);
    const std::string user = Item(msg, 2);
    const std::string requestType = Item(msg, 5);
    const std::string computer = Item(msg, 6);
    if (!TzIsSafeLogonName(organisation) || !TzIsSafeLogonName(user) || !TzIsSafeLogonName(Item(msg, 3)) ||
        !TzIsSafeLogonName(computer)) {
        // Such names would corrupt the user list and the log lines.
        const std::string shown = tz::net::TzLogSafe(user.substr(0, kMaxLogonName));
        LogFromPeer(socket, "SCS128 " + m_strServerName + " Client '" + shown + "' Logon Rejected: name not allowed.", 10);
        return RefuseLogon(socket, msg, shown, "name not allowed");
    }
    if (msg.m_List1.size() > 2) socket.m_strUser = user;
    if (msg.m_List1.size() > 3) socket.m_strGroup = msg.m_List1[3];
    socket.m_logon = {{}, organisation, requestType, computer};

    std::string address;
    uint16_t port = 0;
    const bool known = socket.GetPeerName(address, port);
    if (known) {
        Log("SCS128 " + m_strServerName + " Client '" + user + "' at '" + address + "'", 47);
        socket.m_logon.address = address;
    } else {
        address.clear();
        Log("SCS128 Invalid Logon request.", 47);
    }

    if (known) {
        const auto refused = m_logonThrottle->Refusal(user, address, m_logonThrottle->Now());
        if (refused.scope != tz::net::TzLogonThrottle::Scope::None) {
            LogFromPeer(socket, tz::net::TzLogonHeldBackLine(m_strServerName, user, address, refused), 10);
            return RefuseLogon(socket, msg, user, "held back after failed logons");
        }
    }
    if (!known) {
        // A logon that cannot be recorded is not let through.
        LogFromPeer(socket, "SCS128 " + m_strServerName + " Client '" + user + "' Logon Rejected: no peer address.", 10);
        return RefuseLogon(socket, msg, user, "no peer address");
    }
    if (m_strServerName == "GDF" && user == "Bad Risk") {
        Log("SCS128 " + m_strServerName + " Client '" + user + "' Logon Rejected.", 10);
        return RefuseLogon(socket, msg, user, "name refused");
    }
    return true;
}

// The request becomes the refusal: a close request whose only item is the
// refusal text, sent back on the connection. The caller closes it.
bool CTzNetSrv::RefuseLogon(CTzClientSocket& socket, CTzNetMsg& msg, const std::string& user,
                            const std::string& reason) {
    NoteRefusedLogon(socket, user, reason);
    msg.m_List1.clear();
    msg.m_nType = CLOSE_REQ;
    msg.m_List1.push_back("SCS128 " + m_strServerName + " Client '" + user + "' Logon Rejected.");
    SendMsg(&socket, &msg);
    return false;
}

std::string CTzNetSrv::LogonSummary(const CTzClientSocket& socket, const std::string& shownUser,
                                    const std::string& address) const {
    const CTzClientSocket::LogonItems& logon = socket.m_logon;
    std::string when;
    if (m_pApp) m_pApp->GetDateTimeText(when);
    return SummaryLine("Organization", logon.organisation) + SummaryLine("User Name", shownUser) +
           SummaryLine("Group Name", socket.m_strGroup) + SummaryLine("IP Address", address) +
           SummaryLine("Server Type", m_strServerName) + SummaryLine("Request Type", logon.requestType) +
           SummaryLine("Network Name", logon.computer) + SummaryLine("Date/Time", when);
}

void CTzNetSrv::LoggedOn(CTzClientSocket& socket) {
    socket.SetLogonTime(std::nullopt);
    KeepAccountShare(socket);
    const CTzClientSocket::LogonItems& logon = socket.m_logon;
    if (logon.address.empty()) return;  // no logon check read an address
    const std::string& user = socket.m_strUser;
    // The discussion server takes any name: each address may add only a few.
    const bool bounded = IsChatServer();
    const Listed listed =
        RecordNetUser(m_strServerName + "User", user, logon.address, !bounded || HasRoomForNewUser(logon.address));
    if (listed == Listed::Added && bounded) ++Records().newUsers[logon.address];
    if (listed == Listed::NotAdded) NoteUnrecordedUser(logon.address, user);
    if (listed == Listed::ListFull) NoteFullUserList(logon.address, user);
    if (!TzIsOpt(TZOPT_TEST) && listed != Listed::Added && listed != Listed::Moved) return;
    const std::string shown = IsUnprovedSession(socket) ? TzUnprovedUserName(user) : user;
    ShowLogonSummary(LogonSummary(socket, shown, logon.address));
}

void CTzNetSrv::NoteRefusedLogon(CTzClientSocket& socket, const std::string& user, const std::string& reason) {
    socket.m_bLogonChecked = false;
    const std::string address = socket.PeerHost();
    const auto verdict = Records().refusals.Note(address, tz::net::TzRefusalTally::Clock::now());
    if (verdict.untold != 0) TellRefusalCount(address, verdict.untold, true);
    if (!verdict.tell) return;
    const std::string shown = ShownName(user);
    const std::string because = reason.empty() ? std::string() : ": " + reason;
    Log("SCS128 " + m_strServerName + " Logon NOT Accepted for '" + shown + "' at " + ShownAddress(address) + because +
            ".",
        kDefaultLevel);
    ShowLogonSummary(SummaryLine("Logon", "NOT Accepted" + because) + LogonSummary(socket, shown, address));
}

void CTzNetSrv::TellRefusalCount(const std::string& address, unsigned count, bool show) {
    const std::string more = std::to_string(count) + " more NOT Accepted";
    Log("SCS128 " + m_strServerName + " " + std::to_string(count) + " more logons from " + ShownAddress(address) +
            " NOT Accepted (not logged one by one).",
        kDefaultLevel);
    if (!show) return;
    std::string when;
    if (m_pApp) m_pApp->GetDateTimeText(when);
    ShowLogonSummary(SummaryLine("Logon", more) +
                     SummaryLine("IP Address", address == tz::net::TzRefusalTally::kOtherKeys ? "(others)" : address) +
                     SummaryLine("Server Type", m_strServerName) + SummaryLine("Date/Time", when));
}

void CTzNetSrv::TellLogonCounts(bool all) {
    if (!m_pLogonRecords) return;
    const auto now = tz::net::TzRefusalTally::Clock::now();
    for (const auto& due : m_pLogonRecords->refusals.Due(now, all)) TellRefusalCount(due.key, due.count, !all);
    for (const auto& due : m_pLogonRecords->unrecorded.Due(now, all))
        Log("SCS128 " + m_strServerName + " " + std::to_string(due.count) +
                " more new users not recorded: the user list holds its most records (" +
                std::to_string(kMaxUserListRecords) + ").",
            10);
}

bool CTzNetSrv::CountLogon(CTzClientSocket& socket, bool proved, bool unchecked) {
    std::string address;
    uint16_t port = 0;
    if (!socket.GetPeerName(address, port)) address.clear();
    const auto verdict =
        m_logonThrottle->Decide(socket.m_strUser, address, proved, unchecked, m_logonThrottle->Now());
    if (verdict.started.scope != tz::net::TzLogonThrottle::Scope::None)
        Log(tz::net::TzRefusalStartedLine(m_strServerName, socket.m_strUser, address, verdict.started), 10);
    if (verdict.heldBack.scope == tz::net::TzLogonThrottle::Scope::None) return true;
    Log(tz::net::TzLogonHeldBackLine(m_strServerName, socket.m_strUser, address, verdict.heldBack), 10);
    return false;
}

bool CTzNetSrv::FindNetUser(const std::string& kindKey, const std::string& userName, const std::string& address) {
    const Listed listed = RecordNetUser(kindKey, userName, address, true);
    return listed == Listed::Added || listed == Listed::Moved;
}

// ---------------------------------------------------------------------------
// The user list

// Under the user list lock: makes the copy the file's content, reading the
// file only when it is not as this server last saw it. False when the file
// cannot be read (the copy is then as LoadTzStr leaves it).
bool CTzNetSrv::ReadUserList() {
    LogonRecords& records = Records();
    TzFile file;
    TzFileStamp now;
    if (file.Open(m_strUserListPath, TzFile::modeRead) && file.Stamp(now)) {
        if (records.listRead && records.listWrites == UserListWrites() && now.SameAs(records.listStamp)) return true;
        std::string bytes;
        if (file.ReadAll(bytes)) {
            m_UserList.SetText(bytes);
            records.listRead = true;
            records.listWrites = UserListWrites();
            records.listStamp = now;
            return true;
        }
    }
    // Missing (it is created) or unreadable: read the usual way, and again
    // next time.
    records.listRead = false;
    return m_UserList.LoadTzStr(m_strUserListPath, true);
}

// Under the user list lock: writes what the copy holds beyond its first
// knownLength bytes (one new record line) to the end of the file, whole or
// not at all; false when the file is not the copy's first knownLength bytes
// or the append failed.
bool CTzNetSrv::AppendToUserList(std::size_t knownLength) {
    TzFile file;
    if (!file.Open(m_strUserListPath, TzFile::modeReadWrite)) return false;
    if (file.Size() != static_cast<int64_t>(knownLength)) return false;
    const std::string added = m_UserList.GetText().substr(knownLength);
    if (file.Seek(0, TzFile::end) != static_cast<int64_t>(knownLength) || !file.WriteAll(added)) {
        // A line written in part is taken back.
        if (!file.Truncate(static_cast<int64_t>(knownLength)))
            Log("SCS128 The user list " + m_strUserListPath + " may end in part of a record.", 2);
        return false;
    }
    LogonRecords& records = Records();
    records.listWrites = ++UserListWrites();
    records.listRead = file.Stamp(records.listStamp);
    return true;
}

CTzNetSrv::Listed CTzNetSrv::RecordNetUser(const std::string& kindKey, const std::string& userName,
                                           const std::string& address, bool mayAdd) {
    if (!IsRecordedKind(kindKey)) return Listed::Unchanged;
    std::lock_guard lock(UserListLock());
    ReadUserList();
    int line = 0;
    if (m_UserList.FindRecord(userName, kFieldUser, line)) return MoveNetUser(line, userName, address);
    if (!mayAdd) return Listed::NotAdded;
    if (static_cast<std::size_t>(m_UserList.CountLines()) >= kMaxUserListRecords) return Listed::ListFull;
    if (!m_UserList.NewRecord(m_UserList.CountLines() + 1, kindKey, kUserListFields)) return Listed::Unchanged;
    m_UserList.SetField(userName, kFieldUser);
    m_UserList.SetField(address, kFieldAddress);
    const std::string record = m_UserList.GetCurrentLine();
    const std::size_t knownLength = m_UserList.GetLength();
    m_UserList.AppendLine(record);
    if (AppendToUserList(knownLength)) return Listed::Added;
    // A list that cannot be written is reported by the save; the logon goes
    // on. The copy is read again next time.
    ++UserListWrites();
    Records().listRead = false;
    m_UserList.SaveTzStr(m_strUserListPath);
    return Listed::Added;
}

// Under the user list lock, with the user's record (line) the current line:
// records the new address, in place when the record keeps its length.
CTzNetSrv::Listed CTzNetSrv::MoveNetUser(int line, const std::string& userName, const std::string& address) {
    const std::string* known = m_UserList.GetField(kFieldAddress);
    if (known && tz::EqualNoCase(*known, address)) return Listed::Unchanged;
    std::size_t length = 0;
    const std::ptrdiff_t offset = m_UserList.FindLine(line, length);
    const std::string before = offset >= 0 ? m_UserList.GetText().substr(std::size_t(offset), length) : std::string();
    m_UserList.SetField(m_pApp ? m_pApp->GetDateText() : std::string(), kFieldDate);
    m_UserList.SetField(m_pApp ? m_pApp->GetTimeText() : std::string(), kFieldTime);
    m_UserList.SetField(address, kFieldAddress);
    const std::string record = m_UserList.GetCurrentLine();
    if (offset >= 0 && record.size() == length && OverwriteUserListLine(std::size_t(offset), before, record))
        return Listed::Moved;

    LogonRecords& records = Records();
    const auto now = std::chrono::steady_clock::now();
    if (records.lastRewrite && now - *records.lastRewrite < kUserListRewriteInterval) {
        if (Logs(47))
            Log("SCS128 " + m_strServerName + " Client '" + userName + "' at '" + address +
                    "': the new address is not recorded, the user list was written again less than " +
                    std::to_string(kUserListRewriteInterval.count()) + " seconds ago.",
                47);
        return Listed::MoveDeferred;
    }
    records.lastRewrite = now;
    m_UserList.StoreCurrentLine(line);
    ++UserListWrites();
    records.listRead = false;
    m_UserList.SaveTzStr(m_strUserListPath);
    return Listed::Moved;
}

// Under the user list lock: overwrites the record that the file holds at
// offset (the bytes `before`) with one of the same length; false, with the
// file as it was, when the file is not the copy or the write fails.
bool CTzNetSrv::OverwriteUserListLine(std::size_t offset, const std::string& before, const std::string& record) {
    TzFile file;
    if (!file.Open(m_strUserListPath, TzFile::modeReadWrite)) return false;
    if (file.Size() != static_cast<int64_t>(m_UserList.GetLength())) return false;
    std::string there(before.size(), '\0');
    if (file.ReadAt(static_cast<int64_t>(offset), there.data(), there.size()) != static_cast<int64_t>(there.size()) ||
        there != before)
        return false;
    if (file.Seek(static_cast<int64_t>(offset)) != static_cast<int64_t>(offset) || !file.WriteAll(record)) {
        // A record written in part is put back.
        if (file.Seek(static_cast<int64_t>(offset)) != static_cast<int64_t>(offset) || !file.WriteAll(before))
            Log("SCS128 The user list " + m_strUserListPath + " may hold part of a record.", 2);
        return false;
    }
    std::string text = m_UserList.GetText();
    text.replace(offset, before.size(), record);
    m_UserList.SetText(text);
    LogonRecords& records = Records();
    records.listWrites = ++UserListWrites();
    records.listRead = file.Stamp(records.listStamp);
    return true;
}

// Whether the discussion server may record another new user from the
// address.
bool CTzNetSrv::HasRoomForNewUser(const std::string& address) const {
    if (!m_pLogonRecords) return true;
    const auto& counts = m_pLogonRecords->newUsers;
    const auto counted = counts.find(address);
    if (counted == counts.end()) return counts.size() < kMaxCountedAddresses;
    return counted->second < kMaxNewUsersPerAddress;
}

// A new user the discussion server did not record: logged once per address
// (and once for all the addresses beyond the count).
void CTzNetSrv::NoteUnrecordedUser(const std::string& address, const std::string& user) {
    LogonRecords& records = Records();
    const std::string head = "SCS128 " + m_strServerName + " Client '" + user + "' at '" + address +
                             "' not recorded in the user list: ";
    const auto counted = records.newUsers.find(address);
    if (counted == records.newUsers.end()) {
        if (records.addressesFullLogged) return;
        records.addressesFullLogged = true;
        Log(head + "new users are counted for " + std::to_string(kMaxCountedAddresses) +
                " addresses, and none is recorded from others.",
            10);
    } else if (counted->second == kMaxNewUsersPerAddress) {
        ++counted->second;  // logged
        Log(head + std::to_string(kMaxNewUsersPerAddress) + " new users from the address are recorded, no more are.",
            10);
    }
}

// A new user that a full list did not take: one line per interval tells,
// the users not told one by one counted in it.
void CTzNetSrv::NoteFullUserList(const std::string& address, const std::string& user) {
    const auto verdict = Records().unrecorded.Note(std::string(), tz::net::TzRefusalTally::Clock::now());
    if (!verdict.tell) return;
    Log("SCS128 " + m_strServerName + " Client '" + user + "' at '" + address +
            "' not recorded in the user list: it holds its most records (" + std::to_string(kMaxUserListRecords) +
            "), and new users are not recorded" +
            (verdict.untold != 0 ? " (" + std::to_string(verdict.untold) + " more since the last such line)" : "") +
            ".",
        10);
}

// ---------------------------------------------------------------------------
// The logon summary window

// The latest logon summaries of a server and the window that shows them,
// shared by the server and the window's thread.
struct TzLogonBoard {
    std::mutex mutex;
    std::deque<std::string> latest;  // newest first
    unsigned serial = 0;             // of the window that shows them; 0 when none does
    TzThreadHandle window;
    bool posted = false;             // a refresh is on its way to the window

    std::string Text() const {
        std::string text;
        for (const std::string& summary : latest) text += (text.empty() ? "" : "\r\n") + summary;
        return text;
    }
};

namespace {

// The window's own refresh from the board (the window command's code).
constexpr TzWParam kShowLatest = 0x100;

class TzLogonSummaryWindow : public CTzSTM {
public:
    TzLogonSummaryWindow(std::shared_ptr<TzLogonBoard> board, unsigned serial)
        : m_board(std::move(board)), m_serial(serial) {}

protected:
    int ExitInstance() override {
        {
            std::lock_guard lock(m_board->mutex);
            if (m_board->serial == m_serial) {
                m_board->serial = 0;
                m_board->window = {};
                m_board->posted = false;
            }
        }
        return CTzSTM::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        // The OK button shows the latest summaries again.
        if (message == WM_TZ_TASK_COMMAND && (wParam == kShowLatest || wParam == TASK_CMD_REFRESH)) {
            std::string text;
            {
                std::lock_guard lock(m_board->mutex);
                m_board->posted = false;
                text = m_board->Text();
            }
            return ShowText(text);
        }
        CTzSTM::OnThreadMessage(message, wParam, lParam);
    }

private:
    std::shared_ptr<TzLogonBoard> m_board;
    unsigned m_serial;
};

}  // namespace

void CTzNetSrv::ShowLogonSummary(const std::string& summary) {
    LogonRecords& records = Records();
    if (!records.board) records.board = std::make_shared<TzLogonBoard>();
    TzLogonBoard& board = *records.board;
    std::lock_guard lock(board.mutex);
    board.latest.push_front(summary);
    if (board.latest.size() > kShownLogonSummaries) board.latest.pop_back();
    if (board.serial != 0) {
        // One refresh on its way shows every summary added before it runs.
        if (board.posted || board.window.PostThreadMessage(WM_TZ_TASK_COMMAND, kShowLatest, 0)) {
            board.posted = true;
            return;
        }
        board.serial = 0;  // its thread has ended
    }
    static std::atomic<unsigned> serials{0};
    const unsigned serial = ++serials;
    auto* window = new TzLogonSummaryWindow(records.board, serial);
    window->m_strText = board.Text();
    window->m_strCaption = "Logon Request";
    window->m_strName = "SCS141 TzNetSrv Logon Request";
    window->m_nDlgId = IDD_TZ_STATUS;
    window->m_nMode = TZ_STM_MESSAGE;
    if (!window->CreateThread(true, THREAD_PRIORITY_BELOW_NORMAL)) {
        delete window;
        Log("SCS141 " + m_strServerName + " The logon summary window could not be started.", 10);
        return;
    }
    board.serial = serial;
    board.window = window->GetHandle();
    board.posted = false;
    // Registered, the task list deletes it once it has ended; otherwise it
    // deletes itself.
    if (m_pApp) m_pApp->AddThread(window, true);
    window->ResumeThread();
}

void CTzNetSrv::CloseLogonSummaries() {
    if (!m_pLogonRecords || !m_pLogonRecords->board) return;
    TzLogonBoard& board = *m_pLogonRecords->board;
    std::lock_guard lock(board.mutex);
    if (board.serial != 0) board.window.PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0);
}

void CTzNetSrv::KeepAccountShare(CTzClientSocket& socket) {
    if (!socket.IsProved()) return;
    const std::size_t share = static_cast<std::size_t>(std::max(1, m_nMaxConnections / kTzAccountShareDivisor));
    // The account's other sessions that hold a place, idle longest first.
    std::vector<CTzClientSocket*> own;
    TzLock();
    for (CTzClientSocket* other : m_SocketList)
        if (other != &socket && other->IsProved() && !other->PeerLeft() &&
            tz::EqualNoCase(other->m_strUser, socket.m_strUser))
            own.push_back(other);
    TzUnLock();
    if (own.size() < share) return;
    std::sort(own.begin(), own.end(),
              [](const CTzClientSocket* a, const CTzClientSocket* b) { return a->LastRecord() < b->LastRecord(); });
    for (std::size_t i = 0; i + share <= own.size(); ++i) {
        const auto idle =
            std::chrono::duration_cast<std::chrono::seconds>(tz::net::TzSockClock::now() - own[i]->LastRecord());
        LogFromPeer(socket, "SCS140 " + m_strServerName + " Connection from " + own[i]->PeerAddress() +
                                " closed: the sessions of '" + tz::net::TzLogSafe(socket.m_strUser) + "' hold " +
                                std::to_string(own.size() + 1) + " places, the most one account may have (1/" +
                                std::to_string(kTzAccountShareDivisor) +
                                " of \"Network\"/\"MaxConnections\"); it has sent nothing for " +
                                std::to_string(idle.count()) + " s, the longest of them, and a new one from " +
                                socket.PeerHost() + " takes its place.",
                    10);
        CloseSocket(own[i]);
    }
}
