// The tasks one owner (a plug-in, as a rule) has started, kept as thread
// handles that outlive the task objects, so that the owner can end them all
// before its code goes.
//
// A start makes the task's thread suspended at the given priority, turns
// its auto-delete off, keeps its handle, registers the task with the task
// manager as an ordinary task (the manager owns the object from then on)
// and resumes it. The end posts TASK_CMD_STOP (WM_TZ_TASK_COMMAND) to
// every task still running and waits for their threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "tz/core/TzTask.h"

class TzTaskList {
public:
    // Starts `task`, made by the caller and not yet started: its handle, or
    // an empty handle when its thread cannot be made (the task is deleted
    // then and nothing is registered).
    TzThreadHandle Start(CTzTask* task, int priority = THREAD_PRIORITY_NORMAL);
    // Posts the task command (WM_TZ_TASK_COMMAND) to every task still
    // running.
    void PostToAll(unsigned command);
    // Posts TASK_CMD_STOP to every task and waits, up to timeoutMs in all,
    // for their threads; true when every one has ended. Threads that have
    // not ended stay listed for a later wait.
    bool EndAll(unsigned timeoutMs);
    // Only the wait of EndAll.
    bool WaitAll(unsigned timeoutMs);
    // Tasks whose threads have not ended.
    std::size_t Running() const;

    // For tests: the next start cannot make its thread.
    void FailNextStart() { m_failNext = true; }

private:
    mutable std::mutex m_mutex;
    std::vector<TzThreadHandle> m_tasks;
    std::atomic<bool> m_failNext{false};
};
