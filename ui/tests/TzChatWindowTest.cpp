// The discussion window: its frame size rule, the reaction to received
// lines, the set-up proposals and the generated lines as plain functions;
// then real windows of the program's discussion template (frame, transcript
// and input views, set-up dialog) on the offscreen platform against a real
// discussion server on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzChatTestKit.h"
#include "TzKbTestApp.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzAppWindows.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/TypedText.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzOptions.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzSocket.h"
#include "tz/platform/Clock.h"
#include "tz/ui/discussion/TzCSendView.h"
#include "tz/ui/discussion/TzChatSetupDlg.h"
#include "tz/ui/discussion/TzChatView.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/frame/TzNCFrame.h"
#include "tz/ui/discussion/TzNetMsgDlg.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Plain rules

TEST(TzChatWindowRules, FrameSizeFollowsTheMainWindowsClientArea) {
    struct Case {
        int w, h;
        TzFrameSize size;
    } cases[] = {{1000, 800, {495, 250}}, {1000, 600, {500, 600}}, {1000, 700, {495, 200}}, {1001, 699, {500, 699}}};
    for (const Case& c : cases) EXPECT_EQ(CTzNCFrame::FrameSize(c.w, c.h), c.size) << c.w << "x" << c.h;
}

TEST(TzChatWindowRules, ReceivedLinesMarkBeepOrAnswerOncePerAbsence) {
    const std::string notice = std::string(kTzChatClearNotice) + "[01/02/24 10:20]";
    bool sent = false;
    // Away, elsewhere: one answer, then none until a clear notice.
    TzChatLineReaction r = TzReactToChatLine("Bob: hi", false, true, true, sent);
    EXPECT_TRUE(r.markTitle && r.sendAway && !r.beep && !r.clear);
    EXPECT_TRUE(sent);
    EXPECT_FALSE(TzReactToChatLine("Bob: again", false, true, true, sent).sendAway);
    r = TzReactToChatLine(notice, false, true, true, sent);
    EXPECT_TRUE(r.clear && !r.markTitle && !r.sendAway && !r.beep);
    EXPECT_FALSE(sent);
    EXPECT_TRUE(TzReactToChatLine("Bob: back", false, true, true, sent).sendAway);
    // A typed line that only contains the notice's words is an ordinary line.
    EXPECT_FALSE(TzReactToChatLine("Bob: " + notice, false, true, true, sent).clear);

    bool idle = false;
    r = TzReactToChatLine("Bob: hi", false, true, false, idle);
    EXPECT_TRUE(r.markTitle && r.beep && !r.sendAway);
    r = TzReactToChatLine("Bob: hi", true, true, true, idle);  // typing: nothing at all
    EXPECT_FALSE(r.markTitle || r.beep || r.sendAway || idle);
    r = TzReactToChatLine("Bob: hi", false, false, true, idle);  // no network manager: the mark only
    EXPECT_TRUE(r.markTitle && !r.beep && !r.sendAway);
}

TEST(TzChatWindowRules, SetUpProposals) {
    TzChatSetupInputs in;
    in.handle = "Ann";
    in.port = 904;
    in.supportEntry = "10.0.0.5:910";
    in.storedServer = in.supportEntry;  // nothing stored yet
    in.systemAddresses = {"192.168.1.9", "10.0.0.5:910", "chat.example"};
    in.nodeGroups = {"Research", "team"};

    in.group = "Support";
    TzChatSetupProposal p = TzProposeChatSetup(in);
    EXPECT_EQ(p.server, "10.0.0.5");
    EXPECT_EQ(p.port, 910);
    EXPECT_EQ(p.servers, (std::vector<std::string>{"10.0.0.5", "10.0.0.5:910", "192.168.1.9", "chat.example"}));
    EXPECT_EQ(p.handles, std::vector<std::string>{"Ann"});

    in.group = "ChatP00";
    p = TzProposeChatSetup(in);
    EXPECT_EQ(p.server, "10.0.0.5:910");
    EXPECT_EQ(p.port, 904);
    EXPECT_EQ(p.group, "Team");
    EXPECT_EQ(p.groups, (std::vector<std::string>{"Family", "Friends", "General", "Research", "Support", "team"}));

    in.group = "Support";
    in.supportEntry = "support-host";
    in.storedServer = "stored-host";
    in.production = true;
    p = TzProposeChatSetup(in);
    EXPECT_EQ(p.server, "support-host");
    EXPECT_EQ(p.port, kTzSupportChatPort);
    EXPECT_NE(std::find(p.groups.begin(), p.groups.end(), "text4"), p.groups.end());
}

TEST(TzChatWindowRules, GeneratedLinesComeFromTheStringTable) {
    EXPECT_EQ(TzMakeChatLine(35, 5), "Class Wizard makes life fun");
    EXPECT_EQ(TzMakeChatLine(36 + 5, 6 + 1), "Class Wizard is creative");
    EXPECT_EQ(TzChatWindowTitle("Team"), "Team Group Discussion");
    EXPECT_EQ(TzChatWindowTitle(""), "Group Discussion");

    CTzCSendView a, b;
    a.SeedChatText(7);
    b.SeedChatText(7);
    const std::string line = a.MakeRandomChatText();
    EXPECT_EQ(line, b.MakeRandomChatText());
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find("%s"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Windows against a server

namespace {

constexpr unsigned kBoundMs = 30000;  // a bound for waiting, never a timing claim

int FreeChatPort() { return tz_chat_test::FreePort(0); }
using ChatWindowApp = tz_chat_test::App;

// Answers the set-up with the local server and a group.
class LocalSetup : public TzChatSetup {
public:
    int asked = 0;
    bool Ask(TzChatSetupChoice& choice) override {
        ++asked;
        choice.server = "127.0.0.1";
        choice.group = "Team";
        return true;
    }
};

int CountLines(const std::string& text, const std::string& line) {
    int n = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = text.find('\n', at);
        if (text.substr(at, end == std::string::npos ? std::string::npos : end - at) == line) ++n;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return n;
}

void PressEnter(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(widget, &press);
}

}  // namespace

class TzChatWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_folder = TzTestFolder("chatwin");
        fs::create_directories(m_folder / "kb");
        tz::SetDriveMapping('C', m_folder.string());
        tz::net::TzSetServerIdentityFolder(m_folder.string());
        m_app.m_mgr = &m_mgr;
        m_app.m_net = &m_net;
        m_app.m_baseDir = "C:\\kb\\";
        m_port = FreeChatPort();
        ASSERT_NE(m_port, 0);
        m_app.WriteProfileInt("Options", "NetOpt", static_cast<int>(NETOPT_CHAT | NETOPT_CHAT_SERVER));
        m_app.WriteProfileInt("Network", "NetChatPort", m_port);
        m_app.m_options |= TZOPT_CHAT_CLIENT;
        m_net.GetNetOpt(true);
        m_previousSetup = TzSetChatSetup(&m_setup);

        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        (void)added;
        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1000, 800);
        m_frame->GetWidget()->show();

        m_server = tz_chat_test::StartChatServer(m_app, m_port);
        ASSERT_NE(m_server, nullptr);
    }
    void TearDown() override {
        AfxGetDocManager()->CloseAllDocuments();
        if (m_server) {
            m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
            m_server->WaitForEnd(TZ_INFINITE);
            delete m_server;
        }
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        Settle();
        m_mgr.StopThreads();
        TzSetChatSetup(m_previousSetup);
        tz::net::TzSetServerIdentityFolder({});
        fs::remove_all(m_folder);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // Opens a window as that user: through "User Chat", or the file named.
    CTzChatDoc* OpenAs(const std::string& handle, const std::string& path = {}) {
        m_app.m_ann.SetName(handle);
        const std::size_t before = ChatDocs().size();
        if (path.empty()) m_frame->OnCmdMsg(33181, TzCmdCall::Run, nullptr);
        else AfxGetDocManager()->OpenDocumentFile(path);
        Settle();
        const std::vector<CTzChatDoc*> docs = ChatDocs();
        if (docs.size() != before + 1) {
            for (const std::string& t : m_app.Texts()) ADD_FAILURE() << t;
            for (const std::string& t : m_boxes.Texts()) ADD_FAILURE() << "box " << t;
            return nullptr;
        }
        CTzChatDoc* doc = docs.back();
        EXPECT_TRUE(Shows(doc, handle + ": has just joined"));
        return doc;
    }
    static std::vector<CTzChatDoc*> ChatDocs() {
        std::vector<CTzChatDoc*> docs;
        for (auto& t : AfxGetDocManager()->GetTemplates())
            for (CDocument* d : t->GetDocuments())
                if (auto* c = dynamic_cast<CTzChatDoc*>(d)) docs.push_back(c);
        return docs;
    }
    static CTzChatView* ChatView(CTzChatDoc* doc) {
        for (CView* v : doc->GetViews())
            if (auto* c = dynamic_cast<CTzChatView*>(v)) return c;
        return nullptr;
    }
    static std::string Text(CTzChatDoc* doc) { return ChatView(doc)->GetText(); }
    // The transcript has a line beginning with prefix.
    bool Shows(CTzChatDoc* doc, const std::string& prefix, int times = 1) {
        return TzPumpUntil(
            [&] {
                const std::string t = "\n" + Text(doc);
                int n = 0;
                for (std::size_t at = t.find("\n" + prefix); at != std::string::npos; at = t.find("\n" + prefix, at + 1))
                    ++n;
                return n >= times;
            },
            kBoundMs);
    }
    void Type(CTzChatDoc* doc, const std::string& text) {
        QPlainTextEdit* edit = doc->GetSendView()->GetEditCtrl();
        edit->setPlainText(QString::fromStdString(text));
        PressEnter(edit);
    }

    TzProcessStateGuard m_state;
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    ChatWindowApp m_app;
    CTzTaskMgr m_mgr;
    CTzNetManager m_net;
    LocalSetup m_setup;
    TzChatSetup* m_previousSetup = nullptr;
    CTzMFrameWnd* m_frame = nullptr;
    CTzChatServer* m_server = nullptr;
    fs::path m_folder;
    int m_port = 0;
};

// "User Chat" opens the split window; Enter sends the typed text, which
// shows when it comes back; lines from elsewhere mark the main title once
// until the user is back at an input view, and
// with "I am Away" one away answer goes out per absence.
TEST_F(TzChatWindowTest, TypedLinesTheAwayAnswerAndTheTitleMark) {
    CTzChatDoc* ann = OpenAs("Ann");
    ASSERT_TRUE(ann);
    CTzCSendView* send = ann->GetSendView();
    ASSERT_TRUE(send);
    auto* frame = dynamic_cast<CTzNCFrame*>(send->GetParentFrame());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetActiveView(), send);
    EXPECT_EQ(frame->GetWindowText(), "Team Group Discussion");
    EXPECT_GE(frame->GetWidget()->width(), kTzMinChildWidth);  // a usable window, not a strip
    EXPECT_GE(frame->GetWidget()->height(), kTzMinChildHeight);
    EXPECT_TRUE(send->IsTimerOn());
    EXPECT_TRUE(ChatView(ann)->GetEditCtrl()->isReadOnly());
    EXPECT_EQ(ChatView(ann)->GetEditCtrl()->palette().color(QPalette::Base), QColor(211, 211, 211));

    Type(ann, "hello");
    EXPECT_TRUE(send->GetEditCtrl()->toPlainText().isEmpty());
    ASSERT_TRUE(Shows(ann, "Ann: hello"));
    Type(ann, "two\nlines");  // one text with its line break
    ASSERT_TRUE(Shows(ann, "Ann: two"));
    EXPECT_EQ(CountLines(Text(ann), "lines"), 1);

    CTzChatDoc* bob = OpenAs("Bob", "C:\\kb\\Bob.Net");
    ASSERT_TRUE(bob);
    m_net.SetNetOpt(NETOPT_AWAY, NETOPT_AWAY);
    ann->m_bAwaySent = false;
    ChatView(ann)->GetEditCtrl()->setFocus();  // Ann is not typing
    m_frame->SetTitleMark({});  // the lines before
    const std::string title = m_frame->GetWindowText();
    Type(bob, "one");
    Type(bob, "two");
    ASSERT_TRUE(Shows(ann, "Bob: two"));
    Type(ann, "marker");  // anything Ann's window sent before comes first
    ASSERT_TRUE(Shows(bob, "Ann: marker"));
    const std::string away = std::string("Ann: ") + kTzChatAwayLine;
    EXPECT_EQ(CountLines(Text(bob), away), 1);
    // One mark however many lines came, gone once Ann is at an input view.
    EXPECT_EQ(m_frame->GetWindowText(), "[M]" + title);
    m_frame->GetWidget()->activateWindow();
    send->GetEditCtrl()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_frame->GetWindowText(), title);

    // A clear notice empties the transcript and re-arms the answer.
    const std::string notice = std::string(kTzChatClearNotice) + "[01/02/24 10:20]";
    ann->DisplayMsg(notice);
    EXPECT_EQ(Text(ann), notice + "\n");
    EXPECT_FALSE(ann->m_bAwaySent);
}

// "Auto Chat" sends generated lines at the timer's ticks; closing the
// window stops the timer.
TEST_F(TzChatWindowTest, AutoChatSendsGeneratedLinesUntilTheWindowCloses) {
    CTzChatDoc* ann = OpenAs("Ann");
    ASSERT_TRUE(ann);
    CTzCSendView* send = ann->GetSendView();
    send->SeedChatText(3);
    CTzCSendView probe;
    probe.SeedChatText(3);
    const std::string first = "Ann: " + probe.MakeRandomChatText();

    CCmdUI check(33180);
    send->GetParentFrame()->OnCmdMsg(33180, TzCmdCall::Run, nullptr);
    send->GetParentFrame()->OnCmdMsg(33180, TzCmdCall::Update, &check);
    EXPECT_EQ(check.m_nCheck, 1);
    ASSERT_TRUE(Shows(ann, first));
    send->GetParentFrame()->OnCmdMsg(33180, TzCmdCall::Run, nullptr);
    EXPECT_FALSE(ann->Client().m_bAutoChat);
    EXPECT_TRUE(send->IsTimerOn());  // switching it off leaves the timer

    CCmdUI userChat(33181);
    send->GetParentFrame()->OnCmdMsg(33181, TzCmdCall::Update, &userChat);
    EXPECT_FALSE(userChat.m_bEnabled);
    EXPECT_EQ(userChat.m_nCheck, 1);
    // Archive Discussion is on the menu but has no handler: it stays disabled.
    EXPECT_FALSE(send->GetParentFrame()->QueryCommand(33198).m_bEnabled);

    AfxGetDocManager()->CloseAllDocuments();
    Settle();
    EXPECT_TRUE(m_app.Logged("DHS132 TzChatDoc::StopTimer."));
}

// The set-up dialog proposes "Team" for a new discussion, and OK hands back
// the server as typed and stores it.
TEST_F(TzChatWindowTest, SetUpDialogProposesAndStoresTheServer) {
    TzChatSetupDialog dialogs;
    TzChatSetupChoice choice;
    choice.handle = "Ann";
    choice.group = "ChatP00";
    choice.port = 904;
    std::string shownGroup, shownHandle;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dlg = dynamic_cast<CTzChatSetupDlg*>(QApplication::activeModalWidget());
        if (!dlg) return;
        shownGroup = dlg->m_cbGroup->currentText().toStdString();
        shownHandle = dlg->m_cbHandle->currentText().toStdString();
        dlg->m_cbServer->setEditText("127.0.0.1:905");
        dlg->findChild<QPushButton*>("1")->click();
    });
    answer.start(5);
    ASSERT_TRUE(TzChatSetupDialog().Ask(choice));
    answer.stop();
    EXPECT_EQ(shownGroup, "Team");
    EXPECT_EQ(shownHandle, "Ann");
    EXPECT_EQ(choice.group, "Team");
    EXPECT_EQ(choice.server, "127.0.0.1:905");
    EXPECT_EQ(choice.port, 904);
    EXPECT_EQ(m_app.GetProfileString("Network", "NetChatSrvr", ""), "127.0.0.1:905");
}

// "Send Cmd Message": only the production version asks for the command; the
// moderator's "Clear Discussion" comes back as the clear notice, which
// empties the transcript.
TEST_F(TzChatWindowTest, ModeratorClearsTheDiscussionThroughTheCommandMessage) {
    m_app.WriteProfileString("Network", "ChatModerator", "Ann");
    CTzChatDoc* ann = OpenAs("Ann");
    ASSERT_TRUE(ann);
    CFrameWnd* frame = ann->GetSendView()->GetParentFrame();
    Type(ann, "before");
    ASSERT_TRUE(Shows(ann, "Ann: before"));

    std::string preset;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dlg = dynamic_cast<CTzNetMsgDlg*>(QApplication::activeModalWidget());
        if (!dlg) return;
        preset = dlg->m_edText->toPlainText().toStdString();
        dlg->m_edText->setPlainText("Clear Discussion");
        dlg->accept();
    });
    answer.start(5);
    CCmdUI enabled(33201);
    frame->OnCmdMsg(33201, TzCmdCall::Update, &enabled);
    EXPECT_FALSE(enabled.m_bEnabled);
    frame->OnCmdMsg(33201, TzCmdCall::Run, nullptr);  // reaches the view all the same
    EXPECT_TRUE(preset.empty());
    EXPECT_TRUE(m_app.Logged("VXS122 SendCmdMessage Ran for Team"));
    EXPECT_FALSE(m_app.LoggedPrefix("VXS122 SendCmdMessage '"));

    m_app.m_options |= TZOPT_PRODUCTION;
    frame->OnCmdMsg(33201, TzCmdCall::Run, nullptr);
    answer.stop();
    EXPECT_EQ(preset, "Clear Discussion\nSet SysAdmin\nStop RSO\nStart RSO");
    EXPECT_TRUE(m_app.Logged("VXS122 SendCmdMessage 'Clear Discussion' for Team"));
    ASSERT_TRUE(Shows(ann, kTzChatClearNotice));
    EXPECT_TRUE(Text(ann).starts_with(kTzChatClearNotice)) << Text(ann);
    EXPECT_EQ(CountLines(Text(ann), "Ann: before"), 0);
}

// A discussion server's request opens the window of "<group>.Net" in the
// knowledge-base folder, on this computer's server without the set-up. The
// active window brings the menu of its input pane (139), whose Esc key
// nothing in the window handles; the main menu comes back when it closes.
TEST_F(TzChatWindowTest, ServersRequestOpensTheGroupsWindowWithItsMenus) {
    m_app.m_ann.SetName("Ann");
    auto* request = new CTzNetMsg;
    request->m_nType = 0x1000000;
    request->m_strText = "Crew";
    request->m_strPeer = "Adm";
    m_frame->PostMessage(WM_TZ_START_CHAT_CLIENT, 0, reinterpret_cast<TzLParam>(request));
    ASSERT_TRUE(TzPumpUntil([] { return ChatDocs().size() == 1; }, kBoundMs));
    CTzChatDoc* crew = ChatDocs().front();
    EXPECT_EQ(crew->GetGroup(), "Crew");
    EXPECT_EQ(m_setup.asked, 0);
    EXPECT_TRUE(crew->GetLogPath().starts_with("C:\\kb\\")) << crew->GetLogPath();
    EXPECT_TRUE(m_net.IsUser("Crew"));
    ASSERT_TRUE(Shows(crew, "Ann: has just joined"));

    Settle();
    CTzCSendView* send = crew->GetSendView();
    ASSERT_TRUE(send);
    EXPECT_EQ(m_frame->GetMenuId(), 139u);
    auto* frame = dynamic_cast<CTzNCFrame*>(send->GetParentFrame());
    ASSERT_TRUE(frame);
    const std::vector<unsigned> ids = m_frame->MenuCommandIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 33192u), ids.end());  // "I am Away"

    EXPECT_FALSE(m_frame->OnCmdMsg(32797, TzCmdCall::Run, nullptr));
    Settle();
    EXPECT_EQ(ChatDocs().size(), 1u);
    EXPECT_TRUE(frame->IsWindow());

    // The group has its window: a second request opens nothing.
    auto* again = new CTzNetMsg;
    again->m_strText = "Crew";
    m_frame->SendMessage(WM_TZ_START_CHAT_CLIENT, 0, reinterpret_cast<TzLParam>(again));
    Settle();
    EXPECT_EQ(ChatDocs().size(), 1u);

    AfxGetDocManager()->CloseAllDocuments();
    Settle();
    EXPECT_EQ(m_frame->GetMenuId(), 128u);
    EXPECT_FALSE(m_net.IsUser("Crew"));
}

// One-off group names under the chat-client option open no windows on this
// computer (none of their logons proved itself), so they use up no groups:
// a new group still opens after them. A group in which a logon proved
// itself opens its window.
TEST_F(TzChatWindowTest, OneOffGroupNamesOpenNoWindowsAndUseUpNoGroups) {
    m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
    m_server->WaitForEnd(TZ_INFINITE);
    delete m_server;
    // Logons with a token prove themselves as "Ann"; the others' checks do
    // not run (and hold no address back).
    m_server = tz_chat_test::StartChatServer(m_app, m_port, [](CTzChatServer& s) {
        s.m_TokenCheck = [](const std::string& user, const std::string&, const TzCheckTurn&) {
            return user == "Ann" ? TzTokenMatch::Hash : TzTokenMatch::Unchecked;
        };
    });
    ASSERT_NE(m_server, nullptr);
    auto visit = [&](const std::string& name, const std::string& group) {
        bool joined = false;
        CTzChatClient client([&](const std::string& line) {
            joined = joined || line.starts_with(name + ": has just");
        });
        client.m_strHandle = name;
        client.m_strGroup = group;
        std::string reason;
        if (!client.Connect("127.0.0.1", m_port, reason)) return false;
        TzPumpUntil([&] { return joined || !client.IsConnected(); }, kBoundMs);
        client.Leave();
        return joined;
    };
    for (std::size_t n = 0; n < CTzChatServer::kMaxGroups; ++n)
        EXPECT_TRUE(visit("One", "Once" + std::to_string(n))) << n;
    EXPECT_TRUE(visit("One", "Fresh"));
    Settle();
    EXPECT_EQ(ChatDocs().size(), 0u);

    // Ann's client sends her token (without one it sends the placeholder,
    // a tokenless logon that proves nothing).
    m_app.m_ann.SetName("Ann");
    m_app.m_ann.SetUserToken("goodtok1");
    ASSERT_TRUE(visit("Ann", "Crew"));
    ASSERT_TRUE(TzPumpUntil([] { return ChatDocs().size() == 1; }, kBoundMs));
    EXPECT_EQ(ChatDocs().front()->GetGroup(), "Crew");
}

// A close that is cancelled keeps the window in its discussion: the
// document's own question leaves nothing, the discussion ends only when the
// document closes. A line typed and not sent is a place of typed text:
// Cancel keeps it, Yes sends it; without a connection it stays, logged.
TEST_F(TzChatWindowTest, ACancelledCloseKeepsTheDiscussionAndAnUnsentLineIsAskedAbout) {
    CTzChatDoc* ann = OpenAs("Ann");
    ASSERT_TRUE(ann);
    CTzCSendView* send = ann->GetSendView();
    ASSERT_TRUE(send);
    send->GetEditCtrl()->setPlainText(QStringLiteral("not sent yet"));
    EXPECT_TRUE(send->HoldsTypedText());
    const auto places = TzTypedTextPlaces();
    EXPECT_NE(std::find(places.begin(), places.end(), send), places.end());

    m_boxes.Answer(IDCANCEL);
    EXPECT_FALSE(TzSettleTypedText(ann, MB_YESNOCANCEL));
    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{"DHS133 Send the line typed in the discussion?"});
    EXPECT_EQ(send->GetEditCtrl()->toPlainText().toStdString(), "not sent yet");
    ASSERT_TRUE(ann->SaveModified());  // a later document may still cancel
    EXPECT_TRUE(ann->IsConnected());

    m_boxes.Answer(IDYES);
    EXPECT_TRUE(TzSettleTypedText(ann, MB_YESNOCANCEL));
    EXPECT_TRUE(Shows(ann, "Ann: not sent yet"));
    EXPECT_FALSE(send->HoldsTypedText());

    // Out of the discussion, Enter keeps the line and the log says so.
    ann->StopChatClient();
    ASSERT_FALSE(ann->IsConnected());
    Type(ann, "after leaving");
    EXPECT_EQ(send->GetEditCtrl()->toPlainText().toStdString(), "after leaving");
    EXPECT_TRUE(m_app.Logged("DHS133 Not connected: the line typed was not sent: after leaving"));
}
