// Test support for analysis tasks: an application object whose task
// services go to a real task manager and whose plug-in calls go to a real
// loader, and a headless window factory installed for the test's lifetime.
#pragma once

#include <string>
#include <vector>

#include "TzTaskWindow.h"
#include "TzTestApp.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"

// The task services of a test application: a real task manager and a real
// plug-in loader on top of Base.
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

class CTzTaskTestApp : public TzTaskServices<CTzTestApp> {
public:
    // The log lines with one of the prefixes, in order.
    std::vector<std::string> LinesWith(const std::vector<std::string>& prefixes) const {
        std::vector<std::string> out;
        for (const std::string& t : Texts())
            for (const std::string& p : prefixes)
                if (t.compare(0, p.size(), p) == 0) {
                    out.push_back(t);
                    break;
                }
        return out;
    }
};

// Installs a headless window factory for its lifetime.
class TzHeadlessTaskWindowsGuard : public TzHeadlessTaskWindows {
public:
    TzHeadlessTaskWindowsGuard() { m_previous = TzSetTaskWindowFactory(this); }
    ~TzHeadlessTaskWindowsGuard() override { TzSetTaskWindowFactory(m_previous); }

private:
    TzTaskWindowFactory* m_previous = nullptr;
};
