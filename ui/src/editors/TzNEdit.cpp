// The node editor: construction, the first update (lock, load, restore),
// writing the node back, saving and closing.
#include "tz/ui/editors/TzNEdit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "tz/core/TzUser.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzCFrame.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/editors/TzSEditShared.h"

namespace {

constexpr uint8_t kTextNode = 0x40;
constexpr char kPlaceholder[] = "Replace this with new item source.\r\n";
constexpr char kCaption[] = "Node Edit";
constexpr char kSaveCaption[] = "Replace Node Text";

void DefaultBeep() { QApplication::beep(); }
CTzNEdit::BeepFn g_beep = &DefaultBeep;

// The edit control: a plain text edit whose Tab key goes to the view.
class TzNEditCtrl : public QPlainTextEdit {
public:
    TzNEditCtrl(CTzNEdit& view, QWidget* parent) : QPlainTextEdit(parent), m_view(view) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            m_view.InsertTabSpaces();
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    CTzNEdit& m_view;
};

std::string WithCrLf(const QString& text) {
    std::string lf = TzFromQString(text);
    std::string out;
    out.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The caret mapper

TzCaretMapper::TzCaretMapper(std::vector<int> lineLengths) : m_lines(std::move(lineLengths)) {
    if (m_lines.empty()) m_lines.push_back(0);
}

TzCaretMapper TzCaretMapper::FromText(std::string_view text) {
    std::vector<int> lines;
    size_t start = 0;
    for (;;) {
        const size_t lf = text.find('\n', start);
        const size_t end = lf == std::string_view::npos ? text.size() : lf;
        size_t len = end - start;
        if (lf != std::string_view::npos && len > 0 && text[end - 1] == '\r') --len;
        lines.push_back(static_cast<int>(len));
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    return TzCaretMapper(std::move(lines));
}

TzCaretMapper TzCaretMapper::FromControl(const QPlainTextEdit& edit) { return FromDocument(*edit.document()); }

TzCaretMapper TzCaretMapper::FromDocument(const QTextDocument& doc) {
    std::vector<int> lines;
    lines.reserve(static_cast<size_t>(doc.blockCount()));
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) lines.push_back(b.length() - 1);
    return TzCaretMapper(std::move(lines));
}

int TzCaretMapper::ToControl(int nodePos) const {
    int node = 0, control = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int len = m_lines[i];
        if (nodePos <= node + len) return control + std::max(0, nodePos - node);
        if (i + 1 == m_lines.size() || nodePos < node + len + 2) return control + len;
        node += len + 2;
        control += len + 1;
    }
    return control;
}

int TzCaretMapper::ToNode(int controlPos) const {
    int node = 0, control = 0;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int len = m_lines[i];
        if (controlPos <= control + len || i + 1 == m_lines.size())
            return node + std::clamp(controlPos - control, 0, len);
        node += len + 2;
        control += len + 1;
    }
    return node;
}

// ---------------------------------------------------------------------------
// The view

TZ_IMPLEMENT_DYNCREATE(CTzNEdit, CView)

CTzNEdit::BeepFn CTzNEdit::SetBeep(BeepFn beep) {
    BeepFn old = g_beep;
    g_beep = beep ? beep : &DefaultBeep;
    return old;
}

CTzNEdit::CTzNEdit() : m_pApp(TzGetApp()) {
    if (m_pApp && m_pApp->IsSupOpt(0x10)) {
        Log("VSS115 ------- S TzNEdit --------", 16);
        Timing("S", "TzNEdit::TzNEdit");
    }
    Log("VSS115 Start CTzNEdit Construction.", 16);
}

CTzNEdit::~CTzNEdit() {
    Log("VES901 End Node Edit for " + m_strFile + " '" + m_strNode + "'.", 3);
    // The document may be gone with its last view; the flag is cleared when
    // the window goes (OnDestroy) and here while the document is still there.
    if (CTzNDoc* doc = NodeDoc()) doc->SetNodeEditActive(false);
    if (m_pApp && m_pApp->IsSupOpt(0x10)) {
        Timing("E", "TzNEdit::TzNEdit");
        Log("VES901 ------- E TzNEdit --------", 16);
    }
}

QWidget* CTzNEdit::CreateViewWidget(QWidget* parent) {
    auto* edit = new TzNEditCtrl(*this, parent);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    QObject::connect(edit->document(), &QTextDocument::contentsChange, edit,
                     [this](int position, int, int added) { EnforceLimit(position, added); });
    QObject::connect(edit->document(), &QTextDocument::contentsChanged, edit, [this] { OnControlChanged(); });
    return edit;
}

QPlainTextEdit* CTzNEdit::GetEditCtrl() const { return qobject_cast<QPlainTextEdit*>(GetWidget()); }
CTzNDoc* CTzNEdit::NodeDoc() const { return dynamic_cast<CTzNDoc*>(GetDocument()); }

void CTzNEdit::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

void CTzNEdit::Timing(const char* phase, const char* name) const {
    if (m_pApp) m_pApp->LogTiming(phase, name, 24);
}

void CTzNEdit::UpdateOthersAndClose() {
    if (CDocument* doc = GetDocument()) doc->UpdateAllViews(this, 0, nullptr);
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
}

std::string CTzNEdit::GetNodeText() const {
    QPlainTextEdit* edit = GetEditCtrl();
    return edit ? WithCrLf(edit->toPlainText()) : std::string();
}

int CTzNEdit::GetNodeCaret() const {
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit) return 0;
    return TzCaretMapper::FromControl(*edit).ToNode(edit->textCursor().selectionStart());
}

void CTzNEdit::SetControlText(const std::string& text) {
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    std::string lf;
    lf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf += text[i];
    }
    m_bLoading = true;
    edit->setPlainText(TzToQString(lf));
    edit->document()->setModified(false);
    m_bLoading = false;
}

void CTzNEdit::PlaceCaretAtNodePos(int nodePos) {
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(TzCaretMapper::FromControl(*edit).ToControl(nodePos));
    edit->setTextCursor(cursor);
}

void CTzNEdit::EnforceLimit(int position, int added) {
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit || m_bLoading || added <= 0) return;
    // The document is not changed inside its own change notice: the excess
    // of the insertion is cut when the loop turns, as part of the same undo
    // step.
    QMetaObject::invokeMethod(
        edit,
        [this, edit, position, added] {
            QTextDocument* doc = edit->document();
            // Line ends count two characters, as the node stores them.
            const int size = doc->characterCount() - 1 + doc->blockCount() - 1;
            const int excess = std::min(size - m_nLimit, added);
            const int end = std::min(position + added, doc->characterCount() - 1);
            if (excess <= 0) return;
            // From the end of the insertion back until the excess is gone.
            int from = end;
            for (int removed = 0; removed < excess && from > position; --from)
                removed += doc->characterAt(from - 1) == QChar::ParagraphSeparator ? 2 : 1;
            QTextCursor cut(doc);
            cut.setPosition(from);
            cut.setPosition(end, QTextCursor::KeepAnchor);
            cut.joinPreviousEditBlock();
            cut.removeSelectedText();
            cut.endEditBlock();
        },
        Qt::QueuedConnection);
}

void CTzNEdit::OnControlChanged() {
    if (m_bLoading) return;
    if (CDocument* doc = GetDocument(); doc && !doc->IsModified()) doc->SetModifiedFlag(true);
}

// ---------------------------------------------------------------------------
// The first update

void CTzNEdit::OnInitialUpdate() {
    Log("VES101 Start CTzNEdit OnInitialUpdate.", 16);
    CView::OnInitialUpdate();
    CTzNDoc* doc = NodeDoc();
    if (!doc) {
        Log("VEE101 Start CTzNEdit Logic error[1].", 2);
        return;
    }
    m_pSDoc = doc->GetSDoc();
    if (!m_pSDoc) {
        Log("VEE101 Start CTzNEdit Logic error[2].", 2);
        return;
    }
    CFrameWnd* frame = GetParentFrame();
    m_pSDoc->GetFileAndNode(m_strFile, m_strNode);

    m_bLocked = m_pSDoc->LockThisFile(m_strNode);
    if (!m_bLocked) {
        g_beep();
        Log("VEX101 Unable to get File Lock.", 1);
        UpdateOthersAndClose();
        return;
    }
    if (m_nLimit < kTextLimit) m_nLimit = kTextLimit;
    QPlainTextEdit* edit = GetEditCtrl();
    if (edit) edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    bool offer = !(user && user->TestUserOpt(kUserOptNoWidthOffer));

    int found = 0;
    m_pNode = m_pSDoc->FindRNode(m_strFile, m_strNode, kTextNode, found);
    if (!m_pNode) {
        Log("VEE101 Start CTzNEdit Logic error[3].", 2);
        return;
    }
    if (m_pNode->HasStatementAfterText()) {
        TzMessageBox("VES101 Not allowed to edit compound node!", MB_OK, kCaption);
        UpdateOthersAndClose();
        return;
    }
    if (char wrap = 0; m_pNode->GetAutoWrap(wrap) && wrap == 'N') offer = false;

    const std::string text = found == kTextNode ? LoadNodeText(offer) : std::string();
    if (static_cast<int>(text.size()) > m_nLimit) {
        TzMessageBox("VES101 Node length exceeds maximum supported.", MB_OK, kCaption);
        UpdateOthersAndClose();
        return;
    }

    // The splits of the load marked the document modified; the control's
    // own text starts unmodified.
    const bool modified = doc->IsModified();
    SetControlText(text);
    doc->SetModifiedFlag(modified);
    const int topLine = doc->GetTopLine();
    int start = 0;
    if (edit) {
        edit->verticalScrollBar()->setValue(topLine);
        const QTextBlock top = edit->document()->findBlockByNumber(topLine);
        if (top.isValid()) start = TzCaretMapper::FromControl(*edit).ToNode(top.position());
    }
    int cursor = 0;
    m_nCursor = m_pNode->GetCursor(m_strNode, cursor) && cursor != 0 ? cursor : start;
    PlaceCaretAtNodePos(m_nCursor);
    if (edit) edit->verticalScrollBar()->setValue(topLine);

    doc->SetNodeEditActive(true);
    const std::string& title = m_pNode->GetTitle();
    m_strMsg = std::string("Node Edit: ") + (title.empty() ? m_pNode->GetNodeName() : title);
    if (frame) {
        frame->SetWindowText(m_strMsg);
        frame->PostMessage(WM_TZ_FIT_CHILD_FRAME, 0, 0);
    }
    if (text == kPlaceholder && edit) {
        edit->selectAll();
        edit->ensureCursorVisible();
    }
}

std::string CTzNEdit::LoadNodeText(bool& offer) {
    int cuts = 0;
    std::string text = TzLoadNodeText(*m_pNode, offer, [this] { return AskStandardWidth(); }, cuts);
    offer = false;
    if (CDocument* doc = GetDocument(); doc && cuts > 0) doc->SetModifiedFlag(true);
    return text;
}

bool CTzNEdit::AskStandardWidth() {
    CTzNetMsg question;
    question.m_strText = "VER101 Set '" + m_strNode + "' to standard width?";
    question.m_List1.push_back("Begin Node Edit");
    question.m_nType = 0;
    const int answer = m_pApp ? m_pApp->CallDll("TzBDLL07", "ShowPrompt", &question) : 0;
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (question.m_nType != 0 && user) user->SetUserOpt(0, kUserOptNoWidthOffer);
    return answer != 0;
}

void CTzNEdit::SplitAtStandardWidth(std::string& line, std::string& first, int& length) {
    first.clear();
    if (line.size() < 78) return;
    size_t cut = 78;
    for (size_t i = 76; i >= 1; --i) {
        if (line[i] == ' ') {
            cut = i + 1;
            break;
        }
    }
    first = line.substr(0, cut);
    line.erase(0, cut);
    length = static_cast<int>(line.size());
}

// ---------------------------------------------------------------------------
// Writing back, saving, closing

void CTzNEdit::StoreMovedCaret() {
    const int caret = GetNodeCaret();
    if (m_pNode && caret != m_nCursor) m_pNode->SetCursor(m_strNode, caret, false);
}

bool CTzNEdit::ReplaceNodeText() {
    CTzNDoc* doc = NodeDoc();
    if (!doc || !m_pSDoc) return false;
    if (!m_pSDoc->ReplaceNode(m_strNode, GetNodeText())) {
        Log("VEE110 " + m_strNode + " Node replace failed.", 2);
        Log("VEE110 Reason   : " + m_pSDoc->GetMessages(), 2);
        TzMessageBox("Unable to Save changes!", MB_OK, kSaveCaption);
        return false;
    }
    Log("VEP110 '" + m_strNode + "' Node replaced.", 4);
    if (m_pNode) {
        m_pNode->SetCDateNow(m_strNode);
        m_pNode->SetEditor(m_strNode);
        StoreMovedCaret();
    }
    if (!m_pSDoc->SaveFile(false)) {
        Log("VEE110 Unable to Save changes!", 2);
        TzMessageBox("Unable to Save changes!", MB_OK, kSaveCaption);
        return false;
    }
    if (QPlainTextEdit* edit = GetEditCtrl()) {
        edit->document()->clearUndoRedoStacks();
        doc->SetTopLine(edit->verticalScrollBar()->value());  // lines do not wrap
    }
    m_pSDoc->SetModified(false);
    Log("VEP110 '" + m_strNode + "' Node Changes Saved.", 4);
    return true;
}

void CTzNEdit::FileSave() {
    const bool support = m_pApp && m_pApp->IsSupOpt(0x10);
    if (support) {
        Log("VES104 ------- S FileSave --------", 16);
        Timing("S", "TzNEdit::FileSave");
    }
    if (CTzNDoc* doc = NodeDoc()) {
        if (!m_pNode) {
            Log("VEE104 OnFileSave Logic error[3].", 2);
        } else if (!m_pSDoc) {
            Log("VEE104 OnFileSave  Logic error[2].", 2);
        } else {
            StoreMovedCaret();
            const bool modified = doc->IsModified();
            if (modified) m_pSDoc->SetModified(true);
            if (modified && ReplaceNodeText()) doc->UpdateAllViews(nullptr, 0, nullptr);
        }
    }
    if (support) {
        Timing("E", "TzNEdit::FileSave");
        Log("VES104 ------- E FileSave --------", 16);
    }
}

bool CTzNEdit::HoldsTypedText() {
    const CTzNDoc* doc = NodeDoc();
    return doc && doc->IsModified();
}

bool CTzNEdit::SettleTypedText(unsigned buttons) {
    CTzNDoc* doc = NodeDoc();
    if (!doc || !m_pSDoc) return true;
    if (doc->IsModified()) m_pSDoc->SetModified(true);
    if (!m_pSDoc->IsModified()) return true;
    m_strMsg = "VES102 Save changes to node " + m_strNode + "?";
    return CarryOut(
        TzAskSaveChanges(m_strMsg, buttons | MB_ICONQUESTION, "End Node Edit"),
        [&] {
            if (!ReplaceNodeText()) return false;
            doc->SetModifiedFlag(false);
            return true;
        },
        [&] { m_pSDoc->SetModified(false); });
}

void CTzNEdit::OnDestroy() {
    CTzNDoc* doc = NodeDoc();
    if (doc && m_pSDoc) {
        Settle(MB_YESNO);
        if (!m_pSDoc->IsModified()) doc->SetModifiedFlag(false);
        doc->UpdateAllViews(this, 0, nullptr);
        if (m_bLocked) m_pSDoc->UnLockThisFile(m_strNode);
        m_bLocked = false;
    }
    if (doc) doc->SetNodeEditActive(false);
    CView::OnDestroy();
}

void CTzNEdit::OnFileClose() {
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
}

void CTzNEdit::OnUpdateAndClose() { UpdateOthersAndClose(); }
