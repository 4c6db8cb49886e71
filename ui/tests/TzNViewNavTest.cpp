// Browsing with the node view on the offscreen platform, over a copy of the
// sample knowledge base opened through the program's templates: the walk
// along links and back, dead links for authors and others, and the kinds of
// pointers a link reaches. Questions of the prompt plug-in and the node-list
// dialog are answered by a scripted user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzRefDll.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/TzNodeListDlg.h"
#include "tz/ui/dialogs/TzQtItemDlg.h"

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kApples = "C:\\KB1\\Orchard\\HTX\\Apples\\Apples.htx";

class PluginUserApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugins.CallDll(plugin, exportName, arg);
    }
    bool IsOpt(uint32_t bits) override { return (options & bits) != 0 || CTzKbUserApp::IsOpt(bits); }
    CTzDLMList plugins;
    uint32_t options = 0;
};

// Answers modal dialogs as they come: prompts with the queued answers, the
// node list with OK on its first line or cancel, Knowledge Item with OK.
class ScriptedUser {
public:
    ScriptedUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    std::deque<bool> prompts;
    bool pickNode = false;
    std::string findText;  // typed into the find dialog; empty: cancel
    std::vector<std::string> questions;
    int nodeLists = 0;
    int items = 0;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (modal->objectName() == QStringLiteral("TzPromptDialog")) {
            questions.push_back(modal->findChild<QLabel*>()->text().toStdString());
            const bool yes = !prompts.empty() && prompts.front();
            if (!prompts.empty()) prompts.pop_front();
            modal->findChild<QPushButton*>(yes ? QStringLiteral("TzPromptYes") : QStringLiteral("TzPromptNo"))->click();
        } else if (auto* list = dynamic_cast<CTzNodeListDlg*>(modal)) {
            ++nodeLists;
            list->findChild<QPushButton*>(TzCtrlName(pickNode ? IDOK : IDCANCEL))->click();
        } else if (auto* find = dynamic_cast<CTzFindDlg*>(modal)) {
            if (!findText.empty()) find->findChild<QLineEdit*>()->setText(QString::fromStdString(findText));
            find->findChild<QPushButton*>(TzCtrlName(findText.empty() ? IDCANCEL : IDOK))->click();
        } else if (auto* item = dynamic_cast<CTzQtItemDlg*>(modal)) {
            ++items;
            item->findChild<QPushButton*>(TzCtrlName(IDOK))->click();
        }
    }
    QTimer m_timer;
};

}  // namespace

TEST(TzNViewNavPieces, LeadingNumberAndRunPointerWords) {
    const struct {
        const char* text;
        long number;
    } numbers[] = {{"123abc", 123}, {"  -7 x", -7}, {"+42", 42}, {"abc", 0}, {"", 0}, {"99999999999999999999", 0}};
    for (const auto& c : numbers) EXPECT_EQ(TzLeadingNumber(c.text), c.number) << c.text;

    // Words between blanks, kept as written: no shell rules.
    EXPECT_EQ(TzRunPointerArgs("/bin/echo", "a  \"b c\" d;rm"),
              (std::vector<std::string>{"/bin/echo", "a", "\"b", "c\"", "d;rm"}));
    EXPECT_EQ(TzRunPointerArgs("prog", ""), std::vector<std::string>{"prog"});

    // With the topic's folder, a plain name of a file there is that file;
    // another word, a folder, or a name that leaves the folder stays as
    // written.
    const std::filesystem::path folder = TzTestFolder("runpointer");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Sub");
    std::ofstream(folder / "Harvest Log.txt") << "Spartan\r\n";
    std::ofstream(folder / "Sub" / "x.txt") << "x\r\n";
    const std::string dir = folder.string() + "/";
    EXPECT_EQ(TzRunPointerArgs("NotePad", "-n \"Harvest Log.txt\" Sub Sub/x.txt ../x.txt other.txt", dir),
              (std::vector<std::string>{"NotePad", "-n", "\"Harvest", "Log.txt\"", "Sub", "Sub/x.txt", "../x.txt",
                                        "other.txt"}));
    std::ofstream(folder / "Log.txt") << "x\r\n";
    EXPECT_EQ(TzRunPointerArgs("NotePad", "Log.txt", dir), (std::vector<std::string>{"NotePad", dir + "Log.txt"}));
    std::filesystem::remove_all(folder);
}

class TzNViewNavTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1709649000); });
        m_kb.CopySample();
        std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
        garden.replace(garden.find(";author:&Owner"), 14, ";author:ann");
        const std::string last = " -^Work Area^\r\n";
        garden.replace(garden.find(last), last.size(), last + " -^Seeds^\r\n");
        m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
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
        m_box0 = m_boxes.Texts().size();  // the first start's own boxes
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
    void Select(CTzNView& view, const std::string& text) {
        auto& screen = view.Screen();
        for (int n = 0; n < screen.LinkCount(); ++n) {
            if (screen.Link(n).text == text) {
                view.SelectLink(n);
                return;
            }
        }
        FAIL() << "no link " << text;
    }
    // Runs a command the way the frame's menus and accelerators do.
    void Command(unsigned id) { m_frame->RunFrameCommand(id); }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("nviewnav")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    PluginUserApp m_app;
    TzCoreDialogs m_dialogs;
    CTzMFrameWnd* m_frame = nullptr;
    size_t m_box0 = 0;
    // The boxes shown since the set-up.
    std::vector<std::string> Boxes() const {
        const auto all = m_boxes.Texts();
        return {all.begin() + static_cast<long>(m_box0), all.end()};
    }
};

TEST_F(TzNViewNavTest, WalkIntoAnotherTopicAndBack) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    view->GetWidget()->setFocus();

    Select(*view, "Roses");
    Command(32796);  // Enter: the file pointer leads into Roses.htx
    EXPECT_EQ(view->m_strNodeName, "Roses");
    EXPECT_EQ(view->GetFileName(), "Roses.htx");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    EXPECT_NE(view->Screen().ScreenBuffer().find("six hours a day"), std::string::npos);

    Select(*view, "Pruning");
    const int pruningLink = view->Screen().SelLink();
    Command(32796);  // Enter
    EXPECT_EQ(view->m_strNodeName, "Pruning");
    EXPECT_EQ(view->GetNodeLevel(), 2);

    Command(32797);  // Escape
    EXPECT_EQ(view->m_strNodeName, "Roses");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    EXPECT_EQ(view->Screen().SelLink(), pruningLink);
    EXPECT_EQ(view->Screen().LinkText(), "Pruning");

    Command(32877);  // Backspace
    EXPECT_EQ(view->m_strNodeName, "Garden");
    EXPECT_EQ(view->GetFileName(), "Garden.top");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_NE(view->Screen().ScreenBuffer().find("vegetable patch"), std::string::npos);
    EXPECT_TRUE(Boxes().empty());

    // At the bottom of the stack the previous link only says so.
    Command(32797);
    EXPECT_EQ(Boxes().back(), "VBS522 PREV Link: Already at Top.");
    EXPECT_EQ(view->m_strNodeName, "Garden");
}

namespace {
// Gathers what a widget is asked to paint.
struct PaintedRegion : QObject {
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};
}  // namespace

// The text of the node a link leads to is painted at once, not at the next
// click: the whole text area is repainted.
TEST_F(TzNViewNavTest, AFollowedLinkRepaintsTheWholeTextArea) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    QWidget* viewport = view->GetViewport();
    ASSERT_NE(viewport, nullptr);
    Select(*view, "Roses");
    QCoreApplication::processEvents();
    PaintedRegion painted;
    viewport->installEventFilter(&painted);
    Command(32796);  // Enter: into Roses.htx
    QCoreApplication::processEvents();
    viewport->removeEventFilter(&painted);
    EXPECT_EQ(view->m_strNodeName, "Roses");
    EXPECT_TRUE(painted.region.contains(viewport->rect())) << painted.region.boundingRect().width() << "x"
                                                            << painted.region.boundingRect().height();
}

TEST_F(TzNViewNavTest, LinkWithBlanksStillFindsItsNodeAndSaysSo) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    Select(*view, "Roses");
    view->Screen().SetLinkText(" Roses  ");
    view->OnNEXT();
    EXPECT_EQ(Boxes().at(0), "VBX116 Extra spaces in Link Name.");
    EXPECT_EQ(view->m_strNodeName, "Roses");
    EXPECT_EQ(view->GetNodeLevel(), 1);
}

TEST_F(TzNViewNavTest, DeadLinkLeavesANonAuthorWhereHeWas) {
    m_app.m_ann.SetAuthorWord(0);
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    const std::string before = m_kb.Read("Garden/HTX/Garden/Garden.top");
    Select(*view, "Seeds");
    view->OnNEXT();
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(view->m_strNodeName, "Garden");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(user.nodeLists + user.items, 0);
    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Garden.top"), before);
    // Going back from here is at the top already: nothing was left pushed.
    view->OnPREV();
    EXPECT_EQ(Boxes().back(), "VBS522 PREV Link: Already at Top.");
}

TEST_F(TzNViewNavTest, DeadLinkBuiltByAnAuthorAfterTheQuestion) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;

    // Declined: nothing is written and the stack is as it was.
    const std::string before = m_kb.Read("Garden/HTX/Garden/Garden.top");
    user.prompts = {false};
    Select(*view, "Seeds");
    view->OnNEXT();
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_NE(user.questions[0].find("VBS116 Knowledge Node not found:\nNode: Seeds\nFile: Garden.top"),
              std::string::npos);
    EXPECT_NE(user.questions[0].find("Build now?"), std::string::npos);
    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Garden.top"), before);
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());

    // Yes: the node is built in this topic and the editor is asked for.
    user.prompts = {true};
    Select(*view, "Seeds");
    view->OnNEXT();
    EXPECT_EQ(user.items, 1);
    const std::string after = m_kb.Read("Garden/HTX/Garden/Garden.top");
    EXPECT_NE(after.find(";start(Seeds)"), std::string::npos);
    EXPECT_EQ(view->m_strNodeName, "Seeds");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
}

TEST_F(TzNViewNavTest, DeadLinkBuiltWithoutAskingWhenTheOptionIsSet) {
    m_app.m_ann.SetUserOpt(0, 0x10000);
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    Select(*view, "Seeds");
    view->OnNEXT();
    EXPECT_TRUE(user.questions.empty());
    EXPECT_EQ(user.items, 1);
    EXPECT_NE(m_kb.Read("Garden/HTX/Garden/Garden.top").find(";start(Seeds)"), std::string::npos);
}

TEST_F(TzNViewNavTest, PointersOfEachKindReturnToTheNodeTheyWereFollowedFrom) {
    std::string apples = m_kb.Read("Orchard/HTX/Apples/Apples.htx");
    const std::string links = " -^Winter Pruning^\r\n";
    apples.replace(apples.find(links), links.size(), links + " -^Echo^\r\n -^Book^\r\n");
    apples += ";start(Echo)\r\n;run() /bin/echo a b;c\r\n;end(Echo)\r\n"
              ";start(Book)\r\n;dbf() Books.Ref 123abc\r\n;end(Book)\r\n";
    m_kb.Write("Orchard/HTX/Apples/Apples.htx", apples);
    CTzNView* view = Open(kApples);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;

    // A web page: the browser is the frame's business; the view stays.
    Select(*view, "Varieties");
    view->OnNEXT();
    EXPECT_EQ(view->m_strNodeName, "Apples");
    EXPECT_EQ(view->GetNodeLevel(), 0);

    // A program: the question shows the program and each argument as they
    // will run; declined, nothing runs.
    user.prompts = {false};
    Select(*view, "Echo");
    view->OnNEXT();
    ASSERT_EQ(user.questions.size(), 1u);
    const std::string& q = user.questions[0];
    EXPECT_EQ(q.rfind("VBS268 Document would like to Launch pgm /bin/echo a b;c\n\tPermission to proceed?", 0), 0u) << q;
    EXPECT_NE(q.find("\nArgument 1: a\nArgument 2: b;c"), std::string::npos) << q;
    EXPECT_EQ(view->m_strNodeName, "Apples");
    EXPECT_EQ(view->GetNodeLevel(), 0);

    // A reference with the reference switch: handled by the reference
    // manager, which has no document open: one box says so.
    m_app.options = TZOPT_REFERENCE;
    Select(*view, "Book");
    const size_t boxes = Boxes().size();
    view->OnNEXT();
    ASSERT_EQ(Boxes().size(), boxes + 1);
    EXPECT_EQ(Boxes().back(), "VBI279 The pointer leads to record 123abc of Books.Ref, but no reference file is open: "
                              "open it with View > Open Reference and follow the link again.");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(user.questions.size(), 1u);

    // Without the switch it reaches nothing; the pointer of that name
    // exists, so the author is told why, not offered a build nor told that
    // the node is missing.
    m_app.options = 0;
    Select(*view, "Book");
    view->OnNEXT();
    EXPECT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(Boxes().back().rfind("VBI116 Pointer not followed:\nNode: Book\nFile: Apples.htx\nThe pointer leads", 0),
              0u) << Boxes().back();
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    EXPECT_EQ(view->m_strNodeName, "Apples");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

// Table pointers with the reference switch on, the sample's "Sowing Dates"
// (record 002 of Sowing.dbf) among them: a pointer into the open reference
// file makes its reference current; any other says in one box what is
// missing, and the view stays where the link was followed from.
TEST_F(TzNViewNavTest, TablePointersSelectTheirReferenceOrSayWhatIsMissing) {
    std::string tomatoes = m_kb.Read("Garden/HTX/Vegetables/Tomatoes.htx");
    const std::string links = " -^Sowing Dates^\r\n";
    tomatoes.replace(tomatoes.find(links), links.size(), links + " -^Soil Book^\r\n -^Old Book^\r\n");
    tomatoes += ";start(Soil Book)\r\n;dbf() RefFile.flr 105\r\n;end(Soil Book)\r\n"
                ";start(Old Book)\r\n;dbf() C:\\KB1\\REFFILE.FLR 2\r\n;end(Old Book)\r\n";
    m_kb.Write("Garden/HTX/Vegetables/Tomatoes.htx", tomatoes);
    m_app.options = TZOPT_REFERENCE;
    CTzNView* view = Open("C:\\KB1\\Garden\\HTX\\Vegetables\\Tomatoes.htx");
    ASSERT_NE(view, nullptr);
    auto follow = [&](const char* link) {
        const size_t before = Boxes().size();
        Select(*view, link);
        view->OnNEXT();
        EXPECT_EQ(view->m_strNodeName, "Tomatoes") << link;
        EXPECT_EQ(view->GetNodeLevel(), 0) << link;
        const auto boxes = Boxes();
        EXPECT_LE(boxes.size(), before + 1) << ::testing::PrintToString(boxes);
        return boxes.size() > before ? boxes.back() : std::string();
    };
    EXPECT_EQ(follow("Sowing Dates"), "VBI279 The pointer leads to record 002 of Sowing.dbf, but no reference file is "
                                      "open: open it with View > Open Reference and follow the link again.");

    ASSERT_GE(m_app.CallDll("TzBDLL40", "RunRef", nullptr), 1);
    CTzRefMgr* manager = nullptr;
    ASSERT_GE(m_app.CallDll("TzBDLL40", "GetRefMgr", &manager), 1);
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->FindRefDoc(), nullptr);
    CTzRefDoc* refs = manager->FindRefDocOptions();
    ASSERT_NE(refs, nullptr);
    const struct {
        const char* link;
        std::string box;
        int current;
    } cases[] = {
        {"Sowing Dates", "VBI279 The pointer leads to record 002 of Sowing.dbf, which is not the open reference file "
                         "RefFile.flr.", 101},
        {"Soil Book", "", 105},
        {"Old Book", "VBI279 The pointer leads to record 2 of C:\\KB1\\REFFILE.FLR, which holds references 101 to "
                     "112 only.", 105},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(follow(c.link), c.box);
        EXPECT_EQ(refs->GetCurRefNo(), c.current) << c.link;
    }
    for (const std::string& box : Boxes()) EXPECT_EQ(box.find("DBE134"), std::string::npos) << box;

    // The texts without a number, and of a file without references.
    const TzOpenRefFile empty{"C:\\KB1\\RefFile.flr", 101, 100};
    EXPECT_EQ(TzRefPointerProblem("VBI268", "RefFile.flr", " ", &empty),
              "VBI268 The pointer leads to RefFile.flr, which names no reference number.");
    EXPECT_EQ(TzRefPointerProblem("VBI268", "RefFile.flr", "7", &empty),
              "VBI268 The pointer leads to record 7 of RefFile.flr, which holds no references.");
}

TEST_F(TzNViewNavTest, DoubleClickOutsideALinkGoesBack) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    Select(*view, "Roses");
    view->OnNEXT();
    ASSERT_EQ(view->GetNodeLevel(), 1);
    // Far below the text: not on a link.
    view->SendMessage(WM_LBUTTONDBLCLK, 0, TzMakePointParam(5, 5000));
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(view->m_strNodeName, "Garden");
}

TEST_F(TzNViewNavTest, GoToSelectedFindsTheNodeInItsTopicOrSaysWhyNot) {
    CTzNView* view = Open(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;

    // A name typed into the find dialog: the node is shown wherever it is.
    user.findText = "Pruning";
    view->OnGoToSelected();
    EXPECT_EQ(view->m_strNodeName, "Pruning");
    EXPECT_EQ(view->GetFileName(), "Roses.htx");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    view->OnPREV();
    ASSERT_EQ(view->m_strNodeName, "Garden");

    const struct {
        const char* what;
        const char* typed;
        bool lock;
        const char* box;
    } refusals[] = {
        {"cancelled", "", false, "VBI265 no text is selected."},
        {"no such node", "Nowhere", false, "VBI265 Link Name 'Nowhere' not found."},
        {"topic file locked", "Pruning", true, "VBI265 May not change position while Editing Node Garden."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        user.findText = r.typed;
        if (r.lock) {
            ASSERT_TRUE(view->m_pSDoc->LockThisFile());
        }
        const size_t before = Boxes().size();
        view->OnGoToSelected();
        if (r.lock) view->m_pSDoc->UnLockThisFile();
        ASSERT_EQ(Boxes().size(), before + 1);
        EXPECT_EQ(Boxes().back(), r.box);
        EXPECT_EQ(view->GetNodeLevel(), 0);
        EXPECT_EQ(view->m_strNodeName, "Garden");
    }
}
