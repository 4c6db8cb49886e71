// What the wizard's tests share: an application with a parameter object, a
// log and recorded plug-in calls; an administration object in memory; and a
// scripted page input.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzWizAdmin.h"
#include "TzWizDriver.h"
#include "TzWizPages.h"
#include "tz/core/TzParm.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzNetMsg.h"

class TzWizTestApp : public CTzKbUserApp {
public:
    CTzParm* GetParm() override { return m_parm.get(); }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        calls.push_back(plugin + " " + exportName);
        auto* msg = static_cast<CTzNetMsg*>(arg);
        if (exportName == "AddUserSelf" && arg) userSelf = msg->m_List1;
        if (msg) {
            std::string line = exportName + " " + std::to_string(msg->m_nType) + " " + msg->m_strText + " [";
            for (std::size_t n = 0; n < msg->m_List1.size(); ++n) line += (n ? "|" : "") + msg->m_List1[n];
            requests.push_back(line + "]");
        }
        if (exportName == "GetUserAllows" && msg && msg->m_List1.size() >= 2 && !allows.empty())
            msg->m_List1[1] = allows;
        return 3;
    }
    bool WriteProfileString(const std::string& s, const std::string& k, const std::string& v) override {
        if (!failKey.empty() && s + "/" + k == failKey) return false;
        return CTzKbUserApp::WriteProfileString(s, k, v);
    }
    // The parameter object reads SystemState from this profile when made.
    void MakeParm(uint32_t systemState) {
        WriteProfileInt("Configuration", "SystemState", static_cast<int>(systemState));
        m_parm = std::make_unique<CTzParm>();
    }
    std::string Get(const std::string& s, const std::string& k) { return GetProfileString(s, k, "<none>"); }

    std::unique_ptr<CTzParm> m_parm;
    std::vector<std::string> calls;
    std::vector<std::string> userSelf;
    std::vector<std::string> requests;  // "<export> <type> <text> [<list joined by |>]"
    std::string allows;                 // the permissions GetUserAllows answers with
    std::string failKey;  // "Section/Key" whose write fails
};

class TzWizMemoryAdmin : public TzWizAdmin {
public:
    int Mode() const override { return mode; }
    void SetMode(int m) override { mode = m; }
    int LastChoice() const override { return last; }
    void SetLastChoice(int c) override { last = c; }
    bool Load() override { return true; }
    bool Store() override { return ++stored, true; }
    bool HasUserTable() const override { return userTable; }
    TzWizSystemDef System() const override { return def; }
    void SetSystem(const TzWizSystemDef& d) override { def = d; }
    void MarkModified() override { modified = true; }
    bool StoreIfModified() override { return modified && (++stored, !(modified = false)); }
    TzWizTables* Tables() override { return nullptr; }
    TzWizSystemDef def;
    bool modified = false;
    int mode = 0;
    int last = 3;
    int stored = 0;
    bool userTable = false;
};

// A main frame that records what the wizard asks of it.
class TzWizTestFrame : public CTzNullMFrame {
public:
    bool PostMessage(unsigned message, TzWParam, TzLParam) override {
        posted.push_back(message);
        return true;
    }
    void CloseAllDocuments() override { ++closed; }
    std::vector<unsigned> posted;
    int closed = 0;
};

// Each step acts on the page shown and answers with the key that closes it.
class TzWizScript : public TzWizInput {
public:
    using Step = std::function<TzWizKey(TzWizPage&)>;
    TzWizKey Show(TzWizPage& page) override {
        shown.push_back(page.Number());
        if (steps.empty()) return TzWizKey::Cancel;
        Step step = steps.front();
        steps.pop_front();
        return step(page);
    }
    // Types the texts, then presses the key.
    TzWizScript& Then(TzWizKey key, std::map<int, std::string> texts = {}, std::vector<int> clicks = {}) {
        steps.push_back([=](TzWizPage& page) {
            for (const auto& [id, text] : texts) page.SetText(id, text);
            for (int id : clicks) page.Click(id);
            return key;
        });
        return *this;
    }
    TzWizScript& Then(Step step) {
        steps.push_back(std::move(step));
        return *this;
    }
    std::deque<Step> steps;
    std::vector<int> shown;
};

// A driver over the real pages.
struct TzWizRig {
    TzWizTestApp app;
    TzWizMemoryAdmin admin;
    TzWizScript input;
    TzScriptedAnswerer boxes;
    TzWizDriver driver{&app, &admin, input};
    TzWizRig() {
        app.WriteProfileString("TzBase", "TzBaseID", "KB1");  // as the first-run defaults leave it
        TzWizAddPages(driver);
    }
    TzWizResult Run(int page) { return driver.Run(page); }
};
