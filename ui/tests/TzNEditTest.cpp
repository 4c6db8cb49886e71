// The node editor on the offscreen platform, on a copy of the sample
// knowledge base opened through the program's templates and opened by the
// frame's Edit Node. The standard-width question goes to the real prompt
// plug-in, answered by a scripted user; saved topic files are compared with
// golden files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzAppWindows.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzProj.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/editors/TzNEdit.h"
#include "tz/ui/nodeview/TzNView.h"

namespace fs = std::filesystem;

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kGardenRel = "Garden/HTX/Garden/Garden.top";
// The node editor statement is written for users with this node-document option.
constexpr uint32_t kNDocOptEditor = 0x200000;

// The application with the real plug-in loader and a project object.
class EditUserApp : public CTzKbUserApp {
public:
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugins.CallDll(plugin, exportName, arg);
    }
    CTzProj* GetProj() override { return proj; }
    CTzDLMList plugins;
    CTzProj* proj = nullptr;
};

// Answers the prompt plug-in's questions with queued answers.
class PromptUser {
public:
    PromptUser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Answer(); });
        m_timer.start(5);
    }
    struct Reply {
        bool yes;
        bool dontAskAgain;
    };
    std::deque<Reply> replies;
    std::vector<std::string> questions;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() != QStringLiteral("TzPromptDialog")) return;
        questions.push_back(modal->findChild<QLabel*>()->text().toStdString());
        const Reply r = replies.empty() ? Reply{false, false} : replies.front();
        if (!replies.empty()) replies.pop_front();
        modal->findChild<QCheckBox*>(QStringLiteral("TzPromptAgain"))->setChecked(r.dontAskAgain);
        modal->findChild<QPushButton*>(r.yes ? QStringLiteral("TzPromptYes") : QStringLiteral("TzPromptNo"))->click();
    }
    QTimer m_timer;
};

int g_beeps = 0;
void CountBeep() { ++g_beeps; }

void ExpectGolden(const std::string& actual, const std::string& name) {
    const fs::path golden = fs::path(TZ_SOURCE_DIR) / "ui/tests/data/nedit" / name;
    EXPECT_EQ(actual, TzReadFile(golden)) << name;
    if (actual != TzReadFile(golden)) TzWriteFile(fs::temp_directory_path() / ("actual-" + name), actual);
}

// Types the text into the control as key presses.
void Type(QPlainTextEdit* edit, const std::string& text) {
    for (char c : text) {
        const QString s(QChar::fromLatin1(c));
        const int key = c == '\t' ? int(Qt::Key_Tab) : c == '\n' ? int(Qt::Key_Return) : int(QChar::fromLatin1(c).toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == '\n' ? QString("\r") : s);
        QApplication::sendEvent(edit, &press);
    }
}

// A topic file whose first page "Page" has the given statements and text.
std::string PageTopic(const std::string& statements, const std::string& text) {
    return ";start(Page)\r\n;title() A page\r\n;cdate:05/01/24\r\n;bdate:05/01/24\r\n;author:ann\r\n" + statements +
           text + ";end(Page)\r\n;===========================\r\n";
}

}  // namespace

class TzNEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        tz::SetClock([] { return std::time_t(1709649000); });  // 5 March 2024
        m_kb.CopySample();
        // The first page's author is the signed-in user, who may update it.
        std::string garden = m_kb.Read(kGardenRel);
        garden.replace(garden.find(";author:&Owner"), 14, ";author:ann");
        m_kb.Write(kGardenRel, garden);
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_EDITNODE;
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        m_app.GetUser()->SetUserNameOnly("ann");
        m_app.GetUser()->SetNDocOpt(0, kNDocOptEditor);
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1200, 800);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 3);
        g_beeps = 0;
        m_oldBeep = CTzNEdit::SetBeep(&CountBeep);
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        Settle();
        CTzNEdit::SetBeep(m_oldBeep);
        tz::SetClock(nullptr);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    CTzNDoc* OpenDoc(const std::string& path) {
        auto* doc = dynamic_cast<CTzNDoc*>(AfxGetDocManager()->OpenDocumentFile(path));
        Settle();
        return doc;
    }
    // The document's editor; null when none is open.
    static CTzNEdit* EditorOf(CTzNDoc* doc) {
        if (!doc) return nullptr;
        for (CView* v : doc->GetViews())
            if (auto* e = dynamic_cast<CTzNEdit*>(v)) return e;
        return nullptr;
    }
    // Ctrl+E on the topic's node view: the frame's Edit Node.
    CTzNEdit* EditNode(CTzNDoc* doc) {
        m_frame->OnEditNode();
        Settle();
        return EditorOf(doc);
    }
    void CloseEditor(CTzNEdit* editor) {
        editor->GetParentFrame()->SendMessage(WM_CLOSE);
        Settle();
    }
    std::string Garden() const { return m_kb.Read(kGardenRel); }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("nedit")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    EditUserApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
    CTzNEdit::BeepFn m_oldBeep = nullptr;
};

TEST_F(TzNEditTest, EditNodeLoadsTypedTextIsSavedAndClosingReleasesTheLock) {
    CTzNDoc* doc = OpenDoc(kGarden);
    ASSERT_NE(doc, nullptr);
    CTzNEdit* editor = EditNode(doc);
    ASSERT_NE(editor, nullptr);
    CTzSDoc* sdoc = doc->GetSDoc();

    EXPECT_EQ(editor->GetParentFrame()->GetWindowText(), "Node Edit: The Garden");
    EXPECT_EQ(editor->GetNodeText(),
              "The garden group keeps what we learn about the flower beds and the\r\n"
              "vegetable patch, season by season.\r\n\r\n -^Roses^\r\n -^Vegetables^\r\n -^Orchard^\r\n"
              " -^Compost^\r\n -^Work Area^\r\n");
    EXPECT_TRUE(editor->IsLocked());
    EXPECT_TRUE(sdoc->IsFileLocked());
    EXPECT_TRUE(doc->IsNodeEditActive());
    EXPECT_EQ(editor->GetLimitText(), CTzNEdit::kTextLimit);
    EXPECT_EQ(m_frame->GetMenuId(), 131u);

    // While the editor is open another thread's document cannot lock the file.
    bool otherLocked = true;
    std::thread([&] {
        CTzSDoc other;
        otherLocked = other.OnOpenDocument(kGarden) && other.LockThisFile();
    }).join();
    EXPECT_FALSE(otherLocked);

    // Typed at the start of the second line, then Ctrl+S.
    QPlainTextEdit* edit = editor->GetEditCtrl();
    QTextCursor c = edit->textCursor();
    c.setPosition(int(edit->document()->findBlockByNumber(1).position()));
    edit->setTextCursor(c);
    Type(edit, "the whole\n");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(m_frame->QueryCommand(57603).m_bEnabled);
    ASSERT_TRUE(m_frame->RunFrameCommand(57603));
    ExpectGolden(Garden(), "Garden-edited.top");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(m_frame->QueryCommand(57603).m_bEnabled);
    EXPECT_TRUE(sdoc->IsFileLocked());

    // Nothing changed since the save: closing asks nothing.
    const size_t boxes = m_boxes.Boxes().size();
    CloseEditor(editor);
    EXPECT_EQ(m_boxes.Boxes().size(), boxes);
    EXPECT_EQ(EditorOf(doc), nullptr);
    EXPECT_FALSE(sdoc->IsFileLocked());
    EXPECT_FALSE(doc->IsNodeEditActive());
    EXPECT_TRUE(m_app.Logged("VES901 End Node Edit for Garden.top 'Garden'."));
}

TEST_F(TzNEditTest, EditorKeysAndRulesComeFromTheTemplate) {
    CTzNDoc* doc = OpenDoc(kGarden);
    ASSERT_NE(EditNode(doc), nullptr);
    auto keysOf = [&](unsigned id) {
        QStringList keys;
        for (QAction* a : m_frame->GetWidget()->actions())
            if (a->data().toUInt() == id)
                for (const QKeySequence& k : a->shortcuts()) keys << k.toString();
        return keys.join(',').toStdString();
    };
    EXPECT_EQ(keysOf(57603), "Ctrl+S");
    EXPECT_EQ(keysOf(32949), "Esc");
    EXPECT_EQ(keysOf(33259), "Ctrl+R,Ctrl+P");
    EXPECT_EQ(keysOf(57643), "Ctrl+Z,Alt+Backspace");

    // Edit Node is ticked and disabled, so are Browse and Lab by their flags.
    doc->SetBViewActive(true);
    for (unsigned id : {32854u, 32860u}) {
        CCmdUI ui = m_frame->QueryCommand(id);
        EXPECT_FALSE(ui.m_bEnabled) << id;
        EXPECT_EQ(ui.m_nCheck, 1) << id;
    }
    EXPECT_EQ(m_frame->QueryCommand(32861).m_nCheck, 0);
    for (unsigned id : {57665u, 57600u, 57601u, 57607u, 57648u, 57680u, 57681u, 1422u})
        EXPECT_FALSE(m_frame->QueryCommand(id).m_bEnabled) << id;
}

TEST_F(TzNEditTest, EscAfterAChangeAsksAndTheAnswerDecides) {
    const std::string before = Garden();
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        CTzNDoc* doc = OpenDoc(kGarden);
        CTzNEdit* editor = EditNode(doc);
        ASSERT_NE(editor, nullptr);
        Type(editor->GetEditCtrl(), "Note: ");
        m_boxes.Answer(answer);
        ASSERT_TRUE(m_frame->RunFrameCommand(32949));
        Settle();
        ASSERT_FALSE(m_boxes.Boxes().empty());
        EXPECT_EQ(m_boxes.Boxes().back().text, "VES102 Save changes to node Garden?");
        EXPECT_EQ(m_boxes.Boxes().back().caption, "End Node Edit");
        EXPECT_EQ(EditorOf(doc), nullptr);
        EXPECT_FALSE(doc->GetSDoc()->IsFileLocked());
        EXPECT_FALSE(doc->IsModified());
        const std::string after = Garden();
        if (answer == IDNO) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_NE(after.find("\r\nNote: The garden group keeps"), std::string::npos);
            EXPECT_NE(after.find(";editor:ann"), std::string::npos) << after;
        }
        doc->OnCloseDocument();
        Settle();
    }
}

// Which lines the editor loads, split or not, and what it asks.
TEST_F(TzNEditTest, LoadSplitsLongLinesOnlyAfterAYes) {
    const std::string blanks100 = std::string(50, 'a') + " " + std::string(49, 'b');
    const std::string solid100(100, 'c');
    const std::string exactly80(80, 'd');
    const std::string q = "VER101 Set 'Page' to standard width?";
    struct Case {
        const char* what;
        std::string statements, text;
        bool userOpt;
        std::deque<PromptUser::Reply> replies;
        std::vector<std::string> questions;
        std::string loaded;
        bool modified;
    } cases[] = {
        {"lines of 80 or fewer", "", exactly80 + "\r\nshort\r\n", false, {}, {}, exactly80 + "\r\nshort\r\n", false},
        {"statements before the text are dropped", ";cursor(0)\r\n;status:x\r\n", "one\r\ntwo\r\n", false, {},
         {}, "one\r\ntwo\r\n", false},
        {"a blank at index 50, yes", "", blanks100 + "\r\n" + solid100 + "\r\n", false, {{true, false}}, {q},
         std::string(50, 'a') + " \r\n" + std::string(49, 'b') + "\r\n" + std::string(78, 'c') + "\r\n" +
             std::string(22, 'c') + "\r\n",
         true},
        {"a long line, no", "", solid100 + "\r\n" + std::string(81, 'e') + "\r\n", false, {{false, false}}, {q},
         solid100 + "\r\n" + std::string(81, 'e') + "\r\n", false},
        {"the user option set", "", solid100 + "\r\n", true, {}, {}, solid100 + "\r\n", false},
        {"auto-wrap N", ";win() autowrap=N\r\n", solid100 + "\r\n", false, {}, {}, solid100 + "\r\n", false},
    };
    CTzUser* user = m_app.GetUser();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_kb.Write("Garden/HTX/Garden/Page.top", PageTopic(c.statements, c.text));
        user->SetUserOpt(CTzNEdit::kUserOptNoWidthOffer, c.userOpt ? CTzNEdit::kUserOptNoWidthOffer : 0);
        CTzNDoc* doc = OpenDoc(m_kb.Base() + "Garden\\HTX\\Garden\\Page.top");
        ASSERT_NE(doc, nullptr);
        PromptUser prompts;
        prompts.replies = c.replies;
        CTzNEdit* editor = EditNode(doc);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(prompts.questions, c.questions);
        EXPECT_EQ(editor->GetNodeText(), c.loaded);
        EXPECT_EQ(doc->IsModified(), c.modified);
        m_boxes.Answer(IDNO);
        CloseEditor(editor);
        doc->OnCloseDocument();
        Settle();
    }
    // "Do not ask again" with a yes sets the user option.
    user->SetUserOpt(CTzNEdit::kUserOptNoWidthOffer, 0);
    m_kb.Write("Garden/HTX/Garden/Page.top", PageTopic("", solid100 + "\r\n"));
    CTzNDoc* doc = OpenDoc(m_kb.Base() + "Garden\\HTX\\Garden\\Page.top");
    PromptUser prompts;
    prompts.replies = {{true, true}};
    ASSERT_NE(EditNode(doc), nullptr);
    EXPECT_EQ(prompts.questions.size(), 1u);
    EXPECT_TRUE(user->TestUserOpt(CTzNEdit::kUserOptNoWidthOffer));
}

TEST_F(TzNEditTest, SplitAtStandardWidthCutsAfterTheLastBlankWithinTheWidth) {
    struct Case {
        std::string line, first, rest;
    } cases[] = {
        {std::string(77, 'x'), "", std::string(77, 'x')},
        {std::string(50, 'a') + " " + std::string(49, 'b'), std::string(50, 'a') + " ", std::string(49, 'b')},
        {std::string(100, 'c'), std::string(78, 'c'), std::string(22, 'c')},
        // A blank at index 77 is past the search; one at index 0 is not looked at.
        {" " + std::string(76, 'f') + " " + std::string(10, 'g'), " " + std::string(76, 'f') + " ",
         std::string(10, 'g')},
        {" " + std::string(99, 'h'), " " + std::string(77, 'h'), std::string(22, 'h')},
    };
    for (const Case& c : cases) {
        std::string line = c.line, first;
        int length = int(line.size());
        CTzNEdit::SplitAtStandardWidth(line, first, length);
        EXPECT_EQ(first, c.first) << c.line;
        EXPECT_EQ(line, c.rest) << c.line;
        EXPECT_EQ(length, int(c.rest.size())) << c.line;
    }
}

TEST_F(TzNEditTest, RefusalsCloseTheFrameWithABeepOrTheirBox) {
    CTzNDoc* doc = OpenDoc(kGarden);
    ASSERT_NE(doc, nullptr);
    {
        // Another document holds the file for update.
        CTzSDoc other;
        ASSERT_TRUE(other.OnOpenDocument(kGarden));
        ASSERT_TRUE(other.LockThisFile());
        const size_t boxes = m_boxes.Boxes().size();
        EXPECT_EQ(EditNode(doc), nullptr);
        EXPECT_EQ(g_beeps, 1);
        EXPECT_TRUE(m_app.Logged("VEX101 Unable to get File Lock."));
        // The topic document may say why; the editor itself shows no box.
        for (size_t n = boxes; n < m_boxes.Boxes().size(); ++n) EXPECT_NE(m_boxes.Texts()[n].substr(0, 2), "VE");
        other.UnLockThisFile();
    }
    EXPECT_FALSE(doc->IsNodeEditActive());

    struct Case {
        const char* what;
        std::string text;
        const char* box;
    } cases[] = {
        {"compound", "text\r\n;start(Inner)\r\ninner\r\n;end(Inner)\r\nmore\r\n",
         "VES101 Not allowed to edit compound node!"},
        {"overlong", std::string(70000, 'z') + "\r\n", "VES101 Node length exceeds maximum supported."},
    };
    m_app.GetUser()->SetUserOpt(0, CTzNEdit::kUserOptNoWidthOffer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_kb.Write("Garden/HTX/Garden/Page.top", PageTopic("", c.text));
        CTzNDoc* page = OpenDoc(m_kb.Base() + "Garden\\HTX\\Garden\\Page.top");
        ASSERT_NE(page, nullptr);
        const size_t boxes = m_boxes.Boxes().size();
        EXPECT_EQ(EditNode(page), nullptr);
        ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1);
        EXPECT_EQ(m_boxes.Boxes().back().text, c.box);
        EXPECT_EQ(m_boxes.Boxes().back().caption, "Node Edit");
        EXPECT_FALSE(page->GetSDoc()->IsFileLocked());
        page->OnCloseDocument();
        Settle();
    }
}

TEST_F(TzNEditTest, TabFillsToTheNextMultipleOfFourAsOneUndoStep) {
    m_kb.Write("Garden/HTX/Garden/Page.top", PageTopic("", "abcdefgh\r\n"));
    CTzNDoc* doc = OpenDoc(m_kb.Base() + "Garden\\HTX\\Garden\\Page.top");
    CTzNEdit* editor = EditNode(doc);
    ASSERT_NE(editor, nullptr);
    QPlainTextEdit* edit = editor->GetEditCtrl();
    for (auto [column, blanks] : {std::pair{0, 4}, {5, 3}, {7, 1}, {4, 4}}) {
        SCOPED_TRACE(column);
        QTextCursor c = edit->textCursor();
        c.setPosition(column);
        edit->setTextCursor(c);
        Type(edit, "\t");
        const std::string text = editor->GetNodeText();
        EXPECT_EQ(text.substr(size_t(column), size_t(blanks) + 1),
                  std::string(size_t(blanks), ' ') + "abcdefgh"[column]);
        edit->undo();
        EXPECT_EQ(editor->GetNodeText(), "abcdefgh\r\n");
    }
    // A selection is replaced.
    QTextCursor c = edit->textCursor();
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    Type(edit, "\t");
    EXPECT_EQ(editor->GetNodeText(), "a   defgh\r\n");
}

TEST_F(TzNEditTest, TimestampsInsertTheStampAndKeepTheProjectCodes) {
    CTzProj proj;
    proj.SetProject("AB");
    proj.SetTask("CD");
    proj.SetPrevTask("EF GH");
    m_kb.Write("Garden/HTX/Garden/Page.top", PageTopic("", "x\r\n"));
    CTzNDoc* doc = OpenDoc(m_kb.Base() + "Garden\\HTX\\Garden\\Page.top");
    CTzNEdit* editor = EditNode(doc);
    ASSERT_NE(editor, nullptr);
    std::string stamp;
    m_app.GetDateTimeText(stamp);
    auto codes = [&] {
        std::string a, b;
        proj.GetCode1(a);
        proj.GetCode2(b);
        return a + "/" + b;
    };
    struct Case {
        const char* what;
        unsigned id;
        CTzProj* proj;
        int value;
        std::string inserted, codes;
        int valueAfter;
    } cases[] = {
        {"plain", 32956, &proj, 0, stamp + " ", "00/00", 0},
        {"without a project", 33068, nullptr, 0, stamp + " ", "00/00", 0},
        {"break", 33071, &proj, 0, stamp + " 00 00 break", "01/04", 0},
        {"project and task", 33068, &proj, 0, stamp + " AB CD ", "AB/CD", 0},
        {"after a break: the previous task", 33068, &proj, 5, stamp + " EF GH", "EF/GH", 0},
        {"resume", 33259, &proj, 0, stamp + " EF GH", "EF/GH", 0},
    };
    QPlainTextEdit* edit = editor->GetEditCtrl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_app.proj = c.proj;
        proj.SetCode1("00");
        proj.SetCode2("00");
        proj.SetValue(c.value);
        edit->selectAll();  // the stamp replaces the selection
        ASSERT_TRUE(m_frame->RunFrameCommand(c.id));
        EXPECT_EQ(editor->GetNodeText(), c.inserted);
        EXPECT_EQ(codes(), c.codes);
        EXPECT_EQ(proj.GetValue(), c.valueAfter);
        edit->undo();
        EXPECT_EQ(editor->GetNodeText(), "x\r\n");
    }
    m_app.proj = nullptr;
}

TEST_F(TzNEditTest, TheCaretIsRestoredAndStoredOnlyWhenMoved) {
    const std::string text = "line one\r\nline two\r\nline three\r\nline four\r\n";
    for (bool move : {false, true}) {
        SCOPED_TRACE(move);
        m_kb.Write("Garden/HTX/Garden/Page.top", PageTopic(";cursor(20)\r\n", text));
        CTzNDoc* doc = OpenDoc(m_kb.Base() + "Garden\\HTX\\Garden\\Page.top");
        CTzNEdit* editor = EditNode(doc);
        ASSERT_NE(editor, nullptr);
        // Node position 20 is the start of the third line.
        EXPECT_EQ(editor->GetStartCursor(), 20);
        EXPECT_EQ(editor->GetNodeCaret(), 20);
        EXPECT_EQ(editor->GetEditCtrl()->textCursor().position(), 18);
        QTextDocument* text = editor->GetEditCtrl()->document();
        if (move) {
            QTextCursor c = editor->GetEditCtrl()->textCursor();
            c.setPosition(30);  // after "line three" + LF: "l|ine four"
            editor->GetEditCtrl()->setTextCursor(c);
        }
        // A change at the end, away from the caret.
        QTextCursor end(text);
        end.movePosition(QTextCursor::End);
        end.insertText("x");
        ASSERT_TRUE(m_frame->RunFrameCommand(57603));
        const std::string saved = m_kb.Read("Garden/HTX/Garden/Page.top");
        EXPECT_NE(saved.find(move ? ";cursor(33)" : ";cursor(20)"), std::string::npos) << saved;
        CloseEditor(editor);
        doc->OnCloseDocument();
        Settle();
    }
}

TEST_F(TzNEditTest, PlaceholderTextOpensWhollySelected) {
    m_kb.Write("Garden/HTX/Garden/Page.top", PageTopic("", "Replace this with new item source.\r\n"));
    CTzNDoc* doc = OpenDoc(m_kb.Base() + "Garden\\HTX\\Garden\\Page.top");
    CTzNEdit* editor = EditNode(doc);
    ASSERT_NE(editor, nullptr);
    const QTextCursor c = editor->GetEditCtrl()->textCursor();
    EXPECT_EQ(c.selectionStart(), 0);
    EXPECT_EQ(c.selectionEnd(), editor->GetEditCtrl()->document()->characterCount() - 1);
    EXPECT_EQ(editor->GetParentFrame()->GetWindowText(), "Node Edit: A page");
}

TEST_F(TzNEditTest, PastedTextStopsAtTheLimitWithLineEndsCountingTwo) {
    m_kb.Write("Garden/HTX/Garden/Page.top", PageTopic("", "x\r\n"));
    CTzNDoc* doc = OpenDoc(m_kb.Base() + "Garden\\HTX\\Garden\\Page.top");
    CTzNEdit* editor = EditNode(doc);
    ASSERT_NE(editor, nullptr);
    QString paste;
    for (int i = 0; i < 1000; ++i) paste += QString(68, QLatin1Char('p')) + QLatin1Char('\n');  // 69,000 in the control
    editor->GetEditCtrl()->insertPlainText(paste);
    Settle();
    EXPECT_EQ(editor->GetNodeText().size(), size_t(CTzNEdit::kTextLimit));
    editor->GetEditCtrl()->undo();
    EXPECT_EQ(editor->GetNodeText(), "x\r\n");
}

TEST_F(TzNEditTest, FindSelectsTheNextOccurrenceAndReplaceIsOneUndoStep) {
    m_kb.Write("Garden/HTX/Garden/Page.top", PageTopic("", "line one\r\nline two\r\nline two\r\n"));
    CTzNDoc* doc = OpenDoc(m_kb.Base() + "Garden\\HTX\\Garden\\Page.top");
    CTzNEdit* editor = EditNode(doc);
    ASSERT_NE(editor, nullptr);
    // The scripted user types the queued answers into the input dialogs.
    std::deque<QString> answers = {"two", "line", "row"};
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dlg || answers.empty()) return;
        dlg->setTextValue(answers.front());
        answers.pop_front();
        dlg->accept();
    });
    typist.start(5);
    QPlainTextEdit* edit = editor->GetEditCtrl();
    ASSERT_TRUE(m_frame->RunFrameCommand(57636));
    EXPECT_EQ(edit->textCursor().selectionStart(), 14);
    ASSERT_TRUE(m_frame->RunFrameCommand(57640));
    EXPECT_EQ(edit->textCursor().selectionStart(), 23);
    ASSERT_TRUE(m_frame->RunFrameCommand(57641));
    EXPECT_EQ(editor->GetNodeText(), "row one\r\nrow two\r\nrow two\r\n");
    edit->undo();
    EXPECT_EQ(editor->GetNodeText(), "line one\r\nline two\r\nline two\r\n");
}

TEST(TzCaretMapperTest, LineEndsCountTwoInTheNodeAndOneInTheControl) {
    const TzCaretMapper map = TzCaretMapper::FromText("ab\r\ncde\r\nf\r\n");
    struct Case {
        int node, control;
    } both[] = {{0, 0}, {2, 2}, {4, 3}, {7, 6}, {9, 7}, {10, 8}, {12, 9}};
    for (const Case& c : both) {
        EXPECT_EQ(map.ToControl(c.node), c.control) << c.node;
        EXPECT_EQ(map.ToNode(c.control), c.node) << c.control;
    }
    // The caret after the third line's end: node 12, control 9.
    EXPECT_EQ(map.ToNode(9), 12);
    // Between CR and LF: the end of the line; past the end: the end.
    EXPECT_EQ(map.ToControl(3), 2);
    EXPECT_EQ(map.ToControl(100), 9);
    EXPECT_EQ(map.ToNode(100), 12);
}
