// The node server: accepting connections with a task each, routing records
// to the tasks and their replies back, polling, ending sessions, the orderly
// shutdown, the status report and the status-bar panes.
#include "tz/net/TzNodeServer.h"

#include <strings.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "tz/core/TzNet.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzSettingsLabels.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzRAOServer.h"
#include "tz/net/TzSocketLoop.h"
#include "tz/platform/Format.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzNodeServer, CTzNetSrv)

using tz::net::CTzClientSocket;

namespace {

constexpr uint32_t kTraceServer = 0x20;  // support option: servers and connections
// What a session's task holds besides the records counted one by one: its
// thread, its user and document, its queue. While its connection is open
// the cap bounds it with the connection; once the task outlives its
// connection it counts in the connection's budget account until the task
// has ended and is freed.
constexpr std::size_t kSessionBytes = std::size_t(64) << 10;
const char* const kRule = "SBS148 -----------------------------";
// The source a line about a session whose task is gone is limited under.
const char* const kGoneSession = "an ended session";

std::string Id(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }
bool TestSwitch() { return TzIsOpt(TZOPT_TEST); }

std::mutex& SetterMutex() {
    static std::mutex mutex;
    return mutex;
}
CTzNodeServer::StatusPaneSetter& Setter() {
    static CTzNodeServer::StatusPaneSetter setter;
    return setter;
}

}  // namespace

// A session's reply interface. The task writes its replies on the session's
// connection itself, through the connection's writer (under the
// connection's lock, so a reply is never cut by another and the replies of
// one session go out in the order made). Only what ends the connection, a
// CLOSE_RPL or CLOSE_SERVER_RPL, goes to the server thread as a record; the
// server is told by a notice (WM_TZ_NET_CONNECTION, named by the task
// number) of a logon answered, of bytes left for the loop to send, and of a
// connection that takes no more. Once the server let go of the task
// (Detach), the task's replies are refused and it deletes them itself.
//
// The port holds the connection's budget account as long as the task runs,
// so that a task that outlives its connection is still counted: with the
// session's own part (kSessionBytes) from then on.
//
// The port also counts what the server handed the task and the task has not
// run yet (the records' TzRecordCost), so that the server reads no more of
// the connection while that is too much; the task's RequestDone tells the
// server when there is room again, if the server waits for it. The same
// count goes to the connection's budget account, which the connection reads
// by (its input limit) and the server's memory budget sums up.
//
// A reply waits in the writer while the connection has half its output
// limit waiting for a peer that does not read (or its share of a tight
// budget): the task runs no further request meanwhile, and the connection
// reads none, so what a connection holds stays within its limits. The
// connection ends when the peer takes nothing for the record time, and that
// ends the wait.
class CTzNodeServer::Port : public tz::net::TzNTaskPorts {
public:
    Port(CTzNodeServer* server, int taskNo, tz::net::TzSessionKind kind)
        : m_server(server),
          m_throttle(server->m_logonThrottle),
          m_logLimiter(server->m_logLimiter),
          m_taskNo(taskNo),
          m_console(kind == tz::net::TzSessionKind::RemoteAdmin) {}
    bool ReplyToClient(CTzNetMsg* msg) override {
        if (!msg) return false;
        const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
        {
            std::lock_guard lock(m_mutex);
            if (!m_server) return false;
            if (code == CLOSE_RPL || code == CLOSE_SERVER_RPL)
                return m_server->PostThreadMessage(WM_TZ_NET_MESSAGE, static_cast<TzWParam>(m_taskNo),
                                                   reinterpret_cast<TzLParam>(msg), &TzDropNetMsg);
        }
        const TzNetMsgPtr reply(msg);
        const bool logonReply = code == LOGON_REQ || code == RAO_LOGON_RPL;
        // Counted before the client can read the answer and try again.
        if (logonReply) Tell(LogonNotice(*reply));
        if (m_task && (m_task->m_nTaskFlags & TASKF_CLOSING)) {
            LogOfSession("SBX132 TzNodeServer discarded Message to Client.", 10);
            LogOfSession("SBS132 Discard SendMsg[" + std::to_string(m_taskNo) + "] " + RecordLine(reply.get()), 10);
            return true;
        }
        if (TzLogs(45)) TzLog("SBS130 TzNodeServer " + RecordLine(reply.get()), 45);
        if (TzLogs(48)) TzLog("SBS132 SendMsg[" + std::to_string(m_taskNo) + "] " + RecordLine(reply.get()), 48);
        // The answer counts in the connection's budget while it waits for
        // room and is written: the peer that does not read holds it.
        const Held held(m_account.get(), tz::net::TzRecordCost(*reply));
        // Not under the port's lock: the write may wait for the peer. An
        // accepted logon lifts the connection's item limit before the client
        // reads the answer (the server's own note of it may come after the
        // client's next request).
        switch (m_writer.Write(*reply, logonReply && IsAcceptedLogon(*reply))) {
            case tz::net::TzSocketWriter::Outcome::Sent:
            case tz::net::TzSocketWriter::Outcome::Queued: break;
            case tz::net::TzSocketWriter::Outcome::Pending: Tell(kResume); break;
            case tz::net::TzSocketWriter::Outcome::Refused:
                // Told once: the requests still queued behind it meet the
                // same refusal, and a line each would flood the log.
                if (m_writeRefused) {
                    if (TzLogs(48)) TzLog("SBX130 Reply for TzNTask[" + std::to_string(m_taskNo) + "] refused.", 48);
                    break;
                }
                m_writeRefused = true;
                LogFromPeer(m_peerHost, "SBX130 CTzNodeServer::ProcessMessage Error sending socket.", 2);
                Tell(kClose);
                break;
            case tz::net::TzSocketWriter::Outcome::Gone:
                LogOfSession("SBX130 Reply for TzNTask[" + std::to_string(m_taskNo) +
                                 "] without connection discarded: " + RecordLine(reply.get()),
                             10);
                break;
        }
        return true;
    }
    bool ReplyToRAOClient(CTzNetMsg*) override { return false; }
    // A line about the session that its peer caused: within the server's
    // limits of such lines until the session proved its user.
    void LogOfSession(const std::string& text, int level) {
        if (m_task && m_task->GetSessionInfo().proved)
            TzLog(text, level);
        else
            LogFromPeer(m_peerHost, text, level);
    }
    bool ForwardReplyToConsole(CTzNetMsg* msg) override {
        return m_console && tz::net::TzRAOConsoleForward(m_taskNo, msg);
    }
    bool PostToApplication(CTzNetMsg*) override { return false; }
    void DisplayOnRAOClient(const std::string&) override {}
    void DisplayOnRAOServer(const std::string& text) override {
        if (m_console) tz::net::TzRAOConsoleDisplay(text);
    }
    bool HasUserConsent() override { return false; }
    // The server ends on the CLOSE_SERVER_RPL that comes before this.
    void CloseServer() override {}
    int RunOperation(const std::string&, CTzNetMsg*) override { return -1; }
    tz::net::TzLogonThrottle* LogonThrottle() override { return m_throttle.get(); }
    void LogFromPeer(const std::string& source, const std::string& text, int level) override {
        tz::net::TzLogLimited(m_logLimiter.get(), source, text, level);
    }
    bool AnswersRefused() override { return m_writeRefused; }
    void RequestDone(std::size_t cost) override {
        m_queued -= cost;
        if (m_account) m_account->Remove(tz::net::TzBudgetAccount::Queued, cost);
        if (!m_waitingForRoom.exchange(false)) return;
        Tell(kRoom);
    }
    void Detach() {
        std::lock_guard lock(m_mutex);
        m_server = nullptr;
    }
    // On the server thread: the cost of the records handed to the task and
    // not run yet, and the wish to be told when it is run.
    std::size_t Queued() const { return m_queued; }
    void Handed(std::size_t cost) {
        m_queued += cost;
        if (m_account) m_account->Add(tz::net::TzBudgetAccount::Queued, cost);
    }
    void WaitForRoom(bool wait) { m_waitingForRoom = wait; }
    // The connection may hold more of the server's budget (TzServerBudget).
    bool MayGrow() const { return !m_account || m_account->MayGrow(); }
    bool m_logonHanded = false;  // a logon was handed and may not have been run yet
    // The connection is closed, had proved no logon, and its task has not
    // been freed yet: the session counts at the cap (EndingUnproved).
    bool m_endingUnproved = false;
    const std::string& PeerHost() const { return m_peerHost; }
    // On the server thread: the connection is closed and the task may still
    // run; it counts in the budget until the port goes with the task.
    void Outlived(bool unproved) {
        m_pSocket = nullptr;
        m_endingUnproved = unproved;
        if (m_account) m_account->Add(tz::net::TzBudgetAccount::Session, kSessionBytes);
    }
    // Set on the server thread before any record reaches the task.
    void Connect(CTzClientSocket* socket, CTzNodeTask* task) {
        m_pSocket = socket;
        m_peerHost = socket->PeerHost();
        m_writer = socket->Writer();
        m_account = socket->Account();
        m_task = task;
    }

    CTzClientSocket* m_pSocket = nullptr;  // read and written on the server thread only

private:
    // Bytes counted in the connection's output for a while.
    class Held {
    public:
        Held(tz::net::TzBudgetAccount* account, std::size_t bytes) : m_account(account), m_bytes(bytes) {
            if (m_account) m_account->Add(tz::net::TzBudgetAccount::Output, m_bytes);
        }
        ~Held() {
            if (m_account) m_account->Remove(tz::net::TzBudgetAccount::Output, m_bytes);
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        tz::net::TzBudgetAccount* m_account;
        std::size_t m_bytes;
    };
    // On the task's thread, which has just decided the logon.
    ConnectionNotice LogonNotice(const CTzNetMsg& reply) const {
        if (IsAcceptedLogon(reply)) return kLogonAccepted;
        return m_task && m_task->IsLogonUnchecked() ? kLogonUnchecked : kLogonRefused;
    }
    void Tell(ConnectionNotice notice) {
        std::lock_guard lock(m_mutex);
        if (m_server)
            m_server->PostThreadMessage(WM_TZ_NET_CONNECTION, static_cast<TzWParam>(m_taskNo),
                                        static_cast<TzLParam>(notice));
    }

    std::mutex m_mutex;
    tz::net::TzSocketWriter m_writer;
    // The connection's account: the records handed and not run count in it
    // (it outlives the connection until they are run).
    std::shared_ptr<tz::net::TzBudgetAccount> m_account;
    CTzNodeTask* m_task = nullptr;  // the task whose replies these are
    CTzNodeServer* m_server;
    std::shared_ptr<tz::net::TzLogonThrottle> m_throttle;
    std::shared_ptr<tz::net::TzLogLimiter> m_logLimiter;
    std::string m_peerHost;  // of the connection; set before any record reaches the task
    std::atomic<std::size_t> m_queued{0};
    std::atomic<bool> m_waitingForRoom{false};
    int m_taskNo;
    bool m_console;              // a remote-administration session: lines and replies go to the console
    bool m_writeRefused = false;  // the task's thread was refused a write
};

// A deadline on the server thread's socket loop: an event descriptor that
// nothing signals, watched for its deadline alone. Made, and destroyed, on
// the server thread.
class CTzNodeServer::StopTimer {
public:
    StopTimer(unsigned ms, std::function<void()> due) : m_loop(tz::net::TzSocketLoop::ForThisThread()) {
        m_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (!m_loop || m_fd < 0) return;
        m_loop->Watch(m_fd, 0, [due = std::move(due)](unsigned ready) {
            if (ready & tz::net::kSockTimeout) due();
        });
        m_loop->SetDeadline(m_fd, tz::net::TzSockClock::now() + std::chrono::milliseconds(ms));
    }
    ~StopTimer() {
        if (m_loop && m_fd >= 0) m_loop->Unwatch(m_fd);
        if (m_fd >= 0) close(m_fd);
    }
    StopTimer(const StopTimer&) = delete;
    StopTimer& operator=(const StopTimer&) = delete;

private:
    std::shared_ptr<tz::net::TzSocketLoop> m_loop;
    int m_fd = -1;
};

void CTzNodeServer::SetStatusPaneSetter(StatusPaneSetter setter) {
    std::lock_guard lock(SetterMutex());
    Setter() = std::move(setter);
}

// ---------------------------------------------------------------------------
// Life

// What the node task's requests read of a record's lists: a replacement
// carries a topic file's lines, a logon seven items, an address request one;
// the others read the text and the type word only. A code that no request
// of the port uses is refused at its code.
tz::net::TzRecordLimits CTzNodeServer::NodeRecordLimits() {
    return tz::net::TzRecordLimits::Listed(
        {NUL_REQ, LOGON_REQ, RAO_LOGON_REQ, CLOSE_REQ, CMD_REQ, CLOSE_SERVER_REQ, GET_LINK_LIST, GET_GROUP_LIST,
         GET_SUBJECT_LIST, GET_TOPIC_LIST, GET_NODE_FILE, GET_NODE_LIST, GET_IP_ADDRESS, GET_FILE, GET_FILE_UPD,
         GET_FILE_F_NODE, CREATE_FILE, NEW_DOCUMENT, REL_FILE_NODE},
        {REPLACE_FILE});
}

CTzNodeServer::CTzNodeServer() {
    m_strServerName = "RSO";
    m_recordLimits = NodeRecordLimits();
    UpdateStatusBar();
}

CTzNodeServer::~CTzNodeServer() {
    Log(TzFormat("SBS999 %d/%d %s Sessions/Server Messages processed.", static_cast<int>(m_nSessions),
                 static_cast<int>(m_nMessages), m_strServerName.c_str()),
        3);
    if (TestSwitch()) Log("SBS999 TzNodeServer is released.", 25);
    // Normally none is left: the thread's end stopped them all.
    StopThreads();
}

bool CTzNodeServer::InitInstance() {
    // The "VXA" edition writes every log line through at once.
    std::string edition;
    if (CTzParm* parm = m_pApp ? m_pApp->GetParm() : nullptr) parm->GetEditionCode(edition);
    if (tz::EqualNoCase(edition, "VXA"))
        if (CTzLog* log = m_pApp->GetLog()) log->SetWriteAll(true);
    return CTzNetSrv::InitInstance();
}

int CTzNodeServer::ExitInstance() {
    if (TestSwitch()) Log("SBS905 TzNodeServer ExitInstance.", 25);
    m_shutdownTimer.reset();  // its loop is this thread's
    const int code = CTzNetSrv::ExitInstance();
    // Sessions left without a listening socket (after an orderly shutdown).
    CloseAllSockets();
    m_socketOfTask.clear();
    StopThreads();
    return code;
}

void CTzNodeServer::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_NET_MESSAGE)
        return ProcessMessage(static_cast<int>(wParam), reinterpret_cast<CTzNetMsg*>(lParam));
    if (message == WM_TZ_NET_CONNECTION)
        return OnConnectionNotice(static_cast<int>(wParam), static_cast<ConnectionNotice>(lParam));
    CTzNetSrv::OnThreadMessage(message, wParam, lParam);
}

bool CTzNodeServer::StartServer() {
    CTzNet* net = Net();
    const uint32_t netOpt = net ? net->GetNetOpt(true) : 0;
    if ((netOpt & (NETOPT_CHECK_USER | NETOPT_PUBLIC_ACCESS)) == 0) {
        // Every box that publishing still needs, as the page shows it.
        using namespace tz::labels;
        const std::string serving = (netOpt & NETOPT_RSO_SERVER) ? "" : Quoted(kNetTzBServing) + ", and ";
        const std::string line = "SBS121 RSO Server not started: tick " + serving + Quoted(kNetCheckUser) + " or " +
                                 Quoted(kNetPublicAccess) + " " + OnPage(kNetPage, kSettingsMenu) + ".";
        Log(line, 10);
        ShowMessage(line, "");
        StopServer();
        return false;
    }
    if (!OpenNetPort(NETOPT_RSO_SERVER)) {
        StopServer();
        return false;
    }
    Log("SBS120 RSO Server has Started.", 3);
    return true;
}

void CTzNodeServer::StopServer() {
    Timing("S", "TzNodeServer::StopServer", kTraceServer);
    Log("SBS127 RSO Server is Stopping.", 3);
    m_shutdownTimer.reset();
    if (m_pListenSocket) SaveProofs(true);
    DeleteNetContents();
    EndThread(0);
    Timing("E", "TzNodeServer::StopServer", kTraceServer);
}

int CTzNodeServer::DeleteNetContents() {
    if (TestSwitch()) Log("SBS901 S TzNodeServer::DeleteNetContents.", 43);
    delete m_pListenSocket;
    m_pListenSocket = nullptr;
    CloseAllSockets();
    m_socketOfTask.clear();
    StopThreads();
    if (TestSwitch()) Log("SBS901 E TzNodeServer::DeleteNetContents.", 43);
    return 1;
}

// ---------------------------------------------------------------------------
// Sessions and tasks

std::list<CTzNodeTask*>& CTzNodeServer::GetTaskList() { return m_TaskList; }

CTzNodeTask* CTzNodeServer::TaskOf(CTzClientSocket* socket) {
    // This server gives its connections node tasks only.
    return socket ? static_cast<CTzNodeTask*>(socket->m_pTask) : nullptr;
}

CTzClientSocket* CTzNodeServer::SocketOf(CTzNodeTask* task) {
    auto it = m_ports.find(task);
    return it == m_ports.end() ? nullptr : it->second->m_pSocket;
}

CTzClientSocket* CTzNodeServer::SocketOfTask(int taskNo) {
    auto it = m_socketOfTask.find(taskNo);
    return it == m_socketOfTask.end() ? nullptr : it->second;
}

void CTzNodeServer::ProcessPendingAccept() {
    if (TestSwitch()) Log("SBS139 Start CTzNodeServer::ProcessPendingAccept.", 48);
    ReapEnded();
    auto* socket = new CTzClientSocket(this);
    if (!m_pListenSocket || !m_pListenSocket->Accept(*socket) || !AdmitConnection(*socket)) {
        delete socket;
        UpdateStatusBar();
        return;
    }
    // The lines of the connection's start, its task's too, are its peer's.
    const TzDetailLinesTo lines(socket->PeerLines());
    socket->Init();
    TzLock();
    m_SocketList.push_back(socket);
    TzUnLock();

    const int taskNo = static_cast<int>(++m_nSessions);
    auto port = std::make_unique<Port>(this, taskNo, m_sessionKind);
    port->m_pSocket = socket;
    Port* ports = port.get();
    // The task answers only records routed to it, and none is before the
    // links below are set on this thread.
    CTzNodeTask* task = CTzNodeTask::Start(m_sessionKind, taskNo, ports, true);
    if (task) {
        task->SetPeerHost(socket->PeerHost());
        task->SetLogonEnd(socket->LogonEnd());
        ports->Connect(socket, task);
        TzLock();
        m_TaskList.push_back(task);
        m_ports.emplace(task, std::move(port));
        socket->m_pTask = task;
        m_socketOfTask[taskNo] = socket;
        TzUnLock();
    }
    if (!task) {
        Log(TzFormat("SBX128 BeginThread failed for TzNTask[%d]; the connection is closed.", taskNo), 2);
        CloseSocket(socket);
        return;
    }
    LogFromPeer(*socket, TzFormat("SBS128 BeginThread: for TzNTask[%d]", taskNo), 43);
    UpdateStatusBar();
}

void CTzNodeServer::RemoveSocket(CTzClientSocket* socket) {
    CTzNetSrv::RemoveSocket(socket);
    // Only a connection with a task is listed by its task number.
    if (CTzNodeTask* task = TaskOf(socket))
        if (auto it = m_socketOfTask.find(task->GetSessionNumber()); it != m_socketOfTask.end() && it->second == socket)
            m_socketOfTask.erase(it);
}

void CTzNodeServer::CloseSocket(CTzClientSocket* socket) {
    if (TestSwitch()) Log("SBS134 S TzNodeServer::CloseSocket.", 57);
    if (socket) {
        socket->Close();
        RemoveSocket(socket);
        CTzNodeTask* task = TaskOf(socket);
        if (task) {
            m_socketOfTask.erase(task->GetSessionNumber());
            socket->m_pTask = nullptr;
            if (auto it = m_ports.find(task); it != m_ports.end()) {
                // Until its task has ended, a session that proved nothing
                // keeps its place at the cap.
                it->second->Outlived(!socket->IsProved());
                if (it->second->m_endingUnproved) ++m_endingUnproved;
            }
            StopNTask(task);
        }
        if (tz::net::HasDataReady(*socket)) Log("SBS134 TzClientSocket [" + Id(socket) + "] has Input.", 10);
        Log("SBS134 RSO Server CloseSocket.", 48);
        delete socket;
        UpdateStatusBar();
        EndShutdownWhenDone();
    }
    if (TestSwitch()) Log("SBS134 E TzNodeServer::CloseSocket.", 57);
}

void CTzNodeServer::StopNTask(CTzNodeTask* task) {
    if (TestSwitch()) Log("SBS135 S TzNodeServer::StopNTask.", 16);
    TzLock();
    bool found = false;
    for (auto it = m_TaskList.begin(); it != m_TaskList.end(); ++it) {
        if (*it == task) {
            m_TaskList.erase(it);
            found = true;
            break;
        }
    }
    TzUnLock();
    if (!found || !task) {
        Log("SBE135 StopNTask: logic error.", 2);
    } else {
        // Nobody waits for the task here: it ends on its own (a token check
        // it waits for gives up, what it still has queued is dropped) and is
        // freed once its thread has ended.
        Log(TzFormat("SBS135 StopNTask: Requested Thread[%d] to stop.", task->GetSessionNumber()), 43);
        task->CancelSession();
        PostStop(task);
        m_stopping.push_back(task);
        ReapEnded();
    }
    if (TestSwitch()) Log("SBS135 E TzNodeServer::StopNTask.", 16);
}

void CTzNodeServer::ReapEnded() {
    std::erase_if(m_stopping, [this](CTzNodeTask* task) {
        if (!task->WaitForEnd(0)) return false;
        TakePort(task);
        delete task;
        return true;
    });
}

std::size_t CTzNodeServer::EndingUnproved(TzStanding::Rank atLeast) const {
    if (m_endingUnproved == 0) return 0;
    const auto now = TzStanding::Clock::now();
    std::size_t ending = 0;
    for (const auto& [task, port] : m_ports)
        if (port->m_endingUnproved && TzProcessStanding().Of(port->PeerHost(), now) >= atLeast) ++ending;
    return ending;
}

std::unique_ptr<CTzNodeServer::Port> CTzNodeServer::TakePort(CTzNodeTask* task) {
    auto it = m_ports.find(task);
    if (it == m_ports.end()) return nullptr;
    std::unique_ptr<Port> port = std::move(it->second);
    m_ports.erase(it);
    if (port->m_endingUnproved) --m_endingUnproved;
    return port;
}

void CTzNodeServer::StopThreads() {
    if (TestSwitch()) Log("SBS902 S TzNodeServer::StopThreads.", 43);
    TzLock();
    std::list<CTzNodeTask*> tasks;
    tasks.swap(m_TaskList);
    TzUnLock();
    // Every task is asked first, so they end side by side.
    for (CTzNodeTask* task : tasks) {
        task->CancelSession();
        PostStop(task);
        Log("SBS902 StopThreads: Requested Thread to stop.", 43);
    }
    tasks.splice(tasks.end(), m_stopping);
    // One wait for them all: a stop takes the task-stop time at most however
    // many tasks are busy.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_taskStopWaitMs);
    for (CTzNodeTask* task : tasks) Reap(task, until);
    if (TestSwitch()) Log("SBS902 E TzNodeServer::StopThreads.", 43);
}

void CTzNodeServer::PostStop(CTzNodeTask* task) {
    task->SetThreadPriority(THREAD_PRIORITY_ABOVE_NORMAL);
    // Ahead of what the task has queued: its session is cancelled, so it
    // ends next and its queue's records are freed with its thread.
    task->PostUrgentThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0);
}

void CTzNodeServer::Reap(CTzNodeTask* task, std::chrono::steady_clock::time_point until) {
    std::unique_ptr<Port> port = TakePort(task);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (task->WaitForEnd(left > 0 ? static_cast<unsigned>(left) : 0) || !task->DeleteWhenEnded()) {
        delete task;
        return;
    }
    // The task is busy past the wait: it is cut off from this server and
    // deletes itself when it ends; its port stays for it.
    Log(TzFormat("SBX135 TzNTask[%d] did not end in time; it is let go.", task->GetSessionNumber()), 2);
    if (port) {
        port->Detach();
        port.release();  // still used by the task's thread; a few bytes per stuck task
    }
}

// ---------------------------------------------------------------------------
// Records from the clients

CTzNetMsg* CTzNodeServer::ReadMsg(CTzClientSocket* socket) {
    Timing("S", "TzNodeServer::ReadMsg", kTraceServer);
    if (TestSwitch()) Log("SBS131 Start TzNodeServer::ReadMsg.", 48);
    CTzNetMsg* msg = nullptr;
    if (socket->IsAborted()) {
        if (TestSwitch()) Log("SBS131 ReadMsg - TzClientSocket is Aborted.", 2);
    } else if (!socket->HasRecord() && (socket->AtEnd() || socket->FailedWith() != 0)) {
        // The peer ended or broke the connection: the session closes as on
        // the client's own close request.
        msg = new CTzNetMsg;
        msg->m_strPeer = "Svr";
        const std::string line = "SBX131 TzNodeServer::ReadMsg Error reading socket.";
        LogFromPeer(*socket, line, 2);
        Message(line);
        msg->m_nType = CLOSE_REQ;
        msg->m_strText = "Connection ended by the client";
        LogFromPeer(*socket, "SBS131 TzNodeServer::ReadMsg calling Abort.", 1);
        socket->Abort();
    } else if (!socket->HasRecord()) {
        if (TestSwitch()) Log("SBS131 ReadMsg - TzClientSocket No Data.", 21);
    } else {
        msg = new CTzNetMsg;
        msg->m_strPeer = "Svr";
        socket->ReceiveMsg(msg);
        if (CTzNodeTask* task = TaskOf(socket)) {
            if (Logs(48)) Log("SBS131 ReadMsg[" + std::to_string(task->GetSessionNumber()) + "] " + RecordLine(msg), 48);
        } else {
            LogFromPeer(*socket, "SBS131 No Task on TzClientSocket [Why?].", 2);
        }
        Message(msg->m_strText);
        // Told by whichever record is the hundredth: one of a peer that
        // proved nothing is within its limits.
        if (++m_nMessages % 100 == 0)
            LogOfPeer(*socket,
                      TzFormat("SBS131 %d/%d %s Sessions/Server Messages processed.", static_cast<int>(m_nSessions),
                               static_cast<int>(m_nMessages), m_strServerName.c_str()),
                      4);
        if (msg->m_nType == 0) LogFromPeer(*socket, "SBX131 TzNodeServer::ReadMsg Receive did not complete.", 2);
    }
    Timing("E", "TzNodeServer::ReadMsg", kTraceServer);
    return msg;
}

std::string CTzNodeServer::RecordLine(const CTzNetMsg* msg) {
    return std::to_string(msg->m_nType & NETMSG_CODE_MASK) + " [" + std::to_string(msg->m_List1.size()) + "/" +
           std::to_string(msg->m_List2.size()) + "] '" + tz::net::TzLogSafe(msg->m_strText) + "'";
}

bool CTzNodeServer::ProcessPendingRead(CTzClientSocket* socket) {
    const bool trace = m_pApp && m_pApp->IsSupOpt(kTraceServer);
    if (trace) Log(kRule, 48);
    Timing("S", "TzNodeServer::ProcessPendingRead", kTraceServer);
    if (TestSwitch()) Log("SBS148 Start CTzNodeServer::ProcessPendingRead.", 43);
    const bool passed = Route(socket);
    Timing("E", "TzNodeServer::ProcessPendingRead", kTraceServer);
    if (trace) Log(kRule, 48);
    return passed;
}

bool CTzNodeServer::Route(CTzClientSocket* socket) {
    if (!socket) {
        Log("SBS148 ClientSocket is not present - logic error.", 21);
        return false;
    }
    if (!MayHandOn(*socket)) return false;
    TzNetMsgPtr msg(ReadMsg(socket));
    if (!msg) {
        Log("SBS148 ReadMsg failed - No Data.", 21);
        return false;
    }
    return RouteRecord(socket, std::move(msg));
}

bool CTzNodeServer::RouteRecord(CTzClientSocket* socket, TzNetMsgPtr msg) {
    // This function owns the record until a task takes it; every other path
    // (a refusal sent back, a discarded or handled record) frees it here.
    const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
    CTzNodeTask* task = TaskOf(socket);
    // While the server shuts down, a session may still end: its close
    // request (also the one made for a peer that left) goes on.
    if (TestServerFlags(SRVF_SHUTTING_DOWN) && task && code != CLOSE_REQ) {
        socket->NoteDiscarded(task->GetSessionNumber(), *msg);
        return false;
    }
    switch (code) {
        case LOGON_REQ:
        case RAO_LOGON_REQ:
            // A refused logon has its refusal sent already; the record is
            // still this function's.
            if (!ProcessLogon(socket, msg.get())) {
                CloseSocket(socket);
                return false;
            }
            if (Port* port = PortOf(socket)) port->m_logonHanded = true;
            PostToTask(socket, std::move(msg));
            return true;
        case CLOSE_REQ:
            if (TestSwitch()) Log("SBS148 Received Close session at Client request.", 43);
            // Marked closing before the task has the record: it may delete
            // the record as soon as it holds it.
            CloseTzSession(socket, msg.get());
            if (!PostToTask(socket, std::move(msg)))
                CloseSocket(socket);  // no task to answer: nothing else would end it
            return false;
        case CMD_REQ:
            HandleCmdRequest(socket, msg.get());
            return true;
        default:
            if (!socket->m_bLogonChecked && !socket->PeerLeft() && DroppedTooMuch(*socket, *msg)) return false;
            // A plain read of a peer that has left has nobody to answer:
            // it is not run (what changes something still is). Nor is one
            // on a connection without a logon accepted or being checked:
            // the session would only drop it, after a turn of its thread
            // for each record.
            if ((socket->PeerLeft() || !socket->m_bLogonChecked) && IsPlainRead(code)) return true;
            PostToTask(socket, std::move(msg));
            return true;
    }
}

bool CTzNodeServer::DroppedTooMuch(CTzClientSocket& socket, const CTzNetMsg& msg) {
    // Requests without a logon are dropped unanswered; a client may send a
    // few ahead of its logon's answer. Past a logon's worth the connection
    // is only costing the server: it ends, as a fault of its peer's.
    socket.m_nDroppedWithoutLogon += tz::net::TzRecordCost(msg);
    if (socket.m_nDroppedWithoutLogon <= tz::net::kBytesBeforeLogon) return false;
    LogFromPeer(socket,
                "SCS130 Connection [" + Id(&socket) + "] at '" + socket.PeerHost() + "' closed: more than " +
                    std::to_string(tz::net::kBytesBeforeLogon >> 10) + " KiB of requests without a logon.",
                10);
    socket.NoteFault();
    CloseSocket(&socket);
    return true;
}

bool CTzNodeServer::HandsOnAfterPeerLeft(const CTzClientSocket& socket, tz::net::CTzSocket::Leaving how) {
    if (socket.IsProved()) return true;
    if (how != tz::net::CTzSocket::Leaving::ended || !socket.m_bLogonChecked) return false;
    // The logon time ends with an accepted logon: until then its check is
    // under way.
    const bool accepted = !socket.LogonEnd().has_value();
    return accepted || TzProcessStanding().Proved(socket.m_strUser, socket.PeerHost());
}

bool CTzNodeServer::IsClosing(CTzClientSocket& socket) {
    const CTzNodeTask* task = TaskOf(&socket);
    return task && (task->m_nTaskFlags & TASKF_CLOSING);
}

bool CTzNodeServer::IsPlainRead(uint32_t code) { return tz::net::TzIsPlainRead(code); }

bool CTzNodeServer::PostToTask(CTzClientSocket* socket, TzNetMsgPtr msg) {
    Port* port = PortOf(socket);
    const std::size_t cost = msg ? tz::net::TzRecordCost(*msg) : 0;
    if (port) port->Handed(cost);
    if (!AddMessage(socket, msg.get())) {
        if (port) port->RequestDone(cost);
        return false;
    }
    msg.release();  // the task's now
    return true;
}

CTzNodeServer::Port* CTzNodeServer::PortOf(CTzClientSocket* socket) {
    CTzNodeTask* task = TaskOf(socket);
    auto it = task ? m_ports.find(task) : m_ports.end();
    return it == m_ports.end() ? nullptr : it->second.get();
}

// What one connection may have waiting in its task: before its logon, and
// while a logon is being checked, one record at a time; after it, records
// up to the input limit, and while the server's budget is tight and the
// connection holds more than its share, one at a time. The records that may not be handed on yet stay
// unread in the connection, which stops reading at that limit itself.
bool CTzNodeServer::MayHandOn(CTzClientSocket& socket) {
    Port* port = PortOf(&socket);
    if (!port) return true;
    auto full = [&] {
        const std::size_t queued = port->Queued();
        if (queued == 0) {
            port->m_logonHanded = false;
            return false;
        }
        return port->m_logonHanded || socket.AwaitsLogon() || queued >= tz::net::TzSocketLimits().maxInput ||
               !port->MayGrow();
    };
    if (!full()) return true;
    // Told by the task when it has run what it holds; asked once more after
    // the wish is set, in case it ran it just now.
    port->WaitForRoom(true);
    if (full()) return false;
    port->WaitForRoom(false);
    return true;
}

void CTzNodeServer::ReadOn(CTzClientSocket* socket) {
    // The records left unread while the task was busy, and the end of the
    // stream behind them, a turn's share at a time: the socket tells the
    // rest in the loop's next turn.
    for (std::size_t taken = 0; ProcessPendingRead(socket) && (socket->HasRecord() || socket->AtEnd());) {
        if (++taken < tz::net::kRecordsPerTurn) continue;
        socket->NotifySoon();
        break;
    }
}

bool CTzNodeServer::AddMessage(CTzClientSocket* socket, CTzNetMsg* msg) {
    if (TestSwitch()) Log("SBS136 Start CTzNodeServer::AddMessage.", 48);
    CTzNodeTask* task = TaskOf(socket);
    return task && msg && task->PostThreadMessage(WM_TZ_NET_MESSAGE, 0, reinterpret_cast<TzLParam>(msg), &TzDropNetMsg);
}

void CTzNodeServer::CloseTzSession(CTzClientSocket* socket, CTzNetMsg* msg) {
    Log("SBS142 S TzNodeServer::CloseTzSession.", 48);
    if (msg) Log("SBS142 " + tz::net::TzLogSafe(msg->m_strText), 47);
    if (CTzNodeTask* task = TaskOf(socket)) {
        Log("SBS142 Close request issued to [" + std::to_string(task->GetSessionNumber()) + "].", 48);
        const uint32_t before = task->m_nTaskFlags.fetch_or(TASKF_CLOSING);
        if (!msg && !(before & TASKF_CLOSING)) {
            // The peer closed or broke the connection: nobody waits for the
            // answers (a token check the task waits for gives up), and the
            // task ends the session as on a close request (its lock is
            // released); its CLOSE_RPL closes the connection here.
            task->CancelSession();
            auto close = std::make_unique<CTzNetMsg>();
            close->m_strPeer = "Svr";
            close->m_nType = CLOSE_REQ;
            close->m_strText = "Connection lost";
            PostToTask(socket, std::move(close));
        }
    }
    Log("SBS142 E TzNodeServer::CloseTzSession.", 48);
}

void CTzNodeServer::Message(const std::string&) {
    if (TestSwitch()) Log("SBS140 Start CTzNodeServer::Message.", 48);
}

// ---------------------------------------------------------------------------
// Replies from the tasks

void CTzNodeServer::ProcessMessage(int taskNo, CTzNetMsg* posted) {
    Timing("S", "TzNodeServer::ProcessMessage", kTraceServer);
    // The reply is this server's from here on, whatever becomes of it.
    const TzNetMsgPtr msg(posted);
    if (!msg) return Timing("E", "TzNodeServer::ProcessMessage", kTraceServer);
    const uint32_t code = msg->m_nType & NETMSG_CODE_MASK;
    CTzClientSocket* socket = SocketOfTask(taskNo);
    // The detail lines of a reply to a connection that proved nothing, and
    // of its end, are its peer's.
    const TzDetailLinesTo lines(socket ? socket->PeerLines() : TzDetailLinesTo::Sink());
    if (Logs(45)) Log("SBS130 TzNodeServer " + RecordLine(msg.get()), 45);
    if (socket && (code == LOGON_REQ || code == RAO_LOGON_RPL))
        NoteLogonReply(*socket, IsAcceptedLogon(*msg) ? kLogonAccepted : kLogonRefused);
    if (!socket) {
        // The connection was closed and deleted while the reply was queued.
        LogOfTask(taskNo,
                  "SBX130 Reply for TzNTask[" + std::to_string(taskNo) + "] without connection discarded: " +
                      RecordLine(msg.get()),
                  10);
    } else if (code == CLOSE_RPL) {
        CloseSocket(socket);
    } else if (code == CLOSE_SERVER_RPL) {
        msg->m_nType = (msg->m_nType & ~NETMSG_CODE_MASK) | CLOSE_REQ;
        // The closing mark of the session must not swallow this answer.
        if (CTzNodeTask* task = TaskOf(socket)) task->m_nTaskFlags &= ~TASKF_CLOSING;
        SendMsg(socket, msg.get());
        CloseSocket(socket);
        TzLock();
        const bool last = m_SocketList.empty();
        TzUnLock();
        if (last) PostQuitMessage(0);
    } else if (!SendMsg(socket, msg.get())) {
        LogOfPeer(*socket, "SBX130 CTzNodeServer::ProcessMessage Error sending socket.", 2);
        CloseSocket(socket);
    }
    Timing("E", "TzNodeServer::ProcessMessage", kTraceServer);
}

void CTzNodeServer::LogOfTask(int taskNo, const std::string& text, int level) {
    for (const auto& [task, port] : m_ports)
        if (task->GetSessionNumber() == taskNo) return port->LogOfSession(text, level);
    // Its task has ended and gone: nothing tells what its peer proved.
    LogFromPeer(kGoneSession, text, level);
}

bool CTzNodeServer::IsAcceptedLogon(const CTzNetMsg& reply) {
    return strcasecmp(reply.m_strText.c_str(), "Logon Accepted") == 0;
}

void CTzNodeServer::NoteLogonReply(CTzClientSocket& socket, ConnectionNotice answer) {
    if (answer == kLogonUnchecked && IsClosing(socket)) {
        // Its peer left and the check was given up with the session: the
        // logon was neither refused nor late.
        socket.m_bLogonChecked = false;
        return;
    }
    if (answer == kLogonUnchecked) {
        LogFromPeer(socket,
                    "SCS129 " + m_strServerName + " Client '" + tz::net::TzLogExcerpt(socket.m_strUser) + "' at '" +
                        socket.PeerHost() +
                        "': the token check did not get its turn in time; the refused logon is not counted as a "
                        "failed one.",
                    10);
        return NoteRefusedLogon(socket, socket.m_strUser, "its token check did not get its turn in time");
    }
    // The task has counted the logon when it decided it.
    if (answer == kLogonAccepted) {
        if (CTzNodeTask* task = TaskOf(&socket); task && task->GetSessionInfo().proved) socket.SetProved();
        LoggedOn(socket);
    }
    if (answer == kLogonRefused) NoteRefusedLogon(socket, socket.m_strUser, {});
}

void CTzNodeServer::OnConnectionNotice(int taskNo, ConnectionNotice notice) {
    // A connection closed since the notice was posted has nothing to do.
    CTzClientSocket* socket = SocketOfTask(taskNo);
    if (!socket) return;
    const TzDetailLinesTo lines(socket->PeerLines());
    switch (notice) {
        case kLogonAccepted:
        case kLogonRefused:
        case kLogonUnchecked: NoteLogonReply(*socket, notice); break;
        case kResume: socket->Resume(); break;
        case kClose:
            // A peer that has gone has what it sent handed on first; its
            // end closes the session.
            if (!socket->Draining()) CloseSocket(socket);
            break;
        case kRoom: ReadOn(socket); break;
    }
}

bool CTzNodeServer::SendMsg(CTzClientSocket* socket, CTzNetMsg* msg) {
    Timing("S", "TzNodeServer::SendMsg", kTraceServer);
    bool result = false;
    CTzNodeTask* task = TaskOf(socket);
    if (!socket || !msg) {
        Log(!socket ? "SBX132 CTzNodeServer::SendMsg: No socket." : "SBX132 CTzNodeServer::SendMsg: No Msg.", 2);
    } else if (!task) {
        Log("SBX132 CTzNodeServer::SendMsg: No Task.", 2);
    } else {
        if (Logs(48)) Log("SBS132 SendMsg[" + std::to_string(task->GetSessionNumber()) + "] " + RecordLine(msg), 48);
        if (task->m_nTaskFlags & TASKF_CLOSING) {
            LogOfPeer(*socket, "SBX132 TzNodeServer discarded Message to Client.", 10);
            std::string line = "SBS132 Discard SendMsg";
            AppendMsgLine(line, msg, task);
            LogOfPeer(*socket, line, 10);
            result = true;
        } else {
            result = CTzNetSrv::SendMsg(socket, msg);
        }
    }
    Timing("E", "TzNodeServer::SendMsg", kTraceServer);
    return result;
}

void CTzNodeServer::AppendMsgLine(std::string& text, CTzNetMsg* msg, CTzNodeTask* task) {
    if (task && msg) text += "[" + std::to_string(task->GetSessionNumber()) + "] " + RecordLine(msg);
}

bool CTzNodeServer::BroadcastMsg(const std::string&, CTzNetMsg* msg) {
    Timing("S", "TzNodeServer::BroadcastMsg", kTraceServer);
    bool reached = false;
    if (msg) {
        TzLock();
        for (CTzNodeTask* task : m_TaskList) {
            auto copy = std::make_unique<CTzNetMsg>();
            copy->m_strPeer = "Svr";
            copy->m_nType = msg->m_nType;
            copy->m_strText = msg->m_strText;
            if (CTzClientSocket* socket = SocketOf(task); socket && PostToTask(socket, std::move(copy))) reached = true;
        }
        TzUnLock();
    }
    Timing("E", "TzNodeServer::BroadcastMsg", kTraceServer);
    return reached;
}

// ---------------------------------------------------------------------------
// Server commands

void CTzNodeServer::OnServerTimer() {
    ReapEnded();
    CheckForInput();
}

void CTzNodeServer::CheckForInput() {
    bool logicError = false;
    CTzClientSocket* aborted = nullptr;
    CTzNodeTask* inactive = nullptr;
    CTzClientSocket* ready = nullptr;
    TzLock();
    for (CTzNodeTask* task : m_TaskList) {
        if (!task) {
            logicError = true;
            continue;
        }
        if (!(task->m_nTaskFlags & TASKF_LOGGED_ON)) {
            inactive = task;
            continue;
        }
        CTzClientSocket* socket = SocketOf(task);
        if (!socket) {
            logicError = true;
            continue;
        }
        if (socket->IsAborted()) {
            aborted = socket;
            continue;
        }
        if (tz::net::HasDataReady(*socket)) {
            ready = socket;
            break;
        }
    }
    TzUnLock();
    if (logicError) Log("SBE146 TzNodeServer::CheckForInput Logic error.", 2);
    if (aborted) LogFromPeer(*aborted, "SBS146 TzClientSocket [" + Id(aborted) + "] IsAborted.", 2);
    if (inactive) {
        // A connection that has not logged on: its peer's line.
        const std::string line = "SBS146 NodeServer Task [" + std::to_string(inactive->GetSessionNumber()) + "] Inactive.";
        if (CTzClientSocket* socket = SocketOf(inactive))
            LogOfPeer(*socket, line, 10);
        else
            Log(line, 10);
    }
    if (ready) {
        Log("SBS146 TzClientSocket [" + Id(ready) + "] has Data Ready.", 69);
        ProcessPendingRead(ready);
    }
}

void CTzNodeServer::SessionRequest(CTzNetMsg* posted) {
    if (TestSwitch()) Log("SBS138 Start CTzNodeServer::SessionRequest.", 48);
    const TzNetMsgPtr msg(posted);
    if (msg && msg->m_nType == CLOSE_REQ) {
        TzLock();
        CTzNodeTask* task = FindSessionTask(msg->m_strText);
        CTzClientSocket* found = task ? SocketOf(task) : nullptr;
        TzUnLock();
        if (found) {
            CloseSocket(found);
            ShowMessage("SBS138 Session cancelled for user[" + msg->m_strText + "].", "");
        } else {
            ShowMessage("SBS138 Session not found for user[" + msg->m_strText + "].", "");
        }
    }
}

CTzNodeTask* CTzNodeServer::FindSessionTask(const std::string& userName) {
    for (CTzClientSocket* socket : m_SocketList) {
        CTzNodeTask* task = TaskOf(socket);
        if (task && tz::EqualNoCase(task->GetSessionInfo().userName, userName)) return task;
    }
    return nullptr;
}

std::optional<TzSessionInfo> CTzNodeServer::FindSessionUser(const std::string& userName) {
    TzLock();
    CTzNodeTask* task = FindSessionTask(userName);
    std::optional<TzSessionInfo> found;
    if (task) found = task->GetSessionInfo();
    TzUnLock();
    return found;
}

bool CTzNodeServer::ToggleSessionUserOpt(const std::string& userName, uint32_t bits) {
    TzLock();
    CTzNodeTask* task = FindSessionTask(userName);
    // Under the lock, the task is listed and not yet stopped.
    const bool posted = task && task->PostThreadMessage(WM_TZ_SESSION_USER_OPT, bits, 0);
    TzUnLock();
    return posted;
}

void CTzNodeServer::OrderlyShutdown() {
    if (TestSwitch()) Log("SBS145 S TzNodeServer::OrderlyShutdown.", 43);
    if (m_pListenSocket) {
        delete m_pListenSocket;
        m_pListenSocket = nullptr;
        SetServerFlags(0, SRVF_SHUTTING_DOWN);
        std::string when;
        if (m_pApp) m_pApp->GetDateTimeText(when);
        CTzNetMsg notice;
        notice.m_strPeer = "Svr";
        notice.m_nType = NUL_REQ;
        notice.m_strText = "RSO Server is stopping at  [" + when + "]";
        if (!BroadcastMsg(notice.m_strText, &notice)) {
            StopServer();
        } else {
            // The sessions end on their own (close requests, peers that
            // leave) within the shutdown time; then the rest are closed.
            m_shutdownTimer = std::make_unique<StopTimer>(m_shutdownMs, [this] {
                Log(TzFormat("SBS145 %s Server closes the sessions still open after %u ms.", m_strServerName.c_str(),
                             m_shutdownMs),
                    10);
                StopServer();
            });
        }
    }
    if (TestSwitch()) Log("SBS145 E TzNodeServer::OrderlyShutdown.", 43);
}

void CTzNodeServer::EndShutdownWhenDone() {
    if (!m_shutdownTimer) return;
    TzLock();
    const bool none = m_SocketList.empty();
    TzUnLock();
    if (none) StopServer();
}

// ---------------------------------------------------------------------------
// Status

bool CTzNodeServer::GetStatusReport(std::string& text) {
    std::string note;
    CTzNet* net = Net();
    if (tz::EqualNoCase(m_strServerName, "RSO") && net && !(net->GetNetOpt(false) & NETOPT_CHECK_USER))
        note = "RSO is NOT using control by User ID";
    std::string when;
    if (m_pApp) m_pApp->GetDateTimeText(when);
    TzLock();
    const int sockets = static_cast<int>(m_SocketList.size());
    const int tasks = static_cast<int>(m_TaskList.size());
    TzUnLock();
    const int messages = static_cast<int>(m_nMessages);
    const char* name = m_strServerName.c_str();
    text = "SBS123 At " + when + " " + note + "\r\n";
    text += TzFormat("SBS123 %d %s Server Connections are active.\r\n", sockets, name);
    text += TzFormat("SBS123 %d %s Server Tasks are active.\r\n", tasks, name);
    text += TzFormat("SBS123 %d %s Server Messages processed.\r\n", messages, name);
    Log(TzFormat("SBS123 %s %d Connections, %d Tasks, %d NetMsg", name, sockets, tasks, messages), 12);
    return true;
}

void CTzNodeServer::UpdateStatusBar() {
    if (!TzIsOpt(TZOPT_RSO_USER_CHECK)) return;
    std::lock_guard lock(SetterMutex());
    if (!Setter()) return;
    TzLock();
    const int sockets = static_cast<int>(m_SocketList.size());
    TzUnLock();
    Setter()(1, TzFormat("%2d", sockets));
    Setter()(2, TzFormat("S = %2d", static_cast<int>(m_nSessions)));
    Setter()(3, TzFormat("M = %4d", static_cast<int>(m_nMessages)));
    Setter()(4, " ");
}

void CTzNodeServer::LogNetMsg(const std::string& label, CTzNetMsg* msg) {
    Timing("S", "TzNodeServer::LogNetMsg", kTraceServer);
    if (!msg) {
        Log(label + ": pMsG is NULL", 48);
    } else if (Logs(48)) {
        std::string name;
        msg->GetRequestName(name);
        Log(label + ":[" + Id(msg) + ":" + name + "] " + RecordLine(msg), 48);
    }
    Timing("E", "TzNodeServer::LogNetMsg", kTraceServer);
}
