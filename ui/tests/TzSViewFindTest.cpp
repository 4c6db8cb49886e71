// Find, repeat find, replace and the spell check of the text view, on the
// offscreen platform with a copy of the sample knowledge base opened through
// the program's templates. The find dialog is real and answered by a scripted
// user; the thinking plug-in's spell-check dialog is played by the test
// application, which records each word it is handed.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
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
#include "tz/core/TzParm.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/ui/dialogs/TzCoreDialogs.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/textview/TzSViewFind.h"

namespace fs = std::filesystem;

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kRosesRel = "Garden/HTX/Roses/Roses.htx";
const char* const kTomatoesRel = "Garden/HTX/Vegetables/Tomatoes.htx";
const char* const kFindNode = ";start(Find Words)\r\nalpha one\r\nbeta Alpha two\r\nthe ALPHA end\r\n;end(Find Words)\r\n";

void Fill(CTzEList& list, std::initializer_list<const char*> words) {
    for (const char* w : words) list.AddKey(w, 0);
}

// The signed-in user's application with the two word lists, parameters and
// a stand-in for the thinking plug-in's spell-check dialog.
class SpellApp : public CTzKbUserApp {
public:
    SpellApp() {
        Fill(m_words, {"one", "the", "end", "beta"});
        Fill(m_aux, {"two"});
    }
    CTzParm* GetParm() override { return &m_parm; }
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzWords") return &m_words;
        if (name == "TzAuxWords") return &m_aux;
        return CTzKbUserApp::GetComponent(name);
    }
    int CallDll2(const std::string& dll, const std::string& name, void* arg1, void* arg2) override {
        if (!m_dialog || dll != "TzBDLL08" || name != "CheckSpelling") return 0;
        offered.push_back(static_cast<CTzNetMsg*>(arg1)->m_strText);
        (void)arg2;
        return 1;
    }
    CTzParm m_parm;
    CTzEList m_words, m_aux;
    bool m_dialog = true;
    std::vector<std::string> offered;
};

// Answers each modal dialog with the next step as it comes.
class ScriptedUser {
public:
    using Step = std::function<void(QWidget&)>;
    ScriptedUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    std::deque<Step> steps;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        Step step = steps.empty() ? Step([](QWidget& w) { w.findChild<QPushButton*>(TzCtrlName(IDCANCEL))->click(); })
                                  : steps.front();
        if (!steps.empty()) steps.pop_front();
        step(*modal);
    }
    QTimer m_timer;
};

// Types the phrase into "Enter word(s) to locate" and presses OK.
ScriptedUser::Step TypeFind(const std::string& phrase) {
    return [phrase](QWidget& dlg) {
        auto* edit = dlg.findChild<QLineEdit*>(TzCtrlName(IDC_FIND_TEXT));
        ASSERT_NE(edit, nullptr);
        edit->setText(QString::fromLatin1(phrase.c_str()));
        dlg.findChild<QPushButton*>(TzCtrlName(IDOK))->click();
    };
}

}  // namespace

class TzSViewFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1709649000); });
        // Every read of the tick count moves it on: the pauses end at once.
        tz::SetTickSource([this] { return m_ticks += 400; });
        m_kb.CopySample();
        m_kb.Write(kRosesRel, m_kb.Read(kRosesRel) + kFindNode + ";=====\r\n");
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
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tz::SetClock(nullptr);
        tz::SetTickSource(nullptr);
    }

    // The view on the named node of the named topic.
    CTzNView* OpenNode(const std::string& file, const std::string& name) {
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(kGarden));
        CTzNView* view = doc ? dynamic_cast<CTzNView*>(doc->GetNodeView()) : nullptr;
        if (!view) return nullptr;
        view->BrowseFile(file);
        if (!view->m_pSDoc->FindNode(&name)) return nullptr;
        view->m_strNodeName = name;
        view->m_bKeepNodeName = true;
        view->GetDocument()->UpdateAllViews(nullptr, 0, nullptr);
        return view->m_strNodeName == name ? view : nullptr;
    }
    static std::string Selected(CTzSView& view) {
        std::string text;
        view.GetActiveBuffer()->GetSelText(text);
        return text;
    }
    static int SelStart(CTzSView& view) {
        int start = 0, end = 0;
        view.GetActiveBuffer()->GetSel(start, end);
        return start;
    }
    int Pos(CTzSView& view, const std::string& text, int from = 0) {
        return static_cast<int>(view.GetActiveBuffer()->find(text, static_cast<size_t>(from)));
    }

    uint64_t m_ticks = 0;
    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("sviewfind")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    SpellApp m_app;
    TzCoreDialogs m_dialogs;
    CTzMFrameWnd* m_frame = nullptr;
};

TEST_F(TzSViewFindTest, FindAndFindAgainWalkTheMatchesWithoutRegardToCaseAndNeverWrap) {
    CTzNView* view = OpenNode("Roses.htx", "Find Words");
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.steps.push_back(TypeFind("Alpha"));
    view->OnFind();
    EXPECT_EQ(Selected(*view), "alpha");
    EXPECT_EQ(SelStart(*view), Pos(*view, "alpha one"));
    EXPECT_EQ(view->Screen().SelWord(), "alpha");

    view->OnReFind();
    EXPECT_EQ(Selected(*view), "Alpha");
    view->OnReFind();
    EXPECT_EQ(Selected(*view), "ALPHA");
    const int last = SelStart(*view);
    EXPECT_TRUE(m_boxes.Texts().empty());

    const uint64_t before = m_ticks;
    view->OnReFind();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes().back().text, "VSS246 Reached end of Node.");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Repeat Find");
    EXPECT_GE(m_ticks - before, 1000u);  // the pause ran on the tick source
    EXPECT_EQ(SelStart(*view), last);    // no wrap to the first match
    EXPECT_TRUE(view->Screen().SelChanged());

    // Ctrl+R runs the same command through the view's keys and menus.
    view->RouteCommand(32886);
    EXPECT_EQ(m_boxes.Texts().back(), "VSS246 Reached end of Node.");
    EXPECT_EQ(SelStart(*view), last);
}

// The found word is drawn inside its highlight and every other character in
// its own cell, also in a font whose letters are narrower than the cell: no
// character of the line is hidden under the highlight or drawn past its cell.
TEST_F(TzSViewFindTest, EveryCharacterOfTheFoundLineIsDrawnInItsOwnCell) {
    CTzNView* view = OpenNode("Roses.htx", "Find Words");
    ASSERT_NE(view, nullptr);
    const int cycle = CTzSView::s_nFontCycle;
    CTzSView::s_nFontCycle = 0;  // the system's proportional font
    view->OnSwitchFonts();
    CTzSView::s_nFontCycle = cycle;
    ScriptedUser user;
    user.steps.push_back(TypeFind("ALPHA"));
    view->OnFind();
    view->OnReFind();
    view->OnReFind();
    ASSERT_EQ(Selected(*view), "ALPHA");

    const std::string buffer = *view->GetActiveBuffer();
    const size_t start = static_cast<size_t>(SelStart(*view));
    const size_t lineStart = buffer.rfind('\n', start) + 1;
    const int line = static_cast<int>(std::count(buffer.begin(), buffer.begin() + long(start), '\n'));
    const std::string text = buffer.substr(lineStart, buffer.find('\r', lineStart) - lineStart);
    ASSERT_EQ(text, "the ALPHA end");
    auto* area = qobject_cast<QAbstractScrollArea*>(view->GetWidget());
    ASSERT_NE(area, nullptr);
    const QImage shot = area->viewport()->grab().toImage();
    const int cw = view->Screen().CharWidth(), lh = view->Screen().LineHeight();
    const int y = (line - view->Screen().TopLine()) * lh;
    ASSERT_GT(cw, 0);
    // A cell has ink when a pixel differs from the cell's top left corner,
    // which no letter reaches.
    const auto inked = [&](int column) {
        const QRgb back = shot.pixel(column * cw, y);
        for (int dy = 1; dy < lh; ++dy)
            for (int dx = 0; dx < cw; ++dx)
                if (shot.pixel(column * cw + dx, y + dy) != back) return true;
        return false;
    };
    for (size_t column = 0; column < text.size(); ++column) {
        SCOPED_TRACE("column " + std::to_string(column));
        EXPECT_EQ(inked(static_cast<int>(column)), text[column] != ' ');
    }
}

TEST_F(TzSViewFindTest, FindOfAMissingTextOrCancelledDialog) {
    CTzNView* view = OpenNode("Roses.htx", "Find Words");
    ASSERT_NE(view, nullptr);
    ScriptedUser user;
    user.steps.push_back(TypeFind("Gamma Ray"));
    view->OnFind();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes().back().text, "VSS245 Cannot find the string 'gamma ray'.");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Find In Node");
    EXPECT_FALSE(view->Screen().SelChanged());

    // Cancel searches nothing; repeat find without a hit only beeps.
    view->OnFind();
    view->OnReFind();
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

TEST_F(TzSViewFindTest, ReplaceSavesTheTopicAndAShorterTextKeepsTheScanPosition) {
    CTzNView* view = OpenNode("Roses.htx", "Find Words");
    ASSERT_NE(view, nullptr);
    const std::string roses = m_kb.Read(kRosesRel);
    ScriptedUser user;
    user.steps.push_back(TypeFind("alpha"));
    view->OnFind();
    ASSERT_TRUE(view->ReplaceFindText("ab"));
    std::string expected = roses;
    expected.replace(expected.find("alpha one"), 5, "ab");
    EXPECT_EQ(m_kb.Read(kRosesRel), expected);
    EXPECT_EQ(Selected(*view), "ab");

    // Find again goes on after the shorter text, to the next two matches.
    view->OnReFind();
    EXPECT_EQ(Selected(*view), "Alpha");
    ASSERT_TRUE(view->ReplaceFindText("Omega"));
    expected.replace(expected.find("Alpha two"), 5, "Omega");
    EXPECT_EQ(m_kb.Read(kRosesRel), expected);
    view->OnReFind();
    EXPECT_EQ(Selected(*view), "ALPHA");
    EXPECT_TRUE(m_boxes.Texts().empty());

    // The save gave the lock back.
    EXPECT_FALSE(view->m_pSDoc->IsCurrentNodeLocked());
}

TEST_F(TzSViewFindTest, ReplaceInACompoundNodeIsRefusedAndReleasesTheLock) {
    CTzNView* view = OpenNode("Tomatoes.htx", "Side Shoots");
    ASSERT_NE(view, nullptr);
    const std::string tomatoes = m_kb.Read(kTomatoesRel);
    ScriptedUser user;
    user.steps.push_back(TypeFind("stem"));
    view->OnFind();
    ASSERT_EQ(Selected(*view), "stem");
    EXPECT_FALSE(view->ReplaceFindText("trunk"));
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().back().text, "VSX277 Not allowed to Modify compound node!");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "ReplaceFindText");
    EXPECT_EQ(m_kb.Read(kTomatoesRel), tomatoes);
    EXPECT_FALSE(view->m_pSDoc->IsCurrentNodeLocked());
}

TEST(TzWordTest, TheTwoStateBitsDecideWhichListsAccept) {
    CTzEList words, aux;
    Fill(words, {"rose"});
    Fill(aux, {"shoot"});
    struct Case {
        const char* word;
        bool spellAll, useAux, offered;
    } cases[] = {
        {"rose", true, false, true},    {"rose", false, false, false}, {"shoot", false, false, true},
        {"shoot", false, true, false},  {"xyzzy", false, true, true},  {"rose", false, true, false},
        {"shoot", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.spellAll ? " all" : "") + (c.useAux ? " aux" : ""));
        EXPECT_EQ(TzOfferWord(c.word, c.spellAll, words, c.useAux, aux), c.offered);
    }
}

TEST_F(TzSViewFindTest, TheSpellCheckConversationOffersUnknownWordsReplacesAndStops) {
    CTzNView* view = OpenNode("Roses.htx", "Find Words");
    ASSERT_NE(view, nullptr);
    // Statement lines are words of the buffer too; only the unknown ones of
    // the text matter here, so the lists take the statement words.
    m_app.m_words.AddKey("start", 0);
    m_app.m_words.AddKey("find", 0);
    m_app.m_words.AddKey("words", 0);
    ASSERT_TRUE(view->CheckSpelling());
    ASSERT_EQ(m_app.offered, std::vector<std::string>{"alpha"});
    EXPECT_EQ(Selected(*view), "alpha");

    // The dialog replaces "alpha" by the shorter "alp": saved, and the scan
    // goes on right after the new word.
    view->m_spellMsg.m_nType = kTzSpellReplace;
    view->m_spellMsg.m_strText = "alp";
    view->OnSpellCheckMsg(0, 0);
    EXPECT_NE(m_kb.Read(kRosesRel).find("alp one\r\n"), std::string::npos);
    ASSERT_EQ(m_app.offered.size(), 2u);
    EXPECT_EQ(m_app.offered[1], "Alpha");
    EXPECT_EQ(Selected(*view), "Alpha");
    EXPECT_EQ(view->m_spellMsg.m_nType, kTzSpellReady);

    // Skip (state 0) goes to the next word; "two" is only in the auxiliary
    // list, which counts only with its state bit, so it is offered.
    view->OnSpellCheckMsg(0, 0);
    ASSERT_EQ(m_app.offered.size(), 3u);
    EXPECT_EQ(m_app.offered[2], "two");

    // Stop ends the conversation: no further call.
    view->m_spellMsg.m_nType = kTzSpellStop;
    view->OnSpellCheckMsg(0, 0);
    EXPECT_EQ(m_app.offered.size(), 3u);
    EXPECT_EQ(view->Screen().SelWord(), "two");
}

TEST_F(TzSViewFindTest, WithoutTheThinkingPlugInTheSpellCheckFails) {
    CTzNView* view = OpenNode("Roses.htx", "Find Words");
    ASSERT_NE(view, nullptr);
    m_app.m_dialog = false;
    EXPECT_FALSE(view->CheckSpelling());
    // The command falls back to the word-by-word check, which the missing
    // prompt plug-in stops at the first offered word.
    view->OnSpellCheck();
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_FALSE(view->Screen().SelWord().empty());
}
