// The shared commands and the control of the rich-edit editors.
#include "tz/ui/editors/TzSEditCmds.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

#include "tz/gui/Frame.h"
#include "tz/gui/RichEditView.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/frame/TzPopupMenus.h"
#include "tz/ui/editors/TzSEditShared.h"

namespace {
// Command ids of the framework's file, edit and window commands.
constexpr unsigned kRichCmdFileNew = 57600;
constexpr unsigned kRichCmdFileOpen = 57601;
constexpr unsigned kRichCmdFileClose = 57602;
constexpr unsigned kRichCmdFileSave = 57603;
constexpr unsigned kRichCmdFilePrint = 57607;
constexpr unsigned kRichCmdEditCopy = 57634;
constexpr unsigned kRichCmdEditCut = 57635;
constexpr unsigned kRichCmdEditFind = 57636;
constexpr unsigned kRichCmdEditPaste = 57637;
constexpr unsigned kRichCmdEditRepeat = 57640;
constexpr unsigned kRichCmdEditReplace = 57641;
constexpr unsigned kRichCmdEditSelectAll = 57642;
constexpr unsigned kRichCmdEditUndo = 57643;
constexpr unsigned kRichCmdWindowNew = 57648;
constexpr unsigned kRichCmdAppExit = 57665;
constexpr unsigned kRichCmdEscapeClose = 32949;
}  // namespace

TZ_IMPLEMENT_DYNAMIC(CTzSEditCmds, CCmdTarget)

TZ_BEGIN_MESSAGE_MAP(CTzSEditCmds, CCmdTarget)
    TZ_ON_COMMAND(kRichCmdFileClose, OnFileClose)
    TZ_ON_COMMAND(kRichCmdEscapeClose, OnFileClose)
    TZ_ON_COMMAND(kTzCmdInsertTimestamp, OnInsertTimestamp)
    TZ_ON_COMMAND(kTzCmdInsertBreakTimestamp, OnInsertBreakTimestamp)
    TZ_ON_COMMAND(kTzCmdInsertProjectTimestamp, OnInsertProjectTimestamp)
    TZ_ON_COMMAND(kRichCmdEditUndo, OnEditUndo)
    TZ_ON_COMMAND(kRichCmdEditCut, OnEditCut)
    TZ_ON_COMMAND(kRichCmdEditCopy, OnEditCopy)
    TZ_ON_COMMAND(kRichCmdEditPaste, OnEditPaste)
    TZ_ON_COMMAND(kRichCmdEditSelectAll, OnEditSelectAll)
    TZ_ON_COMMAND(kRichCmdEditFind, OnEditFind)
    TZ_ON_COMMAND(kRichCmdEditRepeat, OnEditRepeat)
    TZ_ON_COMMAND(kRichCmdEditReplace, OnEditReplace)
    TZ_ON_UPDATE_COMMAND_UI(kRichCmdFileSave, OnUpdateFileSave)
    TZ_ON_UPDATE_COMMAND_UI(32860, OnUpdateBrowse)
    TZ_ON_UPDATE_COMMAND_UI(32861, OnUpdateLab)
    TZ_ON_UPDATE_COMMAND_UI(32854, OnUpdateEditNode)
    TZ_ON_UPDATE_COMMAND_UI(kRichCmdEditUndo, OnUpdateEditUndo)
    TZ_ON_UPDATE_COMMAND_UI(kRichCmdAppExit, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(kRichCmdFileNew, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(kRichCmdFileOpen, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(kRichCmdFilePrint, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(kRichCmdWindowNew, OnUpdateDisable)
TZ_END_MESSAGE_MAP()

CTzSEditCmds::CTzSEditCmds(CRichEditView& view) : m_view(view), m_pApp(TzGetApp()) {}

TzRichEditCtrl* CTzSEditCmds::CreateControl(QWidget* parent) {
    auto* edit = new TzRichEditCtrl(*this, parent);
    edit->setAcceptRichText(false);
    return edit;
}

QTextEdit* CTzSEditCmds::Edit() const { return m_view.GetEditCtrl(); }
CTzNDoc* CTzSEditCmds::NodeDoc() const { return dynamic_cast<CTzNDoc*>(m_view.GetDocument()); }

void CTzSEditCmds::ReplaceSel(const std::string& text) {
    QTextEdit* edit = Edit();
    if (!edit) return;
    QTextCursor cursor = edit->textCursor();
    cursor.beginEditBlock();
    cursor.insertText(TzToQString(text));
    cursor.endEditBlock();
    edit->setTextCursor(cursor);
}

void CTzSEditCmds::InsertTabSpaces() {
    QTextEdit* edit = Edit();
    if (!edit) return;
    const int start = edit->textCursor().selectionStart();
    const int column = start - edit->document()->findBlock(start).position();
    ReplaceSel(std::string(static_cast<size_t>(TzTabBlanks(column)), ' '));
}

QMenu* CTzSEditCmds::GetContextMenu() const { return TzLoadPopupMenu(kTzRichEditMenuId, 0); }

void CTzSEditCmds::ShowContextMenu(const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu(GetContextMenu());
    if (!menu) return;
    QAction* chosen = menu->exec(globalPos);
    const unsigned id = chosen ? chosen->data().toUInt() : 0;
    menu.reset();
    if (id == 0) return;
    if (m_view.RunCommand(id)) return;
    if (CMDIFrameWnd* main = AfxGetMainWnd()) main->RunFrameCommand(id);
}

// ---------------------------------------------------------------------------
// Commands

// Close and Esc post the close to the frame; the other views are not
// updated first.
void CTzSEditCmds::OnFileClose() {
    if (CFrameWnd* frame = m_view.GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
}

void CTzSEditCmds::InsertStamp(unsigned id) {
    std::string text;
    if (TzEditorStamp(m_pApp, id, TzStampEditor::RichEdit, text)) ReplaceSel(text);
}

void CTzSEditCmds::OnInsertTimestamp() { InsertStamp(kTzCmdInsertTimestamp); }
void CTzSEditCmds::OnInsertBreakTimestamp() { InsertStamp(kTzCmdInsertBreakTimestamp); }
void CTzSEditCmds::OnInsertProjectTimestamp() { InsertStamp(kTzCmdInsertProjectTimestamp); }

void CTzSEditCmds::OnEditUndo() {
    if (QTextEdit* edit = Edit()) edit->undo();
}
void CTzSEditCmds::OnEditCut() {
    if (QTextEdit* edit = Edit()) edit->cut();
}
void CTzSEditCmds::OnEditCopy() {
    if (QTextEdit* edit = Edit()) edit->copy();
}
void CTzSEditCmds::OnEditPaste() {
    if (QTextEdit* edit = Edit()) edit->paste();
}
void CTzSEditCmds::OnEditSelectAll() {
    if (QTextEdit* edit = Edit()) edit->selectAll();
}

void CTzSEditCmds::OnEditFind() { TzEditFind(Edit(), m_strFind); }
void CTzSEditCmds::OnEditRepeat() { TzEditRepeat(Edit(), m_strFind); }
void CTzSEditCmds::OnEditReplace() { TzEditReplace(Edit(), m_strFind, m_strReplace); }

// ---------------------------------------------------------------------------
// Update rules

void CTzSEditCmds::OnUpdateFileSave(CCmdUI* ui) {
    CTzNDoc* doc = NodeDoc();
    ui->Enable(doc && doc->IsModified());
}

void CTzSEditCmds::OnUpdateBrowse(CCmdUI* ui) {
    ui->Enable(false);
    CTzNDoc* doc = NodeDoc();
    ui->SetCheck(doc && doc->IsBViewActive() ? 1 : 0);
}

void CTzSEditCmds::OnUpdateLab(CCmdUI* ui) {
    ui->Enable(false);
    CTzNDoc* doc = NodeDoc();
    ui->SetCheck(doc && doc->IsDevViewActive() ? 1 : 0);
}

void CTzSEditCmds::OnUpdateEditNode(CCmdUI* ui) {
    ui->Enable(false);
    CTzNDoc* doc = NodeDoc();
    ui->SetCheck(doc && doc->IsNodeEditActive() ? 1 : 0);
}

void CTzSEditCmds::OnUpdateDisable(CCmdUI* ui) { ui->Enable(false); }

void CTzSEditCmds::OnUpdateEditUndo(CCmdUI* ui) {
    QTextEdit* edit = Edit();
    ui->Enable(edit && edit->document()->isUndoAvailable());
}

// ---------------------------------------------------------------------------
// The control

TzRichEditCtrl::TzRichEditCtrl(CTzSEditCmds& cmds, QWidget* parent) : QTextEdit(parent), m_cmds(cmds) {}

void TzRichEditCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        m_cmds.InsertTabSpaces();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TzRichEditCtrl::contextMenuEvent(QContextMenuEvent* event) {
    m_cmds.ShowContextMenu(event->globalPos());
    event->accept();
}
