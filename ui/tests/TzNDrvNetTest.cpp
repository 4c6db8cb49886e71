// The network test driver against a real node server on 127.0.0.1 over
// TLS, on a copy of the sample knowledge base: the driver window plays the
// four-record script (limit 2; open a session to the system "Alpha" on node
// Intro of Notes.htx; go to node Details; close the session) through its
// node document's client, found through the system name table.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <filesystem>
#include <string>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzChatTestKit.h"
#include "TzTestPorts.h"
#include "TzKbBuilder.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzAppWindows.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzUserToken.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzNodeServer.h"
#include "tz/net/TzTls.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNDrv.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBoundMs = 30000;  // a bound for waiting, never a timing claim

std::string Record(const std::string& action, const std::string& p8 = {}, const std::string& p9 = {},
                   const std::string& p10 = {}) {
    return "0<>0<>001<>12/15/26<>10:00<>RSO<>" + action + "<>" + p8 + "<>" + p9 + "<>" + p10 + "<>\r\n";
}

std::string NotesTopic() {
    TzTopicText t;
    t.Node("Intro", {TzTopicText::Title("Introduction"), ";cdate:06/01/24", "Notes begin here."});
    t.Node("Details", {TzTopicText::Title("The details"), ";cdate:06/02/24", "Notes go on here."});
    return t.Bytes();
}

// A base port whose next port is free too, of this process's own (see
// TzTestPorts.h): the node server listens on the one above the base.
int FreeBasePort() { return tz_test::FreePorts(2); }

}  // namespace

class TzNDrvNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_kb.Write("Garden/HTX/Garden/Notes.htx", NotesTopic());
        m_kb.Write("Garden/HTX/Garden/Drive.xtx", NotesTopic());
        m_kb.Write("TzBUsr.utf", "0<>0<>001<>03/15/24<>12:00:00<>User<>ANN<>ann<>" + *TzHashUserToken("secret12") +
                                     "<>YNYNNNYY<>\r\n0<>0<>002<>03/15/24<>12:00:00<>Group<>Garden<><>ANN<>\r\n");
        m_app.m_baseDir = m_kb.Base();
        m_app.m_options |= TZOPT_SYSTEM;
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
        ASSERT_TRUE(m_app.MakeLinkTable().LoadLinkList());
        AddToFileTable("Notes.htx", "Garden.top");
        m_app.WriteProfileInt("Options", "HTXDocOpt", 0x1700106 | TZNDOC_SYSTEM_MEMBER);
        // The user after the system logon: the token only in memory.
        m_app.m_ann.SetName("ann");
        m_app.m_ann.SetUserID("ANN");
        m_app.m_ann.SetUserToken("secret12");

        m_identity = TzTestFolder("ndrvnet-id");
        fs::create_directories(m_identity);
        tz::net::TzSetServerIdentityFolder(m_identity.string());
        m_previousWindows = TzSetMsgWindowFactory(&m_windows);
        UseBase(FreeBasePort());
        ASSERT_NE(m_base, 0);
        // Node documents may connect; the node server checks its users.
        m_app.WriteProfileInt("Options", "NetOpt", static_cast<int>(0x2 | NETOPT_RSO_SERVER | NETOPT_CHECK_USER));
        m_app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
        m_app.m_mgr = &m_mgr;
        m_app.m_net = &m_net;
        m_net.GetNetOpt(true);

        m_frame = new CTzMFrameWnd;
        ASSERT_TRUE(m_frame->LoadFrame(128, 0x00CF8000));
        AfxSetMainWnd(m_frame);
        m_app.SetMainFrame(m_frame);
        m_frame->GetWidget()->resize(1200, 800);
        m_frame->GetWidget()->show();
        static const int added = TzProgramWindows().AddDocTemplates(TzDocTemplateSpecs());
        (void)added;
    }
    void TearDown() override {
        AfxGetDocManager()->CloseAllDocuments();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        Settle();
        StopServer();
        m_mgr.StopThreads();
        TzSetMsgWindowFactory(m_previousWindows);
        tz::net::TzSetServerIdentityFolder({});
        fs::remove_all(m_identity);
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    // The file joins the file table in the folder of a file it holds.
    void AddToFileTable(const std::string& name, const std::string& neighbour) {
        CTzF* files = m_app.GetFileTable();
        CTzF::Position pos{};
        CTzFLE* known = files->FindByName(neighbour, pos);
        ASSERT_NE(known, nullptr);
        CTzFLE entry;
        entry.m_strName = name;
        entry.m_nDID = known->m_nDID;
        ASSERT_TRUE(files->AddFile(entry));
    }
    // The server's base port, and the system Alpha of the system name
    // table at it.
    void UseBase(int base) {
        m_base = base;
        m_app.WriteProfileInt("Network", "NetChatPort", m_base);
        m_kb.Write("NetTable.dbf",
                   "0<>0<>001<>12/15/26<>10:00<>SNT<>Alpha<>127.0.0.1:" + std::to_string(m_base) + "<>\r\n");
    }
    // True once the server listens: on other ports, when another program
    // took its port meanwhile.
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
    bool LaunchServer() {
        m_server = new CTzNodeServer;
        m_server->SetAutoDelete(false);
        if (!m_server->CreateThread(false)) return false;
        return TzPumpUntil([&] { return m_app.LoggedPrefix("SBS120 RSO Server has Started.") || m_server->WaitForEnd(0); },
                           kBoundMs) &&
               !m_server->WaitForEnd(0);
    }
    void StopServer() {
        if (!m_server) return;
        m_server->PostThreadMessage(WM_TZ_SERVER_COMMAND, SRV_CMD_STOP, 0);
        m_server->WaitForEnd(TZ_INFINITE);
        delete m_server;
        m_server = nullptr;
    }
    CTzNDrv* Open(const std::string& script) {
        m_kb.Write("NScript.dbf", script);
        CDocument* doc = AfxGetDocManager()->OpenDocumentFile("C:\\KB1\\Garden\\HTX\\Garden\\Drive.xtx");
        if (!doc) return nullptr;
        Settle();
        for (CView* v : doc->GetViews())
            if (auto* d = dynamic_cast<CTzNDrv*>(v)) return d;
        return nullptr;
    }
    // One tick of the step timer, the step it posts and the pauses it starts.
    // The test alone drives the steps: the window's own two-second timer
    // would add steps of its own on a slow machine.
    void Tick(CTzNDrv& view) {
        view.KillTimer(CTzNDrv::kStepTimerId);
        view.OnTimer(CTzNDrv::kStepTimerId);
        Settle();
        ASSERT_TRUE(TzPumpUntil([&] { return !view.Script().IsPaused(); }, kBoundMs));
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("ndrvnet")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    tz_chat_test::App m_app;
    CTzTaskMgr m_mgr;
    CTzNetManager m_net;
    fs::path m_identity;
    TzHeadlessMsgWindows m_windows;
    TzMsgWindowFactory* m_previousWindows = nullptr;
    int m_base = 0;
    CTzNodeServer* m_server = nullptr;
    CTzMFrameWnd* m_frame = nullptr;
};

// Six actions in two cycles: each cycle logs on to Alpha's node server,
// reads Notes.htx at Intro, goes to Details in it and leaves again.
TEST_F(TzNDrvNetTest, FourRecordScriptRunsTwoCyclesAgainstTheNodeServer) {
    ASSERT_TRUE(StartServer());
    CTzNDrv* view = Open(Record("Set Limit", "2") + Record("Open Session", "Alpha", "Notes.htx", "Intro") +
                         Record("Next", "Notes.htx", "Details") + Record("Close Session"));
    ASSERT_NE(view, nullptr);
    auto* ndoc = dynamic_cast<CTzNDoc*>(view->GetDocument());
    ASSERT_NE(ndoc, nullptr);
    ASSERT_TRUE(m_frame->OnCmdMsg(33205, TzCmdCall::Run, nullptr));

    Tick(*view);  // limit, then the session opens on Intro
    ASSERT_NE(ndoc->GetROSocket(), nullptr) << m_boxes.Texts().size();
    EXPECT_TRUE(ndoc->GetSDoc()->IsRemote());
    EXPECT_EQ(ndoc->GetSDoc()->GetFileName(), "Notes.htx");
    EXPECT_EQ(view->m_strNodeName, "Intro");
    EXPECT_EQ(view->GetParentFrame()->GetWindowText(), "Alpha:Introduction 06/01/24");
    for (int n = 0; n < 20 && view->Script().m_bRunning; ++n) Tick(*view);

    EXPECT_FALSE(view->Script().m_bRunning);
    EXPECT_TRUE(m_app.Logged("IBS130 Script complete with 2 cycle(s)."));
    EXPECT_EQ(view->Script().m_nActions, 6u);
    EXPECT_EQ(view->Script().m_nCycle, 2u);
    EXPECT_EQ(ndoc->GetROSocket(), nullptr);
    EXPECT_EQ(view->m_strNodeName, "Details");
    const std::string screen = view->Screen().ScreenBuffer();
    int opened = 0;
    for (std::size_t at = screen.find("IBS122 [ 2] Open RSO Client Session to 'Alpha'"); at != std::string::npos;
         at = screen.find("IBS122 [ 2]", at + 1))
        ++opened;
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(screen.find("IBS130 Script complete with 2 cycle(s).") != std::string::npos);
    EXPECT_TRUE(m_boxes.Texts().empty());
}
