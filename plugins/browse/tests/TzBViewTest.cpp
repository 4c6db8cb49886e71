// The browse view plug-in, loaded by name, on node documents of the sample
// knowledge base opened through the program's templates on the offscreen
// platform: the view's life under template 151, its command states, the
// walk along links and back with the position stack, listings, launched
// pointers and the mail command. Prompt questions are answered by a
// scripted user; launched programs are recording scripts put first on PATH.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <sstream>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzBView.h"
#include "TzBrowseListing.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/gui/ComboBox.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzLStr.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzNetManager.h"
#include "tz/platform/Clock.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/frame/TzFocusBar.h"
#include "tz/ui/dialogs/TzFNameDlg.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/dialogs/TzIndxfDlg.h"
#include "tz/ui/dialogs/TzLocateDlg.h"
#include "tz/ui/dialogs/TzPtrDlg.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace fs = std::filesystem;

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kTomatoes = "C:\\KB1\\Garden\\HTX\\Vegetables\\Tomatoes.htx";
const char* const kTomatoesRel = "Garden/HTX/Vegetables/Tomatoes.htx";
const char* const kApples = "C:\\KB1\\Orchard\\HTX\\Apples\\Apples.htx";
constexpr unsigned kBrowseKb = 33236;  // View: Browse the Knowledge Base

// The application calls plug-ins through its own loader. The plug-ins bind
// to the application when they load (the administration plug-in keeps it for
// its exports), so they are unloaded while it is still the current one; the
// browse plug-in takes its templates with it.
class PluginUserApp : public CTzKbUserApp {
public:
    ~PluginUserApp() override { m_plugins.reset(); }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return m_plugins->CallDll(plugin, exportName, arg);
    }
    int CallDll2(const std::string& plugin, const std::string& exportName, void* arg1, void* arg2) override {
        return m_plugins->CallDll2(plugin, exportName, arg1, arg2);
    }
    bool IsOpt(uint32_t bits) override { return (options & bits) != 0 || CTzKbUserApp::IsOpt(bits); }
    // The web browser is opened only with a network manager.
    CTzNet* GetNet() override { return &net; }
    uint32_t options = TZOPT_LAB;
    CTzNetManager net;

private:
    std::unique_ptr<CTzDLMList> m_plugins = std::make_unique<CTzDLMList>();
};

// Answers the prompt plug-in's questions with the queued answers (no when
// none is left) and keeps their texts; any other dialog gets the next step
// (Cancel when none is left).
class ScriptedUser {
public:
    using Step = std::function<void(QWidget&)>;
    ScriptedUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    static void Click(QWidget& dlg, int id) { dlg.findChild<QPushButton*>(TzCtrlName(id))->click(); }
    static void SetText(QWidget& dlg, int id, const char* text) {
        dlg.findChild<QLineEdit*>(TzCtrlName(id))->setText(QString::fromLatin1(text));
    }
    std::deque<bool> prompts;
    std::deque<Step> steps;
    std::vector<std::string> questions;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (modal->objectName() == QStringLiteral("TzPromptDialog")) {
            questions.push_back(modal->findChild<QLabel*>()->text().toStdString());
            const bool yes = !prompts.empty() && prompts.front();
            if (!prompts.empty()) prompts.pop_front();
            modal->findChild<QPushButton*>(yes ? QStringLiteral("TzPromptYes") : QStringLiteral("TzPromptNo"))->click();
            return;
        }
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

void ExpectGolden(const std::string& actual, const char* folder, const std::string& name) {
    EXPECT_EQ(actual, TzReadFile(fs::path(TZ_SOURCE_DIR) / "ui/tests/data" / folder / name)) << name;
}

// The browse view's own listings, kept beside its tests.
// TZ_UPDATE_GOLDEN=1 writes them anew.
void ExpectBrowseGolden(const std::string& actual, const std::string& name) {
    const fs::path golden = fs::path(TZ_SOURCE_DIR) / "plugins/browse/tests/data" / name;
    if (std::getenv("TZ_UPDATE_GOLDEN")) TzWriteFile(golden, actual);
    EXPECT_EQ(actual, TzReadFile(golden)) << name;
}

// The recording stand-ins' plug-in folder for the lifetime of the object.
class StandinPlugins {
public:
    StandinPlugins() : m_previous(TzGetPluginDir()) { TzSetPluginDir(TZ_ADMIN_STANDIN_DIR); }
    ~StandinPlugins() { TzSetPluginDir(m_previous); }

private:
    std::string m_previous;
};

// The arguments a recording script wrote, one per NUL.
std::vector<std::string> RecordedArgs(const fs::path& record) {
    std::vector<std::string> args;
    const std::string bytes = TzReadFile(record);
    for (size_t at = 0, end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1)
        args.push_back(bytes.substr(at, end - at));
    return args;
}

}  // namespace

class TzBViewTest : public ::testing::Test {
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
        std::string tomatoes = m_kb.Read(kTomatoesRel);
        const std::string compost = " -^Compost for the Patch^\r\n";
        tomatoes.replace(tomatoes.find(compost), compost.size(), compost + " -^Seed Trays^\r\n");
        m_kb.Write(kTomatoesRel, tomatoes);
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        m_app.GetUser()->SetUserNameOnly("ann");
        m_app.m_ann.SetAuthorWord(1);
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1200, 800);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
        m_box0 = m_boxes.Texts().size();
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override {
        setenv("PATH", m_path.c_str(), 1);
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tz::SetClock(nullptr);
    }

    CTzNDoc* OpenDoc(const std::string& path) {
        return dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(path));
    }
    // Opens the topic and its browse view through the frame's command.
    CTzBView* OpenBrowse(const std::string& path) {
        if (!OpenDoc(path)) return nullptr;
        m_frame->RunFrameCommand(kBrowseKb);
        CTzBView* view = nullptr;
        EXPECT_EQ(m_app.CallDll("TzBDLL22", "GetBView", &view), 11);
        if (view) view->GetWidget()->setFocus();
        return view;
    }
    static std::vector<CView*> BrowseViews(CTzNDoc* doc) {
        std::vector<CView*> out;
        const CRuntimeClass* cls = CRuntimeClass::FromName("CTzBView");
        for (CView* v : doc->GetViews())
            if (cls && v->IsKindOf(cls)) out.push_back(v);
        return out;
    }
    static size_t BrowseTemplates() {
        size_t n = 0;
        for (const auto& t : AfxGetDocManager()->GetTemplates()) n += t->GetResourceId() == 151;
        return n;
    }
    void Select(CTzBView& view, const std::string& text) {
        auto& screen = view.Screen();
        for (int n = 0; n < screen.LinkCount(); ++n) {
            if (screen.Link(n).text == text) {
                view.SelectLink(n);
                return;
            }
        }
        FAIL() << "no link " << text;
    }
    void Command(unsigned id) { m_frame->RunFrameCommand(id); }
    // Selects `length` characters (-1: to its end) of the first `text` of
    // the screen, from `offset` characters into it.
    void SelectText(CTzBView& view, const std::string& text, int offset = 0, int length = -1) {
        CTzLStr& buffer = view.Screen().ScreenBuffer();
        const size_t at = buffer.find(text);
        ASSERT_NE(at, std::string::npos) << text;
        const int start = int(at) + offset;
        buffer.SetSel(start, start + (length < 0 ? int(text.size()) - offset : length));
        view.Screen().SetSelChanged(true);  // as a drag of the mouse marks it
    }
    std::vector<std::string> Boxes() const {
        const auto all = m_boxes.Texts();
        return {all.begin() + static_cast<long>(m_box0), all.end()};
    }
    // A script `name` first on PATH that writes its arguments to `record`.
    void RecordingProgram(const std::string& name, const fs::path& record) {
        const fs::path bin = m_kb.Root() / "bin";
        fs::create_directories(bin);
        // Written whole through a rename, so a waiting test never reads a
        // record the script is still writing.
        const std::string out = "'" + record.string() + "'";
        TzWriteFile(bin / name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > " + out +
                                    ".part && mv " + out + ".part " + out + "\n");
        fs::permissions(bin / name, fs::perms::owner_all);
        setenv("PATH", (bin.string() + ":" + m_path).c_str(), 1);
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("bview")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    PluginUserApp m_app;
    TzCoreDialogs m_dialogs;
    CTzMFrameWnd* m_frame = nullptr;
    size_t m_box0 = 0;
    std::string m_path;
};

TEST_F(TzBViewTest, OneBrowseViewPerDocumentAndANewTemplateAfterItCloses) {
    CTzNDoc* doc = OpenDoc(kGarden);
    ASSERT_NE(doc, nullptr);
    const size_t templates = BrowseTemplates();
    Command(kBrowseKb);
    ASSERT_EQ(BrowseViews(doc).size(), 1u);
    EXPECT_EQ(BrowseTemplates(), templates + 1);
    EXPECT_TRUE(doc->IsBViewActive());
    auto* view = static_cast<CTzBView*>(dynamic_cast<CTzNView*>(BrowseViews(doc).front()));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_strNodeName, "Garden");
    EXPECT_NE(view->Screen().ScreenBuffer().find("vegetable patch"), std::string::npos);
    // The main window shows the browse view's menus.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->GetMenuId(), 151u);

    // Asked again: the same view, no new template.
    CTzBView* got = nullptr;
    EXPECT_EQ(m_app.CallDll("TzBDLL22", "GetBView", &got), 11);
    EXPECT_EQ(got, view);
    EXPECT_EQ(m_app.CallDll("TzBDLL22", "RunBView", nullptr), 10);
    EXPECT_EQ(BrowseViews(doc).size(), 1u);
    EXPECT_EQ(BrowseTemplates(), templates + 1);

    // The view's own command states.
    struct State {
        unsigned id;
        bool enabled;
        int check;
    } states[] = {{57600, false, -1}, {57601, true, -1}, {57603, false, -1}, {57604, false, -1}, {32860, false, 1},
                  {33130, false, -1}, {32854, false, 0}, {32878, true, -1}, {32877, true, -1}};
    for (const State& s : states) {
        const auto q = view->QueryCommand(s.id);
        EXPECT_EQ(q.m_bEnabled, s.enabled) << s.id;
        EXPECT_EQ(q.m_nCheck, s.check) << s.id;
    }
    m_app.options |= 0x200000;  // the edit-node switch alone enables Edit Node
    EXPECT_TRUE(view->QueryCommand(32854).m_bEnabled);
    // Next and Prev wait while the topic file is locked for editing.
    ASSERT_TRUE(view->m_pSDoc->LockThisFile("Garden"));
    EXPECT_FALSE(view->QueryCommand(32878).m_bEnabled);
    EXPECT_FALSE(view->QueryCommand(32877).m_bEnabled);
    view->m_pSDoc->UnLockThisFile("Garden");
    // Paste Node follows the clipboard's text.
    TzSetClipboardText("");
    EXPECT_FALSE(view->QueryCommand(32912).m_bEnabled);
    TzSetClipboardText(";start(X)\r\n;end(X)\r\n");
    EXPECT_TRUE(view->QueryCommand(32912).m_bEnabled);

    // Closed, the next call opens a new view under one more template.
    view->GetParentFrame()->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(BrowseViews(doc).empty());
    static_cast<CMDIChildWnd*>(doc->GetNodeView()->GetParentFrame())->MDIActivate();
    EXPECT_EQ(m_app.CallDll("TzBDLL22", "GetBView", &got), 11);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(BrowseViews(doc).size(), 1u);
    EXPECT_EQ(BrowseTemplates(), templates + 2);
}

// The browse view is built on the node view but is not taken for it: the
// document's node view, and closing it, leave the browse view alone.
TEST_F(TzBViewTest, BrowseViewIsNotTakenForTheNodeView) {
    CTzNDoc* doc = OpenDoc(kGarden);
    ASSERT_NE(doc, nullptr);
    CView* nodeView = doc->GetNodeView();
    ASSERT_NE(nodeView, nullptr);
    Command(kBrowseKb);
    ASSERT_EQ(BrowseViews(doc).size(), 1u);
    CView* browse = BrowseViews(doc).front();
    EXPECT_EQ(doc->GetNodeView(), nodeView);
    doc->CloseNodeViews();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(doc->GetNodeView(), nullptr);
    ASSERT_EQ(BrowseViews(doc).size(), 1u);
    EXPECT_EQ(BrowseViews(doc).front(), browse);
}

TEST_F(TzBViewTest, WithoutANodeDocumentThereIsNoBrowseView) {
    CTzBView* view = reinterpret_cast<CTzBView*>(this);
    EXPECT_EQ(m_app.CallDll("TzBDLL22", "RunBView", nullptr), -10);
    EXPECT_EQ(m_app.CallDll("TzBDLL22", "GetBView", &view), 0);
    EXPECT_EQ(view, nullptr);
}

// Enter follows a link into another topic, Esc comes back to the same
// selected link; the view position lists the stack.
TEST_F(TzBViewTest, WalkIntoAnotherTopicAndBackWithThePositionStack) {
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    Select(*view, "Roses");
    const int rosesLink = view->Screen().SelLink();
    Command(32796);  // Enter
    EXPECT_EQ(view->m_strNodeName, "Roses");
    EXPECT_EQ(view->GetFileName(), "Roses.htx");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    Select(*view, "Pruning");
    Command(32796);
    EXPECT_EQ(view->GetNodeLevel(), 2);

    Command(32896);  // Show View Position
    EXPECT_EQ(Boxes().back(), "TzL 00  Garden\nTzL 01  Roses\nTzL 02  Pruning\n");

    Command(32797);  // Esc
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "Garden");
    EXPECT_EQ(view->GetFileName(), "Garden.top");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(view->Screen().SelLink(), rosesLink);
    EXPECT_EQ(view->Screen().LinkText(), "Roses");

    Command(32797);  // at the top
    EXPECT_EQ(Boxes().back(), "VBS522 PREV Link: Already at Top.");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

// A listing of the topic's nodes is followed into a node and one Esc comes
// back to the node shown before the listing: a second listing from a
// listing stays on its level. With the user's option 0x100 the listing is
// kept, and Esc from the node shows it again first.
TEST_F(TzBViewTest, ListingOfNodesIsFollowedAndEscReturns) {
    CTzBView* view = OpenBrowse(kApples);
    ASSERT_NE(view, nullptr);
    CTzUser* user = m_app.GetUser();
    user->SetNDocOpt(0x100, 0);
    Command(32898);  // Show Nodes in Topic
    const std::string& screen = view->Screen().ScreenBuffer();
    EXPECT_NE(screen.find("Nodes in file: Apples.htx"), std::string::npos) << screen;
    EXPECT_NE(screen.find("002 ~Spurs~"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\r\n\r\nPress ESC to continue"), std::string::npos) << screen;
    EXPECT_EQ(view->GetNodeLevel(), 1);
    Command(33147);  // Show Node Change Dates, from the listing
    EXPECT_EQ(view->GetNodeLevel(), 1);
    Select(*view, "Spurs");
    Command(32796);
    EXPECT_EQ(view->m_strNodeName, "Spurs");
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "Apples");
    EXPECT_EQ(view->GetNodeLevel(), 0);

    user->SetNDocOpt(0, 0x100);
    Command(32898);
    EXPECT_EQ(view->m_strNodeName, "&");
    Select(*view, "Spurs");
    Command(32796);
    EXPECT_EQ(view->m_strNodeName, "Spurs");
    EXPECT_EQ(view->GetNodeLevel(), 2);
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "&");
    EXPECT_NE(view->Screen().ScreenBuffer().find("002 ~Spurs~"), std::string::npos);
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "Apples");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

// A web pointer reaches the desktop's opener; a program pointer reaches the
// launcher as an argument vector, after the question.
TEST_F(TzBViewTest, WebAndProgramPointersReachTheirLaunchers) {
    std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
    const std::string last = " -^Work Area^\r\n";
    garden.replace(garden.find(last), last.size(), last + " -^Site^\r\n -^Tool^\r\n -^Script^\r\n");
    garden += ";start(Site)\r\n;htm() Web http://example.org/a?b=c\r\n;end(Site)\r\n"
              ";start(Script)\r\n;htm() Web javascript:alert(1)\r\n;end(Script)\r\n"
              ";start(Tool)\r\n;run() tzbrowse-tool one two;three\r\n;end(Tool)\r\n";
    m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
    const fs::path opened = m_kb.Root() / "open.args";
    const fs::path ran = m_kb.Root() / "tool.args";
    RecordingProgram("xdg-open", opened);
    RecordingProgram("tzbrowse-tool", ran);
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;

    // An address of another scheme is refused with a message.
    Select(*view, "Script");
    Command(32796);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().rfind("WAX128 Refused web address 'javascript:alert(1)'", 0), 0u) << Boxes().back();
    EXPECT_TRUE(user.questions.empty());

    user.prompts = {true, true};
    Select(*view, "Site");
    Command(32796);
    Select(*view, "Tool");
    Command(32796);
    for (int i = 0; i < 3000 && !(fs::exists(opened) && fs::exists(ran)); ++i) QThread::msleep(10);
    EXPECT_EQ(RecordedArgs(opened), std::vector<std::string>{"http://example.org/a?b=c"});
    EXPECT_EQ(RecordedArgs(ran), (std::vector<std::string>{"one", "two;three"}));
    ASSERT_EQ(user.questions.size(), 2u);
    EXPECT_EQ(user.questions[1].rfind(
                  "VBS116 Document would like to Launch pgm tzbrowse-tool one two;three\n\tPermission to proceed?", 0),
              0u)
        << user.questions[1];
    EXPECT_EQ(view->m_strNodeName, "Garden");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

// eMail Knowledge Node from the browse view: the node goes to xdg-email,
// subject and body each one argument whatever quotes, semicolons and line
// breaks they hold.
TEST_F(TzBViewTest, MailingTheNodeHandsSubjectAndBodyAsSingleArguments) {
    const fs::path record = m_kb.Root() / "mail.args";
    RecordingProgram("xdg-email", record);
    std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
    const std::string first = "The garden group keeps";
    garden.replace(garden.find(first), first.size(), "Say \"hi\"; then\r\n'quote' " + first);
    m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
    m_app.m_options |= TZOPT_MAIL;
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(m_frame->RunCommand(33194));
    const std::vector<std::string> args = RecordedArgs(record);
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "--subject");
    EXPECT_EQ(args[2], "--body");
    EXPECT_NE(args[3].find("Say \"hi\"; then\r\n'quote' The garden"), std::string::npos) << args[3];
}

// Links, a pointer and a new node added through the browse view's commands
// store the same bytes as the node view's edits.
TEST_F(TzBViewTest, NewLinksAreStored) {
    CTzBView* view = OpenBrowse(kTomatoes);
    ASSERT_NE(view, nullptr);
    SelectText(*view, "Sow indoors", 0, 3);
    Command(32894);  // Create new Link
    SelectText(*view, " eight ", 1, 5);
    Command(32894);
    SelectText(*view, "indoors", 2, 3);
    Command(32894);
    ExpectGolden(m_kb.Read(kTomatoesRel), "edits", "Tomatoes-new-links.htx");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
}

TEST_F(TzBViewTest, PointerAndNewNodeAreStored) {
    CTzBView* view = OpenBrowse(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.steps.push_back([](QWidget& dlg) {
        dlg.findChild<QRadioButton*>(TzCtrlName(IDC_PTR_TZB))->setChecked(true);
        ScriptedUser::SetText(dlg, IDC_PTR_FILE, "Roses.htx");
        ScriptedUser::SetText(dlg, IDC_PTR_LINK, "Planting");
        ScriptedUser::Click(dlg, IDOK);
    });
    Select(*view, "Seed Trays");
    Command(32905);  // Create new Pointer
    ExpectGolden(m_kb.Read(kTomatoesRel), "edits", "Tomatoes-new-pointer.htx");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());

    CTzBView* garden = OpenBrowse(kGarden);
    ASSERT_NE(garden, nullptr);
    user.steps.push_back([](QWidget& dlg) { ScriptedUser::Click(dlg, IDOK); });
    Select(*garden, "Seeds");
    Command(32863);  // Create new Node
    ExpectGolden(m_kb.Read("Garden/HTX/Garden/Garden.top"), "nodes", "Garden-new-Seeds.top");
    EXPECT_EQ(garden->m_strNodeName, "Seeds");
    EXPECT_EQ(garden->GetNodeLevel(), 1);
    Command(32797);
    EXPECT_EQ(garden->m_strNodeName, "Garden");
}

// The scans, the two network functions and the focus dialog reach their
// plug-ins (recording stand-ins); the focus dialog's answer sets the node's
// cursor, stored at once, and the topic's focus area.
TEST_F(TzBViewTest, ToolsCallTheTableStructureAndFocusPlugIns) {
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    StandinPlugins standins;
    Command(32954);
    EXPECT_TRUE(m_app.Logged("ADM ScanAllTzBTopics 204  []"));
    Command(33125);
    EXPECT_TRUE(m_app.Logged("ADM ScanAllTzBPointers -"));
    Command(33189);
    EXPECT_TRUE(m_app.Logged("ADM BuildTzBTables -"));
    Command(33190);
    EXPECT_TRUE(m_app.Logged("ADM AnalyzeStructure -"));

    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Garden.top").find(";cursor("), std::string::npos);
    Command(32874);  // View Focus
    EXPECT_TRUE(m_app.Logged("ADM ShowFocusDlg 0  []"));
    EXPECT_NE(m_kb.Read("Garden/HTX/Garden/Garden.top").find(";cursor("), std::string::npos);
    EXPECT_EQ(view->m_pSDoc->GetFocusArea(), "Roses");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
}

// Show TzB Pointers in Topic: the file pointers of the topic, a long name
// cut and marked, with their target's subject and group, as links that are
// followed.
TEST_F(TzBViewTest, TypedPointerListingFollowsItsLayout) {
    const std::string longName = "A very long pointer name of forty-four chars";
    ASSERT_EQ(longName.size(), 44u);
    std::string apples = m_kb.Read("Orchard/HTX/Apples/Apples.htx");
    const std::string links = " -^Winter Pruning^\r\n";
    apples.replace(apples.find(links), links.size(), links + " -^" + longName + "^\r\n");
    apples += ";start(" + longName + ")\r\n;file() Roses.htx Pruning\r\n;end(" + longName + ")\r\n";
    m_kb.Write("Orchard/HTX/Apples/Apples.htx", apples);
    CTzBView* view = OpenBrowse(kApples);
    ASSERT_NE(view, nullptr);
    std::string subject, group;
    m_app.GetPathTable()->GetDirParts(m_app.GetFileTable()->GetDirId("Roses.htx"), subject, group);
    ASSERT_FALSE(subject.empty());

    Command(33122);
    const std::string expected = "    TzB Pointers in file: Apples.htx at 03/05/24 14:30\r\n\r\n" +
                                 std::string(kPointerListingColumns) + "\r\n" + kPointerListingDashes + "\r\n" + "001" +
                                 TzPointerListingEntry(longName, "Roses.htx", subject, group) + "\r\n";
    const std::string& screen = view->Screen().ScreenBuffer();
    EXPECT_EQ(screen.substr(0, expected.size()), expected) << screen;
    EXPECT_NE(screen.find("002^Winter Pruning^"), std::string::npos) << screen;
    EXPECT_NE(screen.find(kPointerListingDashes + std::string("\r\n\r\nPress ESC to continue")), std::string::npos);
    EXPECT_EQ(view->GetNodeLevel(), 1);

    Select(*view, "Winter Pruning");
    Command(32796);
    EXPECT_EQ(view->m_strNodeName, "Spurs");
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "Apples");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

// Count Nodes by Directory is a listing of the sample's link table; nothing
// is stored, and Esc returns to the node.
TEST_F(TzBViewTest, CountNodesByDirectoryIsAListing) {
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    const std::string workArea = m_kb.Read("Garden/HTX/Garden/WorkArea.htx");
    ASSERT_FALSE(workArea.empty());
    Command(32804);
    const std::string& screen = view->Screen().ScreenBuffer();
    EXPECT_EQ(screen.rfind("Nodes in directory[ 1] = ", 0), 0u) << screen;
    char total[64];
    std::snprintf(total, sizeof total, "Total number of nodes ....: %5d\r\n\r\nPress ESC to continue",
                  m_app.GetLinkTable()->GetCount());
    EXPECT_NE(screen.find(total), std::string::npos) << screen;
    EXPECT_TRUE(m_app.LoggedPrefix("Nodes in directory[ 1] = "));
    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/WorkArea.htx"), workArea);
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "Garden");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

// Locate Node lists the link table's nodes whose name holds the phrase, in
// the chosen scope (here the topic file), with the link table's columns.
TEST_F(TzBViewTest, LocateNodeListsMatchingLinksOfTheScope) {
    CTzBView* view = OpenBrowse(kApples);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.steps.push_back([](QWidget& dlg) {
        ScriptedUser::SetText(dlg, IDC_LOC_FIND, "PRUN");
        dlg.findChild<QRadioButton*>(TzCtrlName(IDC_LOC_IN_TOPIC))->click();
        ScriptedUser::Click(dlg, IDOK);
    });
    Command(33156);
    CTzL::Position pos{};
    const CTzLLE* link = m_app.GetLinkTable()->FindByName("Winter Pruning", pos);
    ASSERT_NE(link, nullptr);
    char row[160];
    std::snprintf(row, sizeof row, "%5d %3d %c %4d %-42s %-12s", int(link->m_nLID), 14, link->m_cFlag, int(link->m_nFID),
                  "Winter Pruning", "Apples.htx");
    const std::string& screen = view->Screen().ScreenBuffer();
    const std::string head = "LID   Len F FID  Node Name                                  File Name\r\n"
                             "----- --- - ---- ------------------------------------------ ------------\r\n";
    EXPECT_EQ(screen.rfind(head, 0), 0u) << screen;
    EXPECT_NE(screen.find(row), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Roses.htx"), std::string::npos) << screen;  // another topic file
    EXPECT_NE(screen.find(" Nodes found at 03/05/24 14:30\r\n\r\nPress ESC to continue"), std::string::npos);
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "Apples");
}

// Create new Topic names the topic after the selected link, or "Topic01" for
// a link of more than 8 characters, and gives the link a file pointer to
// the new topic, which the view then shows one level up.
TEST_F(TzBViewTest, NewTopicIsNamedByTheLinkAndPointedTo) {
    std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
    const std::string seeds = " -^Seeds^\r\n";
    garden.replace(garden.find(seeds), seeds.size(), seeds + " -^Seed Packets^\r\n");
    m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    const auto ok = [](QWidget& dlg) { ScriptedUser::Click(dlg, IDOK); };

    struct Case {
        const char* link;
        const char* pointer;
        const char* file;
    } cases[] = {{"Seeds", ";file() Seeds.htx\r\n", "Seeds.htx"},
                 {"Seed Packets", ";file() Topic01.htx Topic01\r\n", "Topic01.htx"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        user.steps.push_back(ok);
        Select(*view, c.link);
        Command(32958);
        const std::string stored = m_kb.Read("Garden/HTX/Garden/Garden.top");
        // A pointer node made in the view records its beginning date.
        const std::string node = std::string(";start(") + c.link + ")\r\n;bdate:03/05/24\r\n";
        ASSERT_NE(stored.find(node), std::string::npos) << stored;
        EXPECT_EQ(stored.substr(stored.find(node) + node.size(), std::string(c.pointer).size()), c.pointer) << stored;
        EXPECT_EQ(view->GetFileName(), c.file);
        EXPECT_EQ(view->GetNodeLevel(), 1);
        EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
        Command(32797);
        EXPECT_EQ(view->m_strNodeName, "Garden");
        EXPECT_EQ(view->GetNodeLevel(), 0);
    }
}

// Browse File shows the typed topic file one level up; a file that does not
// open is told and the view stays.
TEST_F(TzBViewTest, BrowseFileShowsTheTypedTopic) {
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    const auto type = [](const char* name) {
        return [name](QWidget& dlg) {
            ScriptedUser::SetText(dlg, IDC_FNAME_EDIT, name);
            ScriptedUser::Click(dlg, IDOK);
        };
    };
    user.steps.push_back(type("Nothing.htx"));
    Command(32922);
    EXPECT_EQ(Boxes().back(), "VBF128 File = 'Nothing.htx' not found.");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(view->GetFileName(), "Garden.top");

    user.steps.push_back(type("Roses.htx"));
    Command(32922);
    EXPECT_EQ(view->GetFileName(), "Roses.htx");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    Command(32797);
    EXPECT_EQ(view->GetFileName(), "Garden.top");
    EXPECT_EQ(view->m_strNodeName, "Garden");
}

// A link to a missing node: an author on a writable topic is asked whether
// to build it (whatever the node view's build-without-asking option says);
// a reader is told in a box. Neither moves the view.
TEST_F(TzBViewTest, MissingNodeAsksAnAuthorAndTellsAReader) {
    struct Case {
        const char* who;
        int authorWord;
        bool buildWithoutAsking;
        size_t questions;
    } cases[] = {{"author", 1, false, 1}, {"author with the node view's option", 1, true, 1}, {"reader", 0, false, 0}};
    const std::string before = m_kb.Read("Garden/HTX/Garden/Garden.top");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        m_app.m_ann.SetAuthorWord(c.authorWord);
        m_app.m_ann.SetUserOpt(0x10000, c.buildWithoutAsking ? 0x10000 : 0);
        CTzBView* view = OpenBrowse(kGarden);
        ASSERT_NE(view, nullptr);
        ScriptedUser user;
        user.prompts = {false};
        const size_t boxes = Boxes().size();
        Select(*view, "Seeds");
        Command(32796);
        ASSERT_EQ(user.questions.size(), c.questions);
        const std::string told = c.questions ? user.questions.back() : Boxes().back();
        EXPECT_EQ(told.rfind("VBS116 Knowledge Node not found:\nNode: Seeds\nFile: Garden.top\n", 0), 0u) << told;
        EXPECT_EQ(told.find("Build now?") != std::string::npos, c.questions == 1) << told;
        EXPECT_EQ(Boxes().size(), boxes + (c.questions ? 0 : 1));
        EXPECT_EQ(view->m_strNodeName, "Garden");
        EXPECT_EQ(view->GetNodeLevel(), 0);
        EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
        EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Garden.top"), before);
    }
}

// Enter on a node without links says so and stays; a link text with outer
// blanks is followed without them after a box that says so.
TEST_F(TzBViewTest, EnterWithoutLinksAndALinkWithOuterBlanks) {
    TzTopicText t;
    t.Node("Plain", {TzTopicText::Title("Plain"), "Nothing to follow here."});
    m_kb.Write("Garden/HTX/Garden/Plain.htx", t.Bytes());
    CTzBView* plain = OpenBrowse(m_kb.Base() + "Garden\\HTX\\Garden\\Plain.htx");
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->Screen().LinkCount(), 0);
    Command(32796);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), "VBX116 No link on this page.");
    EXPECT_TRUE(m_app.Logged("VBX116 No link on page at TzL = 0."));
    EXPECT_EQ(plain->GetNodeLevel(), 0);

    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    Select(*view, "Roses");
    view->Screen().SetLinkText(" Roses  ");
    Command(32796);
    EXPECT_EQ(Boxes().back(), "VBX116 Extra spaces in Link Name.");
    EXPECT_EQ(view->m_strNodeName, "Roses");
    EXPECT_EQ(view->GetNodeLevel(), 1);
}

// With the user's colour option, links are drawn in blue on a node whose
// security level is its topic's and in medium blue on one with its own.
TEST_F(TzBViewTest, LinkColoursFollowTheNodesSecurityLevels) {
    TzTopicText t;
    t.Node("Open", {TzTopicText::Title("Open"), "See " + TzTopicText::Link("Secret") + " " + TzTopicText::Link("Open")});
    t.Node("Secret",
           {TzTopicText::Title("Secret"), ";seclvl(3)", "Hid " + TzTopicText::Link("Open") + " " + TzTopicText::Link("Secret")});
    m_kb.Write("Garden/HTX/Garden/Shade.top", t.Bytes());
    m_app.m_ann.SetNDocOptWord(2);
    CTzBView* view = OpenBrowse(m_kb.Base() + "Garden\\HTX\\Garden\\Shade.top");
    ASSERT_NE(view, nullptr);
    constexpr tz::screen::ColorRef kMediumBlue = 205u << 16, kBlue = 255u << 16;
    EXPECT_EQ(view->Screen().Colors().linkBack, kBlue);
    Select(*view, "Secret");
    Command(32796);
    ASSERT_EQ(view->m_strNodeName, "Secret");
    EXPECT_EQ(view->Screen().Colors().linkBack, kMediumBlue);
    EXPECT_EQ(view->Screen().Colors().back, kMediumBlue);
    Command(32797);
    EXPECT_EQ(view->Screen().Colors().linkBack, kBlue);
}

// The focus bar's topic box: the group's own topic opens its ".top" file,
// any other topic its ".htx" file, one level up; a name of 9 characters is
// refused and the view stays.
TEST_F(TzBViewTest, TopicBoxOpensTopOrHtxAndRefusesALongName) {
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    CComboBox* box = TzFocusBox(TzFindFocusBar(), IDC_FOCUS_TOPIC);
    ASSERT_NE(box, nullptr);
    const auto typeAndLeave = [&](const char* topic) {
        box->GetComboBox()->setEditText(QString::fromLatin1(topic));
        m_frame->OnCmdMsg(TzControlNotification(IDC_FOCUS_TOPIC, CBN_EDITUPDATE), TzCmdCall::Run, nullptr);
        m_frame->OnCmdMsg(TzControlNotification(IDC_FOCUS_TOPIC, CBN_KILLFOCUS), TzCmdCall::Run, nullptr);
    };
    typeAndLeave("Topic_ten");
    EXPECT_EQ(Boxes().back(), "VBS263 Topic Name = 'Topic_ten' is Invalid.");
    EXPECT_EQ(view->GetFileName(), "Garden.top");
    EXPECT_EQ(view->GetNodeLevel(), 0);

    typeAndLeave("WorkArea");
    EXPECT_EQ(view->GetFileName(), "WorkArea.htx");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    typeAndLeave("GARDEN");
    EXPECT_EQ(view->GetFileName(), "Garden.top");  // the file the tables hold, in their spelling
    EXPECT_EQ(view->GetNodeLevel(), 2);
    Command(32797);
    Command(32797);
    EXPECT_EQ(view->GetFileName(), "Garden.top");
}

// Show Nodes for Link lists the places of the selected link's name, ten at
// most: twelve give ten lines and the note that there are more.
TEST_F(TzBViewTest, NodesForLinkShowsTenPlacesAndMore) {
    CTzF* files = m_app.GetFileTable();
    CTzL* links = m_app.GetLinkTable();
    const int dir = files->GetDirId("Garden.top");
    for (int n = 1; n <= 12; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Twin%02d.htx", n);
        CTzFLE file;
        file.m_strName = name;
        file.m_nDID = uint16_t(dir);
        ASSERT_TRUE(files->AddFile(file));
        CTzLLE link;
        link.m_strName = "Twin";
        link.m_nFID = file.m_nFID;
        ASSERT_TRUE(links->AddLink(link));
    }
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    Select(*view, "Roses");
    view->Screen().SetLinkText("Twin");
    Command(32916);
    ASSERT_FALSE(Boxes().empty());
    ExpectBrowseGolden(Boxes().back(), "nodes-for-link-twelve.txt");

    view->Screen().SetLinkText("Nowhere");
    Command(32916);
    EXPECT_EQ(Boxes().back(), "VBS153 No Nodes match selected Link");
}

// The table listings on the browse view's screen, each ended with Esc back
// to the node: the file table from a name between two entries, the link
// table, the topic's pointers of the link table and the duplicate names.
TEST_F(TzBViewTest, TableListingsShowTheirGoldenScreens) {
    CTzL& links = *m_app.GetLinkTable();
    for (uint16_t fid : {1, 2}) {
        CTzLLE link;
        link.m_nFID = fid;
        link.m_cFlag = '3';
        link.m_strName = "Zz Twice";
        ASSERT_TRUE(links.AddLink(link));
    }
    CTzBView* view = OpenBrowse(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    const auto enter = [](const char* text) {
        return [text](QWidget& dlg) {
            ScriptedUser::SetText(dlg, IDC_FIND_TEXT, text);
            ScriptedUser::Click(dlg, IDOK);
        };
    };
    struct Case {
        unsigned command;
        const char* typed;
        const char* golden;
    } cases[] = {{32921, "H", "show-files.txt"},
                 {32917, "Sowing", "show-nodes.txt"},
                 {33091, "tomatoes.htx", "show-pointers.txt"},
                 {32913, "Zz", "list-duplicates.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        user.steps.push_back(enter(c.typed));
        Command(c.command);
        EXPECT_EQ(view->m_strNodeName, "*");
        ExpectBrowseGolden(view->Screen().ScreenBuffer(), c.golden);
        Command(32797);
        EXPECT_EQ(view->m_strNodeName, "Tomatoes");
        EXPECT_EQ(view->GetNodeLevel(), 0);
    }
    EXPECT_TRUE(Boxes().empty());
}

// Show Nodes stops after 20 rows; the next page's column line has one blank
// fewer before the names.
TEST_F(TzBViewTest, ShowNodesNextPageHasItsOwnColumnLine) {
    CTzBView* view = OpenBrowse(kTomatoes);
    ASSERT_NE(view, nullptr);
    ASSERT_GT(m_app.GetLinkTable()->GetCount(), 20);
    ScriptedUser user;
    user.steps.push_back([](QWidget& dlg) {
        ScriptedUser::SetText(dlg, IDC_FIND_TEXT, "");
        ScriptedUser::Click(dlg, IDOK);
    });
    m_boxes.Answer(IDOK);
    Command(32917);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().front(), "VBA109 ENTER to Continue");
    const std::string& screen = view->Screen().ScreenBuffer();
    EXPECT_EQ(screen.rfind("LID   Len F FID Node Name                                  File Name\r\n"
                           "----- --- - ---- ------------------------------------------ ------------\r\n",
                           0),
              0u)
        << screen;
}

// Create new Pointer: an invalid pointer (no file, or this topic without
// another node) is refused and nothing is stored; a valid one gets a
// link-table entry '8' of this topic, except a file pointer to another
// topic, which gets one only with the user's option 0x2000000.
TEST_F(TzBViewTest, PointerValidityAndItsLinkTableEntry) {
    struct Case {
        const char* link;
        int kind;
        const char* file;
        const char* node;
        uint32_t option;
        bool valid;
        bool entry;
    } cases[] = {
        {"Pa", IDC_PTR_TZB, "Roses.htx", "Planting", 0, true, false},
        {"Pb", IDC_PTR_TZB, "Roses.htx", "", 0x2000000, true, true},
        {"Pc", IDC_PTR_TZB, "tomatoes.HTX", "Sowing Dates", 0, true, true},
        {"Pd", IDC_PTR_HTML, "Web", "http://example.org/", 0, true, true},
        {"Pe", IDC_PTR_TZB, "", "Planting", 0, false, false},
        {"Pf", IDC_PTR_TZB, "Tomatoes.htx", "", 0, false, false},
        {"Pg", IDC_PTR_TZB, "Tomatoes.htx", "pG", 0, false, false},
    };
    std::string tomatoes = m_kb.Read(kTomatoesRel);
    const std::string trays = " -^Seed Trays^\r\n";
    std::string added;
    for (const Case& c : cases) added += std::string(" -^") + c.link + "^\r\n";
    tomatoes.replace(tomatoes.find(trays), trays.size(), trays + added);
    m_kb.Write(kTomatoesRel, tomatoes);
    CTzBView* view = OpenBrowse(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    CTzL& links = *m_app.GetLinkTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        m_app.m_ann.SetNDocOptWord(c.option);
        user.steps.push_back([c](QWidget& dlg) {
            dlg.findChild<QRadioButton*>(TzCtrlName(c.kind))->setChecked(true);
            ScriptedUser::SetText(dlg, IDC_PTR_FILE, c.file);
            ScriptedUser::SetText(dlg, IDC_PTR_LINK, c.node);
            ScriptedUser::Click(dlg, IDOK);
        });
        const size_t boxes = Boxes().size();
        const std::string before = m_kb.Read(kTomatoesRel);
        Select(*view, c.link);
        Command(32905);
        const std::string stored = m_kb.Read(kTomatoesRel);
        EXPECT_EQ(stored.find(std::string(";start(") + c.link + ")") != std::string::npos, c.valid) << stored;
        if (!c.valid) {
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back(), "VBS134 Pointer is invalid.");
            EXPECT_EQ(stored, before);
        }
        CTzL::Position pos{};
        const CTzLLE* entry = links.FindByName(c.link, pos);
        EXPECT_EQ(entry != nullptr && entry->m_cFlag == '8', c.entry);
        uint16_t ownId = 0;
        ASSERT_TRUE(m_app.GetFileTable()->GetFileId(ownId, "Tomatoes.htx"));
        if (entry) EXPECT_EQ(entry->m_nFID, ownId);
        EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    }
}

// Prev at the top is logged and told in a box of its own caption.
TEST_F(TzBViewTest, PrevAtTheTopIsLoggedAndTold) {
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    Select(*view, "Roses");
    Command(32796);
    Command(32797);
    Command(32797);
    EXPECT_TRUE(m_app.Logged("VBS522 PREV Link: Already at Top."));
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Previous Link requested");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

// View TzB Browse brings the active node document's node view forward and
// opens no browse view; Browse the Knowledge Base (under the lab switch)
// opens the browse view and, asked again, brings the same view forward. The
// node view greys View TzB Browse (it is the view that entry names there), so
// the command is run as from a view that leaves it on, such as the lab view.
TEST_F(TzBViewTest, ViewTzBBrowseShowsTheNodeViewAndBrowseTheBaseTheBrowseView) {
    CTzNDoc* doc = OpenDoc(kGarden);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(m_frame->QueryCommand(32860).m_bEnabled);
    m_frame->OnCmdMsg(32860, TzCmdCall::Run, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(BrowseViews(doc).empty());
    EXPECT_EQ(m_frame->MDIGetActive()->GetActiveView(), doc->GetNodeView());

    const auto browseTheBase = [&] { m_frame->OnCmdMsg(33236, TzCmdCall::Run, nullptr); };
    browseTheBase();
    ASSERT_EQ(BrowseViews(doc).size(), 1u);
    CView* first = BrowseViews(doc).front();
    EXPECT_TRUE(doc->IsBViewActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->GetMenuId(), 151u);
    static_cast<CMDIChildWnd*>(doc->GetNodeView()->GetParentFrame())->MDIActivate();
    browseTheBase();
    ASSERT_EQ(BrowseViews(doc).size(), 1u);
    EXPECT_EQ(BrowseViews(doc).front(), first);
}

// A "mailto:" web pointer reaches the desktop's opener as one argument.
TEST_F(TzBViewTest, MailWebPointerReachesTheOpener) {
    std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
    const std::string last = " -^Work Area^\r\n";
    garden.replace(garden.find(last), last.size(), last + " -^Write^\r\n");
    garden += ";start(Write)\r\n;htm() Mail mailto:ann@example.org?subject=Seeds%20list&body=a;b\r\n;end(Write)\r\n";
    m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
    const fs::path opened = m_kb.Root() / "open.args";
    RecordingProgram("xdg-open", opened);
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.prompts = {true};
    Select(*view, "Write");
    Command(32796);
    // The script makes its file before it writes into it.
    for (int i = 0; i < 3000 && RecordedArgs(opened).empty(); ++i) QThread::msleep(10);
    EXPECT_EQ(RecordedArgs(opened), std::vector<std::string>{"mailto:ann@example.org?subject=Seeds%20list&body=a;b"});
    EXPECT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(view->m_strNodeName, "Garden");
}

// Cut Node asks "Remove this Node?" and then "Save change?" in plain
// OK-Cancel boxes, without copying the node first. Cancel at the second
// leaves the file and the document with the node; OK stores the topic
// without it and drops its link-table entry; both go back. The cut node
// is then pasted after the shown node of another topic; Remove Node with
// a cut waiting asks before it is destroyed.
TEST_F(TzBViewTest, CutPasteAndRemoveNode) {
    CTzBView* view = OpenBrowse(kTomatoes);
    ASSERT_NE(view, nullptr);
    const std::string before = m_kb.Read(kTomatoesRel);
    TzSetClipboardText("kept");
    const auto reach = [&](const char* node) {
        Select(*view, node);
        Command(32796);
        ASSERT_EQ(view->m_strNodeName, node);
    };
    reach("Side Shoots");
    m_boxes.Answer(IDOK);
    m_boxes.Answer(IDCANCEL);
    Command(32911);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"VBA142 Remove this Node?", "VBA142 Save change?"}));
    EXPECT_EQ(m_boxes.Boxes().back().caption, "CutNode");
    EXPECT_EQ(m_kb.Read(kTomatoesRel), before);
    EXPECT_NE(view->m_pSDoc->LocateNode("Side Shoots"), 0);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    EXPECT_EQ(view->m_strNodeName, "Tomatoes");
    EXPECT_EQ(view->GetNodeLevel(), 0);
    EXPECT_EQ(TzGetClipboardText(), std::optional<std::string>("kept"));

    reach("Side Shoots");
    m_boxes.Answer(IDOK);
    m_boxes.Answer(IDOK);
    Command(57635);  // Ctrl+X
    std::string cut = before;
    const size_t from = cut.find(";start(Side Shoots)");
    const size_t to = cut.find(";start(Compost for the Patch)");
    cut.erase(from, to - from);
    EXPECT_EQ(m_kb.Read(kTomatoesRel), cut);
    EXPECT_TRUE(m_app.LoggedPrefix("VBS142 'Side Shoots' Node Deleted from '"));
    CTzL::Position pos;
    for (CTzLLE* link = m_app.GetLinkTable()->FindByName("Side Shoots", pos); link;
         link = m_app.GetLinkTable()->GetNext(pos)) {
        if (link->m_strName != "Side Shoots") break;
        const CTzFLE* file = m_app.GetFileTable()->FindById(link->m_nFID);
        EXPECT_FALSE(file && file->m_strName == "Tomatoes.htx");
    }
    EXPECT_EQ(view->m_strNodeName, "Tomatoes");
    auto* manager = dynamic_cast<CTzBSelf*>(m_app.GetComponent("TzBMgr"));
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsBusy());

    // Pasted after the first node of the Roses topic.
    view->BrowseFile("Roses.htx");
    ASSERT_EQ(view->GetFileName(), "Roses.htx");
    const std::string roses = m_kb.Read("Garden/HTX/Roses/Roses.htx");
    EXPECT_TRUE(view->QueryCommand(32912).m_bEnabled);
    Command(57637);  // Ctrl+V
    const std::string pasted = m_kb.Read("Garden/HTX/Roses/Roses.htx");
    EXPECT_NE(pasted, roses);
    EXPECT_NE(pasted.find(before.substr(from, to - from)), std::string::npos);
    EXPECT_FALSE(manager->IsBusy());

    // Remove Node: enabled while a cut waits; OK destroys it.
    EXPECT_FALSE(view->QueryCommand(32909).m_bEnabled);
    reach("Pruning");
    m_boxes.Answer(IDOK);
    m_boxes.Answer(IDOK);
    Command(32911);
    ASSERT_TRUE(manager->IsBusy());
    EXPECT_TRUE(view->QueryCommand(32909).m_bEnabled);
    m_boxes.Answer(IDOK);
    Command(32909);
    EXPECT_EQ(Boxes().back(), "VBA148 Destroy Node 'Pruning' just Cut?");
    EXPECT_FALSE(manager->IsBusy());
    EXPECT_FALSE(view->QueryCommand(32909).m_bEnabled);
}

// Show Index: without index entries it is told and nothing moves; with
// one, the chosen entry's node is shown one level up and Esc comes back.
TEST_F(TzBViewTest, ShowIndexOpensTheChosenEntry) {
    CTzBView* view = OpenBrowse(kTomatoes);
    ASSERT_NE(view, nullptr);
    Command(32888);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), "VBS111 No Index found.");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "INDEX request");
    EXPECT_EQ(view->GetNodeLevel(), 0);

    // Side Shoots, read once, gives the topic its index entry.
    Select(*view, "Side Shoots");
    Command(32796);
    Command(32797);
    ASSERT_EQ(view->m_pSDoc->GetIndexEntries().size(), 1u);
    ScriptedUser user;
    user.steps.push_back([](QWidget& dlg) {
        auto* list = dlg.findChild<QListWidget*>(TzCtrlName(IDC_INDEX_LIST));
        list->setCurrentRow(0);
        ScriptedUser::Click(dlg, IDOK);
    });
    Command(32888);
    EXPECT_EQ(view->m_strNodeName, "Side Shoots");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    EXPECT_NE(view->Screen().ScreenBuffer().find("pinch out the shoots"), std::string::npos);
    Command(32888);  // Cancel: nothing moves
    EXPECT_EQ(view->GetNodeLevel(), 1);
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "Tomatoes");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

// Display WinTzB Status, compared line by line: the folders, the topic
// document, the node reached, its level, the selected link and the font.
// The document's, node's, level's, link's and font's lines are logged.
TEST_F(TzBViewTest, DisplayStatusShowsItsLinesInOrder) {
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    Select(*view, "Roses");
    Command(32796);
    Select(*view, "Pruning");
    Command(32787);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Status display");
    std::vector<std::string> lines;
    std::string line;
    for (std::istringstream in(Boxes().back()); std::getline(in, line);) lines.push_back(line);
    const std::vector<std::string> expected = {
        "Program Directory \t= " + m_app.GetProgramDir(),
        "",
        "Index Directory \t= " + m_app.GetTzBaseDir(),
        "Current Directory \t= " + fs::current_path().string(),
        "Document \t= C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx",
        "Dir Name \t\t= C:\\KB1\\Garden\\HTX\\Roses\\",
        "File Name \t= Roses.htx",
        "File Title \t\t= Roses",
        "Line Count \t= 47",
        "Topic Name \t= Roses",
        "Node Name \t= Roses",
        "Node Title \t= Roses, climbers and ramblers",
        "Node Level \t= 1",
        "Link Name \t= Pruning",
        "Font Name \t= " + view->m_strFontName,
    };
    ASSERT_EQ(lines.size(), expected.size()) << Boxes().back();
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
    for (size_t i : {4u, 5u, 6u, 9u, 10u, 12u, 13u, 14u}) EXPECT_TRUE(m_app.Logged(lines[i])) << lines[i];
    EXPECT_FALSE(m_app.Logged(lines[0]));
    EXPECT_TRUE(m_app.Logged("VBS102 Start CTzBView DisplayStatus."));
}

// Display Doc Name and a node the display cannot show speak the browse
// view's own texts.
TEST_F(TzBViewTest, DocNameAndUnshownNodesUseTheBrowseTexts) {
    std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
    garden += ";start(Site)\r\n;htm() Web http://example.org/\r\n;end(Site)\r\n"
              ";start(Book)\r\n;dbf() Books.Ref 7\r\n;end(Book)\r\n";
    m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
    const fs::path opened = m_kb.Root() / "open.args";
    RecordingProgram("xdg-open", opened);
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.prompts = {true};

    Command(32771);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), "VBP506 File Title \t = " + view->m_pSDoc->GetTitleRef() +
                                  "\nVBP506 Path Name = " + std::string(kGarden));
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Document name");

    // A reference pointer without the reference feature: nothing is
    // launched, and the box names the feature.
    view->m_bKeepNodeName = true;
    view->m_strNodeName = "Book";
    const size_t boxes = Boxes().size();
    Command(32793);
    ASSERT_EQ(Boxes().size(), boxes + 1);
    const std::string notFound = "VBI114 Pointer not followed\nThe pointer leads to record 7 of Books.Ref, which "
                                 "needs the \"Reference function\" feature";
    EXPECT_EQ(Boxes().back().rfind(notFound, 0), 0u) << Boxes().back();
    EXPECT_EQ(m_boxes.Boxes().back().caption, "TzB Error");
    EXPECT_TRUE(m_app.LoggedPrefix(notFound));

    // A pointer launched in place of the node.
    view->m_bKeepNodeName = true;
    view->m_strNodeName = "Site";
    Command(32793);
    for (int i = 0; i < 3000 && !fs::exists(opened); ++i) QThread::msleep(10);
    EXPECT_EQ(RecordedArgs(opened), std::vector<std::string>{"http://example.org/"});
    EXPECT_TRUE(m_app.Logged("VBS114 Logic error"));
    EXPECT_FALSE(m_app.LoggedPrefix("VBS180 Knowledge Node"));
}

// The browse view's Next and Prev log lines: a link to a missing node logs
// its four lines (not the box's text as well), and the view's Next and Prev
// counts are logged when it closes.
TEST_F(TzBViewTest, NextAndPrevLogTheirOwnLines) {
    m_app.m_ann.SetAuthorWord(0);
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    Select(*view, "Seeds");
    Command(32796);
    for (const char* line : {"VBS116 Knowledge Node not found:", "VBS116 Node Name: Seeds", "VBS116 File Name: Garden.top"})
        EXPECT_TRUE(m_app.Logged(line)) << line;
    EXPECT_TRUE(m_app.LoggedPrefix("VBS116 Reason   : "));
    EXPECT_FALSE(m_app.LoggedPrefix("VBS116 Knowledge Node not found:\n"));
    Select(*view, "Roses");
    Command(32796);
    Command(32797);
    view->GetParentFrame()->SendMessage(WM_CLOSE);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_app.Logged("VBS990 TzB Next/Prev Count 2 1."));
}

// Review Topic lists the topic's knowledge nodes as links on the review
// page; a node is followed from it, Esc shows the page again and a second
// Esc the node the review started from.
TEST_F(TzBViewTest, ReviewPageListsTheNodesAndEscReturns) {
    CTzBView* view = OpenBrowse(kTomatoes);
    ASSERT_NE(view, nullptr);
    Command(33173);
    EXPECT_EQ(view->m_strNodeName, "@");
    EXPECT_EQ(view->GetNodeLevel(), 1);
    ExpectBrowseGolden(view->Screen().ScreenBuffer(), "review-page.txt");
    Select(*view, "Side Shoots");
    Command(32796);
    EXPECT_EQ(view->m_strNodeName, "Side Shoots");
    EXPECT_EQ(view->GetNodeLevel(), 2);
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "@");
    EXPECT_NE(view->Screen().ScreenBuffer().find("~Side Shoots~"), std::string::npos);
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "Tomatoes");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

// Show Node Change Dates orders the nodes by change date, year first (the
// screen's date sort puts a node without one last); name order and "mm/dd"
// order would differ.
TEST_F(TzBViewTest, ChangeDateListingIsInDateOrder) {
    TzTopicText t;
    t.Node("Dates", {TzTopicText::Title("Dates"), ";cdate:03/03/23", "Sown."});
    t.Node("Alpha", {TzTopicText::Title("Alpha"), ";cdate:12/31/23", ";bdate:01/02/20", "A."});
    t.Node("Beta", {TzTopicText::Title("Beta"), ";cdate:01/15/24", "B."});
    t.Node("Delta", {TzTopicText::Title("Delta"), "D."});
    t.Node("Gamma", {TzTopicText::Title("Gamma"), ";cdate:06/01/22", "G."});
    m_kb.Write("Garden/HTX/Garden/Dates.htx", t.Bytes());
    CTzBView* view = OpenBrowse(m_kb.Base() + "Garden\\HTX\\Garden\\Dates.htx");
    ASSERT_NE(view, nullptr);
    Command(33147);
    ExpectBrowseGolden(view->Screen().ScreenBuffer(), "change-dates.txt");
    Command(32797);
    EXPECT_EQ(view->m_strNodeName, "Dates");
}

// A program pointer of a document from another workstation is asked about
// even when the user chose to run programs without asking; No runs nothing.
TEST_F(TzBViewTest, RemoteDocumentAlwaysAsksBeforeAProgram) {
    std::string garden = m_kb.Read("Garden/HTX/Garden/Garden.top");
    const std::string last = " -^Work Area^\r\n";
    garden.replace(garden.find(last), last.size(), last + " -^Tool^\r\n");
    garden += ";start(Tool)\r\n;run() tzbrowse-tool one\r\n;end(Tool)\r\n";
    m_kb.Write("Garden/HTX/Garden/Garden.top", garden);
    const fs::path ran = m_kb.Root() / "tool.args";
    RecordingProgram("tzbrowse-tool", ran);
    m_app.m_ann.SetUserOpt(0, 0x40000);  // run programs without asking
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    view->m_pSDoc->SetRemote(true);
    ScriptedUser user;
    user.prompts = {false};
    Select(*view, "Tool");
    Command(32796);
    EXPECT_EQ(user.questions.size(), 1u);
    QThread::msleep(100);
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_EQ(view->m_strNodeName, "Garden");
    view->m_pSDoc->SetRemote(false);
}

// Copy Node copies text marked on the screen as it is; without a mark the
// node goes to the clipboard in the node format.
TEST_F(TzBViewTest, CopyNodeCopiesTheMarkOrTheNode) {
    CTzBView* view = OpenBrowse(kGarden);
    ASSERT_NE(view, nullptr);
    SelectText(*view, "vegetable patch");
    Command(57634);  // Ctrl+C
    EXPECT_EQ(TzGetClipboardText(), std::optional<std::string>("vegetable patch"));
    view->Screen().SetSelChanged(false);
    Command(33115);
    const std::optional<std::string> node = TzGetClipboardData("CF_DSPTEXT");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->rfind(";start(Garden)\r\n", 0), 0u);
    EXPECT_EQ(m_kb.Read("Garden/HTX/Garden/Garden.top").find(*node) != std::string::npos, true);
}
