// The task services of a test application: a real task manager and a real
// plug-in loader on top of any test application class.
#pragma once

#include <string>

#include "tz/core/TzDLM.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"

// A real task manager and a real plug-in loader on top of Base.
template <class Base>
class TzTaskServices : public Base {
public:
    TzTaskServices() { m_mgr = new CTzTaskMgr; }
    ~TzTaskServices() override {
        StopTasks();
        delete m_dlls;
    }

    // Ends the tasks that still run, as the program's stop-all at exit; then
    // the plug-ins may go (their detach joins their workers). A derived
    // application whose tasks use its own members calls this first.
    void StopTasks() {
        if (!m_mgr) return;
        m_mgr->StopThreads();
        delete m_mgr;
        m_mgr = nullptr;
    }

    CTzTaskMgr* GetTaskMgr() override { return m_mgr; }
    CTzTaskMgr* GetTMgr() override { return m_mgr; }
    int RemoveThread(CTzTask* task) override { return m_mgr ? m_mgr->RemoveThread(task) : 0; }
    void AddThread(CTzTask* task, bool ordinary) override {
        if (m_mgr) m_mgr->AddThread(task, ordinary);
    }
    int CallDll(const std::string& plugin, const std::string& name, void* arg) override {
        return m_dlls->CallDll(plugin, name, arg);
    }
    int CallDll2(const std::string& plugin, const std::string& name, void* a, void* b) override {
        return m_dlls->CallDll2(plugin, name, a, b);
    }

    CTzTaskMgr* m_mgr = nullptr;
    CTzDLMList* m_dlls = new CTzDLMList;
};
