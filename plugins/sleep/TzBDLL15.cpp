// The sleep-mode plug-in TzBDLL15: the unattended maintenance run over every
// topic of the knowledge base (TzSleepRun.h), its task with the progress
// dialog 282 (TzScanTzBTask.h), the same repairs on the open topic, and the
// share-level audit of all pointers. Exports: TzSleepExports.h.
#include <atomic>

#include "TzQtTaskWindows.h"
#include "TzScanTzBTask.h"
#include "TzSleepExports.h"
#include "TzSleepModule.h"
#include "TzSleepRun.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PluginExport.h"

namespace {

uint32_t TypeWord(void* arg) { return arg ? static_cast<CTzNetMsg*>(arg)->m_nType : 0; }

// The dialog's Qt windows, installed at attach when a QApplication runs.
bool g_qtWindows = false;
std::atomic<bool> g_failNextTask{false};

}  // namespace

int TzRunSleep(void* arg) {
    if (TzSleepProduction()) TzSleepLog("LNS120 RunSleep is Starting.", 3);
    TzSleepModule& sleep = TzSleep();
    if (sleep.running.load()) return 0;
    // A worker whose stop wait gave up still holds the control block.
    if (sleep.HasWorker() || sleep.control.State() != TZ_WORKER_IDLE) return -2;
    sleep.control.options.store(TypeWord(arg));
    // Set before the worker starts: a worker that ends at once clears it.
    sleep.running.store(true);
    // The start line goes before the worker runs: one that ends at once logs
    // its own lines after it.
    TzSleepLog("LNS120 ScanAllFiles is Starting.", 3);
    if (!sleep.StartWorker(&TzScanAllFilesWorker)) {
        sleep.running.store(false);
        TzSleepLog(kTzWorkerNotStarted, 2);
        return -2;
    }
    return 2;
}

int TzStopSleep(void*) {
    if (TzSleepProduction()) TzSleepLog("LNS123 StopSleep is Starting.", 3);
    TzSleepModule& sleep = TzSleep();
    if (!sleep.HasWorker()) return 0;
    // The user-interface thread never waits for the worker: it only asks it
    // to stop; the worker then ends by itself.
    if (sleep.IsWorkerActive()) TzSleepLog("LNS123 Request for ScanAllFiles to shutdown issued.", 25);
    else TzSleepLog("LNX123 ScanAllFiles Thread not active.", 25);
    if (sleep.StopWorker(TzIsUiThread() ? 0 : kTzSleepStopWaitMs) == TzSleepModule::Stop::StillRunning)
        TzSleepLog("LNE123 Stop ScanAllFiles logic error.", 2);
    return 0;
}

int TzRunSleepMode(void* arg) {
    if (TzSleepProduction()) TzSleepLog("LNS136 RunSleepMode is Starting.", 3);
    TzSleepModule& sleep = TzSleep();
    if (sleep.HasTask()) return -4;
    sleep.savedOptions.store(TypeWord(arg));
    // Known as the task before its thread runs, so that its exit forgets it.
    auto* task = new CTzScanTzBTask;
    if (!sleep.SetTask(task, task->GetHandle())) {
        delete task;
        return -4;
    }
    if (g_failNextTask.exchange(false)) sleep.Host().FailNextStart();
    return sleep.Host().Start(task) ? 4 : -4;
}

int TzStopSleepMode(void*) {
    if (TzSleepProduction()) TzSleepLog("LNS137 StopSleepMode is Starting.", 3);
    TzThreadHandle task = TzSleep().TakeTask();
    if (!task) return -5;
    task.PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_STOP, 0);
    return 5;
}

// Each attach starts with an idle module.
TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    TzSleep().Reset();
    g_qtWindows = TzInstallQtTaskWindows();
    return 1;
}

// The task is told to stop and the worker is stopped and joined before the
// library goes.
TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    TzSleepModule& sleep = TzSleep();
    TzStopSleepMode(nullptr);
    sleep.StopWorker(0);
    TzWorkerBlock* blocks[] = {&sleep.control};
    const bool ended = TzEndTasks(sleep.Host(), blocks, 1, 10000);
    // The dialog's last work queued to the user-interface thread runs before
    // the library (and the window library with it) goes.
    TzFlushUiThread(5000);
    if (g_qtWindows) TzRemoveQtTaskWindows();
    g_qtWindows = false;
    return ended ? 1 : 0;
}

TZ_PLUGIN_EXPORT int RunSleep(void* arg) { return TzRunSleep(arg); }
TZ_PLUGIN_EXPORT int StopSleep(void* arg) { return TzStopSleep(arg); }
TZ_PLUGIN_EXPORT int RunSleepMode(void* arg) { return TzRunSleepMode(arg); }
TZ_PLUGIN_EXPORT int StopSleepMode(void* arg) { return TzStopSleepMode(arg); }
TZ_PLUGIN_EXPORT int ScanOneTopic(void* arg) { return TzScanOneTopic(static_cast<CTzNetMsg*>(arg)); }
TZ_PLUGIN_EXPORT int ScanAllPointers(void* arg) { return TzScanAllPointers(static_cast<CTzNetMsg*>(arg)); }

#ifdef TZ_PLUGIN_TEST_DOORS
// For the tests: the time scale of the run's pauses in percent.
TZ_PLUGIN_EXPORT int SleepTimeScale(void* percent) {
    TzSleep().SetTimeScale(static_cast<int>(reinterpret_cast<intptr_t>(percent)));
    return 1;
}

// For the tests: while held at a point (argument: 1 the worker's start, 2
// before the normalise pass, 0 none), a worker waits there until released
// or stopped.
TZ_PLUGIN_EXPORT int SleepHold(void* point) {
    TzSleep().Hold(static_cast<int>(reinterpret_cast<intptr_t>(point)));
    return 1;
}

// For the tests: 1 while a worker waits at its hold point.
TZ_PLUGIN_EXPORT int SleepArrived(void*) { return TzSleep().Arrived() ? 1 : 0; }

// For the tests: whether a worker runs (1) or not (0).
TZ_PLUGIN_EXPORT int SleepRunning(void*) { return TzSleep().running.load() ? 1 : 0; }

// For the tests: waits (up to 20 s) until the worker has ended and the last
// task's thread too; 1 when so.
TZ_PLUGIN_EXPORT int SleepWaitIdle(void*) {
    return TzSleep().WaitWorkerEnded(20000) && TzSleep().Host().WaitForTasks(20000) ? 1 : 0;
}

// For the tests: the next RunSleepMode cannot make its task thread.
TZ_PLUGIN_EXPORT int SleepFailNextTask(void*) {
    g_failNextTask = true;
    return 1;
}
#endif
