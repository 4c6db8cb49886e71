// The structure plug-in's tests' application: the knowledge base's tables,
// the task manager and the loader; it keeps the tasks it registers.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "TzKbTestApp.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"

class StructApp : public CTzKbUserApp {
public:
    StructApp() { m_mgr = new CTzTaskMgr; }
    ~StructApp() override {
        m_mgr->StopThreads();
        delete m_mgr;
        m_mgr = nullptr;
        delete m_dlls;
    }
    CTzTaskMgr* GetTaskMgr() override { return m_mgr; }
    CTzTaskMgr* GetTMgr() override { return m_mgr; }
    int RemoveThread(CTzTask* task) override { return m_mgr ? m_mgr->RemoveThread(task) : 0; }
    void AddThread(CTzTask* task, bool ordinary) override {
        {
            std::lock_guard lock(m_tasksMutex);
            m_tasks.push_back(task);
        }
        if (m_mgr) m_mgr->AddThread(task, ordinary);
    }
    int CallDll(const std::string& plugin, const std::string& name, void* arg) override {
        return m_dlls->CallDll(plugin, name, arg);
    }
    int CallDll2(const std::string& plugin, const std::string& name, void* a, void* b) override {
        return m_dlls->CallDll2(plugin, name, a, b);
    }
    CTzTask* LastTask() {
        std::lock_guard lock(m_tasksMutex);
        return m_tasks.empty() ? nullptr : m_tasks.back();
    }

    CTzTaskMgr* m_mgr = nullptr;
    CTzDLMList* m_dlls = new CTzDLMList;
    std::mutex m_tasksMutex;
    std::vector<CTzTask*> m_tasks;
};

