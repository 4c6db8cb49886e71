// The task manager: the single registry of running task threads. Tasks are
// registered between their (suspended) creation and their resumption and
// unregister themselves when they end. At program close the registry stops
// every ordinary task (StopThreads); during shut-down it waits until the
// list is empty (WaitOnTasks). It also reports on the registered tasks and
// starts the task-status window.
//
// One instance, created on the first request for the component "TzTMgr"
// (run-time class "CTzTaskMgr") and deleted by the component manager.
//
// The list never owns its tasks, but the registry deletes a task that it
// finds ended when it removes or stops it. A task that is listed is never
// deleted by anyone else, so PostToTask can reach it safely.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "tz/platform/MessageTarget.h"
#include "tz/platform/Mutex.h"
#include "tz/platform/Object.h"

class CTzApp;
class CTzSTM;
class CTzTask;

class CTzTaskMgr : public CObject {
    TZ_DECLARE_DYNCREATE(CTzTaskMgr)

public:
    CTzTaskMgr();  // takes the current application object
    ~CTzTaskMgr() override;
    CTzTaskMgr(const CTzTaskMgr&) = delete;
    CTzTaskMgr& operator=(const CTzTaskMgr&) = delete;

    // The operations below keep their order: plug-ins call them through the
    // table of virtual operations.
    // Takes the task off the list (1) and, when its thread has already
    // ended, deletes it; a running task deletes itself when it ends. 0 when
    // the task was not listed.
    virtual int RemoveThread(CTzTask* task);
    virtual bool IsRegistered(CTzTask* task);
    // Fills text with the status line (and a line feed) and logs it; 1.
    virtual int LogStatus(std::string& text);
    // Starts the task-status window; null when it cannot be started.
    virtual CTzSTM* ShowTaskStatus();
    // Starts a status monitor in task-status mode showing text, its caption
    // naming title and the time; null when it cannot be started.
    virtual CTzSTM* StartSubTask(const std::string& text, const std::string& title);
    // Appends the task list and a status line to text; title becomes
    // "ShowActiveTasks".
    virtual void ShowActiveTasks(std::string& text, std::string& title);
    virtual void TzUnLock();
    virtual int TzLock();  // 0 when locked

    // Appends a task (null is ignored); a server (ordinary FALSE) gets level 2.
    void AddThread(CTzTask* task, bool ordinary);
    // Asks every ordinary task to stop and deletes it once it has ended;
    // servers are only taken off the list. A task that does not end within
    // two seconds makes the user choose between waiting on and leaving it.
    // Then waits up to two seconds for the threads that are ending (tz/
    // platform/Thread.h: TzWaitForEndingThreads).
    void StopThreads();
    // Waits until the list is empty, asking every two seconds whether to go
    // on waiting, then up to two seconds for the threads that are ending.
    // False at once when there is no application object.
    bool WaitOnTasks();
    // The share of the application command message: 1 (stop the remote
    // administration client) closes its view.
    void OnAppCommand(intptr_t command);
    void CloseRAOView();

    // Posts a thread message to a task while it is listed, under the lock;
    // false (nothing posted) when it is not.
    bool PostToTask(CTzTask* task, unsigned message, TzWParam wParam, TzLParam lParam);

    // How the main frame's administered-side view is found: the main frame
    // sets it; the finder returns null when there is no such view.
    void SetRAOViewFinder(std::function<TzMessageTarget*()> finder);

    std::size_t GetCount() const { return m_count.load(); }
    int GetFailedQueryCount() const { return m_failedQueries.load(); }
    int GetAddCount() const { return m_adds.load(); }
    int GetLockCount() const { return m_lockCount.load(); }

private:
    struct Counts {
        int active = 0;
        int inactive = 0;
        int failed = 0;
    };
    Counts CountTasks(std::string* list);
    std::string StatusLine(const char* code, std::size_t listed, const Counts& counts, int failed) const;
    void StopTask(CTzTask* task);
    bool WaitForStop(CTzTask* task);
    void WaitForEndingTasks() const;
    void Log(const std::string& text, int level) const;
    void Timing(const char* name, const char* mark) const;

    CTzApp* m_pApp;
    CTzMutex m_mutex;
    std::list<CTzTask*> m_tasks;
    std::atomic<std::size_t> m_count{0};
    std::atomic<int> m_failedQueries{0};
    std::atomic<int> m_adds{0};
    std::atomic<int> m_lockCount{0};
    std::function<TzMessageTarget*()> m_findRAOView;
};
