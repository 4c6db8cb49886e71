// The logon check of the server threads and the network user list
// "NUList.dbf": who has logged on from which address.
//
// Every server of the process keeps a copy of the list, and the file is one:
// a change is made under one process-wide lock on a fresh reading of the
// file and saved whole (the save replaces the file atomically), so that two
// servers never lose each other's records.
#include <strings.h>

#include <chrono>
#include <mutex>

#include "tz/kb/TzApp.h"
#include "tz/net/TzNetSrv.h"
#include "tz/platform/Text.h"

using tz::net::CTzClientSocket;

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

    std::string address;
    uint16_t port = 0;
    const bool known = socket.GetPeerName(address, port);
    bool changed = false;
    if (known) {
        Log("SCS128 " + m_strServerName + " Client '" + user + "' at '" + address + "'", 47);
        changed = FindNetUser(m_strServerName + "User", user, address);
    } else {
        address.clear();
        Log("SCS128 Invalid Logon request.", 47);
    }

    if (TzIsOpt(TZOPT_TEST) || changed) {
        std::string when;
        if (m_pApp) m_pApp->GetDateTimeText(when);
        ShowMessage(SummaryLine("Organization", organisation) + SummaryLine("User Name", user) +
                        SummaryLine("Group Name", socket.m_strGroup) + SummaryLine("IP Address", address) +
                        SummaryLine("Server Type", m_strServerName) + SummaryLine("Request Type", requestType) +
                        SummaryLine("Network Name", computer) + SummaryLine("Date/Time", when),
                    "Logon Request");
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

void CTzNetSrv::LoggedOn(CTzClientSocket& socket) { socket.SetLogonTime(std::nullopt); }

void CTzNetSrv::CountLogon(CTzClientSocket& socket, bool proved) {
    std::string address;
    uint16_t port = 0;
    if (!socket.GetPeerName(address, port)) address.clear();
    if (proved) return m_logonThrottle->Succeeded(socket.m_strUser, address);
    const auto refused = m_logonThrottle->Failed(socket.m_strUser, address, tz::net::TzLogonThrottle::Clock::now());
    if (refused.scope != tz::net::TzLogonThrottle::Scope::None)
        Log(tz::net::TzRefusalStartedLine(m_strServerName, socket.m_strUser, address, refused), 10);
}

bool CTzNetSrv::FindNetUser(const std::string& kindKey, const std::string& userName, const std::string& address) {
    if (!IsRecordedKind(kindKey)) return false;
    std::lock_guard lock(UserListLock());
    // Another server may have changed the file since this copy was read.
    m_UserList.LoadTzStr(m_strUserListPath, true);
    int line = 0;
    if (m_UserList.FindRecord(userName, kFieldUser, line)) {
        const std::string* known = m_UserList.GetField(kFieldAddress);
        if (known && tz::EqualNoCase(*known, address)) return false;
        m_UserList.SetField(m_pApp ? m_pApp->GetDateText() : std::string(), kFieldDate);
        m_UserList.SetField(m_pApp ? m_pApp->GetTimeText() : std::string(), kFieldTime);
        m_UserList.SetField(address, kFieldAddress);
        m_UserList.StoreCurrentLine(line);
    } else {
        if (!m_UserList.NewRecord(m_UserList.CountLines() + 1, kindKey, kUserListFields)) return false;
        m_UserList.SetField(userName, kFieldUser);
        m_UserList.SetField(address, kFieldAddress);
        const std::string record = m_UserList.GetCurrentLine();
        m_UserList.AppendLine(record);
    }
    // A list that cannot be written is reported by the save; the logon goes on.
    m_UserList.SaveTzStr(m_strUserListPath);
    return true;
}
