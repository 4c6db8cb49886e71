// The sleep-mode plug-in's tests: an application object over a copy of the
// mini knowledge base (user "ann"), with the task manager and the loader,
// the offscreen QApplication and its user-interface loop.
#pragma once

#include <QApplication>
#include <QDialog>

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "TzKbTestApp.h"
#include "TzMiniKb.h"
#include "TzQtTestApp.h"
#include "TzTaskTestApp.h"
#include "TzKbTables.h"
#include "tz/core/TzD.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzRACF.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PathMap.h"

inline constexpr const char* kSleepDll = "TzBDLL15";

class SleepApp : public TzTaskServices<CTzKbUserApp> {
public:
    // The tasks may still reach the share-level checks: they end first.
    ~SleepApp() override { StopTasks(); }
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzRacf") return m_racf.get();
        return CTzKbUserApp::GetComponent(name);
    }
    // Every topic of the base's folders in the file table, with its folder's
    // number.
    void ListTopics() {
        CTzD* paths = GetPathTable();
        CTzF* files = GetFileTable();
        for (int n = 1; n <= paths->GetDirCount(); ++n) {
            std::vector<std::string> names;
            for (const auto& e : std::filesystem::directory_iterator(tz::NativePath(*paths->GetDirAt(n)))) {
                const std::string ext = e.path().extension().string();
                if (strcasecmp(ext.c_str(), ".htx") == 0 || strcasecmp(ext.c_str(), ".top") == 0)
                    names.push_back(e.path().filename().string());
            }
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) TzAddFile(*files, name, static_cast<uint16_t>(n));
        }
    }

    int Sleep(const char* exportName, void* arg = nullptr) { return CallDll(kSleepDll, exportName, arg); }
    int Sleep(const char* exportName, uint32_t type) {
        CTzNetMsg msg;
        msg.m_nType = type;
        return CallDll(kSleepDll, exportName, &msg);
    }
    std::vector<std::string> LinesWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& t : Texts())
            if (t.compare(0, prefix.size(), prefix) == 0) out.push_back(t);
        return out;
    }

    std::unique_ptr<CTzRACF> m_racf = std::make_unique<CTzRACF>();
};

inline bool SleepPump(const std::function<bool()>& done) { return TzPumpUntil(done, 20000); }

inline QDialog* FindSleepDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == QStringLiteral("dlg282") && d->isVisible())
            return d;
    return nullptr;
}
