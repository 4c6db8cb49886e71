// Test support for tasks: an application object whose task services go to
// a task manager the test owns, and a task that records its end.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "TzTestApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"

class CTaskTestApp : public CTzTestApp {
public:
    CTzTaskMgr* m_mgr = nullptr;
    CTzTaskMgr* GetTaskMgr() override { return m_mgr; }
    CTzTaskMgr* GetTMgr() override { return m_mgr; }
    int RemoveThread(CTzTask* task) override { return m_mgr ? m_mgr->RemoveThread(task) : 0; }
    void AddThread(CTzTask* task, bool ordinary) override {
        if (m_mgr) m_mgr->AddThread(task, ordinary);
    }
};

// Stops on TASK_CMD_STOP (unless told to ignore it) or on kQuit, and
// unregisters itself at its end (unless told not to).
class CTestTask : public CTzTask {
public:
    static constexpr unsigned kQuit = 0x8100;

    ~CTestTask() override {
        if (m_slowEnd.count() > 0) std::this_thread::sleep_for(m_slowEnd);
        if (m_deletions) ++*m_deletions;
        if (m_deleted) m_deleted->set_value();
    }

    bool m_ignoreStop = false;
    bool m_unregister = true;
    bool m_failInit = false;
    std::chrono::milliseconds m_slowEnd{0};  // the deletion takes that long
    std::atomic<int>* m_deletions = nullptr;
    std::promise<void>* m_deleted = nullptr;

protected:
    bool InitInstance() override { return !m_failInit; }
    int ExitInstance() override {
        if (m_unregister) TzGetApp()->RemoveThread(this);
        return CTzTask::ExitInstance();
    }
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam) override {
        if ((message == WM_TZ_TASK_COMMAND && wParam == TASK_CMD_STOP && !m_ignoreStop) || message == kQuit)
            PostQuitMessage(0);
    }
};

// Starts a task the way every starter does: suspended, auto-delete off,
// registered, resumed. `setup` fills the task's fields before it runs.
inline CTestTask* StartTestTask(CTzApp& app, const std::string& name, bool ordinary,
                                const std::function<void(CTestTask&)>& setup = {}) {
    auto* task = new CTestTask;
    task->CreateThread(true);
    task->SetAutoDelete(false);
    task->m_strName = name;
    if (setup) setup(*task);
    app.AddThread(task, ordinary);
    task->ResumeThread();
    return task;
}

// Polls until the condition holds; false after a minute.
inline bool Eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 12000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}
