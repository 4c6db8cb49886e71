// The thinking tests' knowledge base: a copy of the mini knowledge base
// with a node "WorkArea" in its work-area topic, optionally the subject
// "Thk"/"Abt" in its path table, and tables built by the real table builder
// (TzBDLL03, loaded by name). The application runs real tasks and loads real
// plug-ins; its clock stands still.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "TzKbTestApp.h"
#include "TzMiniKb.h"
#include "TzTaskServices.h"
#include "TzTestFolder.h"
#include "TzWorker.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/platform/PathMap.h"

class ThinkApp : public TzTaskServices<CTzKbUserApp> {
public:
    ThinkApp() { m_parm.SetHome("KB1.top"); }
    ~ThinkApp() override { StopTasks(); }
    int RemoveThread(CTzTask* task) override {
        {
            std::lock_guard lock(m_callsMutex);
            m_live.erase(task);
        }
        return TzTaskServices::RemoveThread(task);
    }
    void AddThread(CTzTask* task, bool ordinary) override {
        {
            std::lock_guard lock(m_callsMutex);
            m_live[task] = task->m_strName;
        }
        TzTaskServices::AddThread(task, ordinary);
    }
    // The plug-ins under test are loaded; the program's other calls (the
    // document's first-run set-up) get the test application's answer.
    int CallDll(const std::string& plugin, const std::string& name, void* arg) override {
        {
            std::lock_guard lock(m_callsMutex);
            m_calls.push_back(plugin + "!" + name);
        }
        if (plugin == "TzBDLL03" && name == "BuildTzBTables") return 2;
        if (plugin == "TzBDLL03" || plugin == "TzBDLL08" || (plugin == "TzBDLL02" && name == "TzBAddGroup"))
            return m_dlls->CallDll(plugin, name, arg);
        return CTzKbUserApp::CallDll(plugin, name, arg);
    }
    // The names of the registered tasks that still run.
    std::vector<std::string> LiveTasks() {
        std::lock_guard lock(m_callsMutex);
        std::vector<std::string> names;
        for (const auto& [task, name] : m_live) names.push_back(name);
        return names;
    }
    std::string GetFirstPagePath() override { return TzMiniKb::FirstPage(); }
    std::string GetDateText() override { return "12/15/26"; }
    void GetDateTimeText(std::string& text) override { text = "12/15/26 06:00"; }
    bool PostAppCommand(unsigned, intptr_t) override { return true; }
    CTzParm* GetParm() override { return &m_parm; }

    std::vector<std::string> Calls() {
        std::lock_guard lock(m_callsMutex);
        return m_calls;
    }

    CTzParm m_parm;
    std::map<CTzTask*, std::string> m_live;
    std::mutex m_callsMutex;
    std::vector<std::string> m_calls;
};

// The base and its tables; Build() runs the table builder.
class ThinkKb {
public:
    explicit ThinkKb(const char* name, bool withThinkSubject) : kb(TzTestFolder(name)) {
        const std::string area = kb.Read("Home/HTX/Home/WorkArea.htx");
        kb.Write("Home/HTX/Home/WorkArea.htx",
                 area + ";start(WorkArea)\r\n;title() Summaries\r\nSummaries of the passes:\r\n;end(WorkArea)\r\n"
                        ";===========================\r\n");
        if (withThinkSubject) AddThinkSubject();
    }
    // "Thk"/"Abt" in the path table and on disk, as the administration
    // plug-in makes it.
    void AddThinkSubject() {
        std::filesystem::create_directories(kb.Kb("Thk/HTX/Abt"));
        kb.WritePathTable({"C:\\KB1\\Home\\HTX\\Home\\", "C:\\KB1\\Home\\HTX\\Notes\\", "C:\\KB1\\LAB\\HTX\\Tests\\",
                           "C:\\KB1\\Lab\\HTX\\Spare\\", "C:\\KB1\\Thk\\HTX\\Abt\\"});
    }
    // Loads the path table and builds the file, link and pointer tables.
    void Build(ThinkApp& app) {
        app.m_baseDir = kb.Base();
        ASSERT_EQ(app.LoadTables(), 1);
        app.MakeLinkTable();
        app.MakePointerList();
        app.m_options = TZOPT_LAB;
        app.m_ann.SetNDocOpt(0xFFFFFFFF, 0x1000000 | 0x2000000);
        TzWorkerBlock* blocks[2] = {};
        ASSERT_EQ(app.CallDll("TzBDLL03", "TablesBlocks", blocks), 1);
        ASSERT_EQ(app.CallDll("TzBDLL03", "BuildKBTables", nullptr), 3);
        for (int i = 0; i < 3000 && blocks[0]->State() != TZ_WORKER_IDLE; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(blocks[0]->State(), TZ_WORKER_IDLE);
        app.m_options = 0;
    }
    std::string Topic(const std::string& rel) { return kb.Read(rel); }

    TzMiniKb kb;
};
