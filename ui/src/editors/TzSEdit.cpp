// The rich-edit node editor: the first update (lock, find, load, restore),
// saving, closing and the font size report.
#include "tz/ui/editors/TzSEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzCFrame.h"
#include "tz/ui/editors/TzECView.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/editors/TzNEdit.h"

namespace {

constexpr uint8_t kSEditTextNode = 0x40;
constexpr char kSEditPlaceholder[] = "Replace this with new item source.\r\n";
constexpr int kSEditPlaceholderSentence = 34;
constexpr unsigned kSEditCmdSave = 57603;
constexpr unsigned kSEditCmdShowFontSize = 32799;

void SEditDefaultBeep() { QApplication::beep(); }
CTzSEdit::BeepFn g_sEditBeep = &SEditDefaultBeep;

// The first line the control shows.
int SEditFirstVisibleLine(const QTextEdit& edit) { return edit.cursorForPosition(QPoint(0, 0)).blockNumber(); }

}  // namespace

TZ_IMPLEMENT_DYNCREATE(CTzSEdit, CRichEditView)

TZ_BEGIN_MESSAGE_MAP(CTzSEdit, CRichEditView)
    TZ_ON_COMMAND(kSEditCmdSave, FileSave)
    TZ_ON_COMMAND(kSEditCmdShowFontSize, OnShowFontSize)
TZ_END_MESSAGE_MAP()

CTzSEdit::BeepFn CTzSEdit::SetBeep(BeepFn beep) {
    BeepFn old = g_sEditBeep;
    g_sEditBeep = beep ? beep : &SEditDefaultBeep;
    return old;
}

CTzSEdit::CTzSEdit() : m_pApp(TzGetApp()) {}

CTzSEdit::~CTzSEdit() {
    if (CTzNDoc* doc = NodeDoc()) doc->SetNodeEditActive(false);
}

QWidget* CTzSEdit::CreateViewWidget(QWidget* parent) {
    TzRichEditCtrl* edit = m_cmds.CreateControl(parent);
    edit->setLineWrapMode(QTextEdit::NoWrap);
    return edit;
}

// Own table, then the shared commands, then the document.
bool CTzSEdit::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) {
    if (OnOwnCmdMsg(id, call, ui)) return true;
    if (m_cmds.OnCmdMsg(id, call, ui)) return true;
    return CRichEditView::OnCmdMsg(id, call, ui);
}

CTzNDoc* CTzSEdit::NodeDoc() const { return dynamic_cast<CTzNDoc*>(GetDocument()); }

void CTzSEdit::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

void CTzSEdit::CloseFrame() {
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
}

std::string CTzSEdit::GetNodeText() const {
    QTextEdit* edit = GetEditCtrl();
    return edit ? m_text.Encode(*edit->document()) : std::string();
}

int CTzSEdit::GetNodeCaret() const {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return 0;
    return TzCaretMapper::FromDocument(*edit->document()).ToNode(edit->textCursor().selectionStart());
}

// ---------------------------------------------------------------------------
// The first update

void CTzSEdit::OnInitialUpdate() {
    CRichEditView::OnInitialUpdate();
    CTzNDoc* doc = NodeDoc();
    m_pSDoc = doc ? doc->GetSDoc() : nullptr;
    if (!doc || !m_pSDoc) return;
    m_pSDoc->GetFileAndNode(m_strFile, m_strNode);
    m_bLocked = m_pSDoc->LockThisFile(m_strNode);
    if (!m_bLocked) {
        g_sEditBeep();
        CloseFrame();
        return;
    }
    m_pNode = m_pSDoc->GetFirstNodePointer();  // replaced by the node found
    if (!LoadControl(*doc)) return;

    const std::string& title = m_pNode->GetTitle();
    m_strMsg = std::string("Node Edit: ") + (title.empty() ? m_pNode->GetNodeName() : title);
    if (CFrameWnd* frame = GetParentFrame()) {
        frame->SetWindowText(m_strMsg);
        PlaceFrame(*frame);
    }
}

// The node found, refused or loaded whole into the control; false when the
// first update ends here.
bool CTzSEdit::LoadControl(CTzNDoc& doc) {
    bool modified = m_pSDoc->IsModified();
    QTextEdit* edit = GetEditCtrl();
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (edit) edit->setFont(m_font);

    int found = 0;
    m_pNode = m_pSDoc->FindRNode(m_strFile, m_strNode, kSEditTextNode, found);
    if (!m_pNode) {
        // The editor stays open without text; the lock stays until it goes.
        if (m_pApp) m_pApp->LogEventFailure(5u | (101u << 16), 1u | (2u << 16), 1);
        return false;
    }
    if (m_pNode->HasStatementAfterText()) {
        TzMessageBox("VES101 Not allowed to edit compound node!", MB_OK, "Node Edit");
        CloseFrame();
        return false;
    }
    // The standard-width offer always starts on; the answer lasts for this
    // load only.
    int cuts = 0;
    const auto ask = [this] {
        return TzMessageBox("VER101 Set '" + m_strNode + "' to standard width?", MB_YESNO | MB_ICONQUESTION,
                            "Begin Node Edit") == IDYES;
    };
    const std::string text = found == kSEditTextNode ? TzLoadNodeText(*m_pNode, true, ask, cuts) : std::string();
    if (cuts > 0) modified = true;
    if (!edit) return false;

    // No text limit: the control takes the whole text, and a text it did
    // not take whole is not edited.
    const QString shown = m_text.Decode(text);
    edit->setPlainText(shown);
    if (!TzControlText::HoldsWhole(*edit->document(), shown)) {
        TzMessageBox("VES103 Node text could not be loaded whole.", MB_OK, "Node Edit");
        edit->clear();
        edit->document()->setModified(false);
        CloseFrame();
        return false;
    }
    edit->document()->setModified(modified);
    doc.SetNodeEditActive(true);
    RestorePosition(doc, text);
    return true;
}

void CTzSEdit::PlaceFrame(CFrameWnd& frame) {
    const QWidget* widget = GetWidget();
    const QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const int height = screen && screen->geometry().height() == 480 ? kFrameHeightSmall : kFrameHeight;
    frame.MoveWindow(0, 0, kFrameWidth, height);
    frame.PostMessage(WM_TZ_FIT_CHILD_FRAME, 0, 0);
}

// The document's top line at the top; the caret at the node's stored cursor,
// else at the start of that line; the placeholder sentence selected.
void CTzSEdit::RestorePosition(CTzNDoc& doc, const std::string& text) {
    QTextEdit* edit = GetEditCtrl();
    QTextDocument* document = edit->document();
    const TzCaretMapper map = TzCaretMapper::FromDocument(*document);
    const QTextBlock top = document->findBlockByNumber(doc.GetTopLine());
    const int start = top.isValid() ? map.ToNode(top.position()) : 0;
    int cursor = 0;
    m_nCursor = m_pNode->GetCursor(m_strNode, cursor) && cursor != 0 ? cursor : start;
    QTextCursor caret(document);
    if (text == kSEditPlaceholder) {
        caret.setPosition(kSEditPlaceholderSentence, QTextCursor::KeepAnchor);
    } else {
        caret.setPosition(map.ToControl(m_nCursor));
    }
    edit->setTextCursor(caret);
    if (top.isValid()) {
        const qreal y = document->documentLayout()->blockBoundingRect(top).top();
        edit->verticalScrollBar()->setValue(static_cast<int>(y));
    }
}

// ---------------------------------------------------------------------------
// Saving and closing

void CTzSEdit::StoreMovedCaret() {
    const int caret = GetNodeCaret();
    if (m_pNode && caret != m_nCursor) m_pNode->SetCursor(m_strNode, caret, false);
}

// The change date and the editor of a replaced node, and its caret.
void CTzSEdit::StampNode() {
    if (!m_pNode) return;
    m_pNode->SetCDateNow(m_strNode);
    m_pNode->SetEditor(m_strNode);
    StoreMovedCaret();
}

int CTzSEdit::StreamOutText(std::string& out, const char* block, long size, long* taken) {
    if (size < 0) return 1;
    out.append(block, static_cast<size_t>(size));
    if (taken) *taken = size;
    return 0;
}

bool CTzSEdit::StreamOut(std::string& text) const {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return false;
    const std::string bytes = m_text.Encode(*edit->document());
    text.clear();
    text.reserve(bytes.size());
    constexpr size_t kBlock = 4096;
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
        const long size = static_cast<long>(std::min(kBlock, bytes.size() - at));
        long taken = 0;
        if (StreamOutText(text, bytes.data() + at, size, &taken) != 0 || taken != size) return false;
    }
    return true;
}

void CTzSEdit::FileSave() {
    CTzNDoc* doc = NodeDoc();
    if (!doc || !m_pSDoc) return;
    StoreMovedCaret();
    if (!doc->IsModified()) return;
    m_pSDoc->SetModified(true);
    std::string text;
    if (!StreamOut(text)) {
        TzMessageBox("VFE104 Unable to Save changes!", MB_OK, "File Save");
        return;
    }
    if (!m_pSDoc->ReplaceNode(m_strNode, text)) {
        Log("VEE104 " + m_strNode + " Node replace failed.", 2);
        Log("VEE104 Reason   : " + m_pSDoc->GetMessages(), 2);
        TzMessageBox("Unable to Save changes!", MB_OK, "File Save");
        return;
    }
    Log("VEP104 '" + m_strNode + "' Node replaced.", 3);
    StampNode();
    if (!m_pSDoc->SaveFile(false)) {
        TzMessageBox("VEE104 Unable to Save changes!", MB_OK, "File Save");
        return;
    }
    QTextEdit* edit = GetEditCtrl();
    edit->document()->clearUndoRedoStacks();
    doc->SetTopLine(SEditFirstVisibleLine(*edit));
    // Saved: neither the topic document nor the control is modified any
    // more, so Save greys and closing asks nothing.
    m_pSDoc->SetModified(false);
    doc->SetModifiedFlag(false);
}

bool CTzSEdit::HoldsTypedText() {
    const CTzNDoc* doc = NodeDoc();
    return doc && doc->IsModified();
}

bool CTzSEdit::SettleTypedText(unsigned buttons) {
    CTzNDoc* doc = NodeDoc();
    if (!doc || !m_pSDoc) return true;
    StoreMovedCaret();
    if (!doc->IsModified()) return true;
    m_pSDoc->SetModified(true);
    m_strMsg = "VES102 Save changes to File " + m_strFile + "?";
    return CarryOut(
        TzAskSaveChanges(m_strMsg, buttons | MB_ICONQUESTION, "End File Edit"),
        [&] {
            return ReplaceOnClose();
        },
        [&] { m_pSDoc->SetModified(false); });
}

bool CTzSEdit::ReplaceOnClose() {
    CTzNDoc* doc = NodeDoc();
    if (!m_pSDoc->ReplaceNode(m_strNode, GetNodeText())) {
        Log("VEE102 " + m_strNode + " Node replace failed.", 2);
        TzMessageBox("Unable to Save changes!", MB_OK, "End Node Edit");
        return false;
    }
    Log("VEP102 " + m_strNode + " Node replaced.", 3);
    StampNode();
    if (!m_pSDoc->SaveFile(false)) {
        Log("VEE502 File save failed.", 2);
        TzMessageBox("Unable to Save changes!", MB_OK, "End Node Edit");
        return false;
    }
    m_pSDoc->SetModified(false);
    doc->SetModifiedFlag(false);
    return true;
}

void CTzSEdit::OnDestroy() {
    CTzNDoc* doc = NodeDoc();
    if (doc && m_pSDoc) {
        const bool modified = doc->IsModified();
        Settle(MB_YESNO);
        if (modified && !m_pSDoc->IsModified()) doc->SetModifiedFlag(false);
        doc->UpdateAllViews(this, 0, nullptr);
        if (m_bLocked) m_pSDoc->UnLockThisFile(m_strNode);
        m_bLocked = false;
    }
    if (doc) doc->SetNodeEditActive(false);
    CRichEditView::OnDestroy();
}

// ---------------------------------------------------------------------------
// The font size report

void CTzSEdit::OnShowFontSize() {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    const QFontMetrics metrics(edit->font());
    const int height = metrics.height();
    const int external = metrics.leading();
    const int internal = std::max(0, height - QFontInfo(edit->font()).pixelSize());
    const int width = metrics.averageCharWidth();
    if (height == 0 && width == 0) return;
    // The basic format record: face and size (it has no kerning).
    const TzCharFormat format = TzReadSelectionFormat(*edit, CFM_FACE | CFM_SIZE);
    m_strMsg = "\nVES108 Line_spacing = " + std::to_string(height + external) +
               ", Char_width = " + std::to_string(width) + ".";
    m_strMsg += "\nVES108 Char_Height = " + std::to_string(height) + ", ExternalLeading = " + std::to_string(external) +
                ".";
    m_strMsg += "\nVES108 InternalLeading = " + std::to_string(internal) +
                ", ExternalLeading = " + std::to_string(external) + ".";
    if ((format.dwMask & CFM_FACE) && !format.szFaceName.empty())
        m_strMsg += "\nVES108 Font Name = " + format.szFaceName;
    if (format.dwMask & CFM_SIZE) m_strMsg += "\nVES108 Line_spacing = " + std::to_string(format.yHeight) + ".";
    TzMessageBox(m_strMsg, MB_OK, "Size Text");
}
