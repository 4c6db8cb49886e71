// The node document's client of another system's node server, over real TLS
// connections on 127.0.0.1: two node documents against a node server on a
// copy of the sample knowledge base, the site's port rule and the refusals
// of a client start, and a raw server for the replies a node server never
// gives (none at all, or one that is not a logon reply).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QWidget>
#include <QEvent>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <openssl/ssl.h>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNullNet.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserToken.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzNetMsgCodec.h"
#include "tz/net/TzNodeServer.h"
#include "tz/net/TzSockets.h"
#include "tz/net/TzTls.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRosesRel = "Garden/HTX/Roses/Roses.htx";
constexpr uint32_t kAlwaysModifyRemote = 0x400000;  // user option: read remote topics for update
const char* const kRetry = "Failed to connect to server\nTry again?";
const char* const kWaitQuestion = "DAS243 Continue to wait for reply";

// Two free ports of this process's own (see TzTestPorts.h): a base and the
// one above it, where a node server on that base listens.
int FreeBasePort() { return tz_test::FreePorts(2); }

// The user of the client side: the token is the one of the system logon,
// kept in memory; remote topics are read for update without asking.
class ClientUser : public CTzUser {
public:
    int IsRSOModify() const override { return 1; }
    bool TestUserOpt(uint32_t mask) const override { return (mask & kAlwaysModifyRemote) != 0; }
};

class TestNet : public CTzNullNet {
public:
    // The profile's word for the client, always with the node server's bits.
    uint32_t GetNetOpt(bool) override { return TzLoadNetOpt(*TzGetApp()) | NETOPT_RSO_SERVER | NETOPT_CHECK_USER; }
    void GetComputerName(std::string& name) override { name = "HOST1"; }
    // Fails, noting the cursor that the dial ran under (-1 for none).
    bool DialInternet() override {
        const QCursor* cursor = QApplication::overrideCursor();
        dialCursor = cursor ? cursor->shape() : -1;
        return false;
    }
    int dialCursor = -2;
};

class ClientApp : public CTzKbTestApp {
public:
    ClientApp() { m_user = &user; }
    ~ClientApp() override { DropTables(); }
    CTzNet* GetNet() override { return &net; }
    CTzTaskMgr* GetTaskMgr() override { return &mgr; }
    CTzTaskMgr* GetTMgr() override { return &mgr; }
    void AddThread(CTzTask* task, bool ordinary) override { mgr.AddThread(task, ordinary); }
    int RemoveThread(CTzTask* task) override { return mgr.RemoveThread(task); }
    ClientUser user;
    TestNet net;
    CTzTaskMgr mgr;
};

std::string UserRecord(const std::string& id, const std::string& name, const std::string& rights) {
    return "0<>0<>001<>03/15/24<>12:00:00<>User<>" + id + "<>" + name + "<>" + *TzHashUserToken("secret12") +
           "<>" + rights + "<>\r\n";
}

// A record as the raw server sees it.
struct Record {
    uint32_t type = 0;
    std::string text;
    std::vector<std::string> list1;
};

// A server that speaks TLS and records but is no node server: it answers
// each record it reads with what `answer` gives (nothing for none), on a
// thread of its own, until the peer goes.
class RawServer {
public:
    using Answer = std::function<std::optional<Record>(const Record& request)>;
    RawServer(const std::string& identity, int port, Answer answer) : m_answer(std::move(answer)) {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_listening = bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(m_listen, 4) == 0;
        std::string message;
        m_ctx = tz::net::TzServerContext(identity, message);
        if (m_listening) m_thread = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        shutdown(m_listen, SHUT_RDWR);
        close(m_listen);
        if (m_thread.joinable()) m_thread.join();
    }
    // False when another program holds the port.
    bool Listening() const { return m_listening; }
    std::vector<Record> Received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void Serve() {
        const int fd = accept(m_listen, nullptr, nullptr);
        if (fd < 0 || !m_ctx) return;
        SSL* ssl = SSL_new(m_ctx.get());
        SSL_set_fd(ssl, fd);
        tz::net::TzNetMsgDecoder decoder;
        char buf[4096];
        if (SSL_accept(ssl) == 1) {
            for (;;) {
                const int got = SSL_read(ssl, buf, sizeof buf);
                if (got <= 0) break;
                decoder.Feed(std::string_view(buf, std::size_t(got)));
                for (;;) {
                    CTzNetMsg msg;
                    if (!decoder.Take(msg)) break;
                    const Record request{msg.m_nType, msg.m_strText, msg.m_List1};
                    {
                        std::lock_guard lock(m_mutex);
                        m_received.push_back(request);
                    }
                    if (const std::optional<Record> answer = m_answer(request)) {
                        CTzNetMsg reply;
                        reply.m_nType = answer->type;
                        reply.m_strText = answer->text;
                        reply.m_List1 = answer->list1;
                        const std::string bytes = tz::net::TzEncodeNetMsg(reply);
                        SSL_write(ssl, bytes.data(), int(bytes.size()));
                    }
                }
            }
        }
        SSL_free(ssl);
        close(fd);
    }

    Answer m_answer;
    int m_listen = -1;
    bool m_listening = false;
    tz::net::TzSslCtx m_ctx;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Record> m_received;
};

}  // namespace

class TzNDocClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        std::string roses = m_kb.Read(kRosesRel);
        roses.replace(roses.find(";author:&Owner"), 14, ";author:ann");
        m_kb.Write(kRosesRel, roses);
        m_kb.Write("TzBUsr.utf", UserRecord("ANN", "ann", "YNYNNNYY") +
                                        "0<>0<>002<>03/15/24<>12:00:00<>Group<>Garden<><>ANN<>\r\n");
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_SYSTEM;
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        m_app.WriteProfileInt("Options", "HTXDocOpt", 0x1700106 | TZNDOC_SYSTEM_MEMBER);
        // The client's user after the system logon: the token only in memory.
        m_app.user.SetName("ann");
        m_app.user.SetUserID("ANN");
        m_app.user.SetUserToken("secret12");
        m_app.WriteProfileInt("Options", "NetOpt", 0x2);

        m_identity = TzTestFolder("ndocclt-id");
        fs::create_directories(m_identity);
        tz::net::TzSetServerIdentityFolder(m_identity.string());
        m_previousWindows = TzSetMsgWindowFactory(&m_windows);
        UseBase(FreeBasePort());
        ASSERT_NE(m_base, 0);
        m_app.WriteProfileString("Network", "NetAddr", "127.0.0.1");

        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        ASSERT_GE(added, 2);
    }
    void TearDown() override {
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StopServer();
        m_app.mgr.StopThreads();
        TzSetMsgWindowFactory(m_previousWindows);
        tz::net::TzSetServerIdentityFolder({});
        CTzNDoc::SetReplyPollInterval(std::chrono::milliseconds(100));
        fs::remove_all(m_identity);
    }

    // Runs the user-interface thread's events until the condition holds (bounded).
    static bool PumpUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 3000; ++i) {
            if (condition()) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }

    void UseBase(int base) {
        m_base = base;
        m_app.WriteProfileInt("Network", "NetChatPort", m_base);
    }
    // True once the node server listens: on other ports, when another
    // program took its port meanwhile.
    bool StartServer() {
        bool up = LaunchServer();
        if (!up && m_app.LoggedPrefix("SCS120 StartServer failed in "))
            tz_test::StartOnFreePorts(2, [&](int base) {
                StopServer();
                m_app.ClearLines();
                UseBase(base);
                up = LaunchServer();
                return up || !m_app.LoggedPrefix("SCS120 StartServer failed in ");
            });
        return up;
    }
    // A raw server where the node server of the base would listen: on
    // other ports, when another program took that one.
    std::unique_ptr<RawServer> StartRaw(const RawServer::Answer& answer) {
        std::unique_ptr<RawServer> raw;
        auto start = [&](int base) {
            UseBase(base);
            raw = std::make_unique<RawServer>(m_identity.string(), m_base + 1, answer);
            if (raw->Listening()) return true;
            raw.reset();
            return false;
        };
        if (!start(m_base)) tz_test::StartOnFreePorts(2, start);
        return raw;
    }
    bool LaunchServer() {
        m_server = new CTzNodeServer;
        m_server->SetAutoDelete(false);
        if (!m_server->CreateThread(false)) return false;
        return PumpUntil([&] { return m_app.LoggedPrefix("SBS120 RSO Server has Started.") || m_server->WaitForEnd(0); }) &&
               !m_server->WaitForEnd(0);
    }
    void StopServer() {
        if (!m_server) return;
        m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
        m_server->WaitForEnd(TZ_INFINITE);
        delete m_server;
        m_server = nullptr;
    }
    std::size_t Sessions() {
        m_server->TzLock();
        const std::size_t n = m_server->m_SocketList.size() + m_server->m_TaskList.size();
        m_server->TzUnLock();
        return n;
    }

    // Opens a node of the site's node server in a node view, as the main
    // frame does; the node document, or null when none opened.
    CTzNDoc* OpenRemote(const std::string& site) {
        if (!m_frame->OpenRSOView(site, "Roses", "Remote1", "Roses.htx")) return nullptr;
        return dynamic_cast<CTzNDoc*>(m_frame->GetActiveNodeDoc());
    }
    static void CloseView(CTzNDoc* doc) {
        CView* view = doc->GetNodeView();
        ASSERT_NE(view, nullptr);
        view->GetParentFrame()->SendMessage(WM_CLOSE);
    }
    static int NodeDocuments() {
        const auto docs = AfxGetDocManager()->GetDocuments();
        return static_cast<int>(std::count_if(docs.begin(), docs.end(), [](CDocument* d) { return dynamic_cast<CTzNDoc*>(d) != nullptr; }));
    }
    std::string Site(int base) const { return "127.0.0.1:" + std::to_string(base); }
    bool LoggedContaining(const std::string& part) const {
        const auto lines = m_app.Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.text.find(part) != std::string::npos; });
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("ndocclt")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    ClientApp m_app;
    fs::path m_identity;
    TzHeadlessMsgWindows m_windows;
    TzMsgWindowFactory* m_previousWindows = nullptr;
    int m_base = 0;
    CTzNodeServer* m_server = nullptr;
    CTzMFrameWnd* m_frame = nullptr;
};

// Two node documents of this program share one node server: both log on and
// read the topic; the second, reading it for update, gets "NL" and shows it
// read-only; once the first has replaced and released it, the second may
// read it for update; both leave with the leave notice and their sessions end.
TEST_F(TzNDocClientTest, TwoNodeDocumentsShareATopicOfTheNodeServer) {
    ASSERT_TRUE(StartServer());
    CTzNDoc* first = OpenRemote(Site(m_base));
    ASSERT_NE(first, nullptr);
    CTzNDoc* second = OpenRemote(Site(m_base));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    for (CTzNDoc* doc : {first, second}) {
        EXPECT_NE(doc->GetROSocket(), nullptr);
        EXPECT_TRUE(doc->GetSDoc()->IsRemote());
        EXPECT_EQ(doc->GetSDoc()->GetFileName(), "Roses.htx");
        EXPECT_GT(doc->GetSDoc()->GetLineCount(), 0);
    }
    EXPECT_TRUE(m_app.Logged("DIS143 'Roses' update not allowed by Remote system.")) << "the second got NL";
    EXPECT_FALSE(first->GetSDoc()->IsReadOnly());
    EXPECT_TRUE(second->GetSDoc()->IsReadOnly());
    // The user's token travels in the logon and never reaches the log.
    EXPECT_FALSE(LoggedContaining("secret12"));

    // The first writes the topic back and releases it; the replies come
    // unasked through the socket's notification.
    m_app.ClearLines();
    ASSERT_TRUE(first->GetSDoc()->SendReplaceFile());
    ASSERT_TRUE(first->GetSDoc()->ReleaseReadForUpdate());
    ASSERT_TRUE(PumpUntil([&] { return m_app.Logged("DIS155 Remote LockReleased returned OK."); }));
    EXPECT_TRUE(m_app.Logged("DIS146 Remote Operation 640 returned OK."));

    // Free now: the second reads it for update.
    second->GetSDoc()->SetBusy(true);
    EXPECT_TRUE(second->GetSDoc()->RequestNetFile("Roses.htx", "Roses"));
    EXPECT_FALSE(second->GetSDoc()->IsReadOnly());

    CloseView(first);
    CloseView(second);
    EXPECT_TRUE(PumpUntil([&] { return Sessions() == 0; }));
    EXPECT_TRUE(m_app.LoggedPrefix("SBS142 ann: has left RO session ["));
    EXPECT_TRUE(m_app.Logged("DAS223 RSO Client is Stopping."));
}

// "host:B" names the other system's base port: its node server listens on
// B + 1; a bare host takes "Network"/"NetRSOPort". A port part that is not
// a number, an empty host and "NetOpt" without the client bit are refused
// before any connection.
TEST_F(TzNDocClientTest, TheSiteNamesThePortOrTheProfileDoes) {
    ASSERT_TRUE(StartServer());
    m_app.WriteProfileInt("Network", "NetRSOPort", m_base + 1);
    struct Case {
        std::string site;
        int netOpt;
        bool connects;
        bool unable;  // "DAS222 Unable to start RSO Client."
    } cases[] = {
        {Site(m_base), 0x2, true, false},
        {"127.0.0.1", 0x2, true, false},
        {"127.0.0.1:" + std::to_string(m_base) + "x", 0x2, false, true},
        {":" + std::to_string(m_base), 0x2, false, true},
        {Site(m_base), 0x501, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site + " NetOpt " + std::to_string(c.netOpt));
        m_app.ClearLines();
        m_app.WriteProfileInt("Options", "NetOpt", c.netOpt);
        CTzNDoc doc;
        EXPECT_EQ(doc.GetSDoc()->AccessRSOSite(c.site, "Roses.htx", "Roses", "Remote1"), c.connects);
        EXPECT_EQ(m_app.Logged("DAS222 Unable to start RSO Client."), c.unable);
        ASSERT_EQ(doc.GetROSocket() != nullptr, c.connects);
        if (c.connects) {
            EXPECT_EQ(doc.GetROSocket()->PeerAddress(), "127.0.0.1:" + std::to_string(m_base + 1));
            EXPECT_TRUE(m_app.Logged("DAS222 RSO Client Connect to '127.0.0.1'."));
            doc.StopROClient();
            EXPECT_EQ(doc.GetROSocket(), nullptr);
            EXPECT_FALSE(doc.GetSDoc()->IsRemote());
        } else {
            EXPECT_FALSE(m_app.LoggedPrefix("DAS244"));
        }
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(PumpUntil([&] { return Sessions() == 0; }));
}

// Without a server the user is asked whether to try again: Yes tries, No
// gives up and leaves no socket behind.
TEST_F(TzNDocClientTest, NoToTheRetryQuestionLeavesNoSocket) {
    m_boxes.Answer(IDOK);
    m_boxes.Answer(IDYES);
    m_boxes.Answer(IDOK);
    m_boxes.Answer(IDNO);
    CTzNDoc doc;
    EXPECT_FALSE(doc.StartRSOClient(Site(m_base)));
    EXPECT_EQ(doc.GetROSocket(), nullptr);
    const auto texts = m_boxes.Texts();
    ASSERT_EQ(texts.size(), 4u);
    const std::string failed =
        "DAS244 Start RSO to 127.0.0.1 port " + std::to_string(m_base + 1) + " failed in Connect with RC '";
    EXPECT_EQ(texts[0].rfind(failed, 0), 0u) << texts[0];
    EXPECT_EQ(texts[1], kRetry);
    EXPECT_EQ(texts[3], kRetry);
    EXPECT_EQ(doc.GetSendCount(), 0);
}

// A server whose answer to the logon is no logon reply: the node view closes
// (which ends the session with the leave notice), though the open itself
// reports success.
TEST_F(TzNDocClientTest, AReplyThatIsNoLogonReplyClosesTheNodeView) {
    const std::unique_ptr<RawServer> raw = StartRaw([](const Record& request) -> std::optional<Record> {
        if (request.type != LOGON_REQ) return std::nullopt;
        return Record{GET_FILE, "Roses.htx", {}};
    });
    ASSERT_NE(raw, nullptr);
    CTzNDoc* doc = OpenRemote(Site(m_base));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetActiveNodeDoc() == nullptr; }));
    ASSERT_TRUE(PumpUntil([&] { return raw->Received().size() == 2; }));
    const auto received = raw->Received();
    EXPECT_EQ(received[0].type, LOGON_REQ);
    ASSERT_EQ(received[0].list1.size(), 7u);
    EXPECT_EQ(received[0].list1[1], "secret12");
    EXPECT_EQ(received[0].list1[2], "ann");
    EXPECT_EQ(received[0].list1[3], "ANN");
    EXPECT_EQ(received[0].list1[5], "Modify");
    EXPECT_EQ(received[0].list1[6], "HOST1");
    EXPECT_EQ(received[1].type, CLOSE_REQ);
    EXPECT_EQ(received[1].text.rfind("ann: has left RO session [", 0), 0u) << received[1].text;
}

// A reply that does not come: after each 200 polls the user is asked; No
// ends the wait and closes the connection, so that a late reply is never
// taken for a later request; the start then fails.
TEST_F(TzNDocClientTest, NoToTheWaitQuestionClosesTheConnection) {
    CTzNDoc::SetReplyPollInterval(std::chrono::milliseconds(1));
    const std::unique_ptr<RawServer> raw = StartRaw([](const Record&) { return std::optional<Record>(); });
    ASSERT_NE(raw, nullptr);
    m_boxes.Answer(IDYES);
    m_boxes.Answer(IDNO);
    CTzNDoc doc;
    EXPECT_FALSE(doc.GetSDoc()->AccessRSOSite(Site(m_base), "Roses.htx", "Roses", "Remote1"));
    EXPECT_EQ(doc.GetROSocket(), nullptr);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{kWaitQuestion, kWaitQuestion}));
    EXPECT_TRUE(m_app.LoggedPrefix("DAX243 Receive Timeout on ROSocket ["));
    EXPECT_TRUE(m_app.Logged("DAX239 RecvNetMsg failed."));
    // Sending after the close fails without counting.
    CTzNetMsg msg;
    EXPECT_FALSE(doc.SendNetMsg(&msg));
    EXPECT_EQ(doc.GetSendCount(), 1);
}

// With TZOPT_RSO_USER_CHECK the node server's counts reach the main frame's
// status bar from the server's thread.
TEST_F(TzNDocClientTest, TheNodeServerShowsItsSessionsInTheMainFramesPanes) {
    m_app.m_options |= TZOPT_RSO_USER_CHECK;
    ASSERT_TRUE(StartServer());
    CTzNDoc doc;
    ASSERT_TRUE(doc.GetSDoc()->AccessRSOSite(Site(m_base), "Roses.htx", "Roses", "Remote1"));
    CStatusBar& bar = m_frame->GetStatusBar();
    EXPECT_TRUE(PumpUntil([&] { return bar.GetPaneText(2) == "S =  1"; })) << bar.GetPaneText(2);
    EXPECT_EQ(bar.GetPaneText(1), " 1");
    doc.StopROClient();
}

// A refused logon and a file the server does not have both fail the open:
// no node document stays, and the session ends with the leave notice.
TEST_F(TzNDocClientTest, ARefusedLogonOrAMissingFileFailsTheOpen) {
    ASSERT_TRUE(StartServer());
    const struct {
        const char* token;
        const char* file;
        const char* box;
    } cases[] = {
        {"wrong", "Roses.htx", "DIS142 Logon rejected by Remote system!"},
        {"secret12", "Nowhere.htx", "DIS143 'Nowhere' not found on Remote system!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        m_app.ClearLines();
        m_app.user.SetUserToken(c.token);
        EXPECT_FALSE(m_frame->OpenRSOView(Site(m_base), "Roses", "Remote1", c.file));
        const auto texts = m_boxes.Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.box), texts.end()) << ::testing::PrintToString(texts);
        EXPECT_TRUE(PumpUntil([&] { return NodeDocuments() == 0 && Sessions() == 0; }));
    }
    EXPECT_TRUE(m_app.LoggedPrefix("SBS142 ann: has left RO session ["));
}

// Dialling runs under the main frame's wait cursor; a send puts the wait
// cursor on the node view, and the next receive takes it off.
TEST_F(TzNDocClientTest, WaitCursorsCoverTheDialAndAnAwaitedReply) {
    m_app.WriteProfileInt("Options", "NetOpt", 0x2 | 0x4);
    {
        CTzNDoc doc;
        EXPECT_FALSE(doc.StartRSOClient(Site(m_base)));
    }
    EXPECT_EQ(m_app.net.dialCursor, Qt::WaitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    m_app.WriteProfileInt("Options", "NetOpt", 0x2);
    ASSERT_TRUE(StartServer());
    CTzNDoc* doc = OpenRemote(Site(m_base));
    ASSERT_NE(doc, nullptr);
    QWidget* view = doc->GetNodeView()->GetWidget();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor));
    doc->GetSDoc()->SetBusy(true);  // the reply is read below, not by the notification
    CTzNetMsg msg;
    msg.m_strPeer = "Clt";
    msg.m_nType = GET_GROUP_LIST;
    ASSERT_TRUE(doc->SendNetMsg(&msg));
    EXPECT_TRUE(view->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(view->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(doc->RecvNetMsg(&msg));
    EXPECT_FALSE(view->testAttribute(Qt::WA_SetCursor));
    doc->GetSDoc()->SetBusy(false);
    CloseView(doc);
}
