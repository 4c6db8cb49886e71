#include "tz/core/TzTaskMgr.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"
#include "tz/kb/TzMessages.h"
#include "tz/core/TzSTM.h"
#include "tz/core/TzTask.h"
#include "tz/platform/MessageBox.h"

TZ_IMPLEMENT_DYNCREATE(CTzTaskMgr, CObject)
TZ_IMPLEMENT_COMPONENT(CTzTaskMgr)

namespace {

constexpr uint32_t kSupTimingLines = 0x100;
// How long the stop-all and the shut-down wait before asking again.
constexpr unsigned kStopWaitMs = 2000;
constexpr int kPollMs = 100;
constexpr int kPollsPerQuestion = 20;
const char* const kContinueQuestion = "SHS126 Continue to wait for Tasks to end?";

std::string Identity(const CTzTask* task) { return std::to_string(reinterpret_cast<uintptr_t>(task)); }

std::string NotEnded(std::size_t count) { return "SHX126 [" + std::to_string(count) + "] Tasks have not ended."; }

bool AskContinueWaiting() { return TzMessageBox(kContinueQuestion, MB_YESNO | MB_ICONQUESTION) != IDNO; }

}  // namespace

CTzTaskMgr::CTzTaskMgr() : m_pApp(TzGetApp()) {}

CTzTaskMgr::~CTzTaskMgr() {
    Log("SHS990 TzTaskMgr Lock Count " + std::to_string(m_lockCount.load()) + ".", 20);
    std::string status;
    LogStatus(status);
    Log(status, 20);
}

void CTzTaskMgr::Log(const std::string& text, int level) const {
    // A server's connection that proved nothing has the lines of its task
    // limited (TzDetailLinesTo), those of the task's start and end too.
    if (TzDetailLinesTo::Route(text, level)) return;
    if (m_pApp) m_pApp->LogMsg(text, level);
}

void CTzTaskMgr::Timing(const char* name, const char* mark) const {
    if (m_pApp && m_pApp->IsSupOpt(kSupTimingLines)) m_pApp->LogTiming(name, mark, 25);
}

int CTzTaskMgr::TzLock() {
    if (m_pApp && m_pApp->IsOpt(TZOPT_TEST)) Log("SHS127 TzTaskMgr::TzLock.", 62);
    ++m_lockCount;
    if (!m_mutex.Lock()) {
        Log("SHS127 TzTaskMgr::TzLock non zero RC.", 2);
        return 1;
    }
    return 0;
}

void CTzTaskMgr::TzUnLock() {
    m_mutex.Unlock();
    if (m_pApp && m_pApp->IsOpt(TZOPT_TEST)) Log("SHS128 TzTaskMgr::TzUnLock.", 62);
}

void CTzTaskMgr::AddThread(CTzTask* task, bool ordinary) {
    if (!task) return;
    if (!ordinary) task->m_nSrvLevel = TZ_TASK_SERVER_LEVEL;
    // A listed task must not vanish under the registry: its object is
    // deleted only once it is off the list.
    task->SetAutoDelete(false);
    TzLock();
    m_tasks.push_back(task);
    ++m_count;
    TzUnLock();
    Log("SHS129 TzTaskMgr::AddThread " + Identity(task) + " to List.", 25);
    Log("SHS129 TzTaskMgr::AddThread [" + task->m_strName + "] to List.", 33);
    ++m_adds;
}

bool CTzTaskMgr::IsRegistered(CTzTask* task) {
    if (!task) return false;
    TzLock();
    bool listed = std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end();
    TzUnLock();
    return listed;
}

bool CTzTaskMgr::PostToTask(CTzTask* task, unsigned message, TzWParam wParam, TzLParam lParam) {
    if (!task) return false;
    TzLock();
    bool posted = std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end() &&
                  task->PostThreadMessage(message, wParam, lParam);
    TzUnLock();
    return posted;
}

int CTzTaskMgr::RemoveThread(CTzTask* task) {
    Timing("TzTaskMgr::RemoveThread", "S");
    TzLock();
    auto it = std::find(m_tasks.begin(), m_tasks.end(), task);
    bool listed = it != m_tasks.end();
    if (listed) {
        m_tasks.erase(it);
        --m_count;
    }
    TzUnLock();

    if (listed && task && task->m_nSrvLevel != TZ_TASK_SERVER_LEVEL) {
        uint32_t code;
        if (!task->GetExitCode(code)) {
            ++m_failedQueries;
            Log("SHE125 RemoveThread: exception.", 2);
        } else if (code == STILL_ACTIVE && task->DeleteWhenEnded()) {
            task->SetThreadPriority(THREAD_PRIORITY_HIGHEST);
            Log("SHS125 RemoveThread: Active Thread [" + Identity(task) + "].", 25);
            Log("SHS125 RemoveThread: Active Thread [" + task->m_strName + "].", 33);
        } else {
            Log("SHS125 RemoveThread: Delete Inactive Thread [" + Identity(task) + "].", 25);
            Log("SHS125 RemoveThread: Delete Inactive Thread [" + task->m_strName + "].", 33);
            delete task;
        }
    }
    Timing("TzTaskMgr::RemoveThread", "E");
    return listed ? 1 : 0;
}

void CTzTaskMgr::StopThreads() {
    Timing("TzTaskMgr::StopThreads", "S");
    std::string status;
    LogStatus(status);
    TzLock();
    while (!m_tasks.empty()) {
        CTzTask* task = m_tasks.front();
        m_tasks.pop_front();
        --m_count;
        TzUnLock();
        // Suspending, resuming and waiting happen without the lock: an
        // ending task calls RemoveThread, which takes it.
        if (task) StopTask(task);
        TzLock();
    }
    TzUnLock();
    WaitForEndingTasks();
    Timing("TzTaskMgr::StopThreads", "E");
}

void CTzTaskMgr::StopTask(CTzTask* task) {
    if (task->m_nSrvLevel == TZ_TASK_SERVER_LEVEL) return;  // the network manager stops servers
    task->SuspendThread();
    uint32_t code;
    if (!task->GetExitCode(code)) {
        ++m_failedQueries;
        Log("SHE123 StopThreads: logic error.", 2);
        task->ResumeThread();
        return;
    }
    if (code != STILL_ACTIVE) {
        Log("SHS123 StopThreads: Thread not active.", 25);
        delete task;
        return;
    }
    task->SetThreadPriority(THREAD_PRIORITY_ABOVE_NORMAL);
    task->PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0);
    Log("SHS123 StopThreads: Requested Thread " + Identity(task) + " to stop.", 25);
    task->ResumeThread();
    if (WaitForStop(task) || !task->DeleteWhenEnded()) delete task;
}

// True once the task has ended; false when the user gave up on it, which
// leaves it running (it then deletes itself when it ends).
bool CTzTaskMgr::WaitForStop(CTzTask* task) {
    while (!task->WaitForEnd(kStopWaitMs)) {
        if (!AskContinueWaiting()) {
            Log(NotEnded(1), 2);
            return false;
        }
    }
    return true;
}

bool CTzTaskMgr::WaitOnTasks() {
    if (!m_pApp) return false;
    Log("SHS126 S TzTaskMgr::WaitOnTasks", 25);
    std::size_t listed = m_count.load();
    if (listed == 0) Log("SHS126 No wait required.", 25);
    int polls = 0;
    while (listed != 0) {
        if (polls >= kPollsPerQuestion) {
            if (!AskContinueWaiting()) {
                Log(NotEnded(listed), 2);
                break;
            }
            polls = 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        ++polls;
        listed = m_count.load();
    }
    WaitForEndingTasks();
    Log("SHS126 E TzTaskMgr::WaitOnTasks", 25);
    return true;
}

// A task off the list may still be ending on its own thread (its
// ExitInstance, its deletion, its last log lines); what it uses must stay
// until it is done, as long as it does not take too long.
void CTzTaskMgr::WaitForEndingTasks() const {
    if (!TzWaitForEndingThreads(kStopWaitMs)) Log(NotEnded(TzEndingThreads()), 2);
}

CTzTaskMgr::Counts CTzTaskMgr::CountTasks(std::string* list) {
    Counts counts;
    TzLock();
    for (CTzTask* task : m_tasks) {
        uint32_t code;
        if (!task->GetExitCode(code)) {
            ++counts.failed;
            continue;
        }
        bool active = code == STILL_ACTIVE;
        ++(active ? counts.active : counts.inactive);
        if (list) {
            *list += task->m_nSrvLevel == TZ_TASK_SERVER_LEVEL ? "N" : "M";
            *list += active ? "A - " : "I - ";
            *list += task->m_strName + "\r\n";
        }
    }
    TzUnLock();
    return counts;
}

std::string CTzTaskMgr::StatusLine(const char* code, std::size_t listed, const Counts& counts, int failed) const {
    return std::string(code) + " TaskMgr Status: " + std::to_string(m_adds.load()) + " " + std::to_string(listed) +
           " " + std::to_string(counts.active) + " " + std::to_string(counts.inactive) + " 0 " +
           std::to_string(failed) + " Threads are active.";
}

int CTzTaskMgr::LogStatus(std::string& text) {
    std::size_t listed = m_count.load();
    Counts counts = CountTasks(nullptr);
    text = StatusLine("SHS130", listed, counts, m_failedQueries.load() + counts.failed);
    Log(text, 1);
    text += "\n";
    return 1;
}

void CTzTaskMgr::ShowActiveTasks(std::string& text, std::string& title) {
    std::size_t listed = m_count.load();
    Counts counts = CountTasks(&text);
    text += "\r\n" + StatusLine("SHS131", listed, counts, counts.failed);
    title = "ShowActiveTasks";
}

CTzSTM* CTzTaskMgr::ShowTaskStatus() {
    std::string text, title;
    ShowActiveTasks(text, title);
    return StartSubTask(text, title);
}

CTzSTM* CTzTaskMgr::StartSubTask(const std::string& text, const std::string& title) {
    std::string dateTime;
    if (m_pApp) m_pApp->GetDateTimeText(dateTime);
    auto* monitor = static_cast<CTzSTM*>(TzBeginThread(TZ_RUNTIME_CLASS(CTzSTM), THREAD_PRIORITY_BELOW_NORMAL, true));
    if (!monitor) return nullptr;
    monitor->SetAutoDelete(false);
    monitor->m_strText = text;
    monitor->m_strCaption = "SHS131 " + title + " At " + dateTime;
    monitor->m_nDlgId = IDD_TZ_STATUS;
    monitor->m_nMode = TZ_STM_TASK_STATUS;
    monitor->m_strName = "TzTaskMgr " + title;
    if (m_pApp)
        m_pApp->AddThread(monitor, true);
    else
        AddThread(monitor, true);
    monitor->ResumeThread();
    return monitor;
}

void CTzTaskMgr::OnAppCommand(intptr_t command) {
    if (command == APP_CMD_STOP_RAO_CLIENT) CloseRAOView();
}

void CTzTaskMgr::SetRAOViewFinder(std::function<TzMessageTarget*()> finder) { m_findRAOView = std::move(finder); }

void CTzTaskMgr::CloseRAOView() {
    if (!m_findRAOView) return;
    if (TzMessageTarget* view = m_findRAOView()) view->PostMessage(WM_TZ_CLOSE_RAO_VIEW, 0, 0);
}
