// The remote-administration client thread: connection and logon, its own
// session task, records to the task and replies to the server, the
// operations library, and the stop.
#include "tz/net/TzRAOClient.h"

#include <dlfcn.h>

#include <chrono>
#include <mutex>

#include "tz/core/TzNet.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzSTM.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNTask.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzRAOOps.h"
#include "tz/net/TzSockErr.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/MessageTarget.h"

TZ_IMPLEMENT_DYNCREATE(CTzRAOClient, CTzThread)

using tz::net::CTzROSocket;
using tz::net::TzSessionKind;

namespace {

constexpr uint32_t kRemoteSupportState = 0x2;
constexpr uint32_t kRemoteUserAuthorised = 0x4;
constexpr int kDefaultRAOPort = 906;
constexpr const char* kDefaultServer = "127.0.0.1";
constexpr auto kShutDownWait = std::chrono::seconds(2);
// The thread's own server command: read again after the connection failed.
constexpr TzWParam kReadAfterFailure = 0x100;

std::mutex& SessionLogMutex() {
    static std::mutex mutex;
    return mutex;
}
tz::net::TzRAOSessionLog*& SessionLog() {
    static tz::net::TzRAOSessionLog* log = nullptr;
    return log;
}

bool SessionLogInstalled() {
    std::lock_guard lock(SessionLogMutex());
    return SessionLog() != nullptr;
}

std::string RecordLine(const CTzNetMsg& msg) {
    return TzFormat("%d [%d] '%s'", static_cast<int>(msg.m_nType), static_cast<int>(msg.m_List1.size()),
                    tz::net::TzLogSafe(msg.m_strText).c_str());
}

}  // namespace

void tz::net::TzSetRAOSessionLog(TzRAOSessionLog* log) {
    std::lock_guard lock(SessionLogMutex());
    SessionLog() = log;
}

void tz::net::TzRAOSessionLogDisplay(const std::string& text) {
    std::lock_guard lock(SessionLogMutex());
    if (SessionLog()) SessionLog()->DisplayMessage(text);
}

// The session task's ways out. Replies go to the client thread as posted
// messages; once the client let go of the task (Detach), they are refused
// and the task deletes them itself.
class CTzRAOClient::Port : public tz::net::TzNTaskPorts {
public:
    explicit Port(CTzRAOClient* client) : m_client(client) {}
    // The task has no connection of its own: every answer goes through the
    // client.
    bool ReplyToClient(CTzNetMsg* msg) override { return ReplyToRAOClient(msg); }
    bool ReplyToRAOClient(CTzNetMsg* msg) override {
        std::lock_guard lock(m_mutex);
        return m_client && msg && m_client->PostThreadMessage(WM_TZ_NET_MESSAGE, 0, reinterpret_cast<TzLParam>(msg));
    }
    bool ForwardReplyToConsole(CTzNetMsg*) override { return false; }
    bool PostToApplication(CTzNetMsg* msg) override {
        auto* app = dynamic_cast<TzMessageTarget*>(TzGetApp());
        return app && msg && app->PostMessage(WM_TZ_NET_MESSAGE, NET_RUN_PROCESS, reinterpret_cast<TzLParam>(msg));
    }
    void DisplayOnRAOClient(const std::string& text) override { tz::net::TzRAOSessionLogDisplay(text); }
    void DisplayOnRAOServer(const std::string&) override {}
    bool HasUserConsent() override {
        CTzApp* app = TzGetApp();
        return (app && app->TestSystemState(kRemoteSupportState)) || SessionLogInstalled();
    }
    void CloseServer() override {}
    int RunOperation(const std::string& name, CTzNetMsg* msg) override {
        std::lock_guard lock(m_mutex);
        return m_client ? m_client->RunOperation(name, msg) : 0;
    }
    void Detach() {
        std::lock_guard lock(m_mutex);
        m_client = nullptr;
    }

private:
    std::mutex m_mutex;
    CTzRAOClient* m_client;
};

// ---------------------------------------------------------------------------
// Life

CTzRAOClient::CTzRAOClient() : m_pApp(TzGetApp()) {
    if (CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr) m_strUserName = user->GetUserName();
}

CTzRAOClient::~CTzRAOClient() {
    if (m_pSocket) {
        Log("SEE999 TzROClient logic error.", 2);
        m_pSocket->Close();
        m_pSocket.reset();
    }
    // A task still running here was handed its own deletion; its port stays
    // for it (a few bytes) so that it never reaches this object.
    if (m_pPort && m_pTask) m_pPort.release()->Detach();
}

void CTzRAOClient::Log(const std::string& text, int level) {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

bool CTzRAOClient::BoxesAllowed() {
    CTzApp* app = TzGetApp();
    return !(app && app->TestSystemState(kRemoteSupportState));
}

bool CTzRAOClient::InitInstance() {
    if (!StartClient()) return false;
    StartTask();
    return true;
}

int CTzRAOClient::ExitInstance() {
    if (m_pSocket) CloseROSocket();
    StopThreads();
    return m_nExitCode;
}

void CTzRAOClient::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_SERVER_COMMAND && wParam == kReadAfterFailure) return ProcessPendingRead();
    if (message == WM_TZ_SERVER_COMMAND) return CheckStatus(wParam, lParam);
    if (message == WM_TZ_NET_MESSAGE) return ProcessMessage(wParam, reinterpret_cast<CTzNetMsg*>(lParam));
    CTzThread::OnThreadMessage(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Connection

bool CTzRAOClient::StartClient() {
    CTzNet* net = m_pApp ? m_pApp->GetNet() : nullptr;
    if (!net) return false;
    if (net->GetNetOpt(true) & NETOPT_DIAL) {
        bool dialled = false;
        if (auto* manager = dynamic_cast<CTzNetManager*>(net)) {
            manager->DialMutex().Lock();
            dialled = net->DialInternet();
            manager->DialMutex().Unlock();
        } else {
            dialled = net->DialInternet();
        }
        if (!dialled) return false;
    }
    const std::string server = m_pApp->GetProfileString("Network", "NetChatSrvr", kDefaultServer);
    const int port = m_pApp->GetProfileInt("Network", "NetRAOPort", kDefaultRAOPort);
    if (!ConnectSocket(server, port)) {
        StopClient();
        return false;
    }
    Log("SES120 RAO Client is Starting.", 3);
    return true;
}

bool CTzRAOClient::ConnectSocket(const std::string& server, int port) {
    if (m_pSocket) return false;
    const bool boxes = BoxesAllowed();
    for (;;) {
        auto socket = std::make_unique<CTzROSocket>(this);
        const bool portOk = port > 0 && port <= 0xFFFF;
        if (portOk && socket->Connect(server, static_cast<uint16_t>(port))) {
            // Before the logon is sent: the server writes nothing earlier.
            socket->SetRecordLimits(AdministeredRecordLimits());
            m_pSocket = std::move(socket);
            break;
        }
        const int error = portOk ? socket->LastError() : tz::net::kWsaEInval;
        const std::string line = TzFormat("SES125 Start RO Client failed in %s with RC '%d'", "Connect", error);
        Log(line, 10);
        std::string reason;
        if (CTzNet* net = m_pApp->GetNet()) net->GetSocketErrorText(reason, error);
        if (!boxes) {
            NotifySessionLog(line + " " + reason);
            return false;
        }
        TzMessageBox(line + " \r\nSES125 " + reason, MB_OK);
        if (TzMessageBox("Failed to connect to server\nTry again?", MB_YESNO) != IDYES) {
            NotifySessionLog(line + " " + reason);
            return false;
        }
    }
    m_bCanSend = true;
    CTzNetMsg logon;
    logon.m_strPeer = "ROC";
    std::string when;
    m_pApp->GetDateTimeText(when);
    logon.m_strText = "Service request [" + when + "]";
    BuildLogonRequest(logon);
    SendNMsg(logon);
    return true;
}

// What the console's server sends: the answer to this side's logon, its own
// logon, its stop notices and close, the operations and the topic-file
// requests; the operations and a replacement carry data. A record of any
// other code is refused at its code.
tz::net::TzRecordLimits CTzRAOClient::AdministeredRecordLimits() {
    return tz::net::TzRecordLimits::Listed({CLOSE_REQ, CLOSE_RPL, RAO_LOGON_RPL, RAO_SRV_LOGON_REQ, RAO_SERVER_STOPPING,
                                            RAO_CLIENT_STOP_REQ, RAO_SHUTDOWN_REQ, GET_ENVIRONMENT, GET_FILE,
                                            GET_FILE_UPD, REL_FILE_NODE},
                                           {RUN_PROCESS, REPLACE_FILE});
}

void CTzRAOClient::BuildLogonRequest(CTzNetMsg& msg) {
    msg.m_nType = RAO_LOGON_REQ;
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    const std::string token = user && !user->GetUserToken().empty() ? user->GetUserToken() : TZ_NO_TOKEN_ITEM;
    const std::string id = user && !user->GetUserID().empty() ? user->GetUserID() : "text4";
    msg.m_List1 = {"text1", token, m_strUserName, id};
}

void CTzRAOClient::NotifySessionLog(const std::string& reason) {
    std::lock_guard lock(SessionLogMutex());
    if (SessionLog()) SessionLog()->ConnectFailed(reason);
}

void CTzRAOClient::StartTask() {
    if (m_pTask) return;
    m_pPort = std::make_unique<Port>(this);
    m_pTask = CTzNodeTask::Start(TzSessionKind::Administered, 0, m_pPort.get(), false);
    if (m_pTask) Log("SBS128 BeginThread: for TzNTask", 43);
}

// ---------------------------------------------------------------------------
// Records

void CTzRAOClient::ProcessPendingRead() {
    do {
        ReceiveMsg();
    } while (m_pSocket && (m_pSocket->HasRecord() || m_pSocket->AtEnd() || m_pSocket->FailedWith() != 0));
}

void CTzRAOClient::ConnectionFailed() { PostThreadMessage(WM_TZ_SERVER_COMMAND, kReadAfterFailure, 0); }

void CTzRAOClient::ReceiveMsg() {
    if (!m_pSocket) return;
    auto msg = std::make_unique<CTzNetMsg>();
    msg->m_strPeer = "ROC";
    if (!m_pSocket->ReadMsg(*msg)) {
        if (!m_pSocket->AtEnd() && m_pSocket->FailedWith() == 0) return;  // nothing whole yet
        Log("SEX 133 ReceiveMsg Excception", 2);
        Log("Closing connection", 2);
        DropConnection();
        return;
    }
    Log("DAS225 ReceiveMsg " + RecordLine(*msg), 48);
    if (msg->m_nType == CLOSE_REQ) {
        DropConnection();
        return;
    }
    if (m_pTask && m_pTask->PostThreadMessage(WM_TZ_NET_MESSAGE, 0, reinterpret_cast<TzLParam>(msg.get()))) {
        msg.release();
        return;
    }
    Log("SEX133 Client Receive Msg Disgarded", 10);
}

void CTzRAOClient::DropConnection() {
    if (!m_pSocket) return;
    m_pSocket->Close();
    m_pSocket.reset();
    m_bCanSend = false;
}

void CTzRAOClient::ProcessMessage(TzWParam, CTzNetMsg* msg) {
    std::unique_ptr<CTzNetMsg> owned(msg);
    if (!msg) return;
    Log("SES130 TzRAOClient " + RecordLine(*msg), 45);
    SendNMsg(*msg);
}

void CTzRAOClient::SendNMsg(CTzNetMsg& msg) {
    Log("SES132 SendNMsg " + RecordLine(msg), 48);
    if (!m_pSocket || !m_bCanSend) return;
    if (!m_pSocket->WriteMsg(msg) || m_pSocket->FailedWith() != 0) {
        Log("SEX132 SendNMsg Exception", 10);
        if (BoxesAllowed()) TzMessageBox("SEX132 SendNMsg Exception", MB_OK);
        m_bCanSend = false;  // later replies are not sent
    }
}

// ---------------------------------------------------------------------------
// Operations

int CTzRAOClient::RunOperation(const std::string& name, CTzNetMsg* msg) {
    void* module = m_operations.OpenModule(tz::net::kRAOOperationsLibrary);
    if (!module) {
        const std::string line = std::string("SDE120 Unable to load ") + tz::net::kRAOOperationsLibrary + ".DLL";
        if (BoxesAllowed()) TzMessageBox(line, MB_ICONINFORMATION);
        Log(line, 2);
        return 0;
    }
    using Operation = int (*)(void*);
    auto fn = tz::net::IsRemoteOperation(name) ? reinterpret_cast<Operation>(dlsym(module, name.c_str())) : nullptr;
    if (!fn) {
        const std::string line = TzFormat("SDE120 Unable to locate %s", tz::net::TzLogSafe(name).c_str());
        if (m_pApp && !m_pApp->TestSystemState(kRemoteUserAuthorised)) TzMessageBox(line, MB_ICONINFORMATION);
        Log(line, 2);
        return 0;
    }
    const int result = fn(msg);
    if (result == 0) Log(TzFormat("SDS120 %s return code = %d", name.c_str(), result), 3);
    return result;
}

// ---------------------------------------------------------------------------
// Status and stop

bool CTzRAOClient::ShowStatus(std::string& text) {
    std::string ip;
    uint16_t port = 0;
    if (m_pSocket && m_pSocket->GetSockName(ip, port)) text += TzFormat("SES124 Listen IP address = %s", ip.c_str()) + "\r\n";
    return true;
}

void CTzRAOClient::CheckStatus(TzWParam command, TzLParam) {
    if (command == SRV_CMD_STOP) return StopClient();
    if (command != SRV_CMD_CHECK_STATUS) return;
    std::string text;
    ShowStatus(text);
    auto* monitor = static_cast<CTzSTM*>(TzBeginThread(TZ_RUNTIME_CLASS(CTzSTM), THREAD_PRIORITY_BELOW_NORMAL, true));
    if (!monitor) return;
    monitor->m_strText = text;
    monitor->m_strName = "RAO CheckStatus";
    monitor->m_nDlgId = IDD_TZ_STATUS;
    if (m_pApp) {
        monitor->SetAutoDelete(false);
        m_pApp->AddThread(monitor, true);
    }
    monitor->ResumeThread();
}

void CTzRAOClient::StopClient() {
    Log("SES900 TzRAOClient is Stopping.", 3);
    m_nExitCode = m_pSocket ? 0 : tz::net::kRAONoConnection;
    CloseROSocket();
    PostQuitMessage(m_nExitCode);
}

bool CTzRAOClient::CloseROSocket() {
    StopThreads();
    if (m_pSocket) {
        if (m_bCanSend) {
            CTzNetMsg notice;
            notice.m_strPeer = "ROC";
            notice.m_nType = NUL_REQ;
            notice.m_strText = m_strUserName + ": has left RO session";
            SendNMsg(notice);
        }
        m_pSocket->ShutDownSending(tz::net::TzSockClock::now() + kShutDownWait);
        DropConnection();
    }
    return true;
}

void CTzRAOClient::StopThreads() {
    if (!m_pTask) return;
    uint32_t code = 0;
    if (!m_pTask->GetExitCode(code)) {
        Log("SEE902 StopThreads: logic error.", 2);
        return;
    }
    if (code == STILL_ACTIVE) {
        Log("SES902 StopThreads: Requested TzNTask Thread to stop.", 43);
        m_pTask->SetThreadPriority(THREAD_PRIORITY_ABOVE_NORMAL);
        m_pTask->PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0);
        if (!m_pTask->WaitForEnd(m_taskStopWaitMs) && m_pTask->DeleteWhenEnded()) {
            // Busy past the wait: cut off from this client, it deletes itself.
            Log("SEX902 StopThreads: TzNTask did not end in time; it is let go.", 2);
            m_pPort.release()->Detach();
            m_pTask = nullptr;
            return;
        }
    } else {
        Log("SEX902 StopThreads: TzNTask Thread not active.", 10);
    }
    delete m_pTask;
    m_pTask = nullptr;
    m_pPort.reset();
}
