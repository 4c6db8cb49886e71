// The node editor's commands: its table, the Tab key, the timestamps, the
// text size, the edit commands and the update rules.
#include <QFontMetrics>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextCursor>

#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/editors/TzNEdit.h"
#include "tz/ui/editors/TzSEditShared.h"

namespace {
// Command ids of the framework's file, edit and window commands.
constexpr unsigned kCmd_FILE_NEW = 57600;
constexpr unsigned kCmd_FILE_OPEN = 57601;
constexpr unsigned kCmd_FILE_CLOSE = 57602;
constexpr unsigned kCmd_FILE_SAVE = 57603;
constexpr unsigned kCmd_FILE_PRINT = 57607;
constexpr unsigned kCmd_EDIT_COPY = 57634;
constexpr unsigned kCmd_EDIT_CUT = 57635;
constexpr unsigned kCmd_EDIT_FIND = 57636;
constexpr unsigned kCmd_EDIT_PASTE = 57637;
constexpr unsigned kCmd_EDIT_REPEAT = 57640;
constexpr unsigned kCmd_EDIT_REPLACE = 57641;
constexpr unsigned kCmd_EDIT_SELECT_ALL = 57642;
constexpr unsigned kCmd_EDIT_UNDO = 57643;
constexpr unsigned kCmd_WINDOW_NEW = 57648;
constexpr unsigned kCmd_APP_EXIT = 57665;
constexpr unsigned kCmd_NEXT_PANE = 57680;
constexpr unsigned kCmd_PREV_PANE = 57681;
}  // namespace

TZ_BEGIN_MESSAGE_MAP(CTzNEdit, CView)
    TZ_ON_COMMAND(kCmd_FILE_SAVE, FileSave)
    TZ_ON_COMMAND(kCmd_FILE_CLOSE, OnFileClose)
    TZ_ON_COMMAND(32949, OnUpdateAndClose)
    TZ_ON_COMMAND(32956, OnInsertTimestamp)
    TZ_ON_COMMAND(33071, OnInsertBreakTimestamp)
    TZ_ON_COMMAND(33068, OnInsertProjectTimestamp)
    TZ_ON_COMMAND(33259, OnInsertResumeTimestamp)
    TZ_ON_COMMAND(32998, OnShowTextSize)
    TZ_ON_COMMAND(kCmd_EDIT_UNDO, OnEditUndo)
    TZ_ON_COMMAND(kCmd_EDIT_CUT, OnEditCut)
    TZ_ON_COMMAND(kCmd_EDIT_COPY, OnEditCopy)
    TZ_ON_COMMAND(kCmd_EDIT_PASTE, OnEditPaste)
    TZ_ON_COMMAND(kCmd_EDIT_SELECT_ALL, OnEditSelectAll)
    TZ_ON_COMMAND(kCmd_EDIT_FIND, OnEditFind)
    TZ_ON_COMMAND(kCmd_EDIT_REPEAT, OnEditRepeat)
    TZ_ON_COMMAND(kCmd_EDIT_REPLACE, OnEditReplace)
    TZ_ON_UPDATE_COMMAND_UI(kCmd_FILE_SAVE, OnUpdateFileSave)
    TZ_ON_UPDATE_COMMAND_UI(32860, OnUpdateBrowse)
    TZ_ON_UPDATE_COMMAND_UI(32861, OnUpdateLab)
    TZ_ON_UPDATE_COMMAND_UI(32854, OnUpdateEditNode)
    TZ_ON_UPDATE_COMMAND_UI(kCmd_EDIT_UNDO, OnUpdateEditUndo)
    TZ_ON_UPDATE_COMMAND_UI(kCmd_APP_EXIT, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(kCmd_FILE_NEW, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(kCmd_FILE_OPEN, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(kCmd_FILE_PRINT, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(kCmd_WINDOW_NEW, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(kCmd_NEXT_PANE, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(kCmd_PREV_PANE, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(1422, OnUpdateDisable)
TZ_END_MESSAGE_MAP()

void CTzNEdit::ReplaceSel(const std::string& text) {
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    QTextCursor cursor = edit->textCursor();
    cursor.beginEditBlock();
    cursor.insertText(TzToQString(text));
    cursor.endEditBlock();
    edit->setTextCursor(cursor);
}

void CTzNEdit::InsertTabSpaces() {
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    const QTextCursor cursor = edit->textCursor();
    const int start = cursor.selectionStart();
    const int column = start - edit->document()->findBlock(start).position();
    m_strMsg.assign(static_cast<size_t>(TzTabBlanks(column)), ' ');
    ReplaceSel(m_strMsg);
}

// ---------------------------------------------------------------------------
// Timestamps

void CTzNEdit::InsertStamp(unsigned id) {
    std::string text;
    if (TzEditorStamp(m_pApp, id, TzStampEditor::Node, text)) ReplaceSel(text);
}

void CTzNEdit::OnInsertTimestamp() { InsertStamp(kTzCmdInsertTimestamp); }
void CTzNEdit::OnInsertBreakTimestamp() { InsertStamp(kTzCmdInsertBreakTimestamp); }
void CTzNEdit::OnInsertProjectTimestamp() { InsertStamp(kTzCmdInsertProjectTimestamp); }
void CTzNEdit::OnInsertResumeTimestamp() { InsertStamp(kTzCmdInsertResumeTimestamp); }

// ---------------------------------------------------------------------------
// Text size and the edit commands

void CTzNEdit::OnShowTextSize() {
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit) {
        Log("VSE121 pDC invalid.", 2);
        return;
    }
    const QFontMetrics metrics(edit->font());
    const int spacing = metrics.height() + metrics.leading();
    const int width = metrics.averageCharWidth();
    if (spacing == 0 && width == 0) Log("VSE102 GetTextMetrics = zero.", 2);
    m_strMsg = "VSS165 Line_spacing = " + std::to_string(spacing) + ", Char_width = " + std::to_string(width) + ".";
    Log(m_strMsg, 12);
    TzMessageBox("\n" + m_strMsg, MB_OK, "Font Sizes");
}

void CTzNEdit::OnEditUndo() {
    if (QPlainTextEdit* edit = GetEditCtrl()) edit->undo();
}
void CTzNEdit::OnEditCut() {
    if (QPlainTextEdit* edit = GetEditCtrl()) edit->cut();
}
void CTzNEdit::OnEditCopy() {
    if (QPlainTextEdit* edit = GetEditCtrl()) edit->copy();
}
void CTzNEdit::OnEditPaste() {
    if (QPlainTextEdit* edit = GetEditCtrl()) edit->paste();
}
void CTzNEdit::OnEditSelectAll() {
    if (QPlainTextEdit* edit = GetEditCtrl()) edit->selectAll();
}

// Find asks for the text and selects its next occurrence after the caret;
// Repeat finds the same text again; Replace asks for the text and its
// replacement and replaces every occurrence as one undo step. A text that is
// not found beeps.
void CTzNEdit::OnEditFind() { TzEditFind(GetEditCtrl(), m_strFind); }
void CTzNEdit::OnEditRepeat() { TzEditRepeat(GetEditCtrl(), m_strFind); }
void CTzNEdit::OnEditReplace() { TzEditReplace(GetEditCtrl(), m_strFind, m_strReplace); }

// ---------------------------------------------------------------------------
// Update rules

void CTzNEdit::OnUpdateFileSave(CCmdUI* ui) {
    CDocument* doc = GetDocument();
    ui->Enable(doc && doc->IsModified());
}

void CTzNEdit::OnUpdateBrowse(CCmdUI* ui) {
    ui->Enable(false);
    CTzNDoc* doc = NodeDoc();
    ui->SetCheck(doc && doc->IsBViewActive() ? 1 : 0);
}

void CTzNEdit::OnUpdateLab(CCmdUI* ui) {
    ui->Enable(false);
    CTzNDoc* doc = NodeDoc();
    ui->SetCheck(doc && doc->IsDevViewActive() ? 1 : 0);
}

void CTzNEdit::OnUpdateEditNode(CCmdUI* ui) {
    ui->Enable(false);
    ui->SetCheck(1);
}

void CTzNEdit::OnUpdateDisable(CCmdUI* ui) { ui->Enable(false); }

void CTzNEdit::OnUpdateEditUndo(CCmdUI* ui) {
    QPlainTextEdit* edit = GetEditCtrl();
    ui->Enable(edit && edit->document()->isUndoAvailable());
}
