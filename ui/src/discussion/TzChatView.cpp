#include "tz/ui/discussion/TzChatView.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>

#include "tz/core/TzNet.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/net/TzNetManager.h"
#include "tz/ui/discussion/TzCSendView.h"

TZ_IMPLEMENT_DYNCREATE(CTzChatView, CRichEditView)

TZ_BEGIN_MESSAGE_MAP(CTzChatView, CRichEditView)
    TZ_ON_UPDATE_COMMAND_UI(33181, OnUpdateUserChat)
    TZ_ON_UPDATE_COMMAND_UI(57635, OnUpdateEditCut)
    TZ_ON_UPDATE_COMMAND_UI(57637, OnUpdateEditPaste)
TZ_END_MESSAGE_MAP()

bool TzIsChatClearNotice(const std::string& line) { return line.starts_with(kTzChatClearNotice); }

TzChatLineReaction TzReactToChatLine(const std::string& line, bool typing, bool hasNet, bool away,
                                     bool& awaySent) {
    TzChatLineReaction r;
    if (TzIsChatClearNotice(line)) {
        r.clear = true;
        awaySent = false;
        return r;
    }
    if (typing) return r;
    r.markTitle = true;
    if (!hasNet) return r;
    if (!away) {
        r.beep = true;
    } else if (!awaySent) {
        r.sendAway = true;
        awaySent = true;
    }
    return r;
}

CTzChatView::CTzChatView() : m_pApp(TzGetApp()) {}

CTzChatDoc* CTzChatView::GetChatDoc() const { return dynamic_cast<CTzChatDoc*>(GetDocument()); }

QWidget* CTzChatView::CreateViewWidget(QWidget* parent) {
    QWidget* widget = CRichEditView::CreateViewWidget(parent);
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        edit->setReadOnly(true);
        edit->setUndoRedoEnabled(false);
        edit->setLineWrapMode(QTextEdit::WidgetWidth);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return widget;
}

void CTzChatView::OnInitialUpdate() {
    CRichEditView::OnInitialUpdate();
    if (QTextEdit* edit = GetEditCtrl()) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, QColor(211, 211, 211));
        edit->setPalette(palette);
    }
}

void CTzChatView::Append(const std::string& line) {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    // CR LF inside a line (a pasted text) shows as a line break.
    QString text = TzToQString(line);
    text.replace("\r\n", "\n");
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text + "\n");
}

bool CTzChatView::UserIsTyping() const {
    CTzChatDoc* doc = GetChatDoc();
    CTzCSendView* send = doc ? doc->GetSendView() : nullptr;
    QWidget* focus = QApplication::focusWidget();
    QWidget* sendWidget = send ? send->GetWidget() : nullptr;
    return focus && sendWidget && (focus == sendWidget || sendWidget->isAncestorOf(focus));
}

void CTzChatView::Message(const std::string& line) {
    CTzChatDoc* doc = GetChatDoc();
    if (!doc) return;
    if (m_pApp) {
        m_pApp->LogMsg("VXS120 TzChatView::Message: " + line, 48);
        m_pApp->LogMsg("VXS120 TzChatView::Message: for " + doc->GetGroup() + " " + doc->GetHandle(), 48);
    }
    CTzNet* net = m_pApp ? m_pApp->GetNet() : nullptr;
    const bool away = net && (net->GetNetOpt(true) & NETOPT_AWAY);
    const TzChatLineReaction r = TzReactToChatLine(line, UserIsTyping(), net != nullptr, away, doc->m_bAwaySent);
    if (r.clear)
        if (QTextEdit* edit = GetEditCtrl()) edit->clear();
    Append(line);
    doc->SetModifiedFlag(true);
    if (r.markTitle)
        if (CMDIFrameWnd* main = AfxGetMainWnd()) main->SetTitleMark(kTzChatTitleMark);
    if (r.beep) QApplication::beep();
    if (r.sendAway) doc->SendText(kTzChatAwayLine);
}

void CTzChatView::OnUpdateUserChat(CCmdUI* ui) {
    CTzChatDoc* doc = GetChatDoc();
    ui->Enable(false);
    ui->SetCheck(doc && doc->IsConnected() ? 1 : 0);
}

void CTzChatView::OnUpdateEditCut(CCmdUI* ui) { ui->Enable(false); }

void CTzChatView::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(false); }
