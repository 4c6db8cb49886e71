// The protocol side of a discussion window: connect, log on, send, receive,
// leave; and the names of the discussion's log files.
#include "tz/net/TzChatClient.h"

#include <mutex>
#include <set>

#include "tz/core/TzNet.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzPath.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzSockErr.h"
#include "tz/platform/Clock.h"
#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"
#include "tz/core/TzOwner.h"

using tz::net::CTzChatSocket;

namespace {

constexpr int kMaxLogNumber = 9;
const char* const kJoined = "has just joined the discussion";
const char* const kLeft = ": has just left the discussion  ";
const char* const kReset = "Server has reset the connection";

// The ends of the connections this program's discussion clients hold
// open, each as "near end>far end" seen from the client.
class OwnConnections {
public:
    void Add(const std::string& ends) {
        std::lock_guard lock(m_mutex);
        m_ends.insert(ends);
    }
    void Remove(const std::string& ends) {
        std::lock_guard lock(m_mutex);
        m_ends.erase(ends);
    }
    bool Has(const std::string& ends) const {
        std::lock_guard lock(m_mutex);
        return m_ends.count(ends) != 0;
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_ends;
};

OwnConnections& Own() {
    static OwnConnections own;
    return own;
}

// "near>far" of a connection; empty when either end is not known.
std::string Ends(bool nearIsPeer, const tz::net::CTzSocket& socket) {
    std::string localIp, peerIp;
    uint16_t localPort = 0, peerPort = 0;
    if (!socket.GetSockName(localIp, localPort) || !socket.GetPeerName(peerIp, peerPort)) return {};
    const std::string local = localIp + ":" + std::to_string(localPort);
    const std::string peer = peerIp + ":" + std::to_string(peerPort);
    return nearIsPeer ? peer + ">" + local : local + ">" + peer;
}

bool Exists(const std::string& path) {
    TzFile file;
    return file.Open(path, TzFile::modeRead);
}

}  // namespace

std::string TzNextChatLogPath(const std::string& folder, const std::string& group, std::time_t day) {
    const std::string base = folder + "GDF\\" + group + "\\" + tz::FormatTime("G%y%m%d", day);
    std::string path;
    for (int n = 1; n <= kMaxLogNumber; ++n) {
        path = base + std::to_string(n) + ".net";
        if (!Exists(path)) break;
    }
    return path;
}

bool TzOpenNewChatLog(const std::string& folder, const std::string& group, const std::string& handle,
                      std::string& path) {
    path = TzNextChatLogPath(folder, group, tz::Now());
    CTzPath maker;
    CTzApp* app = TzGetApp();
    if (!maker.MakeFile(path)) {
        path.clear();
        return false;
    }
    if (app) {
        app->WriteProfileString("GDFGroup", group, path);
        app->WriteProfileString("GDFHandle", group, handle);
    }
    return true;
}

std::string TzChatLogProposal(const std::string& baseDir, const std::string& group, std::time_t day) {
    return baseDir + "GDF\\" + group + "\\" + tz::FormatTime("G%y%m%d", day) + "1.net";
}

bool TzToggleAway(CTzNet& net) {
    const bool away = (net.GetNetOpt(true) & NETOPT_AWAY) == 0;
    net.SetNetOpt(NETOPT_AWAY, away ? NETOPT_AWAY : 0);
    return away;
}

bool TzIsOwnChatConnection(const tz::net::CTzSocket& serverEnd) {
    const std::string ends = Ends(true, serverEnd);
    return !ends.empty() && Own().Has(ends);
}

std::string TzChatHostOf(const std::string& serverText) { return serverText.substr(0, serverText.find(':')); }

CTzChatClient::CTzChatClient(Display display) : m_pApp(TzGetApp()), m_display(std::move(display)) {}

CTzChatClient::~CTzChatClient() { TakeDown(); }

void CTzChatClient::Log(const std::string& text, int level) {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

std::string CTzChatClient::Now() const {
    std::string when;
    if (m_pApp) m_pApp->GetDateTimeText(when);
    return when;
}

bool CTzChatClient::Connect(const std::string& serverText, int port, std::string& reason) {
    reason.clear();
    if (m_pSocket) return false;
    if (!TzIsChatGroupName(m_strGroup)) {
        reason = "DHS121 Chat failed, the group name '" + m_strGroup + "' is not allowed.";
        return false;
    }
    const std::string host = TzChatHostOf(serverText);
    if (host.empty()) {
        reason = "DHS121 Chat failed, no Server Name provided.";
        return false;
    }
    auto socket = std::make_unique<CTzChatSocket>(this);
    if (port <= 0 || port > 0xFFFF || !socket->Connect(host, static_cast<uint16_t>(port))) {
        const int error = port <= 0 || port > 0xFFFF ? tz::net::kWsaEInval : socket->LastError();
        Log("DHS125 StartChat failed in Connect with RC '" + std::to_string(error) + "'", 10);
        const std::string where =
            "DHS125 IP Address[" + host + "] Port[" + std::to_string(port) + "] RC[" + std::to_string(error) + "]";
        Log(where, 3);
        reason = "\n" + where + "\nDHS125 " + tz::net::TzSocketReasonText(error);
        if (!socket->LastMessage().empty()) reason += "\n" + socket->LastMessage();
        return false;
    }
    m_pSocket = std::move(socket);
    m_bCanSend = true;
    // Listed before the logon goes, so that a server of this program knows
    // the connection as its own when the logon arrives.
    m_ends = Ends(false, *m_pSocket);
    if (!m_ends.empty()) Own().Add(m_ends);
    SendText(std::string(kJoined) + " [" + Now() + "]");
    return true;
}

void CTzChatClient::SendText(const std::string& text) {
    if (!m_pSocket || !m_bCanSend) return;
    CTzNetMsg msg;
    msg.m_strPeer = "Gcl";
    msg.m_strText = m_strHandle + ": " + text;
    if (!m_bLoggedOn) LogonToServer(msg);
    SendNetMsg(msg);
}

void CTzChatClient::LogonToServer(CTzNetMsg& msg) {
    msg.m_nType = LOGON_REQ;
    const std::string organisation = m_pApp ? m_pApp->GetProfileString(kTzOwnerSection, "OrgName", "") : std::string();
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    const std::string token = user && !user->GetUserToken().empty() ? user->GetUserToken() : TZ_NO_TOKEN_ITEM;
    std::string computer = "Computer Name";
    if (CTzNet* net = m_pApp ? m_pApp->GetNet() : nullptr) net->GetComputerName(computer);
    msg.m_List1 = {organisation, token, m_strHandle, m_strGroup, "", "Conversation", computer};
    m_bLoggedOn = true;
}

bool CTzChatClient::SendNetMsg(CTzNetMsg& msg) {
    CheckForInput();
    if (!m_pSocket || !m_bCanSend) {
        Log("DHS219 Missing ArchiveOut", 1);
        return false;
    }
    for (const std::string& line : tz::net::TzRecordLogLines("DHS219 TzChatDoc SendNetMsg", msg)) Log(line, 48);
    Log("DHS219 CTzChatDoc SendNetMsg", 43);
    if (!m_pSocket->WriteMsg(msg) || m_pSocket->FailedWith() != 0) {
        Log("DHX219 SendNetMsg Exception", 2);
        m_bAutoChat = false;
        m_bCanSend = false;  // no further sending on this connection
        if (m_display) m_display(kReset);
        return false;
    }
    return true;
}

void CTzChatClient::CheckForInput() {
    if (!m_pSocket || !m_pSocket->HasRecord()) return;
    Log("DHS129 ChatSocket     [" + std::to_string(reinterpret_cast<uintptr_t>(m_pSocket.get())) + "] has Data Ready.",
        69);
    ProcessPendingCRead();
}

void CTzChatClient::ProcessPendingCRead() {
    if (m_pApp && m_pApp->IsOpt(TZOPT_TEST)) Log("DHS130 TzChatDoc::ProcessPendingCRead.", 43);
    // Several records may have arrived together: every complete one is shown.
    while (m_pSocket && (m_pSocket->HasRecord() || m_pSocket->FailedWith() != 0 || m_pSocket->AtEnd())) ReceiveMsg();
}

void CTzChatClient::ReceiveMsg() {
    CTzNetMsg msg;
    msg.m_strPeer = "Gcl";
    if (!m_pSocket->ReadMsg(msg)) {
        // The connection failed or ended without a closing record.
        Log("DHX220 TzChatDoc::ReceiveMsg Exception " + std::to_string(m_pSocket->FailedWith()), 2);
        m_bAutoChat = false;
        msg.m_nType = CLOSE_REQ;
        m_bCanSend = false;
        if (m_display) {
            m_display(kReset);
            m_display("Closing connection");
        }
    } else {
        for (const std::string& line : tz::net::TzRecordLogLines("DHS220 TzChatDoc::ReceiveMsg", msg)) Log(line, 48);
    }
    for (const std::string& line : msg.m_List1)
        if (m_display) m_display(line);
    if (msg.m_nType & CLOSE_REQ) {
        TakeDown();
        Log("DHS220 TzChatDoc::ReceiveMsg: Received Close request.", 48);
    }
}

void CTzChatClient::Leave() {
    if (!m_pSocket) return;
    Log("DHS995 TzChatDoc::DeleteChatContents", 47);
    m_bAutoChat = false;
    if (m_bCanSend && !m_pSocket->m_bClosed) {
        const std::string line = m_strHandle + kLeft + " [" + Now() + "]";
        if (m_display) m_display(line);
        CTzNetMsg msg;
        msg.m_strPeer = "Gcl";
        msg.m_strText = line;
        m_pSocket->WriteMsg(msg);
    }
    TakeDown();
}

void CTzChatClient::TakeDown() {
    if (!m_pSocket) return;
    if (!m_ends.empty()) Own().Remove(m_ends);
    m_ends.clear();
    m_pSocket->Close();
    m_pSocket.reset();
    m_bCanSend = false;
}
