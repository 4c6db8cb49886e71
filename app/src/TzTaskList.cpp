#include "tz/core/TzTaskList.h"

#include <algorithm>
#include <chrono>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"

TzThreadHandle TzTaskList::Start(CTzTask* task, int priority) {
    if (m_failNext.exchange(false) || !task->CreateThread(true, priority)) {
        delete task;
        return {};
    }
    task->SetAutoDelete(false);
    TzThreadHandle handle = task->GetHandle();
    {
        std::lock_guard lock(m_mutex);
        // Threads that have ended need no hold any more.
        std::erase_if(m_tasks, [](const TzThreadHandle& t) { return t.WaitForEnd(0); });
        m_tasks.push_back(handle);
    }
    // The task manager owns the task from here: only the handle is used.
    if (CTzApp* app = TzGetApp()) app->AddThread(task, true);
    handle.ResumeThread();
    return handle;
}

void TzTaskList::PostToAll(unsigned command) {
    std::lock_guard lock(m_mutex);
    for (const TzThreadHandle& task : m_tasks) task.PostThreadMessage(WM_TZ_TASK_COMMAND, command, 0);
}

bool TzTaskList::EndAll(unsigned timeoutMs) {
    PostToAll(TASK_CMD_STOP);
    return WaitAll(timeoutMs);
}

bool TzTaskList::WaitAll(unsigned timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<TzThreadHandle> tasks;
    {
        std::lock_guard lock(m_mutex);
        tasks = m_tasks;
    }
    bool ended = true;
    for (const TzThreadHandle& task : tasks) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        ended = task.WaitForEnd(static_cast<unsigned>(std::max<long long>(left.count(), 0))) && ended;
    }
    std::lock_guard lock(m_mutex);
    std::erase_if(m_tasks, [](const TzThreadHandle& t) { return t.WaitForEnd(0); });
    return ended;
}

std::size_t TzTaskList::Running() const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_tasks.begin(), m_tasks.end(), [](const TzThreadHandle& t) { return t.IsRunning(); }));
}
