// The network manager's settings and tables: NetOpt and the "Network" keys,
// the computer name, the system name table, the discussion group names, the
// general lock and the socket error texts. Its threads are in
// TzNetThreads.cpp, dial-up and the network provider in TzNetDial.cpp.
#include "tz/net/TzNetManager.h"

#include <strings.h>
#include <unistd.h>

#include <climits>

#include "tz/kb/TzApp.h"
#include "tz/net/TzSockErr.h"
#include "tz/platform/Text.h"

namespace {

bool NetStart(CTzNet& net, const std::string&) { return net.StartServers(); }
void NetStop(CTzNet& net) { net.StopAllServers(); }

// A computer name holds at most 15 characters.
constexpr std::size_t kComputerNameMax = 15;

constexpr int kDefaultBasePort = 904;


}  // namespace

TZ_IMPLEMENT_NET(CTzNetManager, &NetStart, &NetStop)

CTzNetManager::CTzNetManager() : m_pApp(TzGetApp()) {
    GetNetOpt(true);
    GetComputerName(m_strComputerName);
}

void CTzNetManager::Log(const std::string& text, int level) {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

// ---------------------------------------------------------------------------
// NetOpt and the "Network" keys

uint32_t CTzNetManager::GetNetOpt(bool reload) {
    if (reload && m_pApp) {
        std::lock_guard lock(m_netOptMutex);
        m_nNetOpt = TzLoadNetOpt(*m_pApp);
    }
    return m_nNetOpt;
}

bool CTzNetManager::TestNetOpt(uint32_t bits) { return (m_nNetOpt & bits) != 0; }

// The change is made on the word as stored, not on this copy of it, so that
// no bit another part of the program changed meanwhile is written back.
bool CTzNetManager::SetNetOpt(uint32_t clear, uint32_t set) { return ChangeNetOpt(clear, set, false); }

bool CTzNetManager::ChangeNetOpt(uint32_t clear, uint32_t set, bool writeAlways) {
    std::lock_guard lock(m_netOptMutex);
    if (!m_pApp) {  // nowhere to write: a change is kept here only
        const uint32_t old = m_nNetOpt;
        m_nNetOpt = (old & ~clear) | set;
        return m_nNetOpt == old;
    }
    uint32_t word = 0;
    const bool written = TzStoreNetOpt(*m_pApp, clear, set, word, writeAlways);
    m_nNetOpt = word;
    return written;
}

void CTzNetManager::WriteNetDefaults(intptr_t, intptr_t) {
    if (!m_pApp) return;
    ChangeNetOpt(0, NETOPT_CHAT | NETOPT_RSO_CLIENT | NETOPT_CHAT_SERVER | NETOPT_AUTOSTART | NETOPT_RAO_SERVER, true);
    std::string name;
    GetComputerName(name);
    if (!name.empty()) {
        m_pApp->WriteProfileString("Network", "NetAddr", name);
        m_pApp->WriteProfileString("Network", "NetChatSrvr", name);
    }
    m_pApp->WriteProfileInt("Network", "NetChatPort", kDefaultBasePort);
}

void CTzNetManager::GetComputerName(std::string& name) {
    name.clear();
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0) return;
    name = host;
    if (name.size() > kComputerNameMax) name.resize(kComputerNameMax);
}

// ---------------------------------------------------------------------------
// The system name table

bool CTzNetManager::LoadNetTable() {
    if (m_NetTable.GetLength() != 0) return true;
    const std::string path = (m_pApp ? m_pApp->GetTzBaseDir() : std::string()) + "NetTable.dbf";
    m_NetTable.LoadTzStr(path, true);
    if (m_NetTable.GetLength() == 0) {
        Log("KNS132 NetTable is empty, Unable to Get IP Address.", 10);
        return false;
    }
    Log("KNS132 System Name Table '" + path + "' loaded.", 25);
    return true;
}

bool CTzNetManager::ReloadNetTable() {
    std::lock_guard lock(m_tableMutex);
    m_NetTable.Clear();
    return LoadNetTable();
}

bool CTzNetManager::LookupRSOAddress(std::string& address, const std::string& systemName) {
    address.clear();
    std::lock_guard lock(m_tableMutex);
    if (!LoadNetTable()) return false;
    address = "0.0.0.0";
    std::string name = systemName;
    if (name.size() >= 4 && strncasecmp(name.c_str(), "rso:", 4) == 0) name.erase(0, 4);
    int line = 0;
    if (!m_NetTable.FindRecord(name, 7, line)) {
        Log("KNS132 '" + name + "' not found in System Name Table.", 10);
        address = systemName;
        return false;
    }
    const std::string* type = m_NetTable.GetField(6);
    if (!type || tz::CompareNoCase(*type, "SNT") != 0) return false;
    const std::string* ip = m_NetTable.GetField(8);
    address = ip ? *ip : std::string();
    Log("KNS132 RSO IPAddress '" + address + "' located.", 25);
    return true;
}

bool CTzNetManager::GetNextSystemAddress(std::string& address, int& offset) {
    std::lock_guard lock(m_tableMutex);
    if (!LoadNetTable() || offset < 0) return false;
    std::size_t at = static_cast<std::size_t>(offset);
    for (;;) {
        if (!m_NetTable.GetNextLine(at)) {
            offset = 0;
            return false;
        }
        offset = static_cast<int>(at);
        const std::string* state = m_NetTable.GetField(1);
        if (!state || *state != "0") continue;
        const std::string* type = m_NetTable.GetField(6);
        if (!type || tz::CompareNoCase(*type, "SNT") != 0) continue;
        const std::string* ip = m_NetTable.GetField(8);
        address = ip ? *ip : std::string();
        return true;
    }
}

// ---------------------------------------------------------------------------
// The discussion group names: sorted, case ignored, no duplicates

bool CTzNetManager::AddUser(const std::string& group) {
    if (group.empty()) return false;
    auto it = m_lstUsers.begin();
    for (; it != m_lstUsers.end(); ++it) {
        const int order = tz::CompareNoCase(*it, group);
        if (order == 0) return false;
        if (order > 0) break;
    }
    m_lstUsers.insert(it, group);
    return true;
}

bool CTzNetManager::RemoveUser(const std::string& group) {
    if (group.empty()) return false;
    for (auto it = m_lstUsers.begin(); it != m_lstUsers.end(); ++it) {
        const int order = tz::CompareNoCase(*it, group);
        if (order == 0) {
            m_lstUsers.erase(it);
            return true;
        }
        if (order > 0) break;
    }
    return false;
}

bool CTzNetManager::IsUser(const std::string& group) {
    if (group.empty()) return false;
    for (const std::string& name : m_lstUsers) {
        const int order = tz::CompareNoCase(name, group);
        if (order == 0) return true;
        if (order > 0) break;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The general lock and the socket error texts

int CTzNetManager::TzLock() {
    m_hLock.Lock();
    return 0;
}

void CTzNetManager::TzUnLock() { m_hLock.Unlock(); }

void CTzNetManager::GetSocketErrorText(std::string& text, int wsaError) {
    text = "Reason[" + tz::net::WsaReasonText(wsaError);
}

bool TzDialInternet(CTzNet& net) {
    auto* manager = dynamic_cast<CTzNetManager*>(&net);
    if (manager) manager->DialMutex().Lock();
    const bool dialled = net.DialInternet();
    if (manager) manager->DialMutex().Unlock();
    return dialled;
}
