#include "TzScanTzBTask.h"

#include <atomic>

#include "TzSleepExports.h"
#include "TzSleepModule.h"
#include "TzSleepWindow.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"

namespace {
std::atomic<bool> g_failNextTask{false};
}  // namespace

void TzFailNextSleepTask() { g_failNextTask = true; }

CTzScanTzBTask::~CTzScanTzBTask() = default;

CTzScanTzBTask* CTzScanTzBTask::Start() {
    if (g_failNextTask.exchange(false)) return nullptr;
    auto* task = new CTzScanTzBTask;
    if (!task->CreateThread(true, THREAD_PRIORITY_NORMAL)) {
        delete task;
        return nullptr;
    }
    task->SetAutoDelete(false);
    task->m_strName = "RunSleepMode";
    if (CTzApp* app = TzGetApp()) app->AddThread(task, true);
    return task;
}

bool CTzScanTzBTask::InitInstance() {
    m_window = TzSleepWindow::Create(this);
    if (!m_window) return false;
    m_window->SetLine(IDC_TZ_SLEEP_STEP, "SleepMode has started");
    TzSleep().SetProgress(m_window);
    CTzNetMsg msg;
    msg.m_nType = TzSleep().savedOptions.load();
    TzRunSleep(&msg);
    return true;
}

void CTzScanTzBTask::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_TASK_COMMAND) {
        if (wParam == TASK_CMD_STOP) StopSubTask();
    } else if (message == WM_CLOSE) {
        OnDialogDestroyed();
    } else {
        CTzTask::OnThreadMessage(message, wParam, lParam);
    }
}

void CTzScanTzBTask::StopSubTask() {
    if (TzSleepProduction()) TzSleepLog("LNS121 TzScanTzBTask::StopSubTask.", 1);
    if (m_window) m_window->Close();
    else PostQuitMessage(0);
}

// The dialog went: it is withdrawn as the run's progress and the task ends.
void CTzScanTzBTask::OnDialogDestroyed() {
    TzSleep().SetProgress(nullptr);
    PostQuitMessage(0);
}

int CTzScanTzBTask::ExitInstance() {
    // The worker is stopped before the dialog goes; the wait is bounded and
    // made here on the task thread.
    TzStopSleep(nullptr);
    TzSleep().SetProgress(nullptr);
    if (m_window) m_window->Release();
    m_window.reset();
    TzSleep().ForgetTask(this);
    if (CTzApp* app = TzGetApp()) app->RemoveThread(this);
    return CTzTask::ExitInstance();
}
