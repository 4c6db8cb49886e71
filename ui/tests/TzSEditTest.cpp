// The rich-edit node editor (Edit Configuration) and the topic file editor
// (Edit Topic File) on the offscreen platform, on a copy of the sample
// knowledge base opened through the program's templates. Message boxes go to
// a scripted answerer; saved topic files are compared with golden files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <memory>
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
#include "tz/core/TzProj.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzNetLink.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/ui/editors/TzFEdit.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/editors/TzSEdit.h"
#include "tz/ui/editors/TzSEditShared.h"

namespace fs = std::filesystem;

namespace {

const char* const kGarden = "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top";
const char* const kGardenRel = "Garden/HTX/Garden/Garden.top";
const char* const kPageRel = "Garden/HTX/Garden/Page.top";

// The application with a project object.
class EditUserApp : public CTzKbUserApp {
public:
    CTzProj* GetProj() override { return proj; }
    CTzProj* proj = nullptr;
};

// The connection to the site of a remote topic file; it records what the
// document sends and answers nothing.
class SiteLink : public CTzNetLink {
public:
    bool Send(CTzNetMsg& msg) override {
        sent.push_back(msg.m_nType & NETMSG_CODE_MASK);
        return true;
    }
    TzNetReceive Receive(CTzNetMsg&, std::chrono::milliseconds) override { return TzNetReceive::Closed; }
    std::vector<uint32_t> sent;
};

int g_beeps = 0;
void CountBeep() { ++g_beeps; }

void ExpectGolden(const std::string& actual, const std::string& name) {
    const fs::path golden = fs::path(TZ_SOURCE_DIR) / "ui/tests/data/fedit" / name;
    EXPECT_EQ(actual, TzReadFile(golden)) << name;
    if (actual != TzReadFile(golden)) TzWriteFile(fs::temp_directory_path() / ("actual-" + name), actual);
}

// Types the text into the control as key presses.
void Type(QTextEdit* edit, const std::string& text) {
    for (char c : text) {
        const QString s(QChar::fromLatin1(c));
        const int key = c == '\t'   ? int(Qt::Key_Tab)
                        : c == '\n' ? int(Qt::Key_Return)
                                    : int(QChar::fromLatin1(c).toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == '\n' ? QString("\r") : s);
        QApplication::sendEvent(edit, &press);
    }
}

void PlaceCaret(QTextEdit* edit, int position, int anchor = -1) {
    QTextCursor c = edit->textCursor();
    c.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0) c.setPosition(position, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

// A topic file whose first page "Page" has the given statements and text.
std::string PageTopic(const std::string& statements, const std::string& text) {
    return ";start(Page)\r\n;title() A page\r\n;cdate:05/01/24\r\n;bdate:05/01/24\r\n;author:ann\r\n" + statements +
           text + ";end(Page)\r\n;===========================\r\n";
}

template <class Editor>
Editor* EditorOf(CTzNDoc* doc) {
    if (!doc) return nullptr;
    for (CView* v : doc->GetViews())
        if (auto* e = dynamic_cast<Editor*>(v)) return e;
    return nullptr;
}

}  // namespace

class TzSEditTest : public ::testing::Test {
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
        m_app.m_options |= TZOPT_LAB | TZOPT_FILEEDIT;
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
        ASSERT_GE(added, 4);
        g_beeps = 0;
        m_oldSBeep = CTzSEdit::SetBeep(&CountBeep);
        m_oldFBeep = CTzFEdit::SetBeep(&CountBeep);
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        Settle();
        CTzSEdit::SetBeep(m_oldSBeep);
        CTzFEdit::SetBeep(m_oldFBeep);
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
    CTzNDoc* OpenPage(const std::string& topic) {
        m_kb.Write(kPageRel, topic);
        return OpenDoc(m_kb.Base() + "Garden\\HTX\\Garden\\Page.top");
    }
    // Ctrl+D: the frame's Edit Configuration.
    CTzSEdit* EditConfiguration(CTzNDoc* doc) {
        m_frame->OnEditConfiguration();
        Settle();
        return EditorOf<CTzSEdit>(doc);
    }
    CTzFEdit* EditTopicFile(CTzNDoc* doc) {
        m_frame->OnEditTopicFile();
        Settle();
        return EditorOf<CTzFEdit>(doc);
    }
    void Close(CView* editor) {
        editor->GetParentFrame()->SendMessage(WM_CLOSE);
        Settle();
    }
    void CloseDoc(CTzNDoc* doc) {
        doc->OnCloseDocument();
        Settle();
    }
    std::string Garden() const { return m_kb.Read(kGardenRel); }
    bool OtherThreadCanLock(const std::string& path) {
        bool locked = true;
        std::thread([&] {
            CTzSDoc other;
            locked = other.OnOpenDocument(path) && other.LockThisFile();
        }).join();
        return locked;
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("sedit")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    EditUserApp m_app;
    CTzMFrameWnd* m_frame = nullptr;
    CTzSEdit::BeepFn m_oldSBeep = nullptr;
    CTzFEdit::BeepFn m_oldFBeep = nullptr;
};

// ---------------------------------------------------------------------------
// The topic file editor

TEST_F(TzSEditTest, FileEditorShowsTheFileBytesAndSavesTheEditedFileUnderTheLock) {
    const std::string before = Garden();
    CTzNDoc* doc = OpenDoc(kGarden);
    ASSERT_NE(doc, nullptr);
    CTzFEdit* editor = EditTopicFile(doc);
    ASSERT_NE(editor, nullptr);
    CTzSDoc* sdoc = doc->GetSDoc();

    EXPECT_EQ(editor->GetFileText(), before);
    EXPECT_EQ(editor->GetParentFrame()->GetWindowText(), "File Edit: Garden.top");
    EXPECT_TRUE(doc->IsFileEditActive());
    EXPECT_TRUE(sdoc->IsFileLocked());
    EXPECT_FALSE(OtherThreadCanLock(kGarden));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(m_frame->QueryCommand(57603).m_bEnabled);

    // A statement typed before the title line, then Ctrl+S.
    QTextEdit* edit = editor->GetEditCtrl();
    PlaceCaret(edit, int(edit->document()->findBlockByNumber(1).position()));
    Type(edit, ";status:draft\n");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(m_frame->QueryCommand(57603).m_bEnabled);
    ASSERT_TRUE(m_frame->RunFrameCommand(57603));
    ExpectGolden(Garden(), "Garden-fedit.top");
    EXPECT_EQ(editor->GetFileText(), Garden());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(sdoc->IsModified());
    EXPECT_FALSE(edit->document()->isUndoAvailable());
    EXPECT_TRUE(sdoc->IsFileLocked());

    // Nothing changed since: closing asks nothing and unlocks.
    const size_t boxes = m_boxes.Boxes().size();
    Close(editor);
    EXPECT_EQ(m_boxes.Boxes().size(), boxes);
    EXPECT_EQ(EditorOf<CTzFEdit>(doc), nullptr);
    EXPECT_FALSE(sdoc->IsFileLocked());
    EXPECT_FALSE(doc->IsFileEditActive());
    EXPECT_TRUE(OtherThreadCanLock(kGarden));
}

TEST_F(TzSEditTest, FileEditorClosingAfterAChangeAsksAndTheAnswerDecides) {
    const std::string before = Garden();
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        CTzNDoc* doc = OpenDoc(kGarden);
        CTzFEdit* editor = EditTopicFile(doc);
        ASSERT_NE(editor, nullptr);
        Type(editor->GetEditCtrl(), ";note\n");
        m_boxes.Answer(answer);
        ASSERT_TRUE(m_frame->RunFrameCommand(32949));  // Esc
        Settle();
        ASSERT_FALSE(m_boxes.Boxes().empty());
        EXPECT_EQ(m_boxes.Boxes().back().text, "VFS102 Save changes to File Garden.top?");
        EXPECT_EQ(m_boxes.Boxes().back().caption, "End File Edit");
        EXPECT_EQ(EditorOf<CTzFEdit>(doc), nullptr);
        EXPECT_FALSE(doc->GetSDoc()->IsFileLocked());
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(Garden(), answer == IDNO ? before : ";note\r\n" + before);
        CloseDoc(doc);
    }
}

// A file that another system holds for this one: closing without changes
// asks nothing, unlocks it here and releases it at its site.
TEST_F(TzSEditTest, FileEditorReleasesARemoteFileAtItsSite) {
    CTzNDoc* doc = OpenDoc(kGarden);
    ASSERT_NE(doc, nullptr);
    CTzSDoc* sdoc = doc->GetSDoc();
    SiteLink site;
    sdoc->SetNetLink(&site);
    sdoc->SetRemote(true);
    sdoc->SetState(0, SDOC_STATE_REMOTE_GRANTED);
    CTzFEdit* editor = EditTopicFile(doc);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(sdoc->IsCurrentNodeLocked());
    const size_t boxes = m_boxes.Boxes().size();
    Close(editor);
    EXPECT_EQ(m_boxes.Boxes().size(), boxes);
    EXPECT_FALSE(sdoc->IsCurrentNodeLocked());
    EXPECT_EQ(site.sent, std::vector<uint32_t>{REL_FILE_NODE});
    sdoc->SetRemote(false);
    sdoc->SetNetLink(nullptr);
}

TEST_F(TzSEditTest, FileEditorRefusalsKeepTheTextAndTheModifiedState) {
    CTzNDoc* doc = OpenDoc(kGarden);
    ASSERT_NE(doc, nullptr);
    {
        // Another document holds the file: a beep, no box, the frame closes.
        CTzSDoc other;
        ASSERT_TRUE(other.OnOpenDocument(kGarden));
        ASSERT_TRUE(other.LockThisFile());
        const size_t boxes = m_boxes.Boxes().size();
        EXPECT_EQ(EditTopicFile(doc), nullptr);
        EXPECT_EQ(g_beeps, 1);
        for (size_t n = boxes; n < m_boxes.Boxes().size(); ++n) EXPECT_NE(m_boxes.Texts()[n].substr(0, 2), "VF");
        other.UnLockThisFile();
    }
    // An emptied file is refused by the topic document.
    CTzFEdit* editor = EditTopicFile(doc);
    ASSERT_NE(editor, nullptr);
    editor->GetEditCtrl()->selectAll();
    editor->GetEditCtrl()->textCursor().removeSelectedText();
    const std::string before = Garden();
    ASSERT_TRUE(m_frame->RunFrameCommand(57603));
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().back().text, "Unable to Save changes!");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Replace File");
    EXPECT_TRUE(m_app.Logged("VFE108 Garden.top File replace failed."));
    EXPECT_TRUE(m_app.Logged("VFE108 Reason   : DAX179 Zero length File invalid"));
    EXPECT_EQ(Garden(), before);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(editor->GetEditCtrl()->document()->isUndoAvailable());
    m_boxes.Answer(IDNO);
    Close(editor);
}

TEST_F(TzSEditTest, SelectFontAppliesFaceWholePointsBoldAndItalicToTheSelection) {
    CTzNDoc* doc = OpenDoc(kGarden);
    CTzFEdit* editor = EditTopicFile(doc);
    ASSERT_NE(editor, nullptr);
    QTextEdit* edit = editor->GetEditCtrl();
    PlaceCaret(edit, 7, 1);  // "start(" of the first line

    // The dialog starts from the selection's format; Cancel changes nothing.
    TzCharFormat start;
    editor->GetSelectionFormat(start, CECView::kFontMask);
    int offered = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        offered = dialog->currentFont().pointSize();
        dialog->reject();
    });
    user.start(5);
    ASSERT_TRUE(editor->RunCommand(32859));
    EXPECT_EQ(offered, start.yHeight / 20);
    EXPECT_FALSE(edit->document()->isModified());

    // The user's choice: 10.5 points, bold italic, underlined.
    QFont chosen(QStringLiteral("Serif"));
    chosen.setPointSizeF(10.5);
    chosen.setBold(true);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    editor->ApplyChosenFont(chosen);

    TzCharFormat format;
    editor->GetSelectionFormat(format, CECView::kFontMask);
    EXPECT_EQ(format.dwMask, CECView::kFontMask);
    EXPECT_EQ(format.yHeight, 200);  // 10 points
    EXPECT_EQ(format.dwEffects & (CFE_BOLD | CFE_ITALIC), CFE_BOLD | CFE_ITALIC);
    EXPECT_EQ(format.dwEffects & CFE_UNDERLINE, 0u);
    EXPECT_EQ(format.szFaceName, "Serif");
    // Only the selection: the characters around it keep the control's font.
    PlaceCaret(edit, 9, 8);
    TzCharFormat after;
    editor->GetSelectionFormat(after, CECView::kFontMask);
    EXPECT_NE(after.yHeight, 200);
    EXPECT_EQ(after.dwEffects & CFE_BOLD, 0u);
    // A selection across both keeps no size or bold.
    PlaceCaret(edit, 9, 0);
    editor->GetSelectionFormat(after, CECView::kFontMask);
    EXPECT_EQ(after.dwMask & (CFM_SIZE | CFM_BOLD), 0u);
}

// ---------------------------------------------------------------------------
// The rich-edit node editor

TEST_F(TzSEditTest, EditConfigurationLoadsTheNodeAndASaveLeavesItUnmodified) {
    CTzNDoc* doc = OpenDoc(kGarden);
    ASSERT_NE(doc, nullptr);
    CTzSEdit* editor = EditConfiguration(doc);
    ASSERT_NE(editor, nullptr);
    CTzSDoc* sdoc = doc->GetSDoc();

    EXPECT_EQ(editor->GetParentFrame()->GetWindowText(), "Node Edit: The Garden");
    EXPECT_EQ(editor->GetNodeText(),
              "The garden group keeps what we learn about the flower beds and the\r\n"
              "vegetable patch, season by season.\r\n\r\n -^Roses^\r\n -^Vegetables^\r\n -^Orchard^\r\n"
              " -^Compost^\r\n -^Work Area^\r\n");
    EXPECT_TRUE(editor->IsLocked());
    EXPECT_FALSE(OtherThreadCanLock(kGarden));
    EXPECT_TRUE(doc->IsNodeEditActive());
    EXPECT_EQ(m_frame->GetMenuId(), 131u);
    EXPECT_EQ(editor->GetParentFrame()->GetWindowRect().Width(), CTzSEdit::kFrameWidth);

    // The node document's modified state is the control's.
    QTextEdit* edit = editor->GetEditCtrl();
    PlaceCaret(edit, int(edit->document()->findBlockByNumber(1).position()));
    Type(edit, "the whole\n");
    EXPECT_TRUE(edit->document()->isModified());
    EXPECT_TRUE(doc->IsModified());
    edit->document()->setModified(false);
    EXPECT_FALSE(doc->IsModified());
    edit->document()->setModified(true);

    ASSERT_TRUE(m_frame->RunFrameCommand(57603));
    ExpectGolden(Garden(), "Garden-sedit.top");
    EXPECT_TRUE(m_app.Logged("VEP104 'Garden' Node replaced."));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(sdoc->IsModified());
    EXPECT_FALSE(m_frame->QueryCommand(57603).m_bEnabled);
    EXPECT_TRUE(sdoc->IsFileLocked());

    // Saved: closing asks nothing, unlocks and clears the node-edit flag.
    const size_t boxes = m_boxes.Boxes().size();
    Close(editor);
    EXPECT_EQ(m_boxes.Boxes().size(), boxes);
    EXPECT_EQ(EditorOf<CTzSEdit>(doc), nullptr);
    EXPECT_FALSE(sdoc->IsFileLocked());
    EXPECT_FALSE(doc->IsNodeEditActive());
}

TEST_F(TzSEditTest, RichEditClosingAfterAChangeAsksAboutTheFile) {
    const std::string before = Garden();
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        CTzNDoc* doc = OpenDoc(kGarden);
        CTzSEdit* editor = EditConfiguration(doc);
        ASSERT_NE(editor, nullptr);
        Type(editor->GetEditCtrl(), "Note: ");
        m_boxes.Answer(answer);
        ASSERT_TRUE(m_frame->RunFrameCommand(32949));
        Settle();
        ASSERT_FALSE(m_boxes.Boxes().empty());
        EXPECT_EQ(m_boxes.Boxes().back().text, "VES102 Save changes to File Garden.top?");
        EXPECT_EQ(m_boxes.Boxes().back().caption, "End File Edit");
        EXPECT_FALSE(doc->GetSDoc()->IsFileLocked());
        EXPECT_FALSE(doc->IsModified());
        const std::string after = Garden();
        if (answer == IDNO) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_NE(after.find("\r\nNote: The garden group keeps"), std::string::npos);
            EXPECT_TRUE(m_app.Logged("VEP102 Garden Node replaced."));
        }
        CloseDoc(doc);
    }
}

// The standard-width offer is a box that every open asks, whatever the
// user's option or the node's auto-wrap letter; refusals close the frame.
TEST_F(TzSEditTest, RichEditLoadAsksForLongLinesAndRefusesWhatTheNodeEditorRefuses) {
    const std::string solid100(100, 'c');
    const std::string q = "VER101 Set 'Page' to standard width?";
    m_app.GetUser()->SetUserOpt(0, 0x100000);
    struct Case {
        const char* what;
        std::string statements, text;
        int answer;
        std::string loaded;
        bool modified;
    } cases[] = {
        {"auto-wrap N, yes", ";win() autowrap=N\r\n", solid100 + "\r\n", IDYES,
         std::string(78, 'c') + "\r\n" + std::string(22, 'c') + "\r\n", true},
        {"no", "", solid100 + "\r\n", IDNO, solid100 + "\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTzNDoc* doc = OpenPage(PageTopic(c.statements, c.text));
        ASSERT_NE(doc, nullptr);
        const size_t boxes = m_boxes.Boxes().size();
        m_boxes.Answer(c.answer);
        CTzSEdit* editor = EditConfiguration(doc);
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1);
        EXPECT_EQ(m_boxes.Boxes().back().text, q);
        EXPECT_EQ(m_boxes.Boxes().back().caption, "Begin Node Edit");
        EXPECT_EQ(editor->GetNodeText(), c.loaded);
        EXPECT_EQ(doc->IsModified(), c.modified);
        m_boxes.Answer(IDNO);
        Close(editor);
        CloseDoc(doc);
    }

    // The compound node: its box, and the frame closes with the lock freed.
    CTzNDoc* doc = OpenPage(PageTopic("", "text\r\n;start(Inner)\r\ninner\r\n;end(Inner)\r\nmore\r\n"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(EditConfiguration(doc), nullptr);
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().back().text, "VES101 Not allowed to edit compound node!");
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Node Edit");
    EXPECT_FALSE(doc->GetSDoc()->IsFileLocked());

    // The placeholder sentence opens selected, without its line end.
    CloseDoc(doc);
    doc = OpenPage(PageTopic("", "Replace this with new item source.\r\n"));
    CTzSEdit* editor = EditConfiguration(doc);
    ASSERT_NE(editor, nullptr);
    const QTextCursor c = editor->GetEditCtrl()->textCursor();
    EXPECT_EQ(c.selectionStart(), 0);
    EXPECT_EQ(c.selectionEnd(), 34);
}

TEST_F(TzSEditTest, ALongTextLoadsWholeIntoBothRichEditEditors) {
    // 2,500 lines of 78 characters: 200,000 characters with the line ends.
    std::string text;
    for (int i = 0; i < 2500; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line += std::string(78 - line.size(), 'a' + char(i % 26));
        text += line + "\r\n";
    }
    ASSERT_EQ(text.size(), 200000u);
    CTzNDoc* doc = OpenPage(PageTopic("", text));
    ASSERT_NE(doc, nullptr);

    CTzSEdit* node = EditConfiguration(doc);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetNodeText(), text);
    Close(node);

    CTzFEdit* file = EditTopicFile(doc);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetFileText(), m_kb.Read(kPageRel));
    // Typed at the very end: nothing was cut.
    QTextCursor end = file->GetEditCtrl()->textCursor();
    end.movePosition(QTextCursor::End);
    file->GetEditCtrl()->setTextCursor(end);
    Type(file->GetEditCtrl(), ";x");
    ASSERT_TRUE(m_frame->RunFrameCommand(57603));
    EXPECT_EQ(m_kb.Read(kPageRel), PageTopic("", text) + ";x\r\n");
}

// Bytes that are not UTF-8 are shown as Latin-1 and written back as they
// were, non-breaking spaces included; so are UTF-8 texts.
TEST_F(TzSEditTest, EditorsGiveBackTheBytesTheyLoaded) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"Latin-1", "Caf\xE9 cr\xE8me\xA0" "br\xFBl\xE9" "e\r\n"},
        {"UTF-8", "Caf\xC3\xA9 cr\xC3\xA8me\xC2\xA0" "br\xC3\xBBl\xC3\xA9" "e\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTzNDoc* doc = OpenPage(PageTopic("", c.text));
        ASSERT_NE(doc, nullptr);
        CTzSEdit* node = EditConfiguration(doc);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetNodeText(), c.text);
        EXPECT_EQ(node->GetEditCtrl()->document()->characterCount() - 1, 18);
        Close(node);

        CTzFEdit* file = EditTopicFile(doc);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetFileText(), m_kb.Read(kPageRel));
        PlaceCaret(file->GetEditCtrl(), 0);
        Type(file->GetEditCtrl(), ";x\n");
        ASSERT_TRUE(m_frame->RunFrameCommand(57603));
        EXPECT_EQ(m_kb.Read(kPageRel), ";x\r\n" + PageTopic("", c.text));
        Close(file);
        CloseDoc(doc);
    }
}

// ---------------------------------------------------------------------------
// Shared parts

// The rich-edit editors insert the node editor's timestamp texts but leave
// the project object alone, and have no resume timestamp.
TEST_F(TzSEditTest, TimestampsDifferBetweenTheNodeEditorAndTheRichEditEditors) {
    CTzProj proj;
    proj.SetProject("AB");
    proj.SetTask("CD");
    proj.SetPrevTask("EF GH");
    m_app.proj = &proj;
    std::string stamp;
    m_app.GetDateTimeText(stamp);
    auto codes = [&] {
        std::string a, b;
        proj.GetCode1(a);
        proj.GetCode2(b);
        return a + "/" + b;
    };
    using E = TzStampEditor;
    struct Case {
        const char* what;
        E editor;
        unsigned id;
        int value;
        bool has;
        std::string text, codes;
        int valueAfter;
    } cases[] = {
        {"node: break", E::Node, 33071, 0, true, stamp + " 00 00 break", "01/04", 0},
        {"rich: break", E::RichEdit, 33071, 0, true, stamp + " 00 00 break", "00/00", 0},
        {"node: project", E::Node, 33068, 0, true, stamp + " AB CD ", "AB/CD", 0},
        {"rich: project", E::RichEdit, 33068, 0, true, stamp + " AB CD ", "00/00", 0},
        {"node: after a break", E::Node, 33068, 5, true, stamp + " EF GH", "EF/GH", 0},
        {"rich: after a break", E::RichEdit, 33068, 5, true, stamp + " EF GH", "00/00", 5},
        {"rich: plain", E::RichEdit, 32956, 0, true, stamp + " ", "00/00", 0},
        {"node: resume", E::Node, 33259, 0, true, stamp + " EF GH", "EF/GH", 0},
        {"rich: no resume", E::RichEdit, 33259, 0, false, "", "00/00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        proj.SetCode1("00");
        proj.SetCode2("00");
        proj.SetValue(c.value);
        std::string text;
        EXPECT_EQ(TzEditorStamp(&m_app, c.id, c.editor, text), c.has);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(codes(), c.codes);
        EXPECT_EQ(proj.GetValue(), c.valueAfter);
    }

    // Through the editors' commands: the stamp replaces the selection, and
    // the resume command is not there.
    CTzNDoc* doc = OpenPage(PageTopic("", "x\r\n"));
    CTzSEdit* node = EditConfiguration(doc);
    ASSERT_NE(node, nullptr);
    node->GetEditCtrl()->selectAll();
    ASSERT_TRUE(m_frame->RunFrameCommand(33071));
    EXPECT_EQ(node->GetNodeText(), stamp + " 00 00 break");
    EXPECT_FALSE(node->QueryCommand(33259).m_bEnabled);
    m_boxes.Answer(IDNO);
    Close(node);
    CTzFEdit* file = EditTopicFile(doc);
    ASSERT_NE(file, nullptr);
    PlaceCaret(file->GetEditCtrl(), 0);
    ASSERT_TRUE(m_frame->RunFrameCommand(32956));
    EXPECT_EQ(file->GetFileText().substr(0, stamp.size() + 2), stamp + " ;");
    m_boxes.Answer(IDNO);
    Close(file);
    m_app.proj = nullptr;
}

TEST_F(TzSEditTest, EditorsShareTabContextMenuAndUpdateRules) {
    CTzNDoc* doc = OpenPage(PageTopic("", "abcdefgh\r\n"));
    CTzSEdit* editor = EditConfiguration(doc);
    ASSERT_NE(editor, nullptr);
    QTextEdit* edit = editor->GetEditCtrl();
    for (auto [column, blanks] : {std::pair{0, 4}, {5, 3}, {7, 1}}) {
        SCOPED_TRACE(column);
        PlaceCaret(edit, column);
        Type(edit, "\t");
        EXPECT_EQ(editor->GetNodeText().substr(size_t(column), size_t(blanks) + 1),
                  std::string(size_t(blanks), ' ') + "abcdefgh"[column]);
        edit->undo();
        EXPECT_EQ(editor->GetNodeText(), "abcdefgh\r\n");
    }

    std::unique_ptr<QMenu> menu(editor->Commands().GetContextMenu());
    ASSERT_NE(menu, nullptr);
    std::vector<unsigned> ids;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) ids.push_back(a->data().toUInt());
    EXPECT_EQ(ids, (std::vector<unsigned>{57643, 57635, 57634, 57637, 57636, 57641, 57640, 57642, 32956, 33068}));

    // Edit Node is ticked while the node-edit flag is set; Browse and Lab by
    // their flags; the framework's file and window commands are greyed.
    doc->SetBViewActive(true);
    for (unsigned id : {32854u, 32860u}) {
        CCmdUI ui = m_frame->QueryCommand(id);
        EXPECT_FALSE(ui.m_bEnabled) << id;
        EXPECT_EQ(ui.m_nCheck, 1) << id;
    }
    EXPECT_EQ(m_frame->QueryCommand(32861).m_nCheck, 0);
    for (unsigned id : {57665u, 57600u, 57601u, 57607u, 57648u})
        EXPECT_FALSE(m_frame->QueryCommand(id).m_bEnabled) << id;

    // Show Font Size: the metrics lines, then the selection's face and size.
    PlaceCaret(edit, 3, 1);
    ASSERT_TRUE(editor->RunCommand(32799));
    ASSERT_FALSE(m_boxes.Boxes().empty());
    const std::string report = m_boxes.Boxes().back().text;
    EXPECT_EQ(m_boxes.Boxes().back().caption, "Size Text");
    EXPECT_EQ(report.rfind("\nVES108 Line_spacing = ", 0), 0u) << report;
    EXPECT_NE(report.find("\nVES108 InternalLeading = "), std::string::npos) << report;
    EXPECT_NE(report.find("\nVES108 Font Name = "), std::string::npos) << report;
    const int twips = qRound(edit->document()->defaultFont().pointSizeF() * 20);
    EXPECT_NE(report.find("\nVES108 Line_spacing = " + std::to_string(twips) + "."), std::string::npos) << report;
}
