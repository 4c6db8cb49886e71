// The node document's side of a node-server connection and its list
// requests. The list requests answer from the local tables while the topic
// document is local; for a remote topic document they travel over the
// connection. Without a connection every exchange reports it and fails.
#include <cstdio>
#include <unistd.h>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/TzNDoc.h"

namespace {
constexpr uint32_t kNetOptDefault = 0x501;
constexpr uint32_t kNetOptRSOClient = 0x2;  // node documents may connect to a node server

// Request codes of the list requests.
constexpr uint32_t kReqLinkListing = 0x40;
constexpr uint32_t kReqGroupList = 0x41;
constexpr uint32_t kReqSubjectList = 0x42;
constexpr uint32_t kReqTopicList = 0x43;
constexpr uint32_t kReqNodeFile = 0x44;
constexpr uint32_t kReqNodeList = 0x45;

const char* RequestName(uint32_t code) {
    switch (code) {
    case NUL_REQ: return "NUL_REQ";
    case CLOSE_REQ: return "CLOSE_REQ";
    case LOGON_REQ: return "LOGON_REQ";
    case GET_FILE: return "GET_FILE";
    case GET_FILE_F_NODE: return "GET_FILE_F_NODE";
    case GET_FILE_NODE: return "GET_FILE_NODE";
    case GET_FILE_NODE_LOCKED: return "GET_FILE_NODE_LOCKED";
    case RPL_FILE_NODE: return "RPL_FILE_NODE";
    case REPLACE_FILE: return "REPLACE_FILE";
    case REL_FILE_NODE: return "REL_FILE_NODE";
    default: return "";
    }
}

// A small number that tells message objects apart in the log.
int ObjectNumber(const void* object) { return static_cast<int>(reinterpret_cast<uintptr_t>(object) & 0xFFFF); }

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "Computer Name";
    return name;
}
}  // namespace

// ---------------------------------------------------------------------------
// The list requests

bool CTzNDoc::ExchangeRequest(CTzNetMsg* msg, uint32_t code) {
    msg->m_nType |= code;
    return SendNetMsg(msg) && RecvNetMsg(msg);
}

bool CTzNDoc::RequestLinkListing(CTzNetMsg* msg) {
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    if (!msg || !links) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqLinkListing);
    links->GetListing(msg);
    return true;
}

bool CTzNDoc::RequestGroupList(CTzNetMsg* msg) {
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    if (!msg || !paths) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqGroupList);
    paths->GetGroupList(msg);
    return true;
}

bool CTzNDoc::RequestSubjectList(CTzNetMsg* msg) {
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    if (!msg || !paths) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqSubjectList);
    paths->FilterSubjects(msg);
    return true;
}

// The directory id travels in the high word of the type word, which only the
// extended form carries: a remote request is sent in that form.
bool CTzNDoc::RequestTopicList(CTzNetMsg* msg) {
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!msg || !files) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqTopicList | NETMSG_EXTENDED);
    files->ListDirFiles(msg);
    return true;
}

bool CTzNDoc::RequestNodeFile(CTzNetMsg* msg) {
    if (!msg) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqNodeFile);
    m_pSDoc->GetLinkFileName(msg);
    return true;
}

bool CTzNDoc::RequestNodeList(CTzNetMsg* msg) {
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    if (!msg || !links) return false;
    if (m_pSDoc->IsRemote()) return ExchangeRequest(msg, kReqNodeList);
    links->BuildNameList(msg);
    return true;
}

bool CTzNDoc::GetLocalNodeList(CTzNetMsg* msg, CTzStatPak* counters) {
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    if (!msg || !links || m_pSDoc->IsRemote()) return false;
    links->GetNodeList(msg, counters);
    return true;
}

// ---------------------------------------------------------------------------
// Messages

bool CTzNDoc::SendAndReceive(CTzNetMsg* msg) { return SendNetMsg(msg) && RecvNetMsg(msg); }

bool CTzNDoc::SendNetMsg(CTzNetMsg* msg) {
    if (!msg) return false;
    Timing("S", "TzNDoc::SendNetMsg");
    LogNetMsg("DAS238 TzNDoc::SendNetMsg:", msg);
    if (!HasConnection()) TzLog("DAE238 ROSocket is Closed.", 2);
    Timing("E", "TzNDoc::SendNetMsg");
    return false;
}

bool CTzNDoc::RecvNetMsg(CTzNetMsg*) {
    Timing("S", "TzNDoc::RecvNetMsg 1");
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS239 CTzNDoc::RecvNetMsg.", 21);
    if (!HasConnection()) TzLog("DAE239 ROSocket is Closed.", 2);
    Timing("E", "TzNDoc::RecvNetMsg 1");
    return false;
}

bool CTzNDoc::ReceiveMsg() {
    Timing("S", "TzNDoc::ReceiveMsg");
    TzLog("DAS225 TzNDoc::ReceiveMsg", 48);
    if (!HasConnection()) TzLog("DAE225 ROSocket is Closed.", 2);
    Timing("E", "TzNDoc::ReceiveMsg");
    return false;
}

bool CTzNDoc::ProcessPendingCRead() {
    Timing("S", "TzNDoc::ProcessPendingCRead");
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS237 TzNDoc::ProcessPendingCRead.", 48);
    if (!HasConnection()) TzLog("DAS237 TzNDoc::ProcessPendingCRead: Socket closed.", 2);
    Timing("E", "TzNDoc::ProcessPendingCRead");
    return false;
}

bool CTzNDoc::CheckForInput() { return HasConnection() && ProcessPendingCRead(); }

CTzRSOSocket* CTzNDoc::GetROSocket() { return m_pROSocket; }

void CTzNDoc::LogNetMsg(const std::string& prefix, CTzNetMsg* msg) {
    Timing("S", "TzNDoc::LogNetMsg");
    if (!msg) {
        TzLog(prefix + ": pMsG is NULL", 48);
    } else {
        const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
        char counts[64];
        std::snprintf(counts, sizeof counts, " %u [%zu/%zu] '", code, msg->m_List1.size(), msg->m_List2.size());
        TzLog(prefix + " [" + std::to_string(ObjectNumber(msg)) + ":" + RequestName(code) + "]" + counts +
                  msg->m_strText + "'",
              48);
        if (TzIsOpt(TZOPT_NET_LOG)) {
            const int number = ObjectNumber(msg);
            for (size_t i = 0; i < msg->m_List1.size(); ++i) {
                if (code == LOGON_REQ && i == 1) continue;  // the user's token never goes to the log
                TzLog(prefix + " [" + std::to_string(number) + ":Msg]" + msg->m_List1[i], 48);
            }
            for (const std::string& item : msg->m_List2)
                TzLog(prefix + " [" + std::to_string(number) + ":CTL]" + item, 41);
        }
    }
    Timing("E", "TzNDoc::LogNetMsg");
}

void CTzNDoc::BuildLogonRequest(CTzNetMsg* msg) {
    if (!msg) return;
    msg->m_nType = LOGON_REQ;
    CTzNet* net = m_pApp ? m_pApp->GetNet() : nullptr;
    msg->m_List1.push_back("");
    msg->m_List1.push_back(m_pUser ? m_pUser->GetUserToken() : "text2");
    msg->m_List1.push_back(m_strUserName);
    msg->m_List1.push_back(m_pUser ? m_pUser->GetUserID() : "text4");
    msg->m_List1.push_back("");
    msg->m_List1.push_back(m_pUser && m_pUser->IsRSOModify() ? "Modify" : "ReadOnly");
    msg->m_List1.push_back(net ? HostName() : "Computer Name");
}

// ---------------------------------------------------------------------------
// The connection

bool CTzNDoc::StartRSOClient(const std::string& site) {
    TzLog("DAS222 Request to start RSO Client.", 3);
    const int netOpt = m_pApp ? m_pApp->GetProfileInt("Options", "NetOpt", kNetOptDefault) : kNetOptDefault;
    if (!(static_cast<uint32_t>(netOpt) & kNetOptRSOClient)) return false;
    if (HasConnection()) return true;
    const std::string host = site.substr(0, site.find(':'));
    if (host.empty()) {
        TzLog("DAS222 Unable to start RSO Client.", 10);
        return false;
    }
    // This program has no node-server client yet: no connection is made.
    TzLog("DAS222 Unable to start RSO Client.", 10);
    return false;
}

void CTzNDoc::NotifyServer() {
    if (!m_pROSocket || !m_pROFile || !m_pArchiveOut) return;
    Timing("S", "TzNDoc::NotifyServer");
    CTzNetMsg leave;
    leave.m_strPeer = "Clt";
    leave.m_nType = CLOSE_REQ;
    std::string now;
    if (m_pApp) m_pApp->GetDateTimeText(now);
    leave.m_strText = m_strUserName + ": has left RO session [" + now + "]";
    SendNetMsg(&leave);
    Timing("E", "TzNDoc::NotifyServer");
}

void CTzNDoc::StopROClient() {
    Timing("S", "TzNDoc::StopROClient");
    if (HasConnection()) TzLog("DAS223 RSO Client is Stopping.", 3);
    NotifyServer();
    CloseROSocket();
    m_pSDoc->SetMode(SDOC_MODE_REMOTE, SDOC_MODE_UPDATE_VIEW);
    Timing("E", "TzNDoc::StopROClient");
}

void CTzNDoc::CloseROSocket() {
    TzLog("DAS230 S TzNDoc::CloseROSocket", 43);
    if (m_pROSocket) {
        m_pArchiveOut = nullptr;
        m_pArchiveIn = nullptr;
        m_pROFile = nullptr;
        m_pROSocket = nullptr;
        m_pSDoc->RelWaitForServer(false);
    }
    TzLog("DAS230 E TzNDoc::CloseROSocket", 45);
}

bool CTzNDoc::RequestIPAddress(std::string& address, const std::string& systemName) {
    if (!m_pSDoc->IsRemote()) {
        TzLog("DAX231 Unable to start RSO Client.", 10);
        return false;
    }
    address.clear();
    CTzNetMsg request;
    request.m_strPeer = "Clt";
    request.m_strText = systemName;
    request.m_List1.push_back(systemName);
    request.m_nType = GET_IP_ADDRESS;
    if (SendNetMsg(&request) && RecvNetMsg(&request) && request.m_List1.size() > 1) {
        address = request.m_List1[1];
        TzLog("DAS231 Remote provided " + address + " for " + systemName + ".", 3);
    }
    if (address.empty()) {
        TzLog("DAX231 Unable to start RSO Client.", 10);
        return false;
    }
    return true;
}

bool CTzNDoc::GetNetStatusText(std::string& text) {
    if (!m_pSDoc->IsRemote()) return false;
    text = "DAS242 Send count = " + std::to_string(m_nSendCount) +
           ", Wait = " + (m_pSDoc->IsWaitForServer() ? "Yes" : "No") + ".";
    return true;
}
