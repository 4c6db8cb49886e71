// The reference editors offscreen on a copy of the sample reference file:
// the notes and abstract field editor, the form view and the two edit
// sheets, under a real main frame, with the records on disk compared with
// golden files (TZ_WRITE_REFFORM_GOLDEN=1 in the environment writes them).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ScriptedAnswerer.h"
#include "TzAddKW.h"
#include "TzQtTestApp.h"
#include "TzRefDoc.h"
#include "TzRefMgr.h"
#include "TzRefSheet.h"
#include "TzRefViews.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/dialogs/TzDlgCtrl.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Typed into the widget with focus-free key events, as the user types.
void Type(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}

void PressTab(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(widget, &press);
}

// Replaces a line edit's text as the user does (select all, type).
void Retype(QWidget* widget, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->lineEdit()->selectAll();
        widget = combo->lineEdit();
    }
    Type(widget, text);
}

class RefEditors : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_root = TzTestFolder("tzrefeditors");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        for (const char* name : {"RefFile.flr", "RefFile.flk"})
            fs::copy_file(fs::path(TZ_SOURCE_DIR) / "samples" / "KB1" / name, m_root / "KB1" / name);
        tz::SetDriveMapping('C', m_root.string());
        m_user.SetAuthorWord(1);
        m_app.m_user = &m_user;
        m_app.m_baseDir = "C:\\KB1\\";
        TzRegisterRefTemplates();
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_frame->GetWidget()->resize(1000, 700);
        m_frame->GetWidget()->show();
        m_oldKW = CTzRefDocument::SetKWDialogRunner([this](CTzAddKW&) {
            ++m_kwDialogs;
            return IDCANCEL;
        });
    }
    void TearDown() override {
        CTzRefSh::SetRunner({});
        while (CDocument* doc = TzFindRefDoc()) doc->OnCloseDocument();
        m_frame->SendMessage(WM_CLOSE);
        Settle();
        CTzRefDocument::SetKWDialogRunner(std::move(m_oldKW));
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    void Open() {
        m_doc = dynamic_cast<CTzRefDocument*>(TzRefTableTemplate()->OpenDocumentFile("C:\\KB1\\RefFile.flr"));
        ASSERT_NE(m_doc, nullptr);
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    fs::path File() const { return m_root / "KB1" / "RefFile.flr"; }
    std::string Sample() const { return ReadBytes(fs::path(TZ_SOURCE_DIR) / "samples" / "KB1" / "RefFile.flr"); }
    void ExpectGolden(const std::string& name) {
        const fs::path golden = fs::path(TZ_REF_DATA) / "refform" / name;
        if (std::getenv("TZ_WRITE_REFFORM_GOLDEN")) {
            std::ofstream(golden, std::ios::binary) << ReadBytes(File());
            return;
        }
        EXPECT_TRUE(ReadBytes(File()) == ReadBytes(golden)) << name;
    }
    RefRecord Ref(int refNo) {
        const int current = m_doc->GetCurRefNo();
        RefRecord ref = *m_doc->GoToRef(refNo);
        m_doc->GoToRef(current);
        return ref;
    }
    std::string Field(int refNo, int n) { return Ref(refNo).texts[size_t(n - 1)]; }
    // Stores a change to one reference directly through the document.
    void Change(int refNo, int field, const std::string& text) {
        RefRecord ref = Ref(refNo);
        ref.texts[size_t(field - 1)] = text;
        ASSERT_TRUE(m_doc->StoreRef(ref, refNo));
    }
    template <class View>
    View* ViewOf() {
        for (CView* view : m_doc->GetViews())
            if (auto* v = dynamic_cast<View*>(view)) return v;
        return nullptr;
    }
    CTzDEdit* OpenEditor() {
        TzShowRefViewOf(m_doc, TZ_RUNTIME_CLASS(CTzDEdit));
        return ViewOf<CTzDEdit>();
    }

    fs::path m_root;
    CTzTestApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    TzQtUiLoop m_loop;
    CTzMFrameWnd* m_frame = nullptr;
    CTzRefDocument* m_doc = nullptr;
    CTzRefDocument::KWDialogRunner m_oldKW;
    int m_kwDialogs = 0;
};

// ---- field editor ---------------------------------------------------------------

TEST_F(RefEditors, EditorTabFillsBlanksToTheNextColumn) {
    Open();
    // The profile is read when the editor is made. Only the exact text
    // "TRUE" turns the aid on; a width below 1 counts as 4.
    const struct {
        const char* toSpaces;
        int spaces;
        const char* before;
        const char* after;
    } cases[] = {{"TRUE", 4, "", "    "},           {"TRUE", 4, "abcde", "abcde   "},
                 {"TRUE", 4, "abcdefgh", "abcdefgh    "}, {"TRUE", 4, "x\nab", "x\nab  "},
                 {"TRUE", 0, "abcde", "abcde   "},    {"true", 4, "ab", "ab\t"}};
    for (const auto& c : cases) {
        m_app.WriteProfileString("Edit", "TabToSpaces", c.toSpaces);
        m_app.WriteProfileInt("Edit", "TabSpaces", c.spaces);
        CTzDEdit* editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        QPlainTextEdit* edit = editor->GetEditCtrl();
        editor->SetText(c.before);
        edit->moveCursor(QTextCursor::End);
        PressTab(edit);
        EXPECT_EQ(edit->toPlainText().toStdString(), c.after) << c.toSpaces << " " << c.spaces << " " << c.before;
        edit->undo();  // the blanks are one undoable step
        EXPECT_EQ(edit->toPlainText().toStdString(), c.before);
        m_boxes.Answer(IDNO);
        editor->GetParentFrame()->GetWidget()->close();
        Settle();
        ASSERT_EQ(ViewOf<CTzDEdit>(), nullptr);
    }
}

TEST_F(RefEditors, EditorInsertsTimeOverTheSelectionAndKeepsTheLimit) {
    Open();
    CTzDEdit* editor = OpenEditor();
    QPlainTextEdit* edit = editor->GetEditCtrl();
    editor->SetText("one two three");
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);  // "two"
    edit->setTextCursor(cursor);
    std::string before, after;
    m_app.GetDateTimeText(before);
    editor->GetParentFrame()->ActivateFrame();
    EXPECT_TRUE(m_frame->RunFrameCommand(32927));  // Ctrl+T through the active view
    m_app.GetDateTimeText(after);
    const std::string text = editor->GetText();
    EXPECT_TRUE(text == "one " + before + "  three" || text == "one " + after + "  three") << text;

    // The 65,536th character is refused; the 65,535th is taken.
    editor->SetText(std::string(CTzEdit::kTextLimit - 1, 'x'));
    edit->moveCursor(QTextCursor::End);
    Type(edit, "yz");
    EXPECT_EQ(edit->toPlainText().size(), CTzEdit::kTextLimit);
    EXPECT_TRUE(edit->toPlainText().endsWith("xy"));
}

TEST_F(RefEditors, EditorSavesNotesAndAsksBeforeDroppingThem) {
    Open();
    m_doc->SelectRef(101);
    CTzDEdit* editor = OpenEditor();
    QPlainTextEdit* edit = editor->GetEditCtrl();
    EXPECT_EQ(editor->SetField("RefDoc", "flr", "", "Abstract"), 1);
    EXPECT_EQ(editor->GetParentFrame()->GetWindowText(), "Edit Abstract for Reference Hart:1998a");
    EXPECT_EQ(editor->GetText(), "How soil life feeds plants, and how to feed it.");
    ASSERT_EQ(editor->SetField("RefDoc", "flr", "", "Notes"), 1);
    EXPECT_EQ(editor->GetParentFrame()->GetWindowText(), "Edit Notes for Reference Hart:1998a");

    // "Title" is no field of the editor: nothing changes.
    EXPECT_EQ(editor->SetField("RefDoc", "flr", "", "Title"), 0);
    EXPECT_EQ(editor->GetFieldName(), "Notes");
    EXPECT_EQ(editor->GetParentFrame()->GetWindowText(), "Edit Notes for Reference Hart:1998a");

    EXPECT_FALSE(editor->QueryCommand(57603).m_bEnabled);
    Type(edit, "Read twice.");
    EXPECT_TRUE(editor->QueryCommand(57603).m_bEnabled);
    m_doc->SelectRef(105);  // the editor stays bound to 101
    EXPECT_TRUE(editor->RunCommand(57603));
    EXPECT_FALSE(editor->QueryCommand(57603).m_bEnabled);
    EXPECT_EQ(Field(101, 10), "Read twice.");
    EXPECT_EQ(m_doc->GetCurrentRef().refNo, 105);
    EXPECT_TRUE(m_boxes.Texts().empty());
    ExpectGolden("NotesSaved.flr");

    // Closing unchanged asks nothing; changed, No drops the text.
    Type(edit, " Lent out.");
    m_boxes.Answer(IDNO);
    editor->GetParentFrame()->GetWidget()->close();
    Settle();
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "VDS102 Save changes to Notes?");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "End Field Edit");
    EXPECT_EQ(ViewOf<CTzDEdit>(), nullptr);
    EXPECT_EQ(Field(101, 10), "Read twice.");
    EXPECT_FALSE(m_doc->IsModified());
    ExpectGolden("NotesSaved.flr");
}

TEST_F(RefEditors, EditorRebindAsksAndAFailedSaveKeepsTheText) {
    Open();
    m_doc->SelectRef(102);
    CTzDEdit* editor = OpenEditor();
    QPlainTextEdit* edit = editor->GetEditCtrl();
    ASSERT_EQ(editor->SetField("", "", "", "Notes"), 1);
    Type(edit, "Second edition due.");
    m_doc->SelectRef(103);
    const struct {
        int answer;
        int result;
        int boundTo;
        const char* notes102;
    } answers[] = {{IDCANCEL, 0, 102, ""}, {IDYES, 1, 103, "Second edition due."}};
    for (const auto& a : answers) {
        m_boxes.Answer(a.answer);
        EXPECT_EQ(editor->SetField("", "", "", "Notes"), a.result);
        EXPECT_EQ(m_boxes.Boxes().back().style, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_EQ(editor->GetRefNo(), a.boundTo);
        EXPECT_EQ(Field(102, 10), a.notes102);
    }
    EXPECT_EQ(editor->GetText(), "");  // 103 has no notes
    Type(edit, "Dropped.");
    m_doc->SelectRef(104);
    m_boxes.Answer(IDNO);
    EXPECT_EQ(editor->SetField("", "", "", "Abstract"), 1);
    EXPECT_EQ(Field(103, 10), "");

    // Too long for the record: the save fails, the window stays with the
    // text, and the next close asks again.
    const std::string tooLong(3000, 'n');
    editor->SetText(tooLong);
    Type(edit, "!");
    const size_t boxes = m_boxes.Boxes().size();
    m_boxes.Answer(IDYES);
    editor->GetParentFrame()->GetWidget()->close();
    Settle();
    ASSERT_EQ(ViewOf<CTzDEdit>(), editor);
    EXPECT_EQ(m_boxes.Boxes().back().text, "Field save failed");
    EXPECT_EQ(m_boxes.Boxes().back().style, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(editor->GetText().size(), tooLong.size() + 1);
    m_boxes.Answer(IDNO);
    editor->GetParentFrame()->GetWidget()->close();
    Settle();
    EXPECT_EQ(ViewOf<CTzDEdit>(), nullptr);
    EXPECT_EQ(m_boxes.Texts().at(boxes), "VDS102 Save changes to Abstract?");
    EXPECT_EQ(m_boxes.Texts().back(), "VDS102 Save changes to Abstract?");
    EXPECT_EQ(Field(104, 9), "");
}

// A text that is not UTF-8 is written back in its own 8-bit form.
TEST_F(RefEditors, EditingKeepsALatin1Text) {
    Open();
    Change(109, 10, "Caf\xe9 garden");
    m_doc->SelectRef(109);
    CTzDEdit* editor = OpenEditor();
    ASSERT_EQ(editor->SetField("", "", "", "Notes"), 1);
    editor->GetEditCtrl()->moveCursor(QTextCursor::End);
    Type(editor->GetEditCtrl(), QString::fromLatin1(" d\xe9j\xe0"));
    ASSERT_TRUE(editor->SaveField());
    EXPECT_EQ(Field(109, 10), "Caf\xe9 garden d\xe9j\xe0");
}

TEST_F(RefEditors, ReadersGetReadOnlyEditors) {
    m_user.SetAuthorWord(0);
    Open();
    m_doc->SelectRef(101);
    CTzDEdit* editor = OpenEditor();
    ASSERT_EQ(editor->SetField("", "", "", "Abstract"), 1);
    EXPECT_TRUE(editor->GetEditCtrl()->isReadOnly());
    m_doc->RunCommand(33006);
    auto* form = ViewOf<CTzFormView>();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(static_cast<QLineEdit*>(form->GetControl(1190))->isReadOnly());
    EXPECT_FALSE(form->GetControl(32986)->isEnabled());
    static_cast<QLineEdit*>(form->GetControl(1190))->setText("Changed:1998a");
    EXPECT_TRUE(form->SaveIfChanged());
    form->OnCommitReference();
    CTzRefSh::SetRunner([](CTzRefSh& sheet) {
        EXPECT_TRUE(static_cast<QLineEdit*>(sheet.Page(1)->GetControl(1021))->isReadOnly());
        sheet.findChild<QPushButton*>(TzCtrlName(IDOK))->click();
        return sheet.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    m_doc->RunCommand(33008);
    EXPECT_EQ(m_doc->GetWriteCount(), 0);
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(ReadBytes(File()), Sample());
}

// ---- form view ----------------------------------------------------------------------

class RefForm : public RefEditors {
protected:
    void OpenForm(int refNo) {
        Open();
        m_doc->SelectRef(refNo);
        ASSERT_TRUE(m_doc->RunCommand(33006));
        m_form = ViewOf<CTzFormView>();
        ASSERT_NE(m_form, nullptr);
    }
    QPlainTextEdit* Title() const { return static_cast<QPlainTextEdit*>(m_form->GetControl(1021)); }
    void Click(unsigned id) { static_cast<QPushButton*>(m_form->GetControl(id))->click(); }
    CTzFormView* m_form = nullptr;
};

TEST_F(RefForm, StepsAskBeforeDroppingAChangedTitle) {
    OpenForm(103);
    EXPECT_EQ(m_form->GetParentFrame()->GetWindowText(), "Reference Item");
    EXPECT_EQ(Title()->toPlainText(), "Mulch and Moisture");
    EXPECT_EQ(static_cast<QLineEdit*>(m_form->GetControl(1148))->text(), "103");
    Click(32959);  // Next, unchanged: no question
    EXPECT_TRUE(m_boxes.Texts().empty());
    EXPECT_EQ(m_doc->GetCurRefNo(), 104);
    EXPECT_EQ(Title()->toPlainText(), "Pruning Apple Trees");

    // Letter case alone is a change.
    Title()->setPlainText("pruning apple trees");
    m_boxes.Answer(IDCANCEL);
    Click(32959);
    EXPECT_EQ(m_boxes.Texts().back(), "VGS110 Save changes to current reference?");
    EXPECT_EQ(m_boxes.Boxes().back().style, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(m_doc->GetCurRefNo(), 104);
    EXPECT_EQ(Title()->toPlainText(), "pruning apple trees");

    m_boxes.Answer(IDNO);
    Click(32959);
    EXPECT_EQ(m_doc->GetCurRefNo(), 105);
    EXPECT_EQ(Field(104, 3), "Pruning Apple Trees");

    Title()->setPlainText("Bees in the Orchard, revised");
    m_boxes.Answer(IDYES);
    Click(32960);  // Previous
    EXPECT_EQ(m_doc->GetCurRefNo(), 104);
    EXPECT_EQ(Field(105, 3), "Bees in the Orchard, revised");
    EXPECT_EQ(m_boxes.Texts().size(), 3u);
    ExpectGolden("FormTitle.flr");
}

TEST_F(RefForm, SaveChangesStoresTypedTypeFlagsAndRunsTheKeywordFollowUp) {
    OpenForm(106);
    auto* type = static_cast<QComboBox*>(m_form->GetControl(1152));
    EXPECT_EQ(type->count(), 7);
    type->setEditText("Thesis");
    static_cast<QCheckBox*>(m_form->GetControl(1191))->setChecked(true);
    Click(32986);
    EXPECT_EQ(Field(106, 1), "Thesis");
    EXPECT_EQ(Ref(106).deleted, 1);
    EXPECT_EQ(m_kwDialogs, 0);

    // Changed keywords open the keyword tree dialog only under option 0x2;
    // the flag is cleared either way.
    auto* keywords = static_cast<QLineEdit*>(m_form->GetControl(1153));
    for (bool option : {false, true}) {
        m_doc->SetEditKWTree(option);
        keywords->setText(option ? "beds;vegetables;soil" : "beds;vegetables;paths");
        Click(32986);
        EXPECT_EQ(m_kwDialogs, option ? 1 : 0);
        EXPECT_FALSE(m_doc->IsKeywordsChanged());
    }
    EXPECT_EQ(Field(106, 8), "beds;vegetables;soil");
    ExpectGolden("FormSaveChanges.flr");
}

TEST_F(RefForm, UpdatesFollowTheRecordHintAndSkipKeywordTreeChanges) {
    OpenForm(101);
    Title()->setPlainText("Unsaved");
    m_doc->UpdateAllViews(nullptr, TzLParam(kRefHintKWTree) << 16, nullptr);
    EXPECT_EQ(Title()->toPlainText(), "Unsaved");
    // Another record rewritten leaves the unsaved form where it is; a move
    // (which the document asks about first) loads the record it names.
    m_doc->UpdateRecordViews(nullptr, 5, kRefHintRewritten);
    EXPECT_EQ(m_form->GetRefNo(), 101u);
    EXPECT_EQ(Title()->toPlainText(), "Unsaved");
    m_doc->UpdateRecordViews(nullptr, 5, kRefHintSelected);
    EXPECT_EQ(m_form->GetRefNo(), 106u);
    EXPECT_EQ(Title()->toPlainText(), "Raised Beds Step by Step");

    // A changed form offers no keyword tree edit.
    std::unique_ptr<QMenu> menu(m_form->MakeContextMenu());
    ASSERT_EQ(menu->actions().size(), 9);
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[4]->isSeparator());
    Title()->setPlainText("Raised beds step by step");
    menu.reset(m_form->MakeContextMenu());
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    EXPECT_TRUE(menu->actions()[5]->isEnabled());
    EXPECT_FALSE(menu->actions()[7]->isEnabled());
}

// A field editor's save of the reference shown and a summary toggle keep
// the form's unsaved edits, and the form takes the saved field.
TEST_F(RefForm, UpdatesKeepUnsavedEditsAndTakeTheOtherFields) {
    OpenForm(101);
    Title()->setPlainText("Edited, not saved");
    RefRecord* ref = m_doc->GoToRef(101);
    ASSERT_NE(ref, nullptr);
    ref->texts[9] = "Notes from the field editor";
    ASSERT_TRUE(m_doc->ReplaceRef(101));  // as the field editor saves
    m_doc->UpdateAllViews(nullptr, 0x200000, nullptr);  // the summary toggle
    EXPECT_EQ(m_form->GetRefNo(), 101u);
    EXPECT_EQ(Title()->toPlainText(), "Edited, not saved");
    EXPECT_EQ(m_form->GetValues().texts[9], "Notes from the field editor");
    Click(32986);  // Save Changes
    EXPECT_EQ(Field(101, 3), "Edited, not saved");
    EXPECT_EQ(Field(101, 10), "Notes from the field editor");
}

// The hint of a removed record names no reference any more.
TEST_F(RefForm, RemovingTheLastReferenceShowsTheNewLast) {
    OpenForm(112);
    m_boxes.Answer(IDYES);
    ASSERT_TRUE(m_doc->RunCommand(32976));
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0].rfind("DBS130 Remove Ref Number 112", 0), 0u);
    EXPECT_EQ(m_form->GetRefNo(), 111u);
    EXPECT_EQ(Title()->toPlainText(), "Frost and Fruit Trees");
}

TEST_F(RefForm, AFailedStoreKeepsTheFormAndTheReference) {
    OpenForm(107);
    const std::string tooLong(3000, 't');
    Title()->setPlainText(QString::fromStdString(tooLong));
    m_boxes.Answer(IDYES);
    Click(32959);
    EXPECT_EQ(m_doc->GetCurRefNo(), 107);
    EXPECT_EQ(Title()->toPlainText().size(), int(tooLong.size()));
    EXPECT_EQ(m_boxes.Texts().back(), "DBE132 Unable to save changed reference.");
    EXPECT_EQ(ReadBytes(File()), Sample());
}

// ---- sheets ---------------------------------------------------------------------------

class RefSheets : public RefEditors {
protected:
    // Opens the sheet through its command with the steps the runner takes;
    // records the page it opened on.
    void RunSheet(unsigned command, std::function<void(CTzRefSh&)> steps) {
        CTzRefSh::SetRunner([this, steps](CTzRefSh& sheet) {
            m_openedOn = sheet.Tabs()->currentIndex();
            steps(sheet);
            return sheet.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
        ASSERT_TRUE(m_doc->RunCommand(command));
    }
    static void Ok(CTzRefSh& sheet) { sheet.findChild<QPushButton*>(TzCtrlName(IDOK))->click(); }
    static void Cancel(CTzRefSh& sheet) { sheet.findChild<QPushButton*>(TzCtrlName(IDCANCEL))->click(); }
    void WithAddresses(int refNo) {
        Change(refNo, 30, "chidi@example.org");
        Change(refNo, 31, "http://example.org/mulch");
    }
    void ExpectAddresses(int refNo) {
        EXPECT_EQ(Field(refNo, 30), "chidi@example.org");
        EXPECT_EQ(Field(refNo, 31), "http://example.org/mulch");
    }
    int m_openedOn = -1;
};

TEST_F(RefSheets, TypeSheetOpensOnTheTypesPage) {
    Open();
    const struct {
        const char* type;
        int page;
    } cases[] = {{"techrpt", 5}, {"COMMENT", 7}, {"", 7}, {"BOOK", 1}};
    for (const auto& c : cases) {
        Change(110, 1, c.type);
        m_doc->SelectRef(110);
        const int writes = m_doc->GetWriteCount();
        RunSheet(33008, [](CTzRefSh& sheet) {
            static_cast<QLineEdit*>(sheet.Page(size_t(sheet.Tabs()->currentIndex()))->GetControl(1150))->setText("x");
            Retype(sheet.Page(size_t(sheet.Tabs()->currentIndex()))->GetControl(1151), "Latin");
            Cancel(sheet);
        });
        EXPECT_EQ(m_openedOn, c.page) << c.type;
        EXPECT_EQ(m_doc->GetWriteCount(), writes);  // Cancel stores nothing
    }
    EXPECT_EQ(m_app.GetProfileInt("View", "RefEdView", -1), 3);
    EXPECT_EQ(m_doc->QueryCommand(33008).m_nCheck, 1);
}

TEST_F(RefSheets, TypeSheetMakesAnArticleABook) {
    Open();
    WithAddresses(103);
    m_doc->SelectRef(103);
    RunSheet(33008, [](CTzRefSh& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Reference (by type)");
        sheet.Tabs()->setCurrentIndex(1);  // Book
        CTzRefPage* book = sheet.Page(1);
        EXPECT_EQ(static_cast<QLineEdit*>(book->GetControl(1021))->text(), "Mulch and Moisture");
        EXPECT_TRUE(static_cast<QLineEdit*>(book->GetControl(1190))->isReadOnly());
        Retype(book->GetControl(1168), "Greenleaf Press");
        Ok(sheet);
    });
    EXPECT_EQ(m_openedOn, 0);
    EXPECT_EQ(Field(103, 1), "Book");
    EXPECT_EQ(Field(103, 14), "Greenleaf Press");
    EXPECT_EQ(Field(103, 16), "Garden Science Quarterly");  // journal passes through
    ExpectAddresses(103);
    ExpectGolden("TypeSheetBook.flr");
}

TEST_F(RefSheets, TitleTravelsBetweenTypePagesAndOtherTakesATypedType) {
    Open();
    m_doc->SelectRef(104);  // a book
    RunSheet(33008, [](CTzRefSh& sheet) {
        Retype(sheet.Page(1)->GetControl(1021), "Pruning Old Apple Trees");
        sheet.Tabs()->setCurrentIndex(0);
        EXPECT_EQ(static_cast<QLineEdit*>(sheet.Page(0)->GetControl(1021))->text(), "Pruning Old Apple Trees");
        sheet.Tabs()->setCurrentIndex(7);
        Retype(sheet.Page(7)->GetControl(1152), "Thesis");
        Ok(sheet);
    });
    EXPECT_EQ(Field(104, 3), "Pruning Old Apple Trees");
    EXPECT_EQ(Field(104, 1), "Thesis");
}

TEST_F(RefSheets, TopicSheetChangesTheRefKeyAndStoresUnchanged) {
    Open();
    WithAddresses(103);
    m_doc->SelectRef(103);
    const std::string before = ReadBytes(File());
    int writes = m_doc->GetWriteCount();
    RunSheet(33004, [](CTzRefSh& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Reference (by topic)");
        EXPECT_FALSE(sheet.Page(0)->GetControl(1152)->isEnabled());
        Ok(sheet);
    });
    EXPECT_EQ(m_doc->GetWriteCount(), writes + 1);  // the identity page counts as changed
    EXPECT_EQ(ReadBytes(File()), before);

    RunSheet(33004, [](CTzRefSh& sheet) {
        Retype(sheet.Page(0)->GetControl(1190), "Okafor:2010b");
        sheet.Tabs()->setCurrentIndex(2);  // notes
        Retype(sheet.Page(2)->GetControl(1153), "mulch;water;drought");
        sheet.Tabs()->setCurrentIndex(1);  // abstract
        EXPECT_EQ(static_cast<QLineEdit*>(sheet.Page(1)->GetControl(1153))->text(), "mulch;water;drought");
        Ok(sheet);
    });
    EXPECT_EQ(Field(103, 2), "Okafor:2010b");
    EXPECT_EQ(Field(103, 8), "mulch;water;drought");
    EXPECT_EQ(Field(103, 1), "Article");
    ExpectAddresses(103);
    EXPECT_EQ(m_app.GetProfileInt("View", "RefEdView", -1), 2);
    ExpectGolden("TopicSheetRefKey.flr");
}

TEST_F(RefSheets, AFailedStoreKeepsTheSheetOpen) {
    Open();
    m_doc->SelectRef(108);
    RunSheet(33004, [](CTzRefSh& sheet) {
        auto* title = static_cast<QPlainTextEdit*>(sheet.Page(0)->GetControl(1021));
        title->setPlainText(QString(3000, 'h'));
        Ok(sheet);
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        EXPECT_TRUE(sheet.Model().Page(0).IsModified());
        EXPECT_EQ(title->toPlainText().size(), 3000);
        title->setPlainText("The Herb Garden, Second Edition");
        Ok(sheet);
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    });
    EXPECT_EQ(Field(108, 3), "The Herb Garden, Second Edition");
}

}  // namespace
