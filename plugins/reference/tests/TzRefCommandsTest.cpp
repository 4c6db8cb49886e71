// The reference document's commands on the sample reference file, in
// process: searches with Repeat Search, source and target, the reference
// bar, the status report, options, update rules and the keyword-tree frame,
// under a real main frame offscreen with the prompt answered through its
// widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzQtTestApp.h"
#include "TzRefDoc.h"
#include "TzRefMgr.h"
#include "TzRefViews.h"
#include "TzSCFrame.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzCFrame.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

int g_beeps = 0;
void CountBeep() { ++g_beeps; }

// The application, recording the plug-in calls it is asked for.
class CallsApp : public CTzTestApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void*) override {
        calls.push_back(plugin + ":" + exportName);
        return 22;
    }
    std::vector<std::string> calls;
};

// Answers the next "Enter word(s) to locate": the text typed and OK, or
// Cancel when cancel is set.
void AnswerFind(const std::string& text, bool cancel = false) {
    QTimer::singleShot(0, [text, cancel] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Enter word(s) to locate");
        if (cancel) {
            dialog->reject();
            return;
        }
        dialog->findChild<QLineEdit*>(TzCtrlName(IDC_FIND_TEXT))->setText(QString::fromStdString(text));
        dialog->findChild<QPushButton*>(TzCtrlName(IDOK))->click();
    });
}

class RefCommands : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzrefcmds");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        for (const char* name : {"RefFile.flr", "RefFile.flk"})
            fs::copy_file(fs::path(TZ_SOURCE_DIR) / "samples" / "KB1" / name, m_root / "KB1" / name);
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetAuthorWord(1);
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";
        m_oldBeep = CTzRefDocument::SetBeep(&CountBeep);
        g_beeps = 0;
        TzRegisterRefTemplates();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
        m_doc = dynamic_cast<CTzRefDocument*>(TzRefTableTemplate()->OpenDocumentFile("C:\\KB1\\RefFile.flr"));
        ASSERT_NE(m_doc, nullptr);
        Settle();
    }
    void TearDown() override {
        while (CDocument* doc = TzFindRefDoc()) doc->OnCloseDocument();
        m_frame->SendMessage(WM_CLOSE);
        Settle();
        CTzRefDocument::SetBeep(m_oldBeep);
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Runs a command as a menu item does (its update rule first).
    bool Run(unsigned id) { return m_doc->RunCommand(id); }
    CCmdUI State(unsigned id) { return m_doc->QueryCommand(id); }
    const std::string& Field(int refNo, int n) { return m_doc->GoToRef(refNo)->texts[size_t(n - 1)]; }

    fs::path m_root;
    CallsApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    CTzRefDocument* m_doc = nullptr;
    CTzRefDocument::BeepFn m_oldBeep = nullptr;
};

// Each search finds the first match, Repeat Search walks the rest of the
// list's matches and then says so, after which Repeat Search is disabled.
TEST_F(RefCommands, SearchesAndRepeatSearchWalkTheSample) {
    const struct {
        unsigned command;
        const char* typed;
        std::vector<int> found;
    } cases[] = {
        {32981, "HART", {101, 102, 110}},  // Search by Author: "Hart, Mary" in number order
        {32981, "lind", {104, 105}},
        {32980, "soil", {101, 102, 107}},  // Search by Keyword
        {32983, "north", {104, 106, 112}},  // Search by Publisher
        {32982, "garden", {102, 108}},      // Search by Title: in title order
    };
    EXPECT_FALSE(State(32999).m_bEnabled);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t boxes = m_boxes.Texts().size();
        AnswerFind(c.typed);
        ASSERT_TRUE(Run(c.command));
        EXPECT_EQ(m_doc->GetCurRefNo(), c.found[0]);
        EXPECT_EQ(State(c.command).m_nCheck, 1);  // the active list
        for (size_t i = 1; i < c.found.size(); ++i) {
            ASSERT_TRUE(State(32999).m_bEnabled);
            Run(32999);
            EXPECT_EQ(m_doc->GetCurRefNo(), c.found[i]);
        }
        EXPECT_EQ(m_boxes.Texts().size(), boxes);
        Run(32999);
        EXPECT_EQ(m_boxes.Texts().back(), "DBS142 Match not found.");
        EXPECT_EQ(m_doc->GetCurRefNo(), c.found.back());  // the current reference stays
        EXPECT_FALSE(State(32999).m_bEnabled);
        EXPECT_EQ(m_doc->GetFindText(), std::string(c.typed) == "HART" ? "hart" : c.typed);
    }
}

// A cancelled prompt: "not found" for the name lists, only a beep for titles.
TEST_F(RefCommands, CancelledPromptsTellDifferently) {
    m_doc->SelectRef(105);
    for (unsigned command : {32981u, 32980u, 32983u}) {
        AnswerFind("", true);
        Run(command);
        EXPECT_EQ(m_boxes.Texts().back(), "DBS142 Match not found.");
        EXPECT_EQ(m_doc->GetActiveListKind(), 0);  // a cancel changes nothing
    }
    const size_t boxes = m_boxes.Texts().size();
    AnswerFind("", true);
    Run(32982);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(m_doc->GetCurRefNo(), 105);
}

// Incomplete indexes are offered for a rebuild first; No goes on with the
// lists as they are.
TEST_F(RefCommands, SearchOffersToRebuildIncompleteIndexes) {
    m_doc->SelectRef(112);
    m_boxes.Answer(IDNO);
    Run(32976);  // delete (and keep) the last reference: indexes are incomplete
    ASSERT_FALSE(m_doc->IsIndexesBuilt());
    m_boxes.Answer(IDYES);
    AnswerFind("hart");
    Run(32981);
    EXPECT_EQ(m_boxes.Texts().at(m_boxes.Texts().size() - 2),
              "DBS119 The Index Lists are incomplete. Would like to rebuild?");
    EXPECT_TRUE(m_doc->IsIndexesBuilt());
    EXPECT_EQ(m_doc->GetCurRefNo(), 101);
    EXPECT_EQ(m_doc->GetActiveListKind(), kListAuthor);
}

TEST_F(RefCommands, SourceAndTargetLinkBothReferencesOnce) {
    m_doc->SelectRef(101);
    Run(33011);  // source: Hart:1998a
    EXPECT_EQ(m_doc->GetSourceKey(), "Hart:1998a");
    EXPECT_TRUE(State(33032).m_bEnabled);
    EXPECT_FALSE(State(33031).m_bEnabled);

    m_doc->SelectRef(102);
    Run(33032);
    Run(33032);  // the same source again adds nothing
    EXPECT_EQ(m_doc->GetCurrentRef().refNo, 102);
    EXPECT_EQ(Field(102, 12), "Hart:1998a");
    EXPECT_EQ(Field(101, 11), "Hart:2004a");

    m_doc->SelectRef(103);
    Run(33032);
    EXPECT_EQ(Field(103, 12), "Hart:1998a");
    EXPECT_EQ(Field(101, 11), "Hart:2004a\r\nOkafor:2010a");

    // The target mirrors it: the current reference refers to the target.
    m_doc->SelectRef(104);
    Run(33012);
    m_doc->SelectRef(103);
    Run(33031);
    EXPECT_EQ(Field(103, 11), "Lind:1987a");
    EXPECT_EQ(Field(104, 12), "Okafor:2010a");

    // The source itself, and a current reference without a key: beeps.
    m_doc->SelectRef(101);
    Run(33032);
    m_doc->SelectRef(112);
    Run(33032);
    EXPECT_EQ(g_beeps, 2);
    EXPECT_EQ(Field(112, 12), "");

    // A source without a key leaves the command disabled.
    Run(33011);
    EXPECT_EQ(m_doc->GetSourceRef(), 112);
    EXPECT_FALSE(State(33032).m_bEnabled);
}

TEST_F(RefCommands, ReferenceBarShowsTheKeysAndItsButtonsRunTheViewCommands) {
    m_doc->SelectRef(104);
    Run(33012);
    EXPECT_EQ(State(33066).m_nCheck, 0);
    Run(33066);
    CDialogBar& bar = m_frame->m_wndRefBar;
    ASSERT_TRUE(bar.IsWindow());
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_EQ(State(33066).m_nCheck, 1);
    QWidget* content = bar.GetContent();
    EXPECT_EQ(content->findChild<QComboBox*>(TzCtrlName(1308))->currentText(), "Lind:1987a");
    m_doc->SelectRef(101);
    Run(33011);
    EXPECT_EQ(content->findChild<QComboBox*>(TzCtrlName(1309))->currentText(), "Hart:1998a");

    // "Keyword Tree" opens the tree in its splitter frame.
    content->findChild<QToolButton*>(TzCtrlName(1307))->click();
    Settle();
    bool treeOpen = false;
    for (CView* view : m_doc->GetViews()) treeOpen |= view->IsKindOf(TZ_RUNTIME_CLASS(CTzTView));
    EXPECT_TRUE(treeOpen);

    Run(33066);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_EQ(State(33066).m_nCheck, 0);
}

TEST_F(RefCommands, StatusReportSaysWhetherTheIndexesAreValid) {
    Run(33000);
    const std::string valid = m_boxes.Texts().back();
    EXPECT_EQ(valid.rfind("DBS112 Reference Status\nIndexes are Valid\nAverage Reference Record length \t", 0), 0u);
    EXPECT_NE(valid.find("\nReference Record count \t\t  12"), std::string::npos) << valid;
    EXPECT_TRUE(m_app.Logged(valid));

    m_doc->SelectRef(105);
    Run(32976);  // a deletion leaves the indexes incomplete
    Run(33000);
    EXPECT_EQ(m_boxes.Texts().back().rfind("DBS112 Reference Status\nIndexes are Invalid\n", 0), 0u);
}

TEST_F(RefCommands, OptionsAndUpdateRules) {
    // The summary toggle writes bit 0x8 and checks its item.
    Run(32966);
    EXPECT_TRUE(m_doc->IsSummaryOn());
    EXPECT_EQ(State(32966).m_nCheck, 1);
    EXPECT_EQ(m_app.GetProfileInt("Options", "RefDocOpt", -1), 0x8);
    Run(32966);
    EXPECT_EQ(m_app.GetProfileInt("Options", "RefDocOpt", -1), 0);

    // The form is the preferred edit view; the sheets and the search dialog are on.
    Run(33006);
    EXPECT_EQ(m_app.GetProfileInt("View", "RefEdView", -1), 1);
    EXPECT_EQ(State(33006).m_nCheck, 1);
    for (unsigned sheet : {33004u, 33008u}) EXPECT_TRUE(State(sheet).m_bEnabled) << sheet;
    EXPECT_TRUE(State(33052).m_bEnabled);  // the search dialog
    EXPECT_TRUE(State(32975).m_bEnabled);

    const struct {
        int refNo;
        bool next, previous;
    } steps[] = {{101, true, false}, {106, true, true}, {112, false, true}};
    for (const auto& s : steps) {
        m_doc->SelectRef(s.refNo);
        EXPECT_EQ(State(32959).m_bEnabled, s.next) << s.refNo;
        EXPECT_EQ(State(32960).m_bEnabled, s.previous) << s.refNo;
    }
    EXPECT_FALSE(State(57603).m_bEnabled);
    m_doc->SetKWTreeModified();
    EXPECT_TRUE(State(57603).m_bEnabled);

    Run(32957);
    EXPECT_EQ(m_app.calls.back(), "TzBDLL02:RefSettings");
}

// Each view command opens its view once and then activates it; the list
// follows the current reference.
TEST_F(RefCommands, ViewCommandsOpenEachViewOnce) {
    m_doc->SelectRef(103);
    for (unsigned command : {32961u, 32992u, 33009u, 33055u, 33006u}) {
        Run(command);
        const size_t views = m_doc->GetViews().size();
        Run(command);
        EXPECT_EQ(m_doc->GetViews().size(), views) << command;
    }
    EXPECT_TRUE(m_doc->IsSummaryOn());  // the new summary view switched it on
    ASSERT_NE(m_doc->GetRefListView(), nullptr);
    auto* list = dynamic_cast<CTzRefLst*>(m_doc->GetRefListView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->CurrentRow(), 2);
    EXPECT_EQ(list->GetRowTexts(2).field, "Mulch and Moisture");
    m_doc->SelectRef(104);
    EXPECT_EQ(list->CurrentRow(), 3);
    EXPECT_EQ(list->GetRowTexts(3).field, "Pruning Apple Trees");
}

TEST_F(RefCommands, KeywordTreeFrameSplitsTreeAndLinks) {
    CDocTemplate* tmpl = TzRefTemplateOf(TZ_RUNTIME_CLASS(CTzTView));
    ASSERT_NE(tmpl, nullptr);
    auto* frame = dynamic_cast<CTzSCFrame*>(tmpl->CreateNewFrame(m_doc));
    ASSERT_NE(frame, nullptr);
    tmpl->InitialUpdateFrame(frame, m_doc, true);
    Settle();
    QWidget* sub = frame->GetWidget();
    EXPECT_EQ(sub->geometry(), QRect(0, 200, 640, 136));
    ASSERT_NE(frame->GetPane(0), nullptr);
    EXPECT_TRUE(frame->GetPane(0)->IsKindOf(TZ_RUNTIME_CLASS(CTzTView)));
    EXPECT_TRUE(frame->GetPane(1)->IsKindOf(TZ_RUNTIME_CLASS(CTzLView)));
    EXPECT_EQ(frame->GetActiveView(), frame->GetPane(0));
    EXPECT_EQ(frame->GetWindowText().find("RefFile"), std::string::npos);  // no document title

    // Moved out of the MDI client, the fit message brings it back inside.
    const QRect area = sub->parentWidget()->rect();
    sub->move(300, area.height() - 50);
    frame->SendMessage(WM_TZ_FIT_CHILD_FRAME);
    EXPECT_EQ(sub->geometry(), QRect(300, area.height() - 50, 640, 50));
}

}  // namespace
