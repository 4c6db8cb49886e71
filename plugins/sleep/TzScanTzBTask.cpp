#include "TzScanTzBTask.h"

#include "TzSleepExports.h"
#include "TzSleepModule.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/MessageBox.h"

namespace {

const TzTaskTemplate kSleepTemplate{
    IDD_TZ_SLEEP_PROGRESS, "SleepMode Progress Report", {IDC_TZ_SLEEP_STEP, IDC_TZ_SLEEP_FILE}};

// The task's kind: no lifecycle lines, and the run's worker is started by
// RunSleep, never by the task.
TzTaskKind MakeSleepKind() {
    TzTaskKind kind{};
    kind.taskName = "RunSleepMode";
    kind.block = &TzSleep().control;
    kind.host = &TzSleep().Host();
    kind.startAtInit = false;
    return kind;
}

const TzTaskKind& SleepKind() {
    static const TzTaskKind kind = MakeSleepKind();
    return kind;
}

}  // namespace

CTzScanTzBTask::CTzScanTzBTask() : CTzAnalysisTask(SleepKind()) {}

// A task whose thread could not be made is deleted here at once.
CTzScanTzBTask::~CTzScanTzBTask() { TzSleep().ForgetTask(this); }

bool CTzScanTzBTask::InitInstance() {
    m_window = TzGetTaskWindowFactory().CreateTaskWindow(kSleepTemplate, this);
    if (!m_window) return false;
    m_window->SetLine(IDC_TZ_SLEEP_STEP, "SleepMode has started");
    m_window->Show();
    m_sink = std::make_shared<TzWindowSink>(GetHandle());
    TzSleep().SetProgress(m_sink);
    CTzNetMsg msg;
    msg.m_nType = TzSleep().savedOptions.load();
    TzRunSleep(&msg);
    return true;
}

void CTzScanTzBTask::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_TASK_COMMAND) {
        OnTaskCommand(wParam, lParam);
    } else if (message == WM_CLOSE || (message == WM_COMMAND && wParam == static_cast<TzWParam>(IDCANCEL))) {
        OnDestroy();
    } else if (message == kTzProgressMessage && m_sink && m_window) {
        m_sink->Apply(*m_window);
    }
}

void CTzScanTzBTask::OnTaskCommand(TzWParam command, TzLParam) {
    if (command != TASK_CMD_STOP) return;
    if (TzSleepProduction()) TzSleepLog("LNS121 TzScanTzBTask::StopSubTask.", 1);
    if (m_window) PostThreadMessage(WM_CLOSE, 0, 0);
    else PostQuitMessage(0);
}

// The dialog goes: it is withdrawn as the run's progress, its window is
// destroyed and the task ends.
void CTzScanTzBTask::OnDestroy() {
    if (!m_window) return;
    TzSleep().SetProgress(nullptr);
    if (m_sink) m_sink->Detach();
    m_window.reset();
    PostQuitMessage(0);
}

int CTzScanTzBTask::ExitInstance() {
    // The worker is stopped before the dialog's logic goes; the wait is
    // bounded and made here on the task thread.
    TzStopSleep(nullptr);
    TzSleep().SetProgress(nullptr);
    if (m_sink) m_sink->Detach();
    m_sink.reset();
    m_window.reset();
    TzSleep().ForgetTask(this);
    return CTzAnalysisTask::ExitInstance();
}
