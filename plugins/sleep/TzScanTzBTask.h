// The sleep-mode task: a task thread (level 1, "RunSleepMode") that owns the
// modeless progress dialog 282 "SleepMode Progress Report" and starts the
// run through RunSleep. The worker belongs to RunSleep, not to the task.
//
//   export (caller's thread)   makes the task suspended, registers, resumes
//   task thread                shows the dialog, publishes it as the run's
//                              progress, calls RunSleep; ends when the
//                              dialog goes
//   user-interface thread      the dialog's window (Qt), when one runs
//
// The dialog goes by Cancel, its close box, or the task's stop command
// (TASK_CMD_STOP, which the worker posts through StopSleepMode when its run
// ends). The task's exit stops the worker (a bounded wait on the task
// thread) and only then lets the dialog go.
#pragma once

#include <memory>

#include "tz/core/TzTask.h"

class TzSleepWindow;

class CTzScanTzBTask : public CTzTask {
public:
    CTzScanTzBTask() = default;
    ~CTzScanTzBTask() override;

    // Makes the task suspended, names and registers it and resumes it;
    // null when the thread cannot be made.
    static CTzScanTzBTask* Start();

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

private:
    void StopSubTask();
    void OnDialogDestroyed();

    std::shared_ptr<TzSleepWindow> m_window;
};

// For tests: the next task's thread cannot be made.
void TzFailNextSleepTask();
