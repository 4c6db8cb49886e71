// The node view's clipboard, index, refocus and browse commands on the
// offscreen platform, on a copy of the sample knowledge base opened through
// the program's templates. A node cut in one topic is pasted into another
// through the node format of the clipboard; both topic files are compared
// with golden files. The Index List and the Item Pointer dialog are real and
// answered by a scripted user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzParm.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzIndxfDlg.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/TzPtrDlg.h"

namespace fs = std::filesystem;

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kTomatoes = "C:\\KB1\\Garden\\HTX\\Vegetables\\Tomatoes.htx";
const char* const kRoses = "C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx";
const char* const kTomatoesRel = "Garden/HTX/Vegetables/Tomatoes.htx";
const char* const kRosesRel = "Garden/HTX/Roses/Roses.htx";

// The signed-in user's application with parameters naming a home page.
class HomePageApp : public CTzKbUserApp {
public:
    CTzParm* GetParm() override { return m_parm ? &*m_parm : nullptr; }
    std::optional<CTzParm> m_parm;
};

// Answers each modal dialog with the next step as it comes.
class ScriptedUser {
public:
    using Step = std::function<void(QWidget&)>;
    ScriptedUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    static void Click(QWidget& dlg, int id) { dlg.findChild<QPushButton*>(TzCtrlName(id))->click(); }

    std::deque<Step> steps;
    int answered = 0;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        ++answered;
        if (steps.empty()) {
            Click(*modal, IDCANCEL);
            return;
        }
        Step step = steps.front();
        steps.pop_front();
        step(*modal);
    }
    QTimer m_timer;
};

std::optional<std::string> NodeClipboard() { return TzGetClipboardData("CF_DSPTEXT"); }

void ExpectGolden(const std::string& actual, const std::string& name) {
    const fs::path golden = fs::path(TZ_SOURCE_DIR) / "ui/tests/data/clip" / name;
    EXPECT_EQ(actual, TzReadFile(golden)) << name;
    if (actual != TzReadFile(golden)) TzWriteFile(fs::temp_directory_path() / ("actual-" + name), actual);
}

}  // namespace

class TzNViewClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1709649000); });  // 5 March 2024
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        m_app.GetUser()->SetUserNameOnly("ann");
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1200, 800);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
        QApplication::clipboard()->clear();
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tz::SetClock(nullptr);
    }

    CTzNView* Open(const std::string& path) {
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(path));
        return doc ? dynamic_cast<CTzNView*>(doc->GetNodeView()) : nullptr;
    }
    CTzBSelf* Manager() { return dynamic_cast<CTzBSelf*>(m_app.GetComponent("TzBMgr")); }
    std::string WorkName() {
        std::string name;
        Manager()->GetName(name);
        return name;
    }
    // What Cut Node leaves: the node out of its topic, its source in the
    // node format on the clipboard, the table manager busy with its name.
    std::string CutFromTomatoes(const std::string& name) {
        CTzSDoc doc;
        EXPECT_TRUE(doc.OnOpenDocument(kTomatoes));
        EXPECT_NE(doc.FindNode(&name), 0u);
        EXPECT_TRUE(doc.LockThisFile(name));
        std::string source;
        EXPECT_TRUE(doc.CutNode(name, source));
        EXPECT_TRUE(doc.SaveFile(true));
        EXPECT_TRUE(TzSetClipboardData("CF_DSPTEXT", source));
        return source;
    }
    // The view shows the named node of its topic.
    void ShowNode(CTzNView& view, const std::string& name) {
        ASSERT_NE(view.m_pSDoc->FindNode(&name), 0u);
        view.m_strNodeName = name;
        view.m_bKeepNodeName = true;
        view.GetDocument()->UpdateAllViews(nullptr, 0, nullptr);
        ASSERT_EQ(view.m_strNodeName, name);
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("nviewclip")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    HomePageApp m_app;
    TzCoreDialogs m_dialogs;
    CTzMFrameWnd* m_frame = nullptr;
};

// ---------------------------------------------------------------- node clipboard

TEST_F(TzNViewClipTest, ANodeCutInOneTopicIsPastedAfterTheCurrentNodeOfAnother) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    const std::string source = CutFromTomatoes("Side Shoots");
    ExpectGolden(m_kb.Read(kTomatoesRel), "Tomatoes-cut-Side-Shoots.htx");

    view->BrowseFile("Roses.htx");
    ASSERT_EQ(view->m_pSDoc->GetFileName(), "Roses.htx");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    EXPECT_TRUE(view->CanPasteNode());
    const std::string shown = view->m_strNodeName;
    view->OnPasteNode();
    ExpectGolden(m_kb.Read(kRosesRel), "Roses-pasted-Side-Shoots.htx");
    EXPECT_EQ(view->m_strNodeName, shown);
    EXPECT_FALSE(Manager()->IsBusy());
    EXPECT_FALSE(view->CanPasteNode());
    EXPECT_EQ(NodeClipboard(), source);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(TzNViewClipTest, PasteRefusesTextThatIsNotOneNodeAndANameTheTopicHas) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    const std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
    struct Case {
        const char* what;
        const char* clip;
        const char* box;
    } cases[] = {
        {"plain text", "Sow in March.\r\n", "VBE139 The Clipboard holds no complete Node to paste."},
        {"two nodes", ";start(A)\r\nx\r\n;end(A)\r\n;start(B)\r\ny\r\n;end(B)\r\n",
         "VBE139 The Clipboard holds no complete Node to paste."},
        {"a node without its end", ";start(Seeds)\r\nSow in March.\r\n",
         "VBE139 The Clipboard holds no complete Node to paste."},
        {"a node the topic has", ";start(roses)\r\nAgain.\r\n;end(roses)\r\n", "VBS139 Item 'roses' Already exists."},
        {"an inner node the topic has", ";start(Seeds)\r\n;start(Orchard)\r\nx\r\n;end(Orchard)\r\n;end(Seeds)\r\n",
         "VBS139 Item 'Orchard' Already exists."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TzSetClipboardData("CF_DSPTEXT", c.clip));
        view->OnPasteNode();
        ASSERT_FALSE(m_boxes.Boxes().empty());
        EXPECT_EQ(m_boxes.Boxes().back().text, c.box);
        EXPECT_EQ(m_boxes.Boxes().back().caption, "Paste Node");
        EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Garden.top"), garden);
        EXPECT_EQ(NodeClipboard(), c.clip);
        EXPECT_EQ(*view->m_pSDoc->GetNodeName(), "Garden");
    }
}

TEST_F(TzNViewClipTest, ANameTheTopicHasKeepsTheWaitingCutWhichRemoveNodeThenEnds) {
    // Roses.htx gets a node of the name that will be cut.
    std::string roses = m_kb.Read(kRosesRel);
    roses += ";start(Side Shoots)\r\nRoses have none.\r\n;end(Side Shoots)\r\n;=====\r\n";
    m_kb.Write(kRosesRel, roses);
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    const std::string source = CutFromTomatoes("Side Shoots");
    view->BrowseFile("Roses.htx");

    view->OnPasteNode();
    EXPECT_EQ(m_boxes.Texts().back(), "VBS139 Item 'Side Shoots' Already exists.");
    EXPECT_EQ(m_kb.Read(kRosesRel), roses);
    EXPECT_EQ(NodeClipboard(), source);
    EXPECT_TRUE(Manager()->IsBusy());
    EXPECT_EQ(WorkName(), "Side Shoots");
    EXPECT_TRUE(view->CanPasteNode());

    // Cancel keeps the cut waiting; OK destroys it and empties the node text.
    m_boxes.Answer(IDCANCEL);
    view->OnRemoveNode();
    EXPECT_EQ(m_boxes.Boxes().back().text, "VBA148 Destroy Node 'Side Shoots' just Cut?");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "CutNode");
    EXPECT_TRUE(view->CanPasteNode());
    EXPECT_EQ(NodeClipboard(), source);
    m_boxes.Answer(IDOK);
    view->OnRemoveNode();
    EXPECT_FALSE(Manager()->IsBusy());
    EXPECT_EQ(WorkName(), "");
    EXPECT_EQ(NodeClipboard(), "");
    EXPECT_FALSE(view->CanPasteNode());

    // Nothing waiting: the node text is emptied without a question.
    const size_t boxes = m_boxes.Texts().size();
    ASSERT_TRUE(TzSetClipboardData("CF_DSPTEXT", source));
    view->OnRemoveNode();
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
    EXPECT_EQ(NodeClipboard(), "");
}

TEST_F(TzNViewClipTest, CopyLeavesPasteDisabledAndACutWhoseClipboardWentIsForgotten) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    const std::string before = m_kb.Read(kTomatoesRel);
    view->OnCopyNode();
    const std::optional<std::string> copied = NodeClipboard();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->rfind(";start(Tomatoes)\r\n", 0), 0u);
    EXPECT_NE(copied->find(";end(Tomatoes)\r\n;===="), std::string::npos);
    EXPECT_FALSE(view->CanPasteNode());
    EXPECT_EQ(m_kb.Read(kTomatoesRel), before);

    // Another program takes the clipboard while a cut waits.
    CutFromTomatoes("Side Shoots");
    ASSERT_TRUE(Manager()->IsBusy());
    QApplication::clipboard()->setText(QStringLiteral("from elsewhere"));
    EXPECT_FALSE(view->CanPasteNode());
    EXPECT_FALSE(Manager()->IsBusy());
    EXPECT_EQ(WorkName(), "");
}

// ---------------------------------------------------------------- index, refocus, browse

TEST_F(TzNViewClipTest, ShowIndexWithoutEntriesReturnsToTheSameNode) {
    CTzNView* view = Open(kRoses);
    ASSERT_NE(view, nullptr);
    ShowNode(*view, "Planting");
    const int top = view->Screen().TopLine();
    view->OnShowIndex();
    EXPECT_EQ(m_boxes.Boxes().back().text, "VBS111 No Index found.");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "INDEX request");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(view->m_strNodeName, "Planting");
    EXPECT_EQ(*view->m_pSDoc->GetNodeName(), "Planting");
    EXPECT_EQ(view->Screen().TopLine(), top);
}

// The entries offered are the home page's own, also of nodes never shown.
TEST_F(TzNViewClipTest, ShowIndexOffersTheHomePagesEntriesNotOnlyTheNodesVisited) {
    m_app.m_parm.emplace();
    m_app.m_parm->SetHome(kTomatoes);
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_pSDoc->GetIndexEntries().empty());
    ScriptedUser user;
    std::vector<std::string> seen;
    user.steps.push_back([&](QWidget& dlg) {
        auto* list = dlg.findChild<QListWidget*>(TzCtrlName(IDC_INDEX_LIST));
        for (int row = 0; row < list->count(); ++row) seen.push_back(list->item(row)->text().toStdString());
        ScriptedUser::Click(dlg, IDCANCEL);
    });
    view->OnShowIndex();
    EXPECT_EQ(seen, std::vector<std::string>{"Tomatoes.htx\tSide Shoots\tTomatoes.htx\tSide Shoots"});
    EXPECT_EQ(view->m_pSDoc->GetFileName(), "Garden.top");
}

TEST_F(TzNViewClipTest, ShowIndexOpensTheChosenEntryOfTheHomePage) {
    m_app.m_parm.emplace();
    m_app.m_parm->SetHome(kTomatoes);
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    // The home page's Side Shoots has been read once: its index text is an entry.
    ASSERT_TRUE(view->m_pSDoc->ChangeFileNode("Tomatoes.htx", "Side Shoots"));
    ASSERT_TRUE(view->m_pSDoc->ChangeFileNode("Garden.top", "Garden"));
    ASSERT_EQ(view->m_pSDoc->GetIndexEntries().size(), 1u);

    ScriptedUser user;
    std::string seen;
    user.steps.push_back([&](QWidget& dlg) {
        auto* list = dlg.findChild<QListWidget*>(TzCtrlName(IDC_INDEX_LIST));
        seen = list->item(0)->text().toStdString();
        list->setCurrentRow(0);
        ScriptedUser::Click(dlg, IDOK);
    });
    view->OnShowIndex();
    EXPECT_EQ(seen, "Tomatoes.htx\tSide Shoots\tTomatoes.htx\tSide Shoots");
    EXPECT_EQ(view->m_pSDoc->GetFileName(), "Tomatoes.htx");
    EXPECT_EQ(view->m_strNodeName, "Side Shoots");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    EXPECT_NE(view->Screen().ScreenBuffer().find("pinch out the shoots"), std::string::npos);

    // Cancel goes back to where the command started, without a box.
    const size_t boxes = m_boxes.Texts().size();
    view->OnShowIndex();
    EXPECT_EQ(user.answered, 2);
    EXPECT_EQ(view->GetNodeLevel(), 1);
    EXPECT_EQ(view->m_strNodeName, "Side Shoots");
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
}

TEST_F(TzNViewClipTest, ReFocusPopsToTheBottomAndAtLevelZeroReopensTheTopicFromItsStart) {
    CTzNView* view = Open(kRoses);
    ASSERT_NE(view, nullptr);
    ShowNode(*view, "Planting");
    view->OnReFocus();
    EXPECT_EQ(view->m_strNodeName, "Roses");
    EXPECT_EQ(view->GetNodeLevel(), 0);

    view->BrowseFile("Garden.top");
    view->BrowseFile("Tomatoes.htx");
    ASSERT_EQ(view->GetNodeLevel(), 2);
    ASSERT_EQ(view->m_strNodeName, "Tomatoes");
    view->OnReFocus();
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(view->m_pSDoc->GetFileName(), "Roses.htx");
    EXPECT_EQ(view->m_strNodeName, "Roses");
    EXPECT_TRUE(m_boxes.Texts().empty());  // no "Already at Top"
}

TEST_F(TzNViewClipTest, BrowseFileOfAMissingNameStaysOnTheNode) {
    CTzNView* view = Open(kRoses);
    ASSERT_NE(view, nullptr);
    ShowNode(*view, "Planting");
    view->BrowseFile("Nothing.htx");
    EXPECT_EQ(m_boxes.Boxes().back().text, "VBF128 File = 'Nothing.htx' not found.");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Browse File");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(view->m_pSDoc->GetFileName(), "Roses.htx");
    EXPECT_EQ(*view->m_pSDoc->GetNodeName(), "Planting");
    EXPECT_EQ(view->m_strNodeName, "Planting");

    // A remote topic's failure stays silent and leaves the position pushed.
    const size_t boxes = m_boxes.Texts().size();
    view->m_pSDoc->SetMode(0, SDOC_MODE_REMOTE);
    view->BrowseFile("Nothing.htx");
    view->m_pSDoc->SetMode(SDOC_MODE_REMOTE, 0);
    EXPECT_EQ(m_boxes.Texts().size(), boxes);
}

TEST_F(TzNViewClipTest, AddIndxfAddsTheEnteredTextOnlyWithModifySet) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    const std::string before = m_kb.Read(kTomatoesRel);
    auto enter = [](bool modify) {
        return [modify](QWidget& dlg) {
            dlg.findChild<QLineEdit*>(TzCtrlName(IDC_PTR_FILE))->setText(QStringLiteral("Crops.htx"));
            dlg.findChild<QLineEdit*>(TzCtrlName(IDC_PTR_LINK))->setText(QStringLiteral("Tomatoes"));
            dlg.findChild<QCheckBox*>(TzCtrlName(IDC_PTR_MODIFY))->setChecked(modify);
            ScriptedUser::Click(dlg, IDOK);
        };
    };
    ScriptedUser user;
    user.steps.push_back(enter(false));
    view->OnAddIndxf();
    EXPECT_EQ(user.answered, 1);
    EXPECT_EQ(m_kb.Read(kTomatoesRel), before);
    EXPECT_TRUE(m_boxes.Texts().empty());

    user.steps.push_back(enter(true));
    view->OnAddIndxf();
    ExpectGolden(m_kb.Read(kTomatoesRel), "Tomatoes-indxf-added.htx");

    // A second index text for the node is refused before the dialog.
    view->OnAddIndxf();
    EXPECT_EQ(user.answered, 2);
    EXPECT_EQ(m_boxes.Boxes().back().text, "VBS156 Indxf already exist for Node Tomatoes.");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Add Indxf Pointer");
}
