#include "tz/ui/discussion/TzCSendView.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

#include <functional>

#include "tz/gui/Frame.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/ui/discussion/TzNetMsgDlg.h"
#include "tz/platform/StringTable.h"

TZ_IMPLEMENT_DYNCREATE(CTzCSendView, CView)

TZ_BEGIN_MESSAGE_MAP(CTzCSendView, CView)
    TZ_ON_COMMAND(33180, OnAutoChat)
    TZ_ON_UPDATE_COMMAND_UI(33180, OnUpdateAutoChat)
    TZ_ON_UPDATE_COMMAND_UI(33181, OnUpdateUserChat)
    TZ_ON_COMMAND(33201, OnSendCmdMessage)
TZ_END_MESSAGE_MAP()

namespace {

constexpr unsigned kSendTimerId = 1;
constexpr unsigned kSendTimerMs = 1000;
constexpr uint32_t kSendTrace = 0x200;      // support option: the discussion
constexpr uint32_t kSendTraceAuto = 0x40;   // support option: generated lines
constexpr unsigned kChatPatternFirst = 32107;
constexpr unsigned kChatWordFirst = 32143;
constexpr uint32_t kChatCmdRequest = 32;  // a moderator's command

// The input edit: Enter (not held down) goes to the view instead of
// breaking the line; the user who comes to it has seen the lines that
// marked the main window's title.
class TzChatSendEdit : public QPlainTextEdit {
public:
    TzChatSendEdit(QWidget* parent, std::function<void()> onEnter)
        : QPlainTextEdit(parent), m_onEnter(std::move(onEnter)) {}

protected:
    void focusInEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusInEvent(event);
        if (CMDIFrameWnd* main = AfxGetMainWnd()) main->SetTitleMark({});
    }
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && !event->isAutoRepeat()) {
            m_onEnter();
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    std::function<void()> m_onEnter;
};

}  // namespace

std::string TzMakeChatLine(unsigned r1, unsigned r2) {
    std::string pattern, word;
    if (!TzLoadString(kChatPatternFirst + r1 % 36, pattern) || !TzLoadString(kChatWordFirst + r2 % 6, word))
        return {};
    const std::size_t at = pattern.find("%s");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + word + pattern.substr(at + 2);
}

std::string TzChatWindowTitle(const std::string& group) {
    return group.empty() ? "Group Discussion" : group + " Group Discussion";
}

CTzCSendView::CTzCSendView() : m_pApp(TzGetApp()), m_random(std::random_device{}()) {}

CTzChatDoc* CTzCSendView::GetChatDoc() const { return dynamic_cast<CTzChatDoc*>(GetDocument()); }

QPlainTextEdit* CTzCSendView::GetEditCtrl() const { return qobject_cast<QPlainTextEdit*>(GetWidget()); }

QWidget* CTzCSendView::CreateViewWidget(QWidget* parent) {
    auto* edit = new TzChatSendEdit(parent, [this] { OnSendMessage(); });
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    return edit;
}

void CTzCSendView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    CTzChatDoc* doc = GetChatDoc();
    if (CFrameWnd* frame = GetParentFrame(); frame && doc) frame->SetWindowText(TzChatWindowTitle(doc->GetGroup()));
    if (QPlainTextEdit* edit = GetEditCtrl()) edit->setFocus();
    StartTimer();
}

bool CTzCSendView::DestroyWindow() {
    if (m_nTimerID) StopTimer();
    return CView::DestroyWindow();
}

void CTzCSendView::StartTimer() {
    if (m_nTimerID) return;
    m_nTimerID = SetTimer(kSendTimerId, kSendTimerMs);
    if (!m_pApp) return;
    if (m_nTimerID) m_pApp->LogMsg("DHS131 TzCSendView::StartTimer.", 43);
    else m_pApp->LogMsg("DHS131 TzCSendView Timer did not start.", 2);
}

void CTzCSendView::StopTimer() {
    const bool killed = KillTimer(kSendTimerId);
    m_nTimerID = 0;
    if (killed && m_pApp) m_pApp->LogMsg("DHS132 TzChatDoc::StopTimer.", 3);
}

void CTzCSendView::OnSendMessage() {
    const bool trace = m_pApp && m_pApp->IsSupOpt(kSendTrace);
    if (trace) {
        m_pApp->LogMsg("VXS121 ======= S to Server =======", 24);
        m_pApp->LogTiming("S", "TzCSendView::OnSendMessage", 48);
    }
    if (QPlainTextEdit* edit = GetEditCtrl()) {
        const std::string line = TypedLine();
        CTzChatDoc* doc = GetChatDoc();
        if (doc && doc->IsConnected()) {
            doc->SendText(line);
            edit->clear();
        } else if (m_pApp) {
            m_pApp->LogMsg("DHS133 Not connected: the line typed was not sent: " + line, 2);
        }
    }
    if (trace) {
        m_pApp->LogTiming("E", "TzCSendView::OnSendMessage", 48);
        m_pApp->LogMsg("VXS121 ======= E to Server =======", 24);
    }
}

std::string CTzCSendView::TypedLine() const {
    QPlainTextEdit* edit = GetEditCtrl();
    if (!edit) return {};
    // The edit's own line breaks become the system's CR LF.
    std::string line;
    for (char c : TzFromQString(edit->toPlainText())) {
        if (c == '\n') line += '\r';
        line += c;
    }
    return line;
}

bool CTzCSendView::HoldsTypedText() { return !TypedLine().empty(); }

bool CTzCSendView::SettleTypedText(unsigned buttons) {
    if (!HoldsTypedText()) return true;
    return CarryOut(
        TzAskSaveChanges("DHS133 Send the line typed in the discussion?", buttons | MB_ICONQUESTION),
        [this] {
            OnSendMessage();
            return true;
        },
        [] {});
}

void CTzCSendView::OnTimer(unsigned) {
    CTzChatDoc* doc = GetChatDoc();
    if (!doc) return;
    doc->CheckForInput();
    if (!doc->Client().m_bAutoChat) return;
    const std::string line = MakeRandomChatText();
    if (line.empty()) return;
    if (m_pApp && m_pApp->IsSupOpt(kSendTraceAuto)) m_pApp->LogMsg("VXS123 Random Chat message generated.", 44);
    doc->SendText(line);
}

std::string CTzCSendView::MakeRandomChatText() {
    const unsigned r1 = static_cast<unsigned>(m_random());
    const unsigned r2 = static_cast<unsigned>(m_random());
    return TzMakeChatLine(r1, r2);
}

void CTzCSendView::OnSendCmdMessage() {
    if (!m_pApp) return;
    const bool trace = m_pApp->IsSupOpt(kSendTrace);
    if (trace) {
        m_pApp->LogMsg("VXS122 ======= S to Server =======", 24);
        m_pApp->LogTiming("S", "TzCSendView::OnSendCmdMessage", 48);
    }
    CTzChatDoc* doc = GetChatDoc();
    if (doc) m_pApp->LogMsg("VXS122 SendCmdMessage Ran for " + doc->GetGroup(), 25);
    if (m_pApp->IsOpt(TZOPT_PRODUCTION)) {
        CTzNetMsgDlg dlg(GetWidget());
        dlg.m_strText = "Clear Discussion\r\nSet SysAdmin\r\nStop RSO\r\nStart RSO";
        CTzUser* user = m_pApp->GetUser();
        if (dlg.DoModal() == 1 && user && doc) {
            CTzNetMsg msg;
            msg.m_nType = kChatCmdRequest;
            msg.m_strText = dlg.m_strText;
            msg.m_List1 = {"text1", "text2", user->GetUserName(), "text4"};
            msg.m_strPeer = "Gcl";
            doc->SendNetMsg(msg);
            m_pApp->LogMsg("VXS122 SendCmdMessage '" + dlg.m_strText + "' for " + doc->GetGroup(), 3);
        }
    }
    if (trace) {
        m_pApp->LogTiming("E", "TzCSendView::OnSendCmdMessage", 48);
        m_pApp->LogMsg("VXS122 ======= E to Server =======", 24);
    }
}

void CTzCSendView::OnAutoChat() {
    CTzChatDoc* doc = GetChatDoc();
    if (!doc) return;
    bool& autoChat = doc->Client().m_bAutoChat;
    autoChat = !autoChat;
    if (autoChat) StartTimer();
}

void CTzCSendView::OnUpdateAutoChat(CCmdUI* ui) {
    CTzChatDoc* doc = GetChatDoc();
    ui->SetCheck(doc && doc->Client().m_bAutoChat ? 1 : 0);
}

void CTzCSendView::OnUpdateUserChat(CCmdUI* ui) {
    CTzChatDoc* doc = GetChatDoc();
    ui->Enable(false);
    ui->SetCheck(doc && doc->IsConnected() ? 1 : 0);
}
