// What the lab view's tests share: the application over a test knowledge
// base with the lab switched on, the main frame with a page view standing
// for the node view, and a fixture that opens the lab view on a topic.
//
// The lab plug-in is called through the run-long plug-in list by default
// (loaded by name from the tests' plug-in folder); a program that builds the
// lab in sets TzLabTestApp::m_call.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbTestApp.h"
#include "TzLabV.h"
#include "TzQtTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzAList.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzRACF.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"

// Plug-ins loaded by name stay loaded to the end of the run: the templates
// they add to the program's document manager name their classes.
CTzDLMList& TzLabPlugins();

// The application over a test knowledge base with its own task manager
// (stopped by End or at the end), the user "ann" signed in.
class TzLabTestApp : public CTzKbUserApp {
public:
    using Call = std::function<int(const std::string& plugin, const std::string& exportName, void* arg)>;

    TzLabTestApp();
    ~TzLabTestApp() override;
    TzLabTestApp(const TzLabTestApp&) = delete;
    TzLabTestApp& operator=(const TzLabTestApp&) = delete;
    // Stops the task threads.
    void End();

    CTzTaskMgr* GetTaskMgr() override { return m_mgr; }
    CTzTaskMgr* GetTMgr() override { return m_mgr; }
    int RemoveThread(CTzTask* task) override;
    void AddThread(CTzTask* task, bool ordinary) override;
    // "TzRacf" with m_withRacf; "TzAList" is m_actions.
    CObject* GetComponent(const std::string& name) override;
    // The plug-ins of m_plugins through m_call; any other call answers 0.
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override;
    // m_dateTime when set.
    void GetDateTimeText(std::string& text) override;

    bool m_withRacf = false;
    std::unique_ptr<CTzAList> m_actions;
    std::set<std::string> m_plugins{"TzBDLL14"};
    Call m_call;
    std::string m_dateTime;

private:
    CTzTaskMgr* m_mgr = nullptr;
    CTzRACF m_racf;
};

// Stands for the node view.
class CTzLabTestPage : public CView {
    TZ_DECLARE_DYNCREATE(CTzLabTestPage)
};

class TzLabTestFrame : public CTzMFrameWnd {
public:
    const CRuntimeClass* GetNodeViewClass() override { return TZ_RUNTIME_CLASS(CTzLabTestPage); }
};

// The program's topic template with the page view, added on first use.
CDocTemplate* TzLabPageTemplate(TzLabTestFrame& frame);

// The mini base's topic Beta: its path and its file below the base.
inline constexpr const char* kTzLabBeta = "C:\\KB1\\Home\\HTX\\Home\\Beta.htx";
inline constexpr const char* kTzLabBetaFile = "Home/HTX/Home/Beta.htx";

// The lab view "file/node" is on, "-" for no node.
std::string TzLabCurrent(CTzLabV* lab);

// The fixture on a base of kind Kb (TzKbBuilder, TzMiniKb) in a test folder
// named after `folder`, with an application of kind App (TzLabTestApp or
// another test application). SetUp starts the application and loads its
// tables, then opens the frame; a test that needs more between the two
// overrides SetUp with StartApp, its own steps and OpenFrame. TearDown ends
// the application's tasks (where it has End) and closes the frame.
template <class Kb, class App = TzLabTestApp>
class TzLabFixture : public ::testing::Test {
protected:
    explicit TzLabFixture(const std::string& folder) : m_kb(TzTestFolder(folder)) {}

    void SetUp() override {
        StartApp();
        OpenFrame();
    }
    void TearDown() override {
        if constexpr (requires { m_app.End(); }) m_app.End();
        CloseFrame();
    }

    // Qt, the tests' plug-in folder, and the application on the base with
    // the lab switched on and the base's tables loaded.
    void StartApp() {
        TzTestQApp();
#ifdef TZ_LAB_PLUGIN_DIR
        TzSetPluginDir(TZ_LAB_PLUGIN_DIR);
#endif
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_LAB;
        ASSERT_EQ(m_app.LoadTables(), 1);
    }
    void OpenFrame() {
        m_frame = new TzLabTestFrame;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
    }
    void CloseFrame() {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every topic file (".htx", ".top") of the path table's folders into the
    // file table, under its folder's directory id.
    void ListTopicFiles();

    CDocTemplate* PageTemplate() { return TzLabPageTemplate(*m_frame); }
    // The lab view on a topic (a path), with the options word set in the
    // profile and in the view.
    CTzLabV* StartLab(const std::string& topic, uint32_t options = 0) {
        m_app.WriteProfileInt("Options", "LabOpt", static_cast<int>(options));
        if (!PageTemplate()->OpenDocumentFile(topic)) return nullptr;
        CTzLabV* view = nullptr;
        EXPECT_EQ(m_app.CallDll("TzBDLL14", "GetTzBLab", &view), 10);
        if (view) view->SetLabOptions(~0u, options);
        return view;
    }
    // The same, then at a node of the topic (its file name).
    CTzLabV* StartLabAt(const std::string& topic, const std::string& file, const std::string& node,
                        uint32_t options = 0) {
        CTzLabV* view = StartLab(topic, options);
        if (view) EXPECT_TRUE(view->GetSDoc()->ChangeFileNode(file, node));
        return view;
    }
    // Adds to the mini base's Beta a hub node whose links reach every kind of
    // walk line, and file pointers into Beta's chain and cycle.
    void AddBetaHub() {
        m_kb.Write(kTzLabBetaFile,
                   m_kb.Read(kTzLabBetaFile) +
                       ";start(Hub)\r\n;title() Hub\r\nSee ^Chain 1^, ^Cycle A^, ^Aardvark^, ^Nowhere^, ^Self^ and "
                       "^Hub^.\r\nPointers: ^To Chain^ and ^To Cycle^.\r\n;end(Hub)\r\n;===========================\r\n"
                       ";start(To Chain)\r\n;file() Beta.htx Chain 1\r\n;end(To Chain)\r\n"
                       ";===========================\r\n"
                       ";start(To Cycle)\r\n;file() Beta.htx Cycle B\r\n;end(To Cycle)\r\n"
                       ";===========================\r\n");
    }
    static void Run(CTzLabV* lab, unsigned id) { lab->OnCmdMsg(id, TzCmdCall::Run, nullptr); }
    static std::string Current(CTzLabV* lab) { return TzLabCurrent(lab); }
    // Every topic file of the base, then the file and link tables and the
    // pointer list, as text.
    std::string Snapshot();

    TzProcessStateGuard m_state;
    Kb m_kb;
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    App m_app;
    TzLabTestFrame* m_frame = nullptr;
};

// The parts of the fixture that do not depend on its types.
void TzListTopicFiles(CTzKbTestApp& app);
std::string TzLabSnapshot(const std::filesystem::path& kb, CTzKbTestApp& app);

template <class Kb, class App>
void TzLabFixture<Kb, App>::ListTopicFiles() {
    TzListTopicFiles(m_app);
}

template <class Kb, class App>
std::string TzLabFixture<Kb, App>::Snapshot() {
    return TzLabSnapshot(m_kb.Kb(), m_app);
}
