// The windows of the plug-ins that add document templates (mail centre,
// database manager, reference manager, knowledge tree, lab, developer and
// browse views), opened in the program's own run over the sample knowledge
// base with the real plug-ins: the program then ends with status 0, and each
// plug-in can be loaded, freed and loaded again with its templates and
// windows going with it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "TzTypedTextCheck.h"
#include "TzWindowSteps.h"
#include "tz/core/TzCmdLine.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzMainApp.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/Profile.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

// An export that opens a plug-in's window, and its result when it did.
struct PlugInWindow {
    const char* plugin;
    const char* exportName;
    int opened;
};

// Those beside a topic's node view come first: the tree's frame takes the
// node view's place.
const PlugInWindow kWindows[] = {
    {"TzBDLL14", "RunLab", 10},    {"TzBDLL12", "RunDEV", 10},   {"TzBDLL22", "RunBView", 10},
    {"TzBDLL16", "RunTzTree", 10}, {"TzBDLL27", "RunEMSC", 1},   {"TzBDLL10", "OpenDBF", 11},
    {"TzBDLL40", "RunRef", 10},
};

// Work the windows posted, and the windows that closed, done now.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Cancels every modal dialog a window asks with as it opens (the database
// view's choice of view), as a user who just wants the window would.
class DialogCanceller {
public:
    DialogCanceller() {
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

bool IsLoaded(const std::string& plugin) {
    void* handle = dlopen((TzGetPluginDir() + "/" + plugin + ".so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

}  // namespace

class PlugInWindows : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        dialogs.emplace();
        m_kb.emplace(TzTestFolder("plugin-windows"));
        m_kb->CopySample();
        fs::create_directories(m_kb->Root() / "WinVLO");
        // The plug-ins under test from the program's own folder beside the
        // test program, and no others (no tips or wizard at the start).
        TzSetPluginDir({});
        const fs::path built = TzGetPluginDir();
        const fs::path folder = m_kb->Root() / "plugins";
        fs::create_directories(folder);
        for (const PlugInWindow& w : kWindows)
            fs::create_symlink(built / (std::string(w.plugin) + ".so"), folder / (std::string(w.plugin) + ".so"));
        TzSetPluginDir(folder.string());
        for (const char* s : {"Options", "TzBase", "Configuration", "StartUp", "Parameters", "TzBLog", "TzBUser",
                              "Settings", "Windows", "DBF"})
            TzProfile().DeleteSection(s);
    }
    void TearDown() override {
        Stop();
        TzSetPluginDir({});
        m_kb.reset();
    }

    // The program's start, without network, system, voice and project, with
    // the sample databases in place. The window's placement is saved, so the
    // first run's set-up and wizard do not run.
    void Start() {
        app = std::make_unique<CTzMainApp>();
        app->SetOpt(TZOPT_NET | TZOPT_SYSTEM | TZOPT_VOICE | TZOPT_LISTEN | TZOPT_PROJECT, 0);
        app->LoadFolders("C:\\WinVLO\\WinVLO.exe");
        app->WriteProfileString("Settings", "TzMFPos", "0,1,-1,-1,-1,-1,0,0,900,700");
        TzInstallSampleDatabases(std::string(TZ_SOURCE_DIR) + "/samples/DBD", *app);
        TzCommandLine cmdLine;
        ASSERT_TRUE(app->InitInstance(&windows, cmdLine, SW_SHOWNORMAL));
        frame = dynamic_cast<CTzMFrameWnd*>(app->GetMainFrame());
        ASSERT_NE(frame, nullptr);
        Settle();
        auto* first = dynamic_cast<CDocument*>(frame->GetActiveNodeDoc());
        ASSERT_NE(first, nullptr);
        m_firstPage = first->GetPathName();
    }
    // The window closes and the application ends, as in the program.
    void Stop() {
        if (!app) return;
        if (app->GetMainFrame()) frame->SendMessage(WM_CLOSE);
        QCoreApplication::sendPostedEvents();
        app->ExitInstance();
        QCoreApplication::removePostedEvents(nullptr);
        app.reset();
        frame = nullptr;
    }
    // A topic's node view to open the views beside: the first page again
    // when the last one closed.
    void EnsureNodeDoc() {
        if (!frame->GetActiveNodeDoc()) AfxGetDocManager()->OpenDocumentFile(m_firstPage);
        Settle();
    }

    TzQtUiLoop loop;
    TzScriptedAnswerer boxes;
    std::optional<DialogCanceller> dialogs;  // once there is an application
    TzProgramWindows windows;
    std::unique_ptr<CTzMainApp> app;
    CTzMFrameWnd* frame = nullptr;
    std::optional<TzKbBuilder> m_kb;
    std::string m_firstPage;
};

// Runs the program with every plug-in window open and ends the process as the
// program ends: after the application's end, through the process's exit
// (the document manager and the framework go last). The status is 0 unless
// a window did not open (3) or the end crashed.
TEST_F(PlugInWindows, TheProgramEndsWithStatusZeroAfterEveryPlugInWindow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Start();
            if (!frame) std::exit(4);
            int status = 0;
            for (const PlugInWindow& w : kWindows) {
                EnsureNodeDoc();
                const int result = app->CallDll(w.plugin, w.exportName, nullptr);
                Settle();
                if (result != w.opened) {
                    std::fprintf(stderr, "%s %s returned %d\n", w.plugin, w.exportName, result);
                    status = 3;
                }
            }
            Stop();
            std::exit(status);
        },
        ::testing::ExitedWithCode(0), "");
}

// Each plug-in, loaded, freed and loaded again three times by a loader of its
// own: its window opens each time under templates it adds once per load;
// freeing it removes them with its windows, and the library is gone.
TEST_F(PlugInWindows, EachPlugInFreesAndReloadsWithItsTemplatesAndWindows) {
    Start();
    CDocManager& manager = *AfxGetDocManager();
    const std::size_t programTemplates = manager.GetTemplates().size();
    for (const PlugInWindow& w : kWindows) {
        SCOPED_TRACE(w.plugin);
        std::size_t added = 0;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            EnsureNodeDoc();
            auto plugins = std::make_unique<CTzDLMList>();
            ASSERT_EQ(plugins->CallDll(w.plugin, w.exportName, nullptr), w.opened);
            Settle();
            ASSERT_GT(manager.GetTemplates().size(), programTemplates);
            if (round == 0) added = manager.GetTemplates().size() - programTemplates;
            EXPECT_EQ(manager.GetTemplates().size() - programTemplates, added);

            // The plug-in's view classes, compared by address only once it
            // is gone.
            std::vector<const CRuntimeClass*> viewClasses;
            for (std::size_t i = programTemplates; i < manager.GetTemplates().size(); ++i)
                viewClasses.push_back(manager.GetTemplates()[i]->GetViewClass());
            auto pluginViews = [&] {
                int count = 0;
                for (CDocument* doc : manager.GetDocuments())
                    for (CView* view : doc->GetViews())
                        count += std::count(viewClasses.begin(), viewClasses.end(), view->GetRuntimeClass());
                return count;
            };
            EXPECT_GT(pluginViews(), 0);

            plugins.reset();
            EXPECT_EQ(manager.GetTemplates().size(), programTemplates);
            EXPECT_EQ(pluginViews(), 0);
            EXPECT_FALSE(IsLoaded(w.plugin));
        }
    }
}

// Every plug-in's window open, with the program's own: each window that
// holds a control the user can type into has a place of typed text, and
// every view class of the program and the plug-ins is such a place or one
// that takes no typed text (an editor added without a place fails here).
TEST_F(PlugInWindows, EveryWindowThatTakesTypedTextHasAPlace) {
    Start();
    auto plugins = std::make_unique<CTzDLMList>();
    for (const PlugInWindow& w : kWindows) {
        SCOPED_TRACE(w.plugin);
        EnsureNodeDoc();
        ASSERT_EQ(plugins->CallDll(w.plugin, w.exportName, nullptr), w.opened);
        Settle();
    }
    EXPECT_EQ(TzEditableWindowsWithoutAPlace(frame->GetMdiArea()), std::vector<std::string>{});
    EXPECT_EQ(TzViewsWithoutATypedTextPlace({"FitView"}), std::vector<std::string>{});  // FitView: a test's own
    Stop();
    plugins.reset();
}
