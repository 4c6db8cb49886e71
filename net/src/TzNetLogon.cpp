// The logon check of the server threads, the network user list
// "NUList.dbf" (who has logged on from which address) and the logon summary
// window.
//
// Every server of the process keeps a copy of the list, and the file is one:
// a change is made under one process-wide lock on a copy that is read again
// whenever the file is not as this server last saw it (another server wrote
// it, or its identity, length or times differ). A new user is appended as
// one whole line (a failed append is undone); a known user at a new address
// is saved with the whole file replaced atomically. Nothing is recorded
// before a logon is accepted: a refused or unknown name costs the list
// nothing.
//
// The logon summaries of a server go to one status window of its own thread,
// which shows the latest few, newest first; a new summary is posted to it,
// and only when the user has closed it does the next summary open another.
#include <strings.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzSTM.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/net/TzNetSrv.h"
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

bool CTzNetSrv::ProcessLogon(CTzClientSocket* socket, CTzNetMsg* msg) {
    Timing("S", "ProcessLogon", kTraceServer);
    const bool accepted = socket && msg && CheckLogon(*socket, *msg);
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
        Log("SCS128 " + m_strServerName + " Client '" + shown + "' Logon Rejected: name not allowed.", 10);
        return RefuseLogon(socket, msg, shown);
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
        const auto refused = m_logonThrottle->Refusal(user, address, tz::net::TzLogonThrottle::Clock::now());
        if (refused.scope != tz::net::TzLogonThrottle::Scope::None) {
            Log(tz::net::TzLogonHeldBackLine(m_strServerName, user, address, refused), 10);
            return RefuseLogon(socket, msg, user);
        }
    }
    if (!known) {
        // A logon that cannot be recorded is not let through.
        Log("SCS128 " + m_strServerName + " Client '" + user + "' Logon Rejected: no peer address.", 10);
        return RefuseLogon(socket, msg, user);
    }
    if (m_strServerName == "GDF" && user == "Bad Risk") {
        Log("SCS128 " + m_strServerName + " Client '" + user + "' Logon Rejected.", 10);
        return RefuseLogon(socket, msg, user);
    }
    return true;
}

// The request becomes the refusal: a close request whose only item is the
// refusal text, sent back on the connection. The caller closes it.
bool CTzNetSrv::RefuseLogon(CTzClientSocket& socket, CTzNetMsg& msg, const std::string& user) {
    msg.m_List1.clear();
    msg.m_nType = CLOSE_REQ;
    msg.m_List1.push_back("SCS128 " + m_strServerName + " Client '" + user + "' Logon Rejected.");
    SendMsg(&socket, &msg);
    return false;
}

void CTzNetSrv::LoggedOn(CTzClientSocket& socket) {
    socket.SetLogonTime(std::nullopt);
    const CTzClientSocket::LogonItems& logon = socket.m_logon;
    if (logon.address.empty()) return;  // no logon check read an address
    const std::string& user = socket.m_strUser;
    // The discussion server takes any name: each address may add only a few.
    const bool bounded = IsChatServer();
    const Listed listed =
        RecordNetUser(m_strServerName + "User", user, logon.address, !bounded || HasRoomForNewUser(logon.address));
    if (listed == Listed::Added && bounded) ++Records().newUsers[logon.address];
    if (listed == Listed::NotAdded) NoteUnrecordedUser(logon.address, user);
    if (!TzIsOpt(TZOPT_TEST) && listed != Listed::Added && listed != Listed::Moved) return;
    std::string when;
    if (m_pApp) m_pApp->GetDateTimeText(when);
    ShowLogonSummary(SummaryLine("Organization", logon.organisation) + SummaryLine("User Name", user) +
                     SummaryLine("Group Name", socket.m_strGroup) + SummaryLine("IP Address", logon.address) +
                     SummaryLine("Server Type", m_strServerName) + SummaryLine("Request Type", logon.requestType) +
                     SummaryLine("Network Name", logon.computer) + SummaryLine("Date/Time", when));
}

bool CTzNetSrv::CountLogon(CTzClientSocket& socket, bool proved, bool unchecked) {
    std::string address;
    uint16_t port = 0;
    if (!socket.GetPeerName(address, port)) address.clear();
    const auto verdict = m_logonThrottle->Decide(socket.m_strUser, address, proved, unchecked,
                                                 tz::net::TzLogonThrottle::Clock::now());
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
    Listed listed = Listed::Added;
    if (m_UserList.FindRecord(userName, kFieldUser, line)) {
        const std::string* known = m_UserList.GetField(kFieldAddress);
        if (known && tz::EqualNoCase(*known, address)) return Listed::Unchanged;
        m_UserList.SetField(m_pApp ? m_pApp->GetDateText() : std::string(), kFieldDate);
        m_UserList.SetField(m_pApp ? m_pApp->GetTimeText() : std::string(), kFieldTime);
        m_UserList.SetField(address, kFieldAddress);
        m_UserList.StoreCurrentLine(line);
        listed = Listed::Moved;
    } else {
        if (!mayAdd) return Listed::NotAdded;
        if (!m_UserList.NewRecord(m_UserList.CountLines() + 1, kindKey, kUserListFields)) return Listed::Unchanged;
        m_UserList.SetField(userName, kFieldUser);
        m_UserList.SetField(address, kFieldAddress);
        const std::string record = m_UserList.GetCurrentLine();
        const std::size_t knownLength = m_UserList.GetLength();
        m_UserList.AppendLine(record);
        if (AppendToUserList(knownLength)) return listed;
    }
    // A list that cannot be written is reported by the save; the logon goes
    // on. The copy is read again next time.
    ++UserListWrites();
    Records().listRead = false;
    m_UserList.SaveTzStr(m_strUserListPath);
    return listed;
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
