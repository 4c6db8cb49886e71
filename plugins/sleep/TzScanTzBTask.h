// The sleep-mode task: a task of the analysis-task layer (level 1,
// "RunSleepMode", TzAnalysisTask.h) that owns the modeless progress dialog
// 282 "SleepMode Progress Report" and starts the run through RunSleep. The
// worker belongs to RunSleep, not to the task.
//
//   export (caller's thread)   makes the task, which the plug-in's host
//                              starts suspended, registers and resumes
//   task thread                shows the dialog, publishes it as the run's
//                              progress, calls RunSleep; ends when the
//                              dialog goes
//   user-interface thread      the dialog's window (TzTaskWindow.h)
//
// The dialog goes by Cancel, its close box, or the task's stop command
// (TASK_CMD_STOP, which the worker posts through StopSleepMode when its run
// ends). The task's exit stops the worker (a bounded wait on the task
// thread) and only then lets the dialog's logic go.
#pragma once

#include <memory>

#include "TzAnalysisTask.h"

class CTzScanTzBTask : public CTzAnalysisTask {
public:
    CTzScanTzBTask();
    ~CTzScanTzBTask() override;

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;
    void OnTaskCommand(TzWParam command, TzLParam arg) override;

private:
    void OnDestroy();

    std::unique_ptr<TzTaskWindow> m_window;
    std::shared_ptr<TzWindowSink> m_sink;
};
