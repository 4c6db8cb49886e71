#include "TzRefEdit.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>

#include "TzRefDoc.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "TzRefSheetModel.h"
#include "TzRefText.h"

namespace {

constexpr const char* kEndFieldEdit = "End Field Edit";

// The edit control: Tab and the text limit go through the view.
class TzFieldEditBox : public QPlainTextEdit {
public:
    TzFieldEditBox(CTzEdit* owner, QWidget* parent) : QPlainTextEdit(parent), m_owner(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier && !isReadOnly() && m_owner->OnTab()) return;
        const QString typed = e->text();
        if (!typed.isEmpty() && typed.at(0).isPrint() && Room() < typed.size()) return;  // the limit refuses it
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && Room() < 1) return;
        QPlainTextEdit::keyPressEvent(e);
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (!source->hasText()) return;
        const QString text = source->text().left(std::max(0, Room()));
        if (!text.isEmpty()) textCursor().insertText(text);
    }

private:
    // Characters that may still be added in place of the selection.
    int Room() const {
        const QTextCursor cursor = textCursor();
        return CTzEdit::kTextLimit - (int(document()->characterCount()) - 1) +
               (cursor.selectionEnd() - cursor.selectionStart());
    }
    CTzEdit* m_owner;
};

}  // namespace

// ---- CTzEdit -------------------------------------------------------------------

TZ_IMPLEMENT_DYNCREATE(CTzEdit, CView)

TZ_BEGIN_MESSAGE_MAP(CTzEdit, CView)
    TZ_ON_COMMAND(32927, OnInsertTime)
TZ_END_MESSAGE_MAP()

CTzEdit::CTzEdit() : m_pApp(TzGetApp()) {
    if (!m_pApp) return;
    m_bTabToSpaces = m_pApp->GetProfileString("Edit", "TabToSpaces", "TRUE") == "TRUE";
    m_nTabSpaces = m_pApp->GetProfileInt("Edit", "TabSpaces", kTzDefaultTabSpaces);
}

QWidget* CTzEdit::CreateViewWidget(QWidget* parent) {
    auto* edit = new TzFieldEditBox(this, parent);
    edit->setObjectName(QStringLiteral("RefFieldEdit"));
    // Lines wrap at the window's edge: no horizontal scrolling.
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setTabChangesFocus(false);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] {
        if (!m_bFilling) OnTextEdited();
    });
    return edit;
}

QPlainTextEdit* CTzEdit::GetEditCtrl() const { return qobject_cast<QPlainTextEdit*>(GetWidget()); }

std::string CTzEdit::GetText() const {
    QPlainTextEdit* edit = GetEditCtrl();
    return edit ? TzRefStored(edit->toPlainText(), true, m_strShownFrom) : std::string();
}

void CTzEdit::SetText(const std::string& text) {
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    m_strShownFrom = text;
    m_bFilling = true;
    edit->setPlainText(TzRefShown(text, true).left(kTextLimit));
    m_bFilling = false;
}

void CTzEdit::OnInitialUpdate() {
    CView::OnInitialUpdate();
    QPlainTextEdit* edit = GetEditCtrl();
    if (auto* main = dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd()); edit && main && main->m_pEditFont)
        edit->setFont(*main->m_pEditFont);
    if (CFrameWnd* frame = GetParentFrame()) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const bool small = screen && screen->geometry().height() == 480;
        frame->MoveWindow(10, 10, 580, small ? 336 : 380);
    }
}

void CTzEdit::ReplaceSelection(const std::string& text) {
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit || edit->isReadOnly()) return;
    QTextCursor cursor = edit->textCursor();
    const int room = kTextLimit - (edit->document()->characterCount() - 1) +
                     (cursor.selectionEnd() - cursor.selectionStart());
    const QString inserted = TzToQString(text).left(std::max(0, room));
    cursor.insertText(inserted);  // one undoable step
    edit->setTextCursor(cursor);
}

bool CTzEdit::OnTab() {
    if (!m_bTabToSpaces) return false;
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit) return false;
    const QTextCursor cursor = edit->textCursor();
    const int column = cursor.selectionStart() - cursor.document()->findBlock(cursor.selectionStart()).position();
    ReplaceSelection(std::string(size_t(TzTabBlanks(column, m_nTabSpaces)), ' '));
    return true;
}

void CTzEdit::OnInsertTime() {
    std::string text;
    if (m_pApp) m_pApp->GetDateTimeText(text);
    ReplaceSelection(text + " ");
}

// ---- CTzDEdit ------------------------------------------------------------------

TZ_IMPLEMENT_DYNCREATE(CTzDEdit, CTzEdit)

TZ_BEGIN_MESSAGE_MAP(CTzDEdit, CTzEdit)
    TZ_ON_COMMAND(57603, OnSave)
    TZ_ON_UPDATE_COMMAND_UI(57603, OnUpdateFileSave)
TZ_END_MESSAGE_MAP()

CTzDEdit::CTzDEdit() = default;

CTzDEdit::~CTzDEdit() = default;

CTzRefDocument* CTzDEdit::GetRefDoc() const { return dynamic_cast<CTzRefDocument*>(GetDocument()); }

bool CTzDEdit::IsChanged() const {
    CTzRefDocument* doc = GetRefDoc();
    return doc && doc->IsModified();
}

void CTzDEdit::SetChanged(bool changed) {
    if (CTzRefDocument* doc = GetRefDoc()) doc->SetModifiedFlag(changed);
}

void CTzDEdit::OnTextEdited() { SetChanged(true); }

void CTzDEdit::OnInitialUpdate() {
    CTzEdit::OnInitialUpdate();
    CTzRefDocument* doc = GetRefDoc();
    if (QPlainTextEdit* edit = GetEditCtrl(); edit && doc) edit->setReadOnly(doc->IsReadOnly());
}

std::string& CTzDEdit::BoundText(RefRecord& ref) const {
    return ref.texts[m_strFieldName == "Notes" ? 9 : 8];
}

bool CTzDEdit::AskBeforeRebind() {
    if (!IsChanged()) return true;
    const std::string question = "VDS102 Save changes to " + m_strFieldName + "?";
    switch (TzAskSaveChanges(question, MB_YESNOCANCEL | MB_ICONQUESTION, kEndFieldEdit)) {
        case IDYES:
            return SaveField();
        case IDNO:
            SetChanged(false);
            return true;
        default:
            return false;
    }
}

int CTzDEdit::SetField(std::string docKind, std::string extension, std::string spare, std::string fieldName) {
    m_strDocKind = std::move(docKind);
    m_strExtension = std::move(extension);
    m_strSpare = std::move(spare);
    const char* caption = fieldName == "Notes" ? "Edit Notes" : fieldName == "Abstract" ? "Edit Abstract" : nullptr;
    CTzRefDocument* doc = GetRefDoc();
    if (!caption || !doc || !AskBeforeRebind()) return 0;
    const int refNo = doc->GetCurRefNo();
    RefRecord* ref = doc->GoToRef(refNo);
    if (!ref) return 0;
    m_nRefNo = refNo;
    m_strFieldName = std::move(fieldName);
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetWindowText(std::string(caption) + " for Reference " + ref->texts[1]);
    SetText(BoundText(*ref));
    SetChanged(false);
    return 1;
}

bool CTzDEdit::SaveField() {
    if (!IsChanged()) return true;
    CTzRefDocument* doc = GetRefDoc();
    bool saved = false;
    if (doc && !doc->IsReadOnly() && m_nRefNo != 0 && !m_strFieldName.empty()) {
        const int current = doc->GetCurRefNo();
        RefRecord* ref = doc->GoToRef(m_nRefNo);
        if (ref && ref->refNo == m_nRefNo) {
            BoundText(*ref) = GetText();
            saved = doc->ReplaceRef(m_nRefNo) != 0;
        }
        // The document holds its current reference again.
        doc->GoToRef(current);
    }
    if (!saved) {
        TzMessageBox("Field save failed", MB_OK | MB_ICONSTOP, kEndFieldEdit);
        return false;
    }
    SetChanged(false);
    return true;
}

// No leaves the mark until the window goes (a later Cancel of the same
// close keeps the text as it was).
bool CTzDEdit::SettleTypedText(unsigned buttons) {
    if (!IsChanged()) return true;
    const std::string question = "VDS102 Save changes to " + m_strFieldName + "?";
    return CarryOut(TzAskSaveChanges(question, buttons | MB_ICONQUESTION, kEndFieldEdit), [this] { return SaveField(); },
                    [] {});
}

void CTzDEdit::OnUpdateFileSave(CCmdUI* ui) { ui->Enable(IsChanged()); }

void CTzDEdit::OnDestroy() {
    // The window goes whatever the answer: a failed save loses the text.
    Settle(MB_YESNO);
    SetChanged(false);
    CTzEdit::OnDestroy();
}
