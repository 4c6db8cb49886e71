// The remote-administration server and the console that its sessions report to.
#include "tz/net/TzRAOServer.h"

#include <mutex>
#include <optional>

#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNTask.h"
#include "tz/net/TzNetManager.h"

TZ_IMPLEMENT_DYNCREATE(CTzRAOServer, CTzNodeServer)

namespace {

// Calls are made under the lock, so that a console that is taken away is
// never called afterwards.
std::mutex& ConsoleMutex() {
    static std::mutex mutex;
    return mutex;
}
tz::net::TzRAOConsole*& Console() {
    static tz::net::TzRAOConsole* console = nullptr;
    return console;
}

}  // namespace

void tz::net::TzSetRAOConsole(TzRAOConsole* console) {
    std::lock_guard lock(ConsoleMutex());
    Console() = console;
}

void tz::net::TzRAOConsoleDisplay(const std::string& text) {
    std::lock_guard lock(ConsoleMutex());
    if (Console()) Console()->DisplayMessage(text);
}

bool tz::net::TzRAOConsoleForward(int session, CTzNetMsg* msg) {
    std::lock_guard lock(ConsoleMutex());
    return Console() && msg && Console()->ForwardReply(session, msg);
}

CTzRAOServer::CTzRAOServer() {
    m_strServerName = "RAO";
    m_sessionKind = tz::net::TzSessionKind::RemoteAdmin;
    m_recordLimits = RAORecordLimits();
}

// What the administered side sends: its logon, its leave notice and close,
// its answer to the console's logon, and the answers to the console's
// requests, which carry files, the environment and process output. A record
// of any other code is refused at its code.
tz::net::TzRecordLimits CTzRAOServer::RAORecordLimits() {
    return tz::net::TzRecordLimits::Listed(
        {NUL_REQ, CLOSE_REQ, RAO_LOGON_REQ, RAO_SRV_LOGON_RPL, REL_FILE_NODE_RPL},
        {RUN_PROCESS_RPL, GET_ENVIRONMENT, GET_FILE_RPL, GET_FILE_UPD_RPL, REPLACE_FILE_RPL});
}

bool CTzRAOServer::InitInstance() { return CTzNetSrv::InitInstance(); }

bool CTzRAOServer::StartServer() {
    if (!OpenNetPort(NETOPT_RAO_SERVER)) {
        StopServer();
        return false;
    }
    Log("SDS120 RAO Server is Starting.", 3);
    return true;
}

void CTzRAOServer::StopServer() {
    Log("SDS127 RAO Server is Stopping.", 3);
    CTzNetSrv::StopServer();
}

bool CTzRAOServer::AddMessage(CTzClientSocket* socket, CTzNetMsg* msg) {
    const bool closing = msg && (msg->m_nType & NETMSG_CODE_MASK) == CLOSE_REQ;
    CTzNodeTask* task = socket ? dynamic_cast<CTzNodeTask*>(socket->m_pTask) : nullptr;
    const int taskNo = task ? task->GetSessionNumber() : 0;
    if (!CTzNodeServer::AddMessage(socket, msg)) return false;
    if (closing && task) {
        // Handled after the record that is being routed now, as the node
        // task's own CLOSE_RPL would be.
        auto* end = new CTzNetMsg;
        end->m_strPeer = "Svr";
        end->m_nType = CLOSE_RPL;
        if (!PostThreadMessage(WM_TZ_NET_MESSAGE, static_cast<TzWParam>(taskNo), reinterpret_cast<TzLParam>(end),
                               &TzDropNetMsg))
            delete end;
    }
    return true;
}

CTzNodeTask* CTzRAOServer::GetFirstTask() {
    TzLock();
    CTzNodeTask* task = m_TaskList.empty() ? nullptr : m_TaskList.front();
    TzUnLock();
    return task;
}

std::optional<TzSessionInfo> CTzRAOServer::SessionInfo(int session) {
    std::optional<TzSessionInfo> info;
    TzLock();
    for (CTzNodeTask* task : m_TaskList)
        if (task->GetSessionNumber() == session) {
            info = task->GetSessionInfo();
            break;
        }
    TzUnLock();
    return info;
}

bool CTzRAOServer::IsProvedSession(int session) {
    const std::optional<TzSessionInfo> info = SessionInfo(session);
    return info && info->proved;
}

bool CTzRAOServer::SendToSession(int session, CTzNetMsg* msg, bool proved) {
    // The session's task publishes its logon's outcome before it hands the
    // logon to the console, so that the console's answer finds it here.
    const std::optional<TzSessionInfo> info = SessionInfo(session);
    if (!msg || !info || !info->logonAccepted || (proved && !info->proved)) return false;
    // Only the session number travels: the reply path finds the connection
    // on the server thread, and drops the message when it is gone.
    return PostThreadMessage(WM_TZ_NET_MESSAGE, static_cast<TzWParam>(session), reinterpret_cast<TzLParam>(msg),
                             &TzDropNetMsg);
}
