// The node view's text edits, links, pointers, aliases, index texts and
// review page on the offscreen platform, on a copy of the sample knowledge
// base opened through the program's templates. Dialogs, the prompt plug-in's
// questions and the clipboard are real and answered by a scripted user; the
// topic files are compared with golden files after the edits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <sys/resource.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzCodePage.h"
#include "tz/kb/TzLStr.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/ui/dialogs/TzAliasDlg.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/dialogs/TzCtxtDlg.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/dialogs/TzNDisplayDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/TzPtrDlg.h"

namespace fs = std::filesystem;

namespace {

const char* const kTomatoes = "C:\\KB1\\Garden\\HTX\\Vegetables\\Tomatoes.htx";
const char* const kTomatoesRel = "Garden/HTX/Vegetables/Tomatoes.htx";
constexpr uint32_t kStoreCutWithoutAsking = 0x80000;
constexpr uint32_t kLinkFilePointers = 0x2000000;

class PluginUserApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugins.CallDll(plugin, exportName, arg);
    }
    CTzDLMList plugins;
};

// Answers modal dialogs as they come: prompt questions with the next prompt
// answer, any other dialog with the next step (Cancel when none is left).
class ScriptedUser {
public:
    struct Prompt {
        bool yes;
        bool dontAskAgain;
    };
    using Step = std::function<void(QWidget&)>;
    ScriptedUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    static void Click(QWidget& dlg, int id) { dlg.findChild<QPushButton*>(TzCtrlName(id))->click(); }
    static std::string Text(QWidget& dlg, int id) {
        return dlg.findChild<QLineEdit*>(TzCtrlName(id))->text().toStdString();
    }
    static void SetText(QWidget& dlg, int id, const char* text) {
        dlg.findChild<QLineEdit*>(TzCtrlName(id))->setText(QString::fromLatin1(text));
    }
    static void Tick(QWidget& dlg, int id, bool on) { dlg.findChild<QCheckBox*>(TzCtrlName(id))->setChecked(on); }

    std::deque<Step> steps;
    std::deque<Prompt> prompts;
    std::vector<std::string> questions;
    std::vector<std::string> captions;  // of the other dialogs, as shown

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (modal->objectName() == QStringLiteral("TzPromptDialog")) {
            questions.push_back(modal->findChild<QLabel*>()->text().toStdString());
            const Prompt p = prompts.empty() ? Prompt{false, false} : prompts.front();
            if (!prompts.empty()) prompts.pop_front();
            modal->findChild<QCheckBox*>(QStringLiteral("TzPromptAgain"))->setChecked(p.dontAskAgain);
            modal->findChild<QPushButton*>(p.yes ? QStringLiteral("TzPromptYes") : QStringLiteral("TzPromptNo"))->click();
            return;
        }
        captions.push_back(modal->windowTitle().toStdString());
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

void ExpectGolden(const std::string& actual, const std::string& name) {
    const fs::path golden = fs::path(TZ_SOURCE_DIR) / "ui/tests/data/edits" / name;
    EXPECT_EQ(actual, TzReadFile(golden)) << name;
    if (actual != TzReadFile(golden)) TzWriteFile(fs::temp_directory_path() / ("actual-" + name), actual);
}

// Runs `command` while the file may not grow past its present size, so that
// a store that writes more fails.
template <class F>
void WithFileSizeLimit(size_t limit, F command) {
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    command();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
}

}  // namespace

class TzNViewEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1709649000); });  // 5 March 2024
        m_kb.CopySample();
        // A link to a node that does not exist yet, and a tab, in the first node.
        std::string tomatoes = m_kb.Read(kTomatoesRel);
        const std::string last = " -^Compost for the Patch^\r\n";
        tomatoes.replace(tomatoes.find(last), last.size(), last + " -^Seed Trays^\r\n");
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
    std::string Tomatoes() const { return m_kb.Read(kTomatoesRel); }
    char LinkFlag(const std::string& name) {
        CTzL::Position pos{};
        const CTzLLE* entry = m_app.GetLinkTable()->FindByName(name, pos);
        return entry ? entry->m_cFlag : 0;
    }
    void SelectLink(CTzNView& view, const std::string& text) {
        auto& screen = view.Screen();
        for (int n = 0; n < screen.LinkCount(); ++n) {
            if (screen.Link(n).text == text) {
                view.SelectLink(n);
                return;
            }
        }
        FAIL() << "no link " << text;
    }
    // Selects the first occurrence of `text` (from `offset` characters into
    // it, `length` long; -1: to its end) in the screen buffer.
    void SelectText(CTzNView& view, const std::string& text, int offset = 0, int length = -1) {
        CTzLStr& buffer = view.Screen().ScreenBuffer();
        const size_t at = buffer.find(text);
        ASSERT_NE(at, std::string::npos) << text;
        const int start = int(at) + offset;
        buffer.SetSel(start, start + (length < 0 ? int(text.size()) - offset : length));
    }
    void ShowNode(CTzNView& view, const std::string& name) {
        ASSERT_NE(view.m_pSDoc->FindNode(&name), 0u);
        view.m_strNodeName = name;
        view.m_bKeepNodeName = true;
        view.GetDocument()->UpdateAllViews(nullptr, 0, nullptr);
        ASSERT_EQ(view.m_strNodeName, name);
    }
    std::string LastBox() { return m_boxes.Texts().empty() ? std::string() : m_boxes.Texts().back(); }
    // The boxes of the view's commands, without the plug-in loader's.
    std::vector<std::string> ViewBoxes() {
        std::vector<std::string> texts;
        for (const std::string& text : m_boxes.Texts())
            if (text.rfind("KMS", 0) != 0) texts.push_back(text);
        return texts;
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("nviewedits")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    PluginUserApp m_app;
    TzCoreDialogs m_dialogs;
    CTzMFrameWnd* m_frame = nullptr;
};

// ---------------------------------------------------------------- links

TEST_F(TzNViewEditsTest, NewLinkUsesCaretsForAWholeWordAndTildesOtherwise) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    const size_t before = Tomatoes().size();
    SelectText(*view, "Sow indoors", 0, 3);  // at the text's start
    view->OnNewLink();
    EXPECT_EQ(Tomatoes().size(), before + 2);
    SelectText(*view, " eight ", 1, 5);  // a whole word: the text keeps its length
    view->OnNewLink();
    EXPECT_EQ(Tomatoes().size(), before + 2);
    EXPECT_EQ(view->Screen().LinkText(), "eight");
    SelectText(*view, "indoors", 2, 3);  // inside a word
    view->OnNewLink();
    EXPECT_EQ(Tomatoes().size(), before + 4);
    ExpectGolden(Tomatoes(), "Tomatoes-new-links.htx");
    EXPECT_TRUE(ViewBoxes().empty());
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    EXPECT_EQ(view->Screen().LinkText(), "doo");

    // Refused selections leave the file alone and the lock released.
    const std::string stored = Tomatoes();
    struct Case {
        const char* what;
        std::function<void()> select;
    } cases[] = {
        {"a leading blank", [&] { SelectText(*view, " before", 0, 7); }},
        {"61 characters", [&] { view->Screen().ScreenBuffer().SetSel(20, 81); }},
        {"nothing", [&] { view->Screen().ScreenBuffer().SetSel(5, 5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.select();
        view->OnNewLink();
        EXPECT_EQ(LastBox(), "VBS130 Valid Link is not Selected.");
        EXPECT_EQ(Tomatoes(), stored);
        EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    }
    // A report screen is never edited.
    const size_t boxes = ViewBoxes().size();
    view->m_strNodeName = "*";
    SelectText(*view, "frost");
    view->OnNewLink();
    EXPECT_EQ(Tomatoes(), stored);
    EXPECT_EQ(ViewBoxes().size(), boxes);
}

TEST_F(TzNViewEditsTest, WebLinkTwiceAppendsTwoLinesAndOnePointer) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    const std::string before = Tomatoes();
    for (const char* bad : {"ftp://example.org/x", "see https://example.org", "https://example.org/a b",
                            "https://example.org/\"q\"", "http://"}) {
        SCOPED_TRACE(bad);
        QApplication::clipboard()->setText(QString::fromLatin1(bad));
        view->OnAppendWebLink();
        EXPECT_EQ(LastBox(), "VBS267 Valid URL was not Copied.\n\tCopy URL from Web Browser and try again.");
        EXPECT_EQ(Tomatoes(), before);
    }
    const size_t boxes = ViewBoxes().size();
    QApplication::clipboard()->setText(QStringLiteral("https://www.example.org/tomato/care.html"));
    view->OnAppendWebLink();
    view->OnAppendWebLink();
    EXPECT_EQ(ViewBoxes().size(), boxes);
    EXPECT_EQ(LinkFlag("example.org/tomato/care.html"), '8');
    ExpectGolden(Tomatoes(), "Tomatoes-web-link.htx");
    EXPECT_EQ(view->m_strNodeName, "Tomatoes");
    EXPECT_EQ(*view->m_pSDoc->GetNodeName(), "Tomatoes");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
}

TEST_F(TzNViewEditsTest, NewPointerFromTheItemPointerDialogAndItsLinkTableEntry) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    auto enter = [](int kind, const char* file, const char* link) {
        return [=](QWidget& dlg) {
            dlg.findChild<QRadioButton*>(TzCtrlName(kind))->setChecked(true);
            ScriptedUser::SetText(dlg, IDC_PTR_FILE, file);
            ScriptedUser::SetText(dlg, IDC_PTR_LINK, link);
            ScriptedUser::Click(dlg, IDOK);
        };
    };
    // Invalid pointers change nothing.
    const std::string before = Tomatoes();
    user.steps.push_back(enter(IDC_PTR_TZB, "tomatoes.HTX", ""));
    user.steps.push_back(enter(IDC_PTR_TZB, "Tomatoes.htx", "seed trays"));
    for (int i = 0; i < 2; ++i) {
        SelectLink(*view, "Seed Trays");
        view->OnNewPointer();
        EXPECT_EQ(LastBox(), "VBS134 Pointer is invalid.");
        EXPECT_EQ(Tomatoes(), before);
        EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    }
    // A file pointer to another topic: no link-table entry without the option.
    user.steps.push_back(enter(IDC_PTR_TZB, "Roses.htx", "Planting"));
    SelectLink(*view, "Seed Trays");
    view->OnNewPointer();
    EXPECT_EQ(user.captions.back(), "Add Item Pointer");
    ExpectGolden(Tomatoes(), "Tomatoes-new-pointer.htx");
    EXPECT_EQ(LinkFlag("Seed Trays"), 0);
    EXPECT_EQ(view->m_strNodeName, "Tomatoes");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());

    // The name now exists.
    SelectLink(*view, "Seed Trays");
    view->OnNewPointer();
    EXPECT_EQ(LastBox(), "VBS134 Item Seed Trays Already exists.");
}

TEST_F(TzNViewEditsTest, LinkTableEntryRuleOfNewPointers) {
    struct Case {
        const char* name;
        int kind;
        const char* file;
        const char* link;
        bool option;
        char flag;
    } cases[] = {
        {"Web Page", IDC_PTR_HTML, "Web", "https://example.org/", false, '8'},
        {"Other Topic", IDC_PTR_TZB, "Roses.htx", "Planting", false, 0},
        {"Other Topic Too", IDC_PTR_TZB, "Roses.htx", "Pruning", true, '8'},
        {"Same Topic", IDC_PTR_TZB, "Tomatoes.htx", "Side Shoots", false, '8'},
    };
    std::string tomatoes = Tomatoes();
    std::string links;
    for (const Case& c : cases) links += std::string(" -^") + c.name + "^\r\n";
    tomatoes.replace(tomatoes.find(" -^Seed Trays^\r\n"), 0, links);
    m_kb.Write(kTomatoesRel, tomatoes);
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app.m_ann.SetNDocOpt(kLinkFilePointers, c.option ? kLinkFilePointers : 0);
        user.steps.push_back([&c](QWidget& dlg) {
            dlg.findChild<QRadioButton*>(TzCtrlName(c.kind))->setChecked(true);
            ScriptedUser::SetText(dlg, IDC_PTR_FILE, c.file);
            ScriptedUser::SetText(dlg, IDC_PTR_LINK, c.link);
            ScriptedUser::Click(dlg, IDOK);
        });
        SelectLink(*view, c.name);
        view->OnNewPointer();
        EXPECT_NE(Tomatoes().find(std::string(";start(") + c.name + ")"), std::string::npos);
        EXPECT_EQ(LinkFlag(c.name), c.flag);
    }
}

TEST_F(TzNViewEditsTest, PointerValidityAndTargetRules) {
    struct Case {
        const char* file;
        const char* link;
        bool valid;
    } cases[] = {
        {"", "Node", false},
        {"Tomatoes.htx", "", false},
        {"TOMATOES.HTX", "seed trays", false},
        {"Tomatoes.htx", "Side Shoots", true},
        {"Roses.htx", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TzIsValidPointer(c.file, c.link, "Seed Trays", "Tomatoes.htx"), c.valid) << c.file << "|" << c.link;
    bool same = false;
    EXPECT_EQ(TzPointerTarget(1, "rso:Hill", "Roses.htx", "Planting", "Tomatoes.htx", same), "rso:Hill Roses.htx Planting");
    EXPECT_FALSE(same);
    EXPECT_EQ(TzPointerTarget(4, "rso:Hill", "Web", "", "Tomatoes.htx", same), "Web");
    EXPECT_EQ(TzPointerTarget(1, "", "tomatoes.htx", "A", "Tomatoes.htx", same), "tomatoes.htx A");
    EXPECT_TRUE(same);
}

TEST_F(TzNViewEditsTest, NewAliasAddsAFilePointerToTheNode) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    std::string shownAlias, shownNode;
    user.steps.push_back([&](QWidget& dlg) {
        shownAlias = ScriptedUser::Text(dlg, IDC_ALIAS_NAME);
        shownNode = ScriptedUser::Text(dlg, IDC_ALIAS_NODE);
        ScriptedUser::SetText(dlg, IDC_ALIAS_NAME, "Love Apples");
        ScriptedUser::Click(dlg, IDOK);
    });
    view->OnNewAlias();
    EXPECT_EQ(shownAlias, "");  // no mouse selection
    EXPECT_EQ(shownNode, "Tomatoes");
    ExpectGolden(Tomatoes(), "Tomatoes-alias.htx");
    EXPECT_EQ(*view->m_pSDoc->GetNodeName(), "Tomatoes");
}

// ---------------------------------------------------------------- pointer, link and index-text edits

TEST_F(TzNViewEditsTest, PointerIsViewedChangedAndRemoved) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    std::vector<std::string> seen;
    auto look = [&](QWidget& dlg) {
        seen.push_back(ScriptedUser::Text(dlg, IDC_PTR_NODE) + "|" + ScriptedUser::Text(dlg, IDC_PTR_FILE) + "|" +
                       ScriptedUser::Text(dlg, IDC_PTR_LINK));
    };
    user.steps.push_back([&](QWidget& dlg) {
        look(dlg);
        ScriptedUser::Click(dlg, IDOK);
    });
    SelectLink(*view, "Compost for the Patch");
    view->OnViewPointer();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Compost for the Patch|Heaps.htx|Turning");
    EXPECT_EQ(user.captions.back(), "Show Item Pointer");
    EXPECT_EQ(*view->m_pSDoc->GetNodeName(), "Tomatoes");

    // A reader who is not an author sees the dialog for viewing only.
    const std::string before = Tomatoes();
    m_app.m_ann.SetAuthorWord(0);
    user.steps.push_back([&](QWidget& dlg) {
        look(dlg);
        ScriptedUser::Click(dlg, IDOK);
    });
    view->OnEditPointer();
    EXPECT_EQ(user.captions.back(), "Show Item Pointer");
    EXPECT_EQ(Tomatoes(), before);
    m_app.m_ann.SetAuthorWord(1);

    user.steps.push_back([&](QWidget& dlg) {
        ScriptedUser::SetText(dlg, IDC_PTR_FILE, "Roses.htx");
        ScriptedUser::SetText(dlg, IDC_PTR_LINK, "Pruning");
        ScriptedUser::Click(dlg, IDOK);
    });
    view->OnEditPointer();
    EXPECT_EQ(user.captions.back(), "Modify Item Pointer");
    ExpectGolden(Tomatoes(), "Tomatoes-pointer-changed.htx");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());

    // Cancel releases the lock and leaves everything where it was.
    const std::string changed = Tomatoes();
    view->OnRemovePointer();
    EXPECT_EQ(user.captions.back(), "Remove Item Pointer");
    EXPECT_EQ(Tomatoes(), changed);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    EXPECT_EQ(*view->m_pSDoc->GetNodeName(), "Tomatoes");

    user.steps.push_back([](QWidget& dlg) { ScriptedUser::Click(dlg, IDOK); });
    view->OnRemovePointer();
    ExpectGolden(Tomatoes(), "Tomatoes-pointer-removed.htx");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());

    SelectLink(*view, "Side Shoots");
    view->OnViewPointer();
    EXPECT_EQ(LastBox(), "VBS271 No Pointer for Link Side Shoots.");
}

TEST_F(TzNViewEditsTest, RemoveLinkTurnsTheMarksIntoBlanks) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    SelectLink(*view, "Side Shoots");
    view->OnRemoveLink();
    std::string expected = m_kb.Read(kTomatoesRel);
    EXPECT_NE(expected.find(" - Side Shoots \r\n"), std::string::npos);
    EXPECT_EQ(expected.find(" -^Side Shoots^"), std::string::npos);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    ASSERT_NE(view->GetNode(), nullptr);
}

TEST_F(TzNViewEditsTest, IndexTextIsChangedAndDeletedAfterTheQuestion) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    view->OnChangeIndxf();
    EXPECT_EQ(LastBox(), "VBS157 No Indxf for Node Tomatoes.");

    ShowNode(*view, "Side Shoots");
    ScriptedUser user;
    std::string file, link;
    user.steps.push_back([&](QWidget& dlg) {
        file = ScriptedUser::Text(dlg, IDC_PTR_FILE);
        link = ScriptedUser::Text(dlg, IDC_PTR_LINK);
        ScriptedUser::SetText(dlg, IDC_PTR_FILE, "Crops.htx");
        ScriptedUser::Click(dlg, IDOK);
    });
    view->OnChangeIndxf();
    EXPECT_EQ(file, "Tomatoes.htx");
    EXPECT_EQ(link, "Side Shoots");
    EXPECT_NE(Tomatoes().find(";indxf() Crops.htx Side Shoots\r\n"), std::string::npos);

    const std::string changed = Tomatoes();
    m_boxes.Answer(IDNO);
    view->OnDeleteIndxf();
    EXPECT_EQ(LastBox(), "VBS158 Confirm deleting Indxf for Node Side Shoots.");
    EXPECT_EQ(Tomatoes(), changed);
    m_boxes.Answer(IDYES);
    view->OnDeleteIndxf();
    EXPECT_EQ(Tomatoes().find(";indxf()"), std::string::npos);
    EXPECT_EQ(user.captions.size(), 1u);  // Delete Indxf shows no Item Pointer dialog

    struct Case {
        const char* text;
        const char* file;
        const char* link;
    } cases[] = {{"Topic01", "Topic01", ""}, {"A.htx Some Node", "A.htx", "Some Node"}, {" Lead", " Lead", ""}};
    for (const Case& c : cases) {
        TzSplitIndexText(c.text, file, link);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(link, c.link);
    }
}

// ---------------------------------------------------------------- text and context edits

TEST_F(TzNViewEditsTest, TextConversionsTabsAndOemTable) {
    struct Case {
        const char* in;
        const char* out;
    } tabs[] = {
        {"\tA", "    A\n"}, {"abc\tX", "abc X\n"}, {"a\r\nb", "a\nb\n"}, {"", ""}, {"x\n\n", "x\n\n"},
    };
    for (const Case& c : tabs) EXPECT_EQ(TzTabsToSpaces(c.in), c.out) << c.in;
    EXPECT_EQ(tz::AnsiToOemChar(0xE9), 0x82);  // é
    EXPECT_EQ(tz::AnsiToOemChar(0xFC), 0x81);  // ü
    EXPECT_EQ(tz::AnsiToOemChar(0xC0), '?');   // À has no OEM form
    EXPECT_EQ(tz::AnsiToOemChar('A'), 'A');

    std::string tomatoes = Tomatoes();
    tomatoes.replace(tomatoes.find("Sow indoors"), 3, "\tSow caf\xE9");
    m_kb.Write(kTomatoesRel, tomatoes);
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    view->OnTabsToSpace();
    view->OnAnsiToOem();
    ExpectGolden(Tomatoes(), "Tomatoes-tabs-oem.htx");
    EXPECT_TRUE(ViewBoxes().empty());
}

TEST_F(TzNViewEditsTest, AppendToNodeAddsTheClipboardUnderAnAppendedByLine) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    view->OnAppendToNode();
    EXPECT_EQ(LastBox(), "VBS281 Valid Text was not Copied.\n\tCopy Text from Source and try again.");
    QApplication::clipboard()->setText(QStringLiteral("Water at the base."));
    view->OnAppendToNode();
    ExpectGolden(Tomatoes(), "Tomatoes-appended.htx");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
}

TEST_F(TzNViewEditsTest, ReformatSplitsLongLinesKeepsTheRestAndAsksOnce) {
    const std::string eighty(80, 'e');
    std::string longLine;
    for (int i = 0; i < 20; ++i) longLine += "word" + std::to_string(i) + " ";
    std::string tomatoes = Tomatoes();
    tomatoes.replace(tomatoes.find("Sow indoors"), 0, longLine + "\r\n" + eighty + "\r\n" + longLine + "\r\n");
    m_kb.Write(kTomatoesRel, tomatoes);
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.prompts.push_back({false, false});
    view->OnReformatPage();
    EXPECT_EQ(user.questions, std::vector<std::string>{"VBS284 Set 'Tomatoes' to standard width?"});
    EXPECT_EQ(Tomatoes(), tomatoes);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());

    user.prompts.push_back({true, true});
    view->OnReformatPage();
    EXPECT_EQ(user.questions.size(), 2u);
    ExpectGolden(Tomatoes(), "Tomatoes-reformatted.htx");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    EXPECT_TRUE(m_app.m_ann.TestUserOpt(0x100000));
}

TEST_F(TzNViewEditsTest, EditContextAddsOnlyEmptyDates) {
    CTzNView* view = Open("C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx");
    ASSERT_NE(view, nullptr);
    ShowNode(*view, "Ramblers");  // a change date, no build date
    ScriptedUser user;
    user.steps.push_back([](QWidget& dlg) {
        auto* ctxt = dynamic_cast<CTzCtxtDlg*>(&dlg);
        ASSERT_NE(ctxt, nullptr);
        // What a user could not type: both dates and both boxes.
        ctxt->m_strCDate = "01/01/99";
        ctxt->m_strBDate = "02/02/24";
        ctxt->m_bAddCDate = ctxt->m_bAddBDate = true;
        ctxt->done(IDOK);
    });
    view->OnEditContext();
    const std::string roses = m_kb.Read("Garden/HTX/Roses/Roses.htx");
    const size_t ramblers = roses.find(";start(Ramblers)");
    EXPECT_NE(roses.find(";cdate:05/01/24", ramblers), std::string::npos);
    EXPECT_EQ(roses.find(";cdate:01/01/99"), std::string::npos);
    EXPECT_NE(roses.find(";bdate:02/02/24", ramblers), std::string::npos);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
}

TEST_F(TzNViewEditsTest, CutNodeStoresOnlyWhenAskedAndReReadsOtherwise) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    const std::string before = Tomatoes();
    ScriptedUser user;

    // Cancel at the first question: nothing happens.
    m_boxes.Answer(IDCANCEL);
    view->OnCutNode();
    EXPECT_EQ(Tomatoes(), before);
    EXPECT_TRUE(user.questions.empty());

    // The store declined: the file stays and the document holds the node again.
    ShowNode(*view, "Side Shoots");
    m_boxes.Answer(IDOK);
    user.prompts.push_back({false, false});
    view->OnCutNode();
    EXPECT_EQ(user.questions, std::vector<std::string>{"VBA142 Save change?"});
    EXPECT_EQ(Tomatoes(), before);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    EXPECT_NE(view->m_pSDoc->LocateNode("Side Shoots"), 0);

    // A failed store: the same.
    ShowNode(*view, "Side Shoots");
    m_app.m_ann.SetUserOpt(0, kStoreCutWithoutAsking);
    m_boxes.Answer(IDOK);
    WithFileSizeLimit(0, [&] { view->OnCutNode(); });
    EXPECT_EQ(Tomatoes(), before);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    EXPECT_NE(view->m_pSDoc->LocateNode("Side Shoots"), 0);

    // Stored: the node and its link-table entries of this file are gone.
    ShowNode(*view, "Side Shoots");
    m_boxes.Answer(IDOK);
    view->OnCutNode();
    ExpectGolden(Tomatoes(), "Tomatoes-cut-Side-Shoots.htx");
    EXPECT_EQ(LinkFlag("Side Shoots"), 0);
    EXPECT_EQ(user.questions.size(), 1u);
}

TEST_F(TzNViewEditsTest, AFailedStoreReleasesTheLockAndReReadsTheNode) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    const std::string before = Tomatoes();
    QApplication::clipboard()->setText(QStringLiteral("https://example.org/care"));
    WithFileSizeLimit(before.size(), [&] { view->OnAppendWebLink(); });
    EXPECT_EQ(ViewBoxes(), std::vector<std::string>{"VBE267 Unable to Save changes!"});
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    // The refused line is gone from the node in memory too.
    EXPECT_EQ(view->Screen().ScreenBuffer().find("~example.org/care~"), std::string::npos);
    SelectText(*view, " eight ", 1, 5);
    WithFileSizeLimit(0, [&] { view->OnNewLink(); });
    EXPECT_EQ(LastBox(), "VBE130 Unable to Save changes!");
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
    EXPECT_EQ(view->Screen().ScreenBuffer().find("^eight^"), std::string::npos);
}

// ---------------------------------------------------------------- browsing and review

TEST_F(TzNViewEditsTest, ReviewTopicListsKnowledgeNodesInNameOrderAndEscapeReturns) {
    CTzNView* view = Open("C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx");
    ASSERT_NE(view, nullptr);
    ShowNode(*view, "Pruning");
    view->OnReviewTopic();
    EXPECT_EQ(view->m_strNodeName, "@");
    EXPECT_EQ(view->m_ReviewList,
              (std::vector<std::string>{"Planting", "Pruning", "Pruning Climbers", "Ramblers", "Roses"}));
    EXPECT_EQ(view->Screen().LinkCount(), 5);
    EXPECT_NE(view->Screen().ScreenBuffer().find("~Pruning Climbers~"), std::string::npos);
    view->OnPREV();
    EXPECT_EQ(view->m_strNodeName, "Pruning");
    EXPECT_EQ(view->GetNodeLevel(), 0);
}

TEST_F(TzNViewEditsTest, SelectItemBrowsesTheTopicsHtxFileAndCopyListingNeedsAReport) {
    struct Case {
        const char* topic;
        const char* file;
    } cases[] = {{"Topic.top", "Topic.HTX"}, {"Roses", "Roses.HTX"}, {".hidden", ".hidden.HTX"}};
    for (const Case& c : cases) EXPECT_EQ(TzItemTopicFile(c.topic), c.file);

    CTzNView* view = Open("C:\\KB1\\Garden\\HTX\\Garden\\Garden.top");
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.steps.push_back([](QWidget& dlg) { ScriptedUser::Click(dlg, IDOK); });
    view->OnSelectItem();
    EXPECT_EQ(LastBox(), "VBF128 File = 'Garden.HTX' not found.");

    QApplication::clipboard()->setText(QStringLiteral("kept"));
    view->OnCopyListing();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

// ---------------------------------------------------------------- the commands from the menus

TEST_F(TzNViewEditsTest, AnAuthorWalksTheMenuCommandsOfLinksAndPointers) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    auto run = [&](unsigned id) {
        ASSERT_TRUE(view->QueryCommand(id).m_bEnabled) << id;
        ASSERT_TRUE(view->OnCmdMsg(id, TzCmdCall::Run, nullptr)) << id;
        EXPECT_FALSE(view->m_pSDoc->IsFileLocked()) << id;
    };
    auto pointer = [](int kind, const char* file, const char* link) {
        return [=](QWidget& dlg) {
            dlg.findChild<QRadioButton*>(TzCtrlName(kind))->setChecked(true);
            ScriptedUser::SetText(dlg, IDC_PTR_FILE, file);
            ScriptedUser::SetText(dlg, IDC_PTR_LINK, link);
            ScriptedUser::Click(dlg, IDOK);
        };
    };
    SelectText(*view, " frost,", 1, 5);
    view->Screen().SetSelChanged(true);  // as a mouse selection leaves it
    run(32894);  // Create new Link
    QApplication::clipboard()->setText(QStringLiteral("http://example.org/frost"));
    run(33242);  // Append Web Link
    EXPECT_EQ(LinkFlag("example.org/frost"), '8');

    SelectLink(*view, "Seed Trays");
    user.steps.push_back(pointer(IDC_PTR_HTML, "Web", "https://example.org/trays"));
    run(32905);  // Create new Pointer
    EXPECT_EQ(LinkFlag("Seed Trays"), '8');

    user.steps.push_back([](QWidget& dlg) {
        ScriptedUser::SetText(dlg, IDC_ALIAS_NAME, "Love Apples");
        ScriptedUser::Click(dlg, IDOK);
    });
    run(33228);  // Create new Alias

    SelectLink(*view, "Compost for the Patch");
    user.steps.push_back(pointer(IDC_PTR_TZB, "Roses.htx", "Pruning"));
    run(32892);  // Update Pointer
    SelectLink(*view, "frost");
    run(32908);  // Remove Link
    SelectLink(*view, "Seed Trays");
    user.steps.push_back([](QWidget& dlg) { ScriptedUser::Click(dlg, IDOK); });
    run(32907);  // Remove Pointer
    EXPECT_EQ(user.captions, (std::vector<std::string>{"Add Item Pointer", "Add Alias to this Node",
                                                       "Modify Item Pointer", "Remove Item Pointer"}));
    ExpectGolden(Tomatoes(), "Tomatoes-menu-walk.htx");
    EXPECT_TRUE(ViewBoxes().empty());

    run(33173);  // Review Topic: the knowledge nodes as links; Escape goes back
    EXPECT_EQ(view->m_strNodeName, "@");
    EXPECT_EQ(view->m_ReviewList, (std::vector<std::string>{"Side Shoots", "Tomatoes"}));
    view->OnPREV();
    EXPECT_EQ(view->m_strNodeName, "Tomatoes");
}

TEST_F(TzNViewEditsTest, DisplayPreferenceStoresTheLetterAndCursorOnlyUnderTheLock) {
    CTzNView* view = Open(kTomatoes);
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    auto prefer = [](const char* letter, bool keep) {
        return [=](QWidget& dlg) {
            // As the user types and clicks.
            auto* wrap = dlg.findChild<QLineEdit*>(TzCtrlName(IDC_NDISPLAY_WRAP));
            wrap->setText(QString::fromLatin1(letter));
            emit wrap->textEdited(wrap->text());
            auto* cursor = dlg.findChild<QCheckBox*>(TzCtrlName(IDC_NDISPLAY_KEEP_CURSOR));
            if (cursor->isChecked() != keep) cursor->click();
            ScriptedUser::Click(dlg, IDOK);
        };
    };
    const std::string before = Tomatoes();
    {
        CTzSDoc other;
        ASSERT_TRUE(other.OnOpenDocument(kTomatoes));
        ASSERT_TRUE(other.LockThisFile());
        user.steps.push_back(prefer("", false));
        view->OnNodeDisplayPreference();
        other.UnLockThisFile();
    }
    EXPECT_EQ(Tomatoes(), before);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());

    user.steps.push_back(prefer("", false));
    view->OnNodeDisplayPreference();
    const std::string after = Tomatoes();
    EXPECT_EQ(after.find(";cursor("), std::string::npos);
    EXPECT_EQ(after.find("autowrap=Y"), std::string::npos);
    EXPECT_FALSE(view->m_pSDoc->IsFileLocked());
}
