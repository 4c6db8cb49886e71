// The sleep-mode plug-in's module state, one copy per process, reset when
// the library is attached: the run control block (stop word and option
// word) that the ScanAllFiles worker reads, the worker thread, the running
// flag, the sleep-mode task and its saved options, and the progress dialog
// the worker writes its lines into.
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
#include <thread>
#include <vector>

#include "tz/platform/Thread.h"

inline constexpr int32_t TZ_SLEEP_IDLE = 0;
inline constexpr int32_t TZ_SLEEP_STOP = 1;
inline constexpr int32_t TZ_SLEEP_RUNNING = 2;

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

// The run control block: the stop word (0 idle, 2 running, 1 stop requested)
// and the option word of the current run.
struct TzSleepControl {
    std::atomic<int32_t> stop{TZ_SLEEP_IDLE};
    std::atomic<uint32_t> options{0};
    bool Stopped() const { return stop.load() == TZ_SLEEP_STOP; }
};

// Where the worker's progress lines go: the sleep-mode task's dialog. Calls
// are safe from any thread and return at once.
class TzSleepProgress {
public:
    virtual ~TzSleepProgress() = default;
    virtual void SetLine(int control, const std::string& text) = 0;
};

class CTzScanTzBTask;

class TzSleepModule {
public:
    TzSleepControl control;
    std::atomic<bool> running{false};
    std::atomic<uint32_t> savedOptions{0};

    // Resets the state at attach.
    void Reset();

    // The progress dialog, published by the dialog and withdrawn when it goes.
    void SetProgress(std::shared_ptr<TzSleepProgress> progress);
    void ShowLine(int control, const std::string& text);

    // The sleep-mode task, kept as its thread's handle (posting to a task
    // that has ended does nothing). SetTask refuses (false) while one is set.
    bool HasTask();
    bool SetTask(CTzScanTzBTask* task, TzThreadHandle handle);
    // Forgets the task and gives its handle (empty without a task).
    TzThreadHandle TakeTask();
    // Forgets the task only when it is still `task`.
    void ForgetTask(CTzScanTzBTask* task);
    // Waits up to timeoutMs for the last task's thread to end.
    bool WaitForTask(unsigned timeoutMs);

    // The worker thread. Start is refused (false) while a worker object
    // exists or when the thread cannot be made.
    bool HasWorker();
    // A worker object exists and its procedure has not ended.
    bool IsWorkerActive();
    // A stopped worker that had not ended when its stop wait gave up.
    bool IsAnyRetired();
    // Waits up to timeoutMs until no worker procedure runs; true when so.
    bool WaitWorkerEnded(unsigned timeoutMs);
    bool StartWorker(void (*proc)(TzSleepControl*));
    // Requests a stop of the running worker and waits up to waitMs for it to
    // end (no wait with 0). The worker object is forgotten either way; one
    // that did not end yet is kept aside until JoinAll. Returns 0 when there
    // was no worker, 1 when it was still running, 2 when it had ended.
    int StopWorker(unsigned waitMs);
    // Before the library goes: stops the worker and joins every thread.
    void JoinAll();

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
    struct Worker {
        std::thread thread;
        bool ended = false;
    };
    void ReapLocked();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::shared_ptr<Worker> m_worker;
    std::vector<std::shared_ptr<Worker>> m_retired;
    std::shared_ptr<TzSleepProgress> m_progress;
    CTzScanTzBTask* m_task = nullptr;
    TzThreadHandle m_taskHandle;
    TzThreadHandle m_lastTask;
    std::atomic<int> m_scale{100};
    int m_hold = 0;
    bool m_arrived = false;
};

TzSleepModule& TzSleep();

// The application's production option: the plug-in's start and step lines.
bool TzSleepProduction();
void TzSleepLog(const std::string& text, int level);
