// The main frame's command table on the offscreen platform: every command
// is on a menu of the resources, each plug-in command obeys its feature
// switch, the update rules grey exactly what they say, the node windows'
// accelerators, and the recent-file list across a restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/RecentFiles.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/Profile.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/frame/TzPopupMenus.h"

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";

// Records every plug-in call instead of loading anything, and the feature
// switches asked.
class RecordingApp : public CTzKbUserApp {
public:
    bool IsOpt(uint32_t bits) override {
        asked |= bits;
        return CTzKbUserApp::IsOpt(bits);
    }
    uint32_t GetOpt() override {
        asked = 0xFFFFFFFF;
        return CTzKbUserApp::GetOpt();
    }
    uint32_t asked = 0;
    // The program's box "Text functions are NOT active", counted.
    int ShowTextInactive() override { return ++inactiveTexts; }
    int inactiveTexts = 0;
    int CallDll(const std::string& plugin, const std::string& exportName, void*) override {
        calls.push_back(plugin + "." + exportName);
        return 1;
    }
    int CallDll2(const std::string& plugin, const std::string& exportName, void*, void*) override {
        calls.push_back(plugin + "." + exportName);
        return 1;
    }
    std::vector<std::string> calls;
};

}  // namespace

class TzMFrameCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        AfxSetRecentFileList(std::make_unique<TzRecentFileList>(4));
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
        m_app.calls.clear();
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AfxSetRecentFileList(nullptr);
    }
    QAction* Action(unsigned id) {
        for (QAction* a : m_frame->GetWidget()->actions())
            if (a->data().toUInt() == id) return a;
        return nullptr;
    }
    bool Enabled(unsigned id) {
        QAction* a = Action(id);
        EXPECT_NE(a, nullptr) << id;
        if (!a) return false;
        m_frame->UpdateCommandActions({a});
        return a->isEnabled();
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("mframecmds")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    RecordingApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(TzMFrameCommandsTest, EveryFrameCommandIsOnAMenuOfTheResources) {
    std::set<unsigned> onMenus;
    for (unsigned menu : {128u, 129u, 131u, 132u}) {
        m_frame->LoadMenus(menu);
        EXPECT_EQ(m_frame->GetMenuId(), menu);
        for (unsigned id : m_frame->MenuCommandIds()) onMenus.insert(id);
    }
    std::vector<unsigned> frameCommands = {32860, 32854, 32948, 32862, 33235, 33295, 33196, 33074, 33020, 33043, 33044,
                                           33045, 33047, 33048, 33111, 33215, 33272, 33041, 33042, 33065, 33181, 33233,
                                           33207, 33208, 32861};
    for (const TzFrameLaunch& l : TzFrameLaunches())
        if (l.id != 57670 && l.id != 57671) frameCommands.push_back(l.id);  // F1 and default help: keys
    for (unsigned id : frameCommands) EXPECT_TRUE(onMenus.count(id)) << id;
    // The application's own commands too.
    for (unsigned id : {57664u, 32879u, 32930u}) EXPECT_TRUE(onMenus.count(id)) << id;
}

TEST_F(TzMFrameCommandsTest, PluginCommandsRunOnlyUnderTheirSwitch) {
    for (const TzFrameLaunch& l : TzFrameLaunches()) {
        SCOPED_TRACE(l.id);
        const std::string expected = std::string(l.plugin) + "." + l.exportName;
        m_app.calls.clear();
        m_app.m_options = 0;
        m_frame->RunFrameCommand(l.id);
        if (l.sw) EXPECT_TRUE(m_app.calls.empty());
        else EXPECT_EQ(m_app.calls, std::vector<std::string>{expected});

        m_app.calls.clear();
        m_app.m_options = l.sw;
        m_frame->RunFrameCommand(l.id);
        if (l.id == 33236) EXPECT_TRUE(m_app.calls.empty());  // the browse view needs a node document
        else EXPECT_EQ(m_app.calls, std::vector<std::string>{expected});
    }
    ASSERT_NE(AfxGetDocManager()->OpenDocumentFile(kGarden), nullptr);
    QCoreApplication::sendPostedEvents();
    m_app.calls.clear();
    m_app.m_options = TZOPT_LAB;
    m_frame->RunFrameCommand(33236);
    EXPECT_EQ(m_app.calls, std::vector<std::string>{"TzBDLL22.RunBView"});
}

TEST_F(TzMFrameCommandsTest, UpdateRulesGreyExactlyWhatTheySay) {
    m_frame->LoadMenus(129);
    CTzUser& ann = m_app.m_ann;
    const struct {
        const char* what;
        uint32_t options;
        uint32_t userOpt;
        int author;
        unsigned id;
        bool enabled;
    } cases[] = {
        {"edit node without its switch", 0, 0x200, 1, 32854, false},
        {"edit node, switch but no user option", TZOPT_EDITNODE, 0, 1, 32854, false},
        {"edit node, switch and user option", TZOPT_EDITNODE, 0x200, 1, 32854, true},
        {"edit topic file, switch and user option", TZOPT_FILEEDIT, 0x400, 1, 32948, true},
        {"edit topic file, other option", TZOPT_FILEEDIT, 0x200, 1, 32948, false},
        {"path table for an author", 0, 0, 1, 33041, true},
        {"backup process for a non-author", TZOPT_EDITNODE | TZOPT_FILEEDIT, 0x600, 0, 33042, false},
        {"system backup for an author, other edits off", 0, 0, 1, 33065, true},
        {"reference off", 0, 0, 1, 33281, false},
        {"reference on", TZOPT_REFERENCE, 0, 1, 33281, true},
        {"database manager off", 0, 0, 1, 33069, false},
        {"database manager on", TZOPT_DBM, 0, 1, 33069, true},
        {"user chat without a network manager", TZOPT_CHAT_CLIENT, 0, 1, 33181, false},
        {"context help", 0xFFFFFFFF, 0, 1, 57669, false},
        {"a plug-in command without a rule", 0, 0, 0, 32919, true},
        {"a plug-in command with its switch off", 0, 0, 1, 33130, false},
        {"start RAO server outside the production version", 0, 0, 1, 33207, false},
        {"start RAO server in the production version", TZOPT_PRODUCTION, 0, 1, 33207, true},
        {"browse the knowledge base without its switch", 0, 0, 1, 33236, false},
        {"browse the knowledge base without a node document", TZOPT_LAB, 0, 1, 33236, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_app.m_options = c.options;
        ann.SetUserOpt(0xFFFFFFFF, c.userOpt);
        ann.SetAuthorWord(c.author);
        EXPECT_EQ(Enabled(c.id), c.enabled);
    }
}

TEST_F(TzMFrameCommandsTest, NodeWindowsCarryTheNavigationKeysAndWhoAmISaysInactive) {
    ASSERT_NE(AfxGetDocManager()->OpenDocumentFile(kGarden), nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(m_frame->GetMenuId(), 129u);
    const struct {
        const char* key;
        unsigned id;
    } keys[] = {{"Return", 32796}, {"Escape", 32797}, {"Backspace", 32877}};
    for (const auto& k : keys) {
        QAction* a = Action(k.id);
        ASSERT_NE(a, nullptr) << k.key;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(k.key))) << k.key;
    }
    // Back to the frame's own menus: the keys go with the node window.
    m_frame->LoadMenus(128);
    EXPECT_TRUE(Action(32796)->shortcut().isEmpty());

    m_frame->RunFrameCommand(33235);
    EXPECT_EQ(m_boxes.Texts().back(), "WAS149 Network Server(s) Inactive");
}

TEST_F(TzMFrameCommandsTest, ATopicOpenedByNameIsOnTheFileMenuAfterARestart) {
    ASSERT_NE(AfxGetDocManager()->OpenDocumentFile(kGarden), nullptr);
    // A new program start reads the list back from the profile.
    AfxSetRecentFileList(std::make_unique<TzRecentFileList>(4));
    ASSERT_EQ(AfxGetRecentFileList()->Entries().size(), 1u);
    EXPECT_EQ(AfxGetRecentFileList()->Entries()[0], kGarden);

    m_frame->LoadMenus(128);
    QMenu* file = static_cast<QMainWindow*>(m_frame->GetWidget())->menuBar()->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    emit file->aboutToShow();
    std::vector<std::string> texts;
    for (QAction* a : file->actions()) texts.push_back(a->text().toStdString());
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string("&1 ") + kGarden), texts.end());

    // The entry reopens the topic; more than four keep the newest four.
    for (const char* t : {"A", "B", "C", "D"}) AfxGetRecentFileList()->Add(std::string("C:\\KB1\\") + t + ".top");
    AfxGetRecentFileList()->Add("c:\\kb1\\b.TOP");
    EXPECT_EQ(AfxGetRecentFileList()->Entries(),
              (std::vector<std::string>{"c:\\kb1\\b.TOP", "C:\\KB1\\D.top", "C:\\KB1\\C.top", "C:\\KB1\\A.top"}));
    EXPECT_EQ(TzProfile().GetString("Recent File List", "File4", ""), "C:\\KB1\\A.top");
}

TEST_F(TzMFrameCommandsTest, WindowMessagesReachTheirCommands) {
    // Rebuild the tables: the table builder's export.
    EXPECT_EQ(m_frame->SendMessage(WM_TZ_BUILD_TABLES, 0, 0), 0);
    EXPECT_EQ(m_app.calls, std::vector<std::string>{"TzBDLL03.BuildTzBTables"});

    // The reference summary asks for the manager only with the reference switch.
    m_app.calls.clear();
    EXPECT_EQ(m_frame->SendMessage(WM_TZ_SHOW_REF_SUMMARY, 0, 0), 0);
    EXPECT_TRUE(m_app.calls.empty());
    m_app.m_options = TZOPT_REFERENCE;
    m_frame->SendMessage(WM_TZ_SHOW_REF_SUMMARY, 0, 0);
    EXPECT_EQ(m_app.calls, std::vector<std::string>{"TzBDLL40.GetRefMgr"});

    // Edit node without a node document: the start line, a failure at step
    // 2, the closing line.
    m_app.m_options = TZOPT_EDITNODE;
    EXPECT_EQ(m_frame->SendMessage(WM_TZ_EDIT_NODE_MSG, 0, 0), 0);
    EXPECT_TRUE(m_app.Logged("WAS101 Start CTzMFrame OnEditNode."));
    EXPECT_TRUE(m_app.Logged("TzS167 Class=2 Func=101 Step=2 Event=2."));
    EXPECT_TRUE(m_app.Logged("WAS101 ------------------------------------"));

    // Browse with no node document open does nothing, without a box.
    const size_t boxes = m_boxes.Texts().size();
    m_frame->RunFrameCommand(32860);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
}

// A command whose frame handler works only under a feature switch is greyed
// while the switch is off, with no window and with a node document active
// (whose own rule for Edit Node and Edit Topic File would enable it), and
// enabled with it.
TEST_F(TzMFrameCommandsTest, SwitchedFrameCommandsAreGreyedWhileTheirSwitchIsOff) {
    CTzUser& ann = m_app.m_ann;
    ann.SetUserOpt(0xFFFFFFFF, 0xFFFFFFFF);
    ann.SetAuthorWord(1);
    for (const bool withDocument : {false, true}) {
        if (withDocument) {
            ASSERT_NE(AfxGetDocManager()->OpenDocumentFile(kGarden), nullptr);
            QCoreApplication::sendPostedEvents();
        }
        for (const TzFrameSwitchedCommand& c : TzFrameSwitchedCommands()) {
            SCOPED_TRACE(std::to_string(c.id) + (withDocument ? " with a node document" : " without a window"));
            m_app.m_options = 0;
            EXPECT_FALSE(m_frame->QueryCommand(c.id).m_bEnabled);
            // With the document its own rules decide (the editors need a
            // writable topic).
            m_app.m_options = c.sw;
            if (!withDocument) EXPECT_TRUE(m_frame->QueryCommand(c.id).m_bEnabled);
        }
    }
    // View > Edit Configuration on default settings.
    m_app.m_options = 0;
    EXPECT_FALSE(m_frame->RunCommand(32862));
    EXPECT_TRUE(m_app.calls.empty());
}

namespace {
// Answers every question No (or Cancel) and OK boxes OK, so that no command
// goes on to start an outside program.
class DecliningAnswerer : public TzScriptedAnswerer {
public:
    int Show(const std::string& text, const std::string& caption, unsigned style) override {
        TzScriptedAnswerer::Show(text, caption, style);
        switch (style & 0xF) {
        case MB_OK: return IDOK;
        case MB_YESNO: return IDNO;
        default: return IDCANCEL;
        }
    }
};

// Closes every pop-up menu and modal dialog as it comes, counting them.
class DialogCloser {
public:
    DialogCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                ++shown;
                popup->close();
            } else if (QWidget* modal = QApplication::activeModalWidget()) {
                ++shown;
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                else modal->close();
            }
        });
        m_timer.start(5);
    }
    int shown = 0;

private:
    QTimer m_timer;
};
}  // namespace

// Every command of the frame's own handlers and tables, with every feature
// switch off, without a window and with a node document: a command its
// update rule leaves enabled that asks a feature switch (all are off) must
// then do something the user sees: a box, a plug-in call, a dialog or menu,
// a window. A handler that returns on a switch that its rule does not grey
// fails here, as View > Edit Configuration did.
TEST_F(TzMFrameCommandsTest, NoEnabledCommandReturnsSilentlyOnASwitch) {
    std::set<unsigned> ids;
    for (const TzMessageEntry* e = CTzMFrameWnd::GetThisMessageMap()->entries; e->command || e->update || e->message;
         ++e)
        if (e->kind == TzMessageEntry::Command) ids.insert(e->id);
    for (const TzFrameLaunch& l : TzFrameLaunches()) ids.insert(l.id);
    for (const TzFrameSwitchedCommand& c : TzFrameSwitchedCommands()) ids.insert(c.id);
    for (unsigned id : {33272u, 33041u, 33042u, 33065u, 33181u, 33233u, 33207u}) ids.insert(id);  // text edits, documents
    ASSERT_GT(ids.size(), 60u);
    CTzUser& ann = m_app.m_ann;
    ann.SetUserOpt(0xFFFFFFFF, 0xFFFFFFFF);
    ann.SetAuthorWord(1);
    m_app.m_options = 0;
    DecliningAnswerer boxes;
    DialogCloser closer;
    // Opens the support site through the network manager, which the test
    // application has none of (the program always has one).
    const std::set<unsigned> needNetwork = {33074};
    const auto documents = [] {
        size_t n = 0;
        for (const auto& tmpl : AfxGetDocManager()->GetTemplates()) n += tmpl->GetDocuments().size();
        return n;
    };
    const auto windows = [this] { return m_frame->GetWidget()->findChildren<QMdiSubWindow*>().size(); };
    std::vector<std::string> silent;
    int ran = 0;
    for (const bool withDocument : {false, true}) {
        if (withDocument) {
            ASSERT_NE(AfxGetDocManager()->OpenDocumentFile(kGarden), nullptr);
            QCoreApplication::sendPostedEvents();
        }
        for (unsigned id : ids) {
            if (!m_frame->QueryCommand(id).m_bEnabled) continue;
            if (needNetwork.count(id)) continue;
            const size_t shown = boxes.Texts().size(), calls = m_app.calls.size(), docs = documents();
            const auto subs = windows();
            const int dialogs = closer.shown, inactive = m_app.inactiveTexts;
            m_app.asked = 0;
            m_frame->RunCommand(id);
            QCoreApplication::sendPostedEvents();
            ++ran;
            const bool seen = boxes.Texts().size() != shown || m_app.calls.size() != calls ||
                              closer.shown != dialogs || documents() != docs || windows() != subs ||
                              m_app.inactiveTexts != inactive;
            if (m_app.asked && !seen)
                silent.push_back(std::to_string(id) + (withDocument ? " (node document)" : " (no window)"));
        }
    }
    EXPECT_GT(ran, 40);
    EXPECT_TRUE(silent.empty()) << ::testing::PrintToString(silent);
}
