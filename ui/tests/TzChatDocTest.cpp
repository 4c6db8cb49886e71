// The discussion window's document on the offscreen platform: real windows
// (a rich-edit view in an MDI child of the main frame) against a real
// discussion server thread on 127.0.0.1, with the set-up answered by a
// script and message boxes by a scripted answerer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzChatTestKit.h"
#include "TzKbTestApp.h"
#include "TzQtTestApp.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/kb/TzMessages.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/RichEditView.h"
#include "tz/net/TzChatServer.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzSocket.h"
#include "tz/platform/Clock.h"
#include "tz/ui/discussion/TzChatDoc.h"
#include "tz/ui/frame/TzMFrameWnd.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

constexpr std::time_t kJan2 = 1704190800;  // 01/02/24 10:20 UTC
constexpr unsigned kBoundMs = 30000;       // a bound for waiting, never a timing claim

// A port of this process's own block, free on 127.0.0.1.
int FreePort() { return tz_chat_test::FreePort(20); }
using ChatDocApp = tz_chat_test::App;

// The set-up dialog's stand-in: answers from a queue (the last answer
// repeats) and records what it was shown.
class ScriptedSetup : public TzChatSetup {
public:
    struct Answer {
        bool ok = true;
        std::string server;
        std::string handle;  // empty: as shown
        int port = 0;        // 0: as shown
    };
    bool Ask(TzChatSetupChoice& choice) override {
        if (!shown.empty() && onLaterAsk) onLaterAsk();
        shown.push_back(choice);
        const Answer a = answers.size() > 1 ? Take() : answers.empty() ? Answer{} : answers.front();
        if (!a.ok) return false;
        choice.server = a.server;
        if (!a.handle.empty()) choice.handle = a.handle;
        if (a.port) choice.port = a.port;
        return true;
    }
    Answer Take() {
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<Answer> answers;
    std::vector<TzChatSetupChoice> shown;
    std::function<void()> onLaterAsk;
};

std::string Transcript(CTzChatDoc* doc) {
    CRichEditView* view = doc ? doc->GetRichEditView() : nullptr;
    return view ? view->GetText() : std::string();
}

Lines LinesOf(const std::string& text) {
    Lines lines;
    std::size_t at = 0;
    while (at <= text.size() && !text.empty()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

int Count(const Lines& lines, const std::string& line) { return int(std::count(lines.begin(), lines.end(), line)); }

bool EndsWithPrefix(const Lines& lines, const std::string& prefix) {
    return !lines.empty() && lines.back().starts_with(prefix);
}

}  // namespace

class TzChatDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_folder = TzTestFolder("chatdoc");
        fs::create_directories(m_folder / "kb");
        tz::SetDriveMapping('C', m_folder.string());
        tz::net::TzSetServerIdentityFolder(m_folder.string());
        tz::SetClock([] { return kJan2; });
        m_app.m_mgr = &m_mgr;
        m_app.m_net = &m_net;
        m_app.m_baseDir = "C:\\kb\\";
        m_port = FreePort();
        ASSERT_NE(m_port, 0);
        m_app.WriteProfileInt("Options", "NetOpt", static_cast<int>(NETOPT_CHAT | NETOPT_CHAT_SERVER));
        m_app.WriteProfileInt("Network", "NetChatPort", m_port);
        m_net.GetNetOpt(true);
        m_previousSetup = TzSetChatSetup(&m_setup);
        m_setup.answers.push_back({.ok = true, .server = "127.0.0.1", .handle = {}, .port = 0});

        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->show();
        // Windows of the discussion document with a plain rich-edit view.
        // Added for this test alone and removed when it ends: other tests of
        // the process open ".net" files through the program's own template.
        m_template = AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
            138, "\nChatP\nNetwork Traffic\nNetwork Traffic (*.net)\n.net\nWinTzB.Traffic\nWinTzB Network Traffic",
            TZ_RUNTIME_CLASS(CTzChatDoc), CRuntimeClass::FromName("CTzCFrame"), TZ_RUNTIME_CLASS(CRichEditView)));
    }
    void TearDown() override {
        if (m_template) m_template->CloseAllDocuments();
        StopServer();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        Settle();
        m_mgr.StopThreads();
        if (m_template) AfxGetDocManager()->RemoveDocTemplate(m_template);
        m_template = nullptr;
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
    void StartServer() {
        m_server = tz_chat_test::StartChatServer(m_app, m_port);
        ASSERT_NE(m_server, nullptr);
    }
    // Posts the stop; the windows read their last lines while the server
    // sends them.
    void StopServer(const std::vector<CTzChatDoc*>& docs = {}) {
        if (!m_server) return;
        m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
        TzPumpUntil([&] { return std::none_of(docs.begin(), docs.end(), [](CTzChatDoc* d) { return d->IsConnected(); }); },
                    kBoundMs);
        m_server->WaitForEnd(TZ_INFINITE);
        delete m_server;
        m_server = nullptr;
    }
    CTzChatDoc* Open(const std::string& path) {
        auto* doc = dynamic_cast<CTzChatDoc*>(m_template->OpenDocumentFile(path));
        Settle();
        return doc;
    }
    // Opens a window of a user of that name and waits for its own joining
    // line.
    CTzChatDoc* Join(const std::string& path, const std::string& handle) {
        m_app.m_ann.SetName(handle);
        m_setup.answers = {{.ok = true, .server = "127.0.0.1", .handle = {}, .port = 0}};
        CTzChatDoc* doc = Open(path);
        if (!doc) return nullptr;
        EXPECT_TRUE(Shows(doc, [&](const Lines& l) { return EndsWithPrefix(l, handle + ": has just joined"); }));
        return doc;
    }
    template <class Done>
    bool Shows(CTzChatDoc* doc, Done done) {
        return TzPumpUntil([&] { return done(LinesOf(Transcript(doc))); }, kBoundMs);
    }
    // What the window's frame does when it closes.
    void CloseWindow(CTzChatDoc* doc) {
        ASSERT_TRUE(doc->SaveModified());
        doc->OnCloseDocument();
        Settle();
    }
    std::string ReadLog(const std::string& systemPath) { return TzReadFile(tz::NativePath(systemPath)); }

    TzProcessStateGuard m_state;
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    ChatDocApp m_app;
    CTzTaskMgr m_mgr;
    CTzNetManager m_net;
    ScriptedSetup m_setup;
    TzChatSetup* m_previousSetup = nullptr;
    CTzMFrameWnd* m_frame = nullptr;
    CDocTemplate* m_template = nullptr;
    CTzChatServer* m_server = nullptr;
    fs::path m_folder;
    int m_port = 0;
};

// Three windows, two of them in one group (names differing in case), one in
// another: histories, the relay, the shutdown and each window's log.
TEST_F(TzChatDocTest, ThreeWindowsInTwoGroupsRelayTheirLinesAndKeepTheirLogs) {
    StartServer();
    CTzChatDoc* ann = Join("C:\\kb\\Team.Net", "Ann");
    ASSERT_TRUE(ann);
    EXPECT_EQ(LinesOf(Transcript(ann)).front(), "Welcome to Team Group Discussion");
    ASSERT_EQ(m_setup.shown.size(), 1u);
    EXPECT_EQ(m_setup.shown.back().handle, "Ann");  // the user's name
    EXPECT_EQ(m_setup.shown.back().group, "Team");
    EXPECT_EQ(m_setup.shown.back().port, m_port);
    EXPECT_TRUE(m_net.IsUser("Team"));
    EXPECT_EQ(m_app.GetProfileString("GDFHandle", "Team", ""), "Ann");

    // Today's first log of the other folder exists: Bob's window takes the
    // second. The group has a window here already: no set-up, this computer.
    fs::create_directories(m_folder / "kb" / "sub" / "GDF" / "team");
    TzWriteFile(m_folder / "kb" / "sub" / "GDF" / "team" / "G2401021.net", "older");
    CTzChatDoc* bob = Join("C:\\kb\\sub\\team.net", "Bob");
    ASSERT_TRUE(bob);
    EXPECT_EQ(m_setup.shown.size(), 1u);
    const Lines bobFirst = LinesOf(Transcript(bob));
    ASSERT_EQ(bobFirst.size(), 3u);
    EXPECT_TRUE(bobFirst[1].starts_with("Ann: has just joined the discussion ["));
    EXPECT_EQ(bob->GetLogPath(), "C:\\kb\\sub\\GDF\\team\\G2401022.net");
    CTzChatDoc* cy = Join("C:\\kb\\Other.Net", "Cy");
    ASSERT_TRUE(cy);

    bob->SendText("hi");
    ASSERT_TRUE(Shows(ann, [](const Lines& l) { return Count(l, "Bob: hi") == 1; }));
    ASSERT_TRUE(Shows(bob, [](const Lines& l) { return Count(l, "Bob: hi") == 1; }));
    cy->SendText("");
    ASSERT_TRUE(Shows(cy, [](const Lines& l) { return Count(l, "Cy: ") == 1; }));
    for (CTzChatDoc* d : {ann, bob}) EXPECT_EQ(Count(LinesOf(Transcript(d)), "Cy: "), 0);
    EXPECT_EQ(Count(LinesOf(Transcript(cy)), "Bob: hi"), 0);
    EXPECT_EQ(Count(LinesOf(Transcript(ann)), "Bob: has just joined the discussion [01/02/24 10:20]"), 1);

    CCmdUI check(33181);
    ann->OnCmdMsg(33181, TzCmdCall::Update, &check);
    EXPECT_EQ(check.m_nCheck, 1);

    StopServer({ann, bob, cy});
    for (CTzChatDoc* d : {ann, bob, cy}) {
        EXPECT_FALSE(d->IsConnected());
        EXPECT_TRUE(EndsWithPrefix(LinesOf(Transcript(d)), "The server has shutdown [")) << d->GetHandle();
    }
    ann->OnCmdMsg(33181, TzCmdCall::Update, &check);
    EXPECT_EQ(check.m_nCheck, 0);

    // Closing after the shutdown sends nothing and writes the transcript.
    const std::string bobLog = bob->GetLogPath();
    const std::string bobText = Transcript(bob);
    const std::string annLog = ann->GetLogPath();
    EXPECT_EQ(annLog, "C:\\kb\\GDF\\Team\\G2401021.net");
    for (CTzChatDoc* d : {ann, bob, cy}) CloseWindow(d);
    EXPECT_EQ(ReadLog(bobLog), bobText);
    EXPECT_NE(ReadLog(annLog).find("Bob: hi"), std::string::npos);
    EXPECT_EQ(TzReadFile(m_folder / "kb" / "sub" / "GDF" / "team" / "G2401021.net"), "older");
    EXPECT_FALSE(m_net.IsUser("Team"));
}

// Closing a connected window shows and sends the leaving line; the other
// member sees it, and the log holds it. The group stays in the network
// manager's list while another window of it is open.
TEST_F(TzChatDocTest, ClosingAConnectedWindowLeavesTheDiscussion) {
    StartServer();
    CTzChatDoc* ann = Join("C:\\kb\\Team.Net", "Ann");
    CTzChatDoc* bob = Join("C:\\kb\\Team2\\Team.Net", "Bob");
    ASSERT_TRUE(ann && bob);
    const std::string leaving = "Bob: has just left the discussion   [01/02/24 10:20]";
    const std::string log = bob->GetLogPath();
    CloseWindow(bob);
    EXPECT_TRUE(Shows(ann, [&](const Lines& l) { return Count(l, leaving) == 1; }));
    const Lines logged = LinesOf(ReadLog(log));
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), leaving);
    EXPECT_TRUE(m_app.Logged("DHS122 ChatClient is Stopping"));
    EXPECT_TRUE(m_net.IsUser("Team"));
    CloseWindow(ann);
    EXPECT_FALSE(m_net.IsUser("Team"));
}

// What keeps a window from opening, and the questions on the way.
TEST_F(TzChatDocTest, SetUpRefusalsAndTheConnectionQuestions) {
    struct Case {
        const char* what;
        ScriptedSetup::Answer answer;
        std::string path;
        std::string box;  // the first box shown; empty: none
    };
    const Case cases[] = {
        {"Cancel", {.ok = false, .server = {}, .handle = {}, .port = 0}, "C:\\kb\\Team.Net", ""},
        {"no server", {.ok = true, .server = "", .handle = {}, .port = 0}, "C:\\kb\\Team.Net", "DHS121 Chat failed, no Server Name provided."},
        {"only a port", {.ok = true, .server = ":904", .handle = {}, .port = 0}, "C:\\kb\\Team.Net", "DHS121 Chat failed, no Server Name provided."},
        {"a dotted group", {.ok = true, .server = "127.0.0.1", .handle = {}, .port = 0}, "C:\\kb\\a.b.Net", "is not allowed"},
        {"a long group", {.ok = true, .server = "127.0.0.1", .handle = {}, .port = 0}, "C:\\kb\\" + std::string(33, 'g') + ".Net", "is not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_setup.answers = {c.answer};
        const std::size_t boxes = m_boxes.Texts().size();
        EXPECT_EQ(Open(c.path), nullptr);
        const Lines texts = m_boxes.Texts();
        if (c.box.empty()) {
            EXPECT_EQ(texts.size(), boxes);
        } else {
            ASSERT_GT(texts.size(), boxes);
            EXPECT_NE(texts[boxes].find(c.box), std::string::npos) << texts[boxes];
        }
        EXPECT_FALSE(m_net.IsUser("Team"));
    }

    // Nobody listens: the reason, "Try again?" (No), "a different address?"
    // (Yes); the set-up then names a server text with a port after ':',
    // whose port is not used: the Port field's is.
    m_setup.shown.clear();
    m_setup.answers = {{.ok = true, .server = "127.0.0.1", .handle = {}, .port = 0}, {.ok = true, .server = "127.0.0.1:910", .handle = {}, .port = 0}};
    m_boxes.Answer(IDOK);
    m_boxes.Answer(IDNO);
    m_boxes.Answer(IDYES);
    const std::size_t before = m_boxes.Texts().size();
    m_setup.onLaterAsk = [this] { StartServer(); };  // the first attempt finds nobody
    CTzChatDoc* doc = Open("C:\\kb\\Team.Net");
    m_setup.onLaterAsk = nullptr;
    ASSERT_TRUE(doc);
    const Lines texts = m_boxes.Texts();
    ASSERT_EQ(texts.size(), before + 3);
    EXPECT_NE(texts[before].find("Reason[connection refused]"), std::string::npos) << texts[before];
    EXPECT_EQ(texts[before + 1], "Failed to connect to server\nTry again?");
    EXPECT_EQ(texts[before + 2], "Would you like to try a different address?");
    EXPECT_EQ(m_setup.shown.size(), 2u);
    EXPECT_EQ(m_setup.shown[1].port, m_port);
    EXPECT_TRUE(Shows(doc, [](const Lines& l) { return EndsWithPrefix(l, "ann: has just joined"); }));
}

// File Save, "I am Away" twice, the status box, and Log Records.
TEST_F(TzChatDocTest, SaveAwayStatusAndLogRecordsCommands) {
    StartServer();
    CTzChatDoc* ann = Join("C:\\kb\\Team.Net", "Ann");
    ASSERT_TRUE(ann);

    // Shown lines make the document modified; File Save writes them to the
    // log without leaving.
    CCmdUI save(57603);
    ann->OnCmdMsg(57603, TzCmdCall::Update, &save);
    EXPECT_TRUE(save.m_bEnabled);
    ann->OnCmdMsg(57603, TzCmdCall::Run, nullptr);
    EXPECT_EQ(ReadLog(ann->GetLogPath()), Transcript(ann));
    EXPECT_TRUE(ann->IsConnected());
    CCmdUI saved(57603);
    ann->OnCmdMsg(57603, TzCmdCall::Update, &saved);
    EXPECT_FALSE(saved.m_bEnabled);

    for (uint32_t first : {0u, NETOPT_AWAY}) {
        m_net.SetNetOpt(NETOPT_AWAY, first);
        ann->m_bAwaySent = true;
        CCmdUI check(33192);
        ann->OnCmdMsg(33192, TzCmdCall::Run, nullptr);
        ann->OnCmdMsg(33192, TzCmdCall::Update, &check);
        EXPECT_EQ(check.m_nCheck, first ? 0 : 1);
        EXPECT_EQ(ann->m_bAwaySent, first != 0);  // cleared when away goes on
        ann->OnCmdMsg(33192, TzCmdCall::Run, nullptr);
        EXPECT_EQ(m_net.GetNetOpt(true) & NETOPT_AWAY, first);
    }

    const std::string status = ann->ConnectionStatus();
    EXPECT_NE(status.find("DHS123 Client IP address = 127.0.0.1\nDHS124 Server IP address = 127.0.0.1"),
              std::string::npos)
        << status;

    // Log Records proposes today's first log of the group and hands the
    // chosen file to the text editor.
    m_app.WriteProfileString("Function", "TextEditor", "/bin/true");
    const std::string proposed = tz::NativePath("C:\\kb\\GDF\\Team\\G2401021.net");
    std::string title, selected;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        title = dlg->windowTitle().toStdString();
        selected = dlg->selectedFiles().value(0).toStdString();
        static_cast<QDialog*>(dlg)->accept();
    });
    chooser.start(5);
    ann->OnCmdMsg(33269, TzCmdCall::Run, nullptr);
    chooser.stop();
    EXPECT_EQ(title, "Chat Log File Name");
    EXPECT_EQ(selected, proposed);
    EXPECT_TRUE(m_app.Logged("DHS126 View Chat Log[Team " + proposed + "]."));

    CloseWindow(ann);
}
