// The analysis task: a task thread that owns one modeless progress dialog
// (template 144) whose worker does the long work.
//
//   export (caller's thread)  claims the kind's block and starts the task
//   task thread               runs the dialog's logic and its message loop
//   worker thread             does the work, reports through the block's
//                             sink, polls the state word
//   user-interface thread     makes and changes the dialog's window
//
// The dialog lets its worker go (StopWorker) when it is destroyed: by the
// worker's own close request at the end, by Cancel, by its close box, or by
// the task's stop command (TASK_CMD_STOP, the application's stop-all).
//
// Every kind names its lifecycle lines; they are logged at level 43 (start
// 3, stop request 25, not active 10, stop time-out 2) in this order on a
// normal end: not active, dialog destroyed, PostNcDestroy, ExitInstance,
// task released.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TzTaskWindow.h"
#include "TzWorker.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskList.h"

inline constexpr int TZ_TASK_LEVEL = 1;
inline constexpr int TZ_LOG_LIFECYCLE = 43;

// What one plug-in holds for its tasks: its worker threads, its started
// task threads and a count of its live task objects, so that the plug-in
// can end them all before it is unloaded.
class CTzAnalysisTask;

class TzTaskHost {
public:
    TzWorkers& Workers() { return m_workers; }
    // Starts a task of the plug-in (tz/core/TzTaskList.h: suspended at
    // normal priority, registered, resumed); false when its thread cannot
    // be made, the task deleted then.
    bool Start(CTzTask* task);
    // For tests: the next start cannot make its thread.
    void FailNextStart() { m_threads.FailNextStart(); }
    void TaskBorn(CTzAnalysisTask* task);
    void TaskGone(CTzAnalysisTask* task);
    int LiveTasks() const;
    // Posts the task command (WM_TZ_TASK_COMMAND) to every running task of
    // the plug-in; StopTasks posts TASK_CMD_STOP.
    void PostToTasks(unsigned command);
    void StopTasks();
    // Waits up to timeoutMs until no task object of the plug-in lives and
    // every task thread has ended: a task's destructor runs in the plug-in's
    // code, so the library may be unloaded only once the thread is past it.
    bool WaitForTasks(unsigned timeoutMs);

private:
    TzWorkers m_workers;
    TzTaskList m_threads;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::set<CTzAnalysisTask*> m_tasks;
};

// One kind of analysis task: its block, worker, host and log lines (a null
// line is not written).
struct TzTaskKind {
    const char* taskName;          // the task's name, e.g. "TzBuildTablesTask"
    TzWorkerBlock* block;
    TzWorkerProc worker;
    TzTaskHost* host;
    const char* taskCreated[2];    // task constructed
    const char* taskReleased[2];   // task destroyed
    const char* exitLine;          // ExitInstance
    const char* dlgCreated;
    const char* dlgCancel;
    const char* dlgDestroy;
    const char* dlgPostNcDestroy;
    const char* workerStarted;     // level 3
    const char* stopRequested;     // level 25
    const char* notActive;         // level 10
    const char* stopTimedOut;      // level 2
    unsigned stopWaitMs = 1000;    // the stop waits at most this long
    // InitInstance starts the worker; otherwise TASK_CMD_START does.
    bool startAtInit = true;
    // Makes the kind's task object (null: a plain CTzAnalysisTask).
    CTzAnalysisTask* (*createTask)(const TzTaskKind& kind) = nullptr;
};

class CTzAnalysisTask;

// Thread message of a task: its window sink has progress for the window.
inline constexpr unsigned kTzProgressMessage = 0x8410;

// The worker's side of a task's window: keeps the latest progress and
// wakes the owner's thread (kTzProgressMessage), whose handler applies it
// to the window (Apply). Posting never waits for the owner's thread; once
// detached, nothing is posted any more.
class TzWindowSink : public TzProgressSink {
public:
    explicit TzWindowSink(TzThreadHandle owner) : m_owner(std::move(owner)) {}

    void SetCaption(const std::string& caption) override;
    void SetStatus(const std::string& text) override { SetLine(IDC_TZ_TASK_LINE, text); }
    void SetLine(int control, const std::string& text) override;
    void SetPercent(int percent) override;
    void Show() override;
    void Close() override;

    // The owner let its worker go: nothing is posted from now on.
    void Detach();
    // On the owner's thread: what came since the last call, onto the window.
    void Apply(TzTaskWindow& window);

private:
    struct Pending {
        bool caption = false, show = false;
        std::string captionText;
        std::vector<std::pair<int, std::string>> lines;  // the latest of each
    };
    template <class F>
    void Update(F change);

    TzThreadHandle m_owner;
    std::mutex m_mutex;
    Pending m_pending;
    bool m_posted = false;
    bool m_detached = false;
};

// The dialog's logic, on the task thread. It deletes itself once its
// window is destroyed (PostNcDestroy).
class CTzAnalysisDlg {
public:
    CTzAnalysisDlg(const TzTaskKind& kind, CTzAnalysisTask* task);
    CTzAnalysisDlg(const CTzAnalysisDlg&) = delete;
    CTzAnalysisDlg& operator=(const CTzAnalysisDlg&) = delete;

    bool IsWindow() const { return m_window != nullptr; }
    // Starts the worker unless one is held or was started. The dialog holds
    // the export's claim of the block until then, and hands it to the worker
    // (or releases it when the thread cannot be made: the dialog then stays
    // hidden). A dialog destroyed before its worker was started releases it.
    void StartWorker();
    // Lets the worker go: asks it to stop when it still runs and waits for it
    // (kind.stopWaitMs); a worker that does not end in time keeps its thread
    // object in the host's list until it ends.
    void StopWorker();
    bool HasWorker() const { return m_run != nullptr; }

    void OnCancel();
    void DestroyWindow();
    void SetStatus(const std::string& text);
    void SetPercent(int percent);
    // A message for the window's logic; false when it is none of its own.
    bool OnWindowMessage(unsigned message, TzWParam wParam);

protected:
    virtual ~CTzAnalysisDlg();

private:
    void OnDestroy();
    void PostNcDestroy();
    void ApplyProgress();

    const TzTaskKind& m_kind;
    CTzAnalysisTask* m_task;
    std::unique_ptr<TzTaskWindow> m_window;
    std::shared_ptr<TzWindowSink> m_sink;
    std::shared_ptr<TzWorkerRun> m_run;
    std::string m_strPercent;
    bool m_ownsClaim = true;  // the export's claim, until a worker takes it
    bool m_destroying = false;
};

// The task thread: level 1, named after its kind, registered with the task
// manager while it runs.
class CTzAnalysisTask : public CTzTask {
public:
    explicit CTzAnalysisTask(const TzTaskKind& kind);
    ~CTzAnalysisTask() override;

    CTzAnalysisDlg* Dialog() const { return m_pDlg; }
    const TzTaskKind& Kind() const { return m_kind; }

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;
    // The dialog InitInstance makes (by default a CTzAnalysisDlg).
    virtual CTzAnalysisDlg* CreateDlg();
    // WM_TZ_TASK_COMMAND: TASK_CMD_STOP closes the dialog; TASK_CMD_START
    // starts the worker of a kind that does not start it at once; others are
    // ignored.
    virtual void OnTaskCommand(TzWParam command, TzLParam arg);
    void StopSubTask();

private:
    friend class CTzAnalysisDlg;
    const TzTaskKind& m_kind;
    CTzAnalysisDlg* m_pDlg = nullptr;  // not owned: the dialog deletes itself
};

// The export's start of a task: claims the kind's block (refused when the
// word is not 0), creates the task suspended at normal priority, names it,
// registers it at level 1 and resumes it. False when refused or when the
// thread cannot be made (the claim is released then).
bool TzStartTask(const TzTaskKind& kind);
// The same for a block the caller has claimed (and filled in since): false
// when the thread cannot be made, the claim released then.
bool TzStartClaimedTask(const TzTaskKind& kind);
// For tests: the next TzStartTask cannot make its thread.
void TzFailNextTaskStart();

// A worker without task or dialog: claims the block, clears its sink and
// starts proc. False when refused or when the thread cannot be made.
bool TzStartWorker(TzWorkerBlock& block, TzWorkerProc proc, TzTaskHost& host);
bool TzStartClaimedWorker(TzWorkerBlock& block, TzWorkerProc proc, TzTaskHost& host);

// Before the plug-in is unloaded: posts the stop command to its tasks, asks
// each running worker of the blocks to stop, waits for every worker thread
// of the host and (up to timeoutMs) for its task objects. False when a task
// object still lived.
bool TzEndTasks(TzTaskHost& host, TzWorkerBlock* const* blocks, std::size_t count, unsigned timeoutMs);
