// The structure plug-in's tests' application: the knowledge base's tables,
// the task manager and the loader; it keeps the tasks it registers.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "TzKbTestApp.h"
#include "TzTaskServices.h"

class StructApp : public TzTaskServices<CTzKbUserApp> {
public:
    ~StructApp() override { StopTasks(); }
    void AddThread(CTzTask* task, bool ordinary) override {
        {
            std::lock_guard lock(m_tasksMutex);
            m_tasks.push_back(task);
        }
        TzTaskServices::AddThread(task, ordinary);
    }
    CTzTask* LastTask() {
        std::lock_guard lock(m_tasksMutex);
        return m_tasks.empty() ? nullptr : m_tasks.back();
    }

    std::mutex m_tasksMutex;
    std::vector<CTzTask*> m_tasks;
};

