// The network manager's threads: start by run-time class name, the stops,
// the start-up of the servers, the heartbeat, the task-list window and the
// commands posted to running servers.
#include <algorithm>
#include <mutex>
#include <string>

#include "tz/core/TzMFrame.h"
#include "tz/core/TzSTM.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/net/TzNetManager.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"

namespace {

// What tells one network thread from another: its class, its name and its
// log lines.
struct ThreadKind {
    const char* className;
    const char* taskName;
    const char* startLine;
    bool startsTimer;  // the discussion and node servers get the heartbeat
    const char* logicError;
    const char* stopIssued;
    int stopIssuedLevel;
    const char* notActive;
    // The stop goes before what the thread has queued. Not for the
    // remote-administration server: the console queues its last message to
    // the client just before the stop, and it is written first.
    bool stopsFirst;
};

const ThreadKind kKinds[CTzNetManager::kThreadCount] = {
    {"CTzChatServer", "Chat Server", "KNS121 Start GDF Server.", true, "KNE122 StopChatServer logic error.",
     "KNS122 Request for ChatServer to shutdown issued.", 47, "KNX122 ChatServer Thread not active.", true},
    {"CTzNodeServer", "RSO Server", "KNS123 Start RSO Server.", true, "KNE124 StopRSOServer logic error.",
     "KNS124 Request for RSO Server to shutdown issued.", 47, "KNX124 RSOServer Thread not active.", true},
    {"CTzRAOServer", "RAO Server", "KNS125 Start RAO Server.", false, "KNE129 StopRAOServer logic error.",
     "KNS129 Request for RAO Server to shutdown issued.", 47, "KNX129 RAOServer Thread not active.", false},
    {"CTzRAOClient", "RO Client", "KNS127 Start RO Client.", false, "KNE130 StopRAOClient logic error.",
     "KNS130 Request for RAO Client to shutdown issued.", 43, "KNX130 RAO Client Thread not active.", false},
};

// The heartbeat refreshes the task-list window on every eleventh tick.
constexpr int kTicksPerRefresh = 10;

}  // namespace

// ---------------------------------------------------------------------------
// State

bool CTzNetManager::IsRunning(Thread which) const {
    uint32_t code = 0;
    return m_threads[which] && m_threads[which]->GetExitCode(code) && code == STILL_ACTIVE;
}

CTzThread* CTzNetManager::GetRSOServer() { return IsRunning(kRSOServer) ? m_threads[kRSOServer] : nullptr; }
CTzThread* CTzNetManager::GetRAOServer() { return IsRunning(kRAOServer) ? m_threads[kRAOServer] : nullptr; }
CTzThread* CTzNetManager::GetRAOClient() { return IsRunning(kRAOClient) ? m_threads[kRAOClient] : nullptr; }

bool CTzNetManager::PostToThread(Thread which, unsigned command) {
    return m_threads[which] && m_threads[which]->PostThreadMessage(WM_TZ_SERVER_COMMAND, command, 0);
}

void CTzNetManager::StartNetworkTimer() {
    if (CTzMFrame* frame = m_pApp ? m_pApp->GetMainFrame() : nullptr) frame->StartNetworkTimer(1);
}

// ---------------------------------------------------------------------------
// Start

bool CTzNetManager::StartThread(Thread which) {
    const ThreadKind& kind = kKinds[which];
    if (which == kRSOServer) {
        // A node server whose orderly stop has ended makes room for the new one.
        std::unique_lock lock(m_rsoStopMutex, std::try_to_lock);
        if (lock) FinishRSOStop(0);
    }
    if (m_threads[which] || IsRunning(which)) return false;
    Log(kind.startLine, 3);
    // A class that is not registered cannot start, as a thread that cannot
    // be made.
    const CRuntimeClass* cls = CRuntimeClass::FromName(kind.className);
    CTzThread* thread = cls ? TzBeginThread(cls, THREAD_PRIORITY_ABOVE_NORMAL, true) : nullptr;
    if (kind.startsTimer) StartNetworkTimer();
    if (!thread) return false;
    {
        std::lock_guard lock(m_threadsMutex);
        m_threads[which] = thread;
    }
    thread->SetAutoDelete(false);
    // The remote-administration client, a plain framework thread, keeps its
    // name itself.
    CTzTask* task = dynamic_cast<CTzTask*>(thread);
    if (task) task->m_strName = kind.taskName;
    if (task && m_pApp) m_pApp->AddThread(task, false);
    thread->ResumeThread();
    return true;
}

bool CTzNetManager::StartServers() {
    const uint32_t opt = GetNetOpt(true);
    if (opt & NETOPT_DIAL) return true;
    if ((opt & NETOPT_AUTOSTART) && (opt & NETOPT_CHAT_SERVER)) StartChatServer();
    if (opt & NETOPT_RSO_SERVER) StartRSOServer();
    return true;
}

// ---------------------------------------------------------------------------
// Stop

void CTzNetManager::Release(Thread which, bool deleteNow) {
    std::lock_guard lock(m_threadsMutex);
    CTzThread* thread = m_threads[which];
    m_threads[which] = nullptr;
    // The task manager lists servers without owning them: it forgets the
    // object before anyone deletes it.
    if (CTzTask* task = dynamic_cast<CTzTask*>(thread); task && m_pApp) m_pApp->RemoveThread(task);
    if (deleteNow) delete thread;
}

// The stop command is posted and the thread given a bounded time to end; a
// thread still busy then deletes its own object when it ends. The member is
// cleared either way, and the object is never deleted while its thread runs.
bool CTzNetManager::ForcedStop(Thread which) {
    bool result = false;
    if (AskForcedStop(which, result)) EndForcedStop(which, tz::TickCount() + m_stopWaitMs);
    return result;
}

bool CTzNetManager::AskForcedStop(Thread which, bool& result) {
    const ThreadKind& kind = kKinds[which];
    CTzThread* thread = m_threads[which];
    result = false;
    if (!thread) return false;
    uint32_t code = 0;
    if (!thread->GetExitCode(code)) {
        Log(kind.logicError, 2);
        return false;
    }
    result = true;
    if (code != STILL_ACTIVE) {
        Log(kind.notActive, 10);
        Release(which, true);
        return false;
    }
    thread->SetThreadPriority(THREAD_PRIORITY_ABOVE_NORMAL);
    // Ahead of what the thread has queued: a server takes it before another
    // turn of its socket work.
    const bool posted = kind.stopsFirst ? thread->PostUrgentThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0)
                                        : thread->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
    if (posted) Log(kind.stopIssued, kind.stopIssuedLevel);
    return true;
}

void CTzNetManager::EndForcedStop(Thread which, uint64_t until) {
    const ThreadKind& kind = kKinds[which];
    CTzThread* thread = m_threads[which];
    const uint64_t now = tz::TickCount();
    if (thread->WaitForEnd(until > now ? static_cast<unsigned>(until - now) : 0)) {
        Release(which, true);
        return;
    }
    Release(which, false);
    if (thread->DeleteWhenEnded()) {
        Log(std::string("KNX121 ") + kind.taskName + " did not stop in time; it ends on its own.", 10);
    } else {
        delete thread;  // it ended meanwhile
    }
}

// The orderly stop only asks and returns, so that no caller waits for the
// sessions (the discussion thread, from the moderator's "Stop RSO", must
// go on serving): the node server ends them within its shutdown time and
// ends; the heartbeat, the next start or the end of all servers then report
// the stop and free the object, and force a stop that outlasts the orderly
// stop time. While a stop runs, another one changes nothing.
bool CTzNetManager::StopRSOServer() {
    std::unique_lock lock(m_rsoStopMutex, std::try_to_lock);
    if (!lock) return true;  // a stop is being finished on another thread
    return AskRSOStop();
}

bool CTzNetManager::AskRSOStop() {
    if (FinishRSOStop(0)) return true;
    CTzThread* thread = RSOServerObject();
    if (!thread) return false;
    if (m_rsoStopSince) return true;
    Log("KNS124 Issue request for RSO Server OrderlyShutdown.", 47);
    // Ahead of what the server has queued, so that it stops listening at once.
    if (!thread->PostUrgentThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_ORDERLY_SHUTDOWN, 0))
        return ForcedStop(kRSOServer);
    m_rsoStopSince = std::max<uint64_t>(tz::TickCount(), 1);
    return true;
}

CTzThread* CTzNetManager::RSOServerObject() {
    std::lock_guard lock(m_threadsMutex);
    return m_threads[kRSOServer];
}

bool CTzNetManager::FinishRSOStop(unsigned waitMs) {
    CTzThread* thread = RSOServerObject();
    if (!thread || !m_rsoStopSince) return false;
    const uint64_t elapsed = tz::TickCount() - m_rsoStopSince;
    const unsigned left = elapsed >= m_orderlyStopMs ? 0 : m_orderlyStopMs - static_cast<unsigned>(elapsed);
    if (!thread->WaitForEnd(std::min(waitMs, left))) {
        if (tz::TickCount() - m_rsoStopSince < m_orderlyStopMs) return false;
        m_rsoStopSince = 0;
        Log("KNX124 RSO Server did not stop in order within " + std::to_string(m_orderlyStopMs) + " ms.", 10);
        ForcedStop(kRSOServer);
        return true;
    }
    m_rsoStopSince = 0;
    Log("KNS124 RSO Server has stopped.", 47);
    Release(kRSOServer, true);
    return true;
}

// Every thread is asked first, in the order of the stops, and they end side
// by side: the forced ones within one stop wait from the asking, the node
// server within its orderly stop time (and a stop wait more when it must be
// forced then), so the end of all takes the longest of these, not their sum.
bool CTzNetManager::StopAllServers() {
    const uint64_t until = tz::TickCount() + m_stopWaitMs;
    bool waiting[kThreadCount] = {};
    bool result = false;
    waiting[kChatServer] = AskForcedStop(kChatServer, result);
    std::lock_guard lock(m_rsoStopMutex);
    AskRSOStop();
    waiting[kRAOClient] = AskForcedStop(kRAOClient, result);
    waiting[kRAOServer] = AskForcedStop(kRAOServer, result);
    for (Thread which : {kChatServer, kRAOClient, kRAOServer})
        if (waiting[which]) EndForcedStop(which, until);
    FinishRSOStop(m_orderlyStopMs);
    if (m_bDialled) HangUp();
    return true;
}

// ---------------------------------------------------------------------------
// Heartbeat and the task list

bool CTzNetManager::OnNetTimer(unsigned timerId, intptr_t) {
    if (timerId != NET_TIMER_ID) return false;
    {
        std::unique_lock lock(m_rsoStopMutex, std::try_to_lock);
        if (lock) FinishRSOStop(0);
    }
    PostToThread(kChatServer, SRV_CMD_TICK);
    PostToThread(kRSOServer, SRV_CMD_TICK);
    if (m_pTaskListTask) {
        if (m_nTaskListTicks < kTicksPerRefresh) {
            ++m_nTaskListTicks;
        } else {
            // Posted only while the task manager still lists the task, under
            // its lock, so the window cannot go in between.
            CTzTaskMgr* mgr = m_pApp ? m_pApp->GetTaskMgr() : nullptr;
            if (!mgr || !mgr->PostToTask(m_pTaskListTask, WM_TZ_TASK_COMMAND, TASK_CMD_REFRESH, 0))
                m_pTaskListTask = nullptr;
            m_nTaskListTicks = 0;
        }
    }
    return true;
}

void CTzNetManager::ShowTaskList() {
    CTzTaskMgr* mgr = m_pApp ? m_pApp->GetTaskMgr() : nullptr;
    if (!mgr) return;
    if (m_pTaskListTask && mgr->IsRegistered(m_pTaskListTask)) return;
    m_pTaskListTask = mgr->ShowTaskStatus();
    m_nTaskListTicks = 0;
    if (m_pTaskListTask) StartNetworkTimer();
}

// ---------------------------------------------------------------------------
// Commands to running servers

bool CTzNetManager::WhoAmI() {
    if (IsRunning(kChatServer) && PostToThread(kChatServer, SRV_CMD_WHO_AM_I)) return true;
    return IsRunning(kRSOServer) && PostToThread(kRSOServer, SRV_CMD_WHO_AM_I);
}

bool CTzNetManager::CheckStatus(std::string& text) {
    text.clear();
    bool posted = false;
    for (Thread which : {kChatServer, kRSOServer, kRAOServer})
        if (IsRunning(which) && PostToThread(which, SRV_CMD_CHECK_STATUS)) posted = true;
    return posted;
}

// Without a running discussion server there is no discussion: the user is
// told so rather than left with nothing to see.
void CTzNetManager::ClearDiscussion() {
    if (IsRunning(kChatServer)) {
        PostToThread(kChatServer, SRV_CMD_CLEAR_DISCUSSION);
    } else {
        const char* const none = "KNS133 There is no discussion to clear: the discussion server is not running.";
        Log(none, 3);
        TzMessageBox(none, MB_OK | MB_ICONINFORMATION, "Clear messages");
    }
    Log("KNS133 ClearDiscussion requested.", 47);
}

void CTzNetManager::RunTestFunction() {
    if (IsRunning(kChatServer)) PostToThread(kChatServer, SRV_CMD_RUN_TEST);
    Log("KNS134 RunTestFunction requested.", 47);
}

void CTzNetManager::ToggleChatServer() {
    const bool running = IsChatServerRunning();
    StopChatServer();
    if (!running) StartChatServer();
}

void CTzNetManager::ToggleRSOServer() {
    const bool running = IsRSOServerRunning();
    StopRSOServer();
    if (!running) StartRSOServer();
}

void CTzNetManager::OnUpdateChatServer(CTzCmdUpdate& ui) { ui.SetCheck(IsChatServerRunning() ? 1 : 0); }
void CTzNetManager::OnUpdateRSOServer(CTzCmdUpdate& ui) { ui.SetCheck(IsRSOServerRunning() ? 1 : 0); }

// The node server walks its own sessions under its lock; a node server that
// offers no sessions has none to match.
std::optional<TzSessionInfo> CTzNetManager::FindSessionUser(const std::string& userName) {
    std::lock_guard lock(m_threadsMutex);
    auto* sessions = dynamic_cast<TzNodeSessions*>(m_threads[kRSOServer]);
    return sessions ? sessions->FindSessionUser(userName) : std::nullopt;
}

bool CTzNetManager::ToggleSessionUserOpt(const std::string& userName, uint32_t bits) {
    std::lock_guard lock(m_threadsMutex);
    auto* sessions = dynamic_cast<TzNodeSessions*>(m_threads[kRSOServer]);
    return sessions && sessions->ToggleSessionUserOpt(userName, bits);
}
