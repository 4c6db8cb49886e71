// The topic file editor: the first update (lock, whole file), writing the
// file back, saving, closing and Select Font.
#include "tz/ui/editors/TzFEdit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzCFrame.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

constexpr unsigned kFEditCmdSave = 57603;
constexpr unsigned kFEditCmdSelectFont = 32859;

void FEditDefaultBeep() { QApplication::beep(); }
CTzFEdit::BeepFn g_fEditBeep = &FEditDefaultBeep;

// A format record's font, for the font dialog.
QFont FEditFontOf(const TzCharFormat& format, const QFont& base) {
    QFont font = base;
    if (format.dwMask & CFM_FACE) font.setFamilies({QString::fromStdString(format.szFaceName)});
    if ((format.dwMask & CFM_SIZE) && format.yHeight > 0) font.setPointSizeF(format.yHeight / 20.0);
    if (format.dwMask & CFM_BOLD) font.setBold((format.dwEffects & CFE_BOLD) != 0);
    if (format.dwMask & CFM_ITALIC) font.setItalic((format.dwEffects & CFE_ITALIC) != 0);
    if (format.dwMask & CFM_UNDERLINE) font.setUnderline((format.dwEffects & CFE_UNDERLINE) != 0);
    return font;
}

}  // namespace

TZ_IMPLEMENT_DYNCREATE(CTzFEdit, CECView)

TZ_BEGIN_MESSAGE_MAP(CTzFEdit, CECView)
    TZ_ON_COMMAND(kFEditCmdSave, FileSave)
    TZ_ON_COMMAND(kFEditCmdSelectFont, OnSelectFont)
TZ_END_MESSAGE_MAP()

CTzFEdit::BeepFn CTzFEdit::SetBeep(BeepFn beep) {
    BeepFn old = g_fEditBeep;
    g_fEditBeep = beep ? beep : &FEditDefaultBeep;
    return old;
}

CTzFEdit::CTzFEdit() = default;

CTzFEdit::~CTzFEdit() {
    if (CTzNDoc* doc = NodeDoc()) doc->SetFileEditActive(false);
}

QWidget* CTzFEdit::CreateViewWidget(QWidget* parent) { return m_cmds.CreateControl(parent); }

// Own table (and the base view's), then the shared commands, then the
// document.
bool CTzFEdit::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) {
    if (OnOwnCmdMsg(id, call, ui)) return true;
    if (m_cmds.OnCmdMsg(id, call, ui)) return true;
    return CECView::OnCmdMsg(id, call, ui);
}

CTzNDoc* CTzFEdit::NodeDoc() const { return dynamic_cast<CTzNDoc*>(GetDocument()); }

void CTzFEdit::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

std::string CTzFEdit::GetFileText() const {
    QTextEdit* edit = GetEditCtrl();
    return edit ? m_text.Encode(*edit->document()) : std::string();
}

// ---------------------------------------------------------------------------
// The first update

void CTzFEdit::OnInitialUpdate() {
    CECView::OnInitialUpdate();
    CTzNDoc* doc = NodeDoc();
    m_pSDoc = doc ? doc->GetSDoc() : nullptr;
    if (!doc || !m_pSDoc) return;
    m_pNode = m_pSDoc->GetFirstNodePointer();
    QTextEdit* edit = GetEditCtrl();
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (edit) edit->setFont(m_font);

    const std::string* node = m_pSDoc->GetNodeName();
    m_strNode = node ? *node : std::string();
    CFrameWnd* frame = GetParentFrame();
    // A refused lock closes the frame when the posted close arrives; the
    // first update still runs to its end.
    if (!m_pSDoc->LockThisFile(m_strNode)) {
        g_fEditBeep();
        if (frame) frame->PostMessage(WM_CLOSE, 0, 0);
    }
    m_strFile = m_pSDoc->GetFileName();
    if (!edit) return;

    // No text limit: the control takes the whole file, and a text it did
    // not take whole is not edited.
    const QString shown = m_text.Decode(LoadFileText());
    edit->setPlainText(shown);
    if (!TzControlText::HoldsWhole(*edit->document(), shown)) {
        TzMessageBox("VFS103 File text could not be loaded whole.", MB_OK, "File Edit");
        edit->clear();
        edit->document()->setModified(false);
        if (frame) frame->PostMessage(WM_CLOSE, 0, 0);
        return;
    }
    edit->document()->setModified(false);
    doc->SetFileEditActive(true);
    if (frame) {
        frame->SetWindowText("File Edit: " + m_strFile);
        frame->PostMessage(WM_TZ_FIT_CHILD_FRAME, 0, 0);
    }
}

std::string CTzFEdit::LoadFileText() const {
    std::string text;
    text.reserve(static_cast<size_t>(m_pSDoc->GetTextLength()) + 2 * static_cast<size_t>(m_pSDoc->GetLineCount()));
    std::string line;
    TzLinePos position = 0;
    while (m_pSDoc->GetNextLine(line, position)) {
        text += line;
        text += "\r\n";
        if (position == 0) break;
    }
    return text;
}

// ---------------------------------------------------------------------------
// Writing back, saving, closing

bool CTzFEdit::ReplaceFileText() {
    if (!NodeDoc() || !m_pSDoc) return false;
    if (!m_pSDoc->ReplaceFile(m_strFile, GetFileText())) {
        Log("VFE108 " + m_strFile + " File replace failed.", 2);
        Log("VFE108 Reason   : " + m_pSDoc->GetMessages(), 2);
        TzMessageBox("Unable to Save changes!", MB_OK, "Replace File");
        return false;
    }
    Log("VFP108 " + m_strFile + " File replaced.", 3);
    if (!m_pSDoc->SaveFile(false)) {
        Log("VEE108 File save failed.", 2);
        TzMessageBox("Unable to Save changes!", MB_OK, "Replace File");
        return false;
    }
    if (QTextEdit* edit = GetEditCtrl()) edit->document()->clearUndoRedoStacks();
    m_pSDoc->SetModified(false);  // the node document's state too
    return true;
}

// Other views are not updated by a save.
void CTzFEdit::FileSave() {
    CTzNDoc* doc = NodeDoc();
    if (!doc || !m_pSDoc) return;
    if (doc->IsModified()) m_pSDoc->SetModified(true);
    if (doc->IsModified()) ReplaceFileText();
}

bool CTzFEdit::HoldsTypedText() {
    const CTzNDoc* doc = NodeDoc();
    return doc && doc->IsModified();
}

bool CTzFEdit::SettleTypedText(unsigned buttons) {
    CTzNDoc* doc = NodeDoc();
    if (!doc || !m_pSDoc || !doc->IsModified()) return true;
    m_pSDoc->SetModified(true);
    m_strMsg = "VFS102 Save changes to File " + m_strFile + "?";
    return CarryOut(
        TzAskSaveChanges(m_strMsg, buttons | MB_ICONQUESTION, "End File Edit"),
        [&] {
            if (!ReplaceFileText()) return false;
            doc->SetModifiedFlag(false);
            return true;
        },
        [&] { m_pSDoc->SetModified(false); });
}

void CTzFEdit::OnDestroy() {
    CTzNDoc* doc = NodeDoc();
    if (doc && m_pSDoc) {
        const bool modified = doc->IsModified();
        Settle(MB_YESNO);
        if (modified && !m_pSDoc->IsModified()) doc->SetModifiedFlag(false);
        doc->UpdateAllViews(this, 0, nullptr);
        if (m_pSDoc->IsLockedForUpdate()) m_pSDoc->UnLockThisFile(m_strNode);
        if (m_pSDoc->IsRemote()) m_pSDoc->SendReleaseFile();
    }
    if (doc) doc->SetFileEditActive(false);
    CECView::OnDestroy();
}

// ---------------------------------------------------------------------------
// Select Font

void CTzFEdit::OnSelectFont() {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    TzCharFormat format;
    GetSelectionFormat(format, kFontMask);
    QFontDialog dialog(FEditFontOf(format, edit->document()->defaultFont()), edit);
    dialog.setObjectName(QStringLiteral("TzSelectFont"));
    if (dialog.exec() != QDialog::Accepted) return;
    ApplyChosenFont(dialog.selectedFont());
}

void CTzFEdit::ApplyChosenFont(const QFont& font) {
    const QStringList families = font.families();
    SetSelectionFace((families.isEmpty() ? font.family() : families.front()).toStdString());
    // The dialog's size in tenths of a point, divided by 10.
    const int tenths = static_cast<int>(std::lround(font.pointSizeF() * 10));
    SetSelectionPointSize(tenths / 10);
    SetSelectionBold(font.bold());
    SetSelectionItalic(font.italic());
}
