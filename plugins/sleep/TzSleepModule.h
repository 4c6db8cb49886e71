// The sleep-mode plug-in's module state, one copy per process, reset when
// the library is attached: the run control block (stop word and option
// word) that the ScanAllFiles worker reads, the worker thread, the running
// flag, the sleep-mode task and its saved options, and the progress dialog
// the worker writes its lines into. The block, the worker thread, the task
// threads and the dialog's window are the analysis-task layer's
// (TzWorker.h, TzAnalysisTask.h, TzTaskWindow.h).
//
// Waits of the run (the pauses between deletions and in portable-device
// mode) go through TzSleepPause: they scale with the module's time scale
// (tests set it to 0) and end early when a stop is requested.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "TzAnalysisTask.h"
#include "TzWorker.h"
#include "tz/platform/Thread.h"

// Option bits of a run (the profile value "Options"/"SleepOpt" ORed with the
// caller's type word).
inline constexpr uint32_t TZ_SLEEP_ADD_WORDS = 0x1;
inline constexpr uint32_t TZ_SLEEP_ONE_SUBJECT = 0x2;
inline constexpr uint32_t TZ_SLEEP_VERIFY_SPELLING = 0x4;
inline constexpr uint32_t TZ_SLEEP_CLEAR_BAD_NODES = 0x8;
inline constexpr uint32_t TZ_SLEEP_ALIAS_LIST = 0x10;
inline constexpr uint32_t TZ_SLEEP_TOC = 0x20;
inline constexpr uint32_t TZ_SLEEP_NODE_INDEX = 0x40;
inline constexpr uint32_t TZ_SLEEP_NORMALIZE_POINTERS = 0x100;
inline constexpr uint32_t TZ_SLEEP_NORMALIZE_TITLES = 0x200;
inline constexpr uint32_t TZ_SLEEP_NORMALIZE_NODES = 0x400;
inline constexpr uint32_t TZ_SLEEP_NORMALIZE_TZB = 0x800;
inline constexpr uint32_t TZ_SLEEP_SERIAL_POINTERS = 0x1000;
inline constexpr uint32_t TZ_SLEEP_APPLY = 0x10000;
inline constexpr uint32_t TZ_SLEEP_INTERACTIVE = 0x1000000;

inline constexpr const char* kTzSleepSection = "Options";
inline constexpr const char* kTzSleepKey = "SleepOpt";

// Template 282 "SleepMode Progress Report": the current step and the file
// being processed.
inline constexpr int IDD_TZ_SLEEP_PROGRESS = 282;
inline constexpr int IDC_TZ_SLEEP_STEP = 1066;
inline constexpr int IDC_TZ_SLEEP_FILE = 1067;

// The run control block: the worker block, whose state word is the stop word
// (0 idle, 2 running, 1 stop requested; a start claims it), and the option
// word of the current run.
struct TzSleepControl : TzWorkerBlock {
    std::atomic<uint32_t> options{0};
    bool Stopped() const { return IsStopRequested(); }
};

class CTzScanTzBTask;

class TzSleepModule {
public:
    TzSleepControl control;
    std::atomic<bool> running{false};
    std::atomic<uint32_t> savedOptions{0};

    // Resets the state at attach.
    void Reset();

    // The plug-in's task and worker threads.
    TzTaskHost& Host() { return m_host; }

    // The progress dialog, published by the dialog and withdrawn when it
    // goes; the worker writes its lines into the one published now.
    void SetProgress(std::shared_ptr<TzProgressSink> progress) { control.SetSink(std::move(progress)); }
    void ShowLine(int id, const std::string& text);

    // The sleep-mode task, kept as its thread's handle (posting to a task
    // that has ended does nothing). SetTask refuses (false) while one is set.
    bool HasTask();
    bool SetTask(CTzScanTzBTask* task, TzThreadHandle handle);
    // Forgets the task and gives its handle (empty without a task).
    TzThreadHandle TakeTask();
    // Forgets the task only when it is still `task`.
    void ForgetTask(CTzScanTzBTask* task);

    // The worker object: from a successful start until a stop forgets it.
    bool HasWorker();
    // A worker object exists and its procedure has not ended.
    bool IsWorkerActive();
    // Waits up to timeoutMs until the last worker's procedure has ended.
    bool WaitWorkerEnded(unsigned timeoutMs);
    // Claims the block and starts proc, which runs also when a stop comes
    // before it begins; refused (false) while a worker
    // object exists, while the block is held (by a stopped worker that has
    // not ended) or when the thread cannot be made.
    bool StartWorker(TzWorkerProc proc);
    enum class Stop { None, Ended, Requested, StillRunning };
    // Requests a stop of the running worker and waits up to waitMs for it to
    // end (no wait with 0). The worker object is forgotten either way; its
    // thread stays with the host's workers until it ends. None: no worker;
    // Ended: it had ended; Requested: asked to stop (and ended within a
    // wait); StillRunning: it had not ended when the wait gave up.
    Stop StopWorker(unsigned waitMs);

    // The time scale of the run's pauses, in percent (100: real time).
    void SetTimeScale(int percent) { m_scale.store(percent < 0 ? 0 : percent); }
    // Waits ms (scaled); true when it ended early because a stop was
    // requested (or was requested before).
    bool Pause(unsigned ms);
    // Wakes the pauses (a stop was requested).
    void WakePauses();

    // For tests: while held at a point (1 the worker's start, 2 before the
    // normalise pass; 0 none), the worker waits there until released or
    // stopped. Arrived tells whether it waits there now.
    void Hold(int point);
    void WaitWhileHeld(int point);
    bool Arrived();

private:
    TzTaskHost m_host;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::shared_ptr<TzWorkerRun> m_worker;
    std::shared_ptr<TzWorkerRun> m_lastWorker;
    CTzScanTzBTask* m_task = nullptr;
    TzThreadHandle m_taskHandle;
    std::atomic<int> m_scale{100};
    int m_hold = 0;
    bool m_arrived = false;
};

TzSleepModule& TzSleep();

// The application's production option: the plug-in's start and step lines.
bool TzSleepProduction();
void TzSleepLog(const std::string& text, int level);
