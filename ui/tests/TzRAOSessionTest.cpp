// A whole remote-administration session in one process on the offscreen
// platform: the console document (template 253) starts the RAO server, the
// administered side's session log (template 225, remote support allowed)
// starts the client thread, which logs on both ways over TLS on 127.0.0.1;
// then the console's operations with the stand-in operations library, the
// configuration table, "Modify Remote Environment", the client's stop and
// the console's close with the two logs kept in their files.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ProcessStateGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNetTestKit.h"
#include "TzNullFrame.h"
#include "TzTestFiles.h"
#include "TzProgramWindows.h"
#include "TzQtTestApp.h"
#include "TzTestFolder.h"
#include "TzTestPorts.h"
#include "tz/core/TzAppWindows.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzOwner.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/net/TzNTask.h"
#include "tz/net/TzNetManager.h"
#include "tz/net/TzRAOClient.h"
#include "tz/net/TzSocket.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/remote/TzRAOCD.h"
#include "tz/ui/remote/TzRAOSD.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

constexpr unsigned kBoundMs = 60000;  // a bound for waiting, never a timing claim

// The first of three free ports of this process's own (see TzTestPorts.h):
// the remote administration listens on the third.
int FreeBasePort() { return tz_test::FreePorts(3); }

// The application of both workstations: its thread is the user-interface
// thread, which runs the named processes of the operations library and
// answers the client thread, as the program's application does.
class SessionApp : public CTzKbUserApp, public TzMessageTarget {
public:
    CTzNet* GetNet() override { return net; }
    CTzTaskMgr* GetTaskMgr() override { return &mgr; }
    CTzTaskMgr* GetTMgr() override { return &mgr; }
    void AddThread(CTzTask* task, bool ordinary) override { mgr.AddThread(task, ordinary); }
    int RemoveThread(CTzTask* task) override { return mgr.RemoveThread(task); }
    bool TestSystemState(uint32_t bits) override { return (state & bits) != 0; }
    bool PostAppCommand(unsigned command, intptr_t arg) override {
        return QMetaObject::invokeMethod(
            qApp, [this, command, arg] { if (command == APP_CMD_STOP_RAO_CLIENT) mgr.OnAppCommand(arg); },
            Qt::QueuedConnection);
    }
    bool PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        if (message != WM_TZ_NET_MESSAGE || wParam != NET_RUN_PROCESS) return false;
        auto* msg = reinterpret_cast<CTzNetMsg*>(lParam);
        return QMetaObject::invokeMethod(qApp, [this, msg] { RunProcess(NET_RUN_PROCESS, msg); }, Qt::QueuedConnection);
    }
    void RunProcess(unsigned, CTzNetMsg* msg) override {
        plugins.CallDll("TzBDLL05", msg->m_strText, msg);
        msg->m_nType += 1;
        CTzThread* client = net ? net->GetRAOClient() : nullptr;
        if (!client || !client->PostThreadMessage(WM_TZ_NET_MESSAGE, NET_RUN_PROCESS, reinterpret_cast<TzLParam>(msg)))
            delete msg;
    }

    // With routeDlls the plug-ins' own calls of plug-ins reach the folder too.
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return routeDlls ? plugins.CallDll(plugin, exportName, arg) : CTzKbUserApp::CallDll(plugin, exportName, arg);
    }

    CTzNet* net = nullptr;
    CTzTaskMgr mgr;
    CTzDLMList plugins;
    uint32_t state = 0;
    bool routeDlls = false;
};

std::string Field(const std::string& record, int n) {
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) at = record.find("<>", at) + 2;
    return record.substr(at, record.find("<>", at) - at);
}

Lines Split(const std::string& text) {
    Lines lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

class TzRAOSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        TzTestQApp();
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        m_app.m_ann.SetUserID("ANN");
        m_app.m_ann.SetUserToken("secret12");
        m_identity = TzTestFolder("raosess-id");
        fs::create_directories(m_identity);
        tz::net::TzSetServerIdentityFolder(m_identity.string());
        m_previousPlugins = TzGetPluginDir();
        TzSetPluginDir(TZ_RAO_TEST_PLUGIN_DIR);
        UseBase(FreeBasePort());
        ASSERT_NE(m_base, 0);
        m_app.WriteProfileString("Network", "NetAddr", "127.0.0.1");
        m_app.WriteProfileString("Network", "NetChatSrvr", "127.0.0.1");
        m_app.WriteProfileInt("Options", "NetOpt", static_cast<int>(NETOPT_RAO_SERVER));
        m_net = std::make_unique<CTzNetManager>();
        m_app.net = m_net.get();
        m_previousChooser = TzSetRAONameChooser([](const std::vector<std::string>& names, std::string& chosen) {
            chosen = names.empty() ? std::string() : names.front();
            return true;
        });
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
        if (m_net) m_net->StopAllServers();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app.SetMainFrame(nullptr);
        Settle();
        m_app.mgr.StopThreads();
        m_app.net = nullptr;
        m_net.reset();
        TzSetRAONameChooser(m_previousChooser);
        TzSetPluginDir(m_previousPlugins);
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
    template <class Doc>
    Doc* Open(const std::string& path) {
        CDocument* doc = AfxGetDocManager()->OpenDocumentFile(path);
        Settle();
        return dynamic_cast<Doc*>(doc);
    }
    // The client reaches the remote administration at base + 2.
    void UseBase(int base) {
        m_base = base;
        m_app.WriteProfileInt("Network", "NetChatPort", m_base);
        m_app.WriteProfileInt("Network", "NetRAOPort", m_base + 2);
    }
    // The console with its remote administration server listening; when
    // another program took the port meanwhile, opened again on other ports.
    CTzRAOSDoc* OpenConsole() {
        const char* const taken = "SCS120 StartServer failed in ";
        CTzRAOSDoc* console = nullptr;
        auto open = [&](int base) {
            UseBase(base);
            console = Open<CTzRAOSDoc>("C:\\KB1\\Remote01.rop");
            if (!console || !console->GetRAOView()) return true;  // the caller fails
            TzPumpUntil([&] { return m_app.Logged("SDS120 RAO Server is Starting.") || m_app.LoggedPrefix(taken); },
                        kBoundMs);
            if (!m_app.LoggedPrefix(taken)) return true;
            AfxGetDocManager()->CloseAllDocuments();
            m_net->StopAllServers();
            Settle();
            m_app.ClearLines();
            console = nullptr;
            return false;
        };
        if (!open(m_base)) tz_test::StartOnFreePorts(3, open);
        return console;
    }
    // The console, then the administered side with remote support allowed;
    // both logons done.
    CTzRAOCDoc* StartSession() {
        m_console = OpenConsole();
        if (!m_console || !m_console->GetRAOView()) return nullptr;
        if (!TzPumpUntil([&] { return m_app.Logged("SDS120 RAO Server is Starting."); }, kBoundMs)) return nullptr;
        m_app.state = 0x2;
        auto* administered = Open<CTzRAOCDoc>("C:\\KB1\\TzBRAO00.ra0");
        if (!administered || !ConsoleShows("KYS131 Logon accepted by Client system.")) return nullptr;
        return administered;
    }
    static int EditorsOf(CDocument* doc) {
        const CRuntimeClass* editor = CRuntimeClass::FromName("CTzFEdit");
        int n = 0;
        for (CView* view : doc->GetViews()) n += editor && view->IsKindOf(editor) ? 1 : 0;
        return n;
    }
    Lines ConsoleLines() { return Split(m_console->GetRAOView()->LogText()); }
    bool ConsoleShows(const std::string& line) {
        return TzPumpUntil([&] { return Has(ConsoleLines(), line); }, kBoundMs);
    }
    bool ConsoleShowsPrefix(const std::string& prefix) {
        return TzPumpUntil(
            [&] {
                for (const std::string& line : ConsoleLines())
                    if (line.rfind(prefix, 0) == 0) return true;
                return false;
            },
            kBoundMs);
    }

    TzProcessStateGuard m_state;
    TzKbBuilder m_kb{TzTestFolder("raosess")};
    TzQtUiLoop m_loop;
    TzScriptedAnswerer m_boxes;
    SessionApp m_app;
    std::unique_ptr<CTzNetManager> m_net;
    fs::path m_identity;
    std::string m_previousPlugins;
    TzRAONameChooser m_previousChooser;
    CTzMFrameWnd* m_frame = nullptr;
    CTzRAOSDoc* m_console = nullptr;
    int m_base = 0;
};

TEST_F(TzRAOSessionTest, AConsoleAdministersAWorkstationAndBothKeepTheirLogs) {
    m_console = OpenConsole();
    ASSERT_NE(m_console, nullptr);
    ASSERT_NE(m_console->GetRAOView(), nullptr);
    EXPECT_EQ(m_console->GetClientName(), "Remote01");
    ASSERT_TRUE(TzPumpUntil([&] { return m_app.Logged("SDS120 RAO Server is Starting."); }, kBoundMs));
    EXPECT_TRUE(Has(ConsoleLines(), "Wait for RAO Client to Logon."));

    // The administered side, with remote support allowed: no question.
    m_app.state = 0x2;
    auto* administered = Open<CTzRAOCDoc>("C:\\KB1\\TzBRAO00.ra0");
    ASSERT_NE(administered, nullptr);
    EXPECT_TRUE(m_boxes.Texts().empty());
    ASSERT_TRUE(ConsoleShows("KYS128 Logon Accepted for ann."));
    ASSERT_TRUE(ConsoleShows("KYS131 Logon accepted by Client system."));

    // The environment: 33 lines, the table, then the system files.
    m_console->OnGetEnvironment();
    ASSERT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned GetEnvironment."));
    ASSERT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned GetSystemFiles."));
    const Lines lines = ConsoleLines();
    EXPECT_TRUE(Has(lines, "03 - Organization .........: Value 03"));
    EXPECT_TRUE(Has(lines, "15 - User Password ........: ********"));
    EXPECT_TRUE(Has(lines, "21 - Allow Author functions: Value 21"));
    EXPECT_TRUE(Has(lines, "33 - System directory .....: " + m_kb.Base()));
    EXPECT_TRUE(Has(lines, "02 - User Table Address ...: " + m_kb.Base() + "TzBUsr.utf"));
    EXPECT_TRUE(Has(lines, "08 - Group Entry ..........: " + m_kb.Base() + "Users.gac"));
    const Lines table = Split(m_kb.Read("RAO/Remote01.RA1"));
    ASSERT_EQ(table.size(), 33u);
    const std::string when = Field(table[0], 4) + "<>" + Field(table[0], 5);
    for (int n = 1; n <= 33; ++n) {
        char id[8];
        std::snprintf(id, sizeof id, "%03d", n);
        std::string value = n == 15 || n == 18 ? "********" : n == 33 ? m_kb.Base() : "Value " + std::string(id + 1);
        EXPECT_EQ(table[n - 1], "0<>0<>" + std::string(id) + "<>" + when + "<>RAOC<>" + TzRAOEnvironmentLabel(n) +
                                    "<>" + value + "<>");
    }
    EXPECT_EQ(TzRAOEnvironmentLabel(3), "03 - Organization .........: ");
    EXPECT_EQ(TzRAOEnvironmentLabel(25), "25 - Allow Event scheduling: ");

    // The status runs on the application thread.
    m_console->GetRAOView()->OnDisplayStatus();
    ASSERT_TRUE(ConsoleShows("TzB Status OK"));
    EXPECT_TRUE(Has(ConsoleLines(),
                    "Thread " + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()))));

    // An edited item 3 and an inactive record 5 go back by position; the
    // secrets stay as they are and are not left in clear in the table.
    std::string edited;
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::string record = table[i];
        if (i == 2) record.replace(record.find("Value 03"), 8, "New Org");
        if (i == 4) {
            record[0] = '1';
            record.replace(record.find("Value 05"), 8, "Ignored");
        }
        if (i == 14) record.replace(record.find("********"), 8, "pass1234");
        edited += record + "\r\n";
    }
    m_kb.Write("RAO/Remote01.RA1", edited);
    ASSERT_NE(m_kb.Read("RAO/Remote01.RA1").find("New Org"), std::string::npos) << edited.substr(0, 300);
    ASSERT_TRUE(m_console->GetRAOView()->OnModifyEnvironment());
    ASSERT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned ModifyEnvironment."));
    EXPECT_EQ(m_app.GetProfileString("RAOTest", "Item03", ""), "New Org");
    EXPECT_EQ(m_app.GetProfileString("RAOTest", "Item05", ""), "Value 05");
    EXPECT_EQ(m_app.GetProfileString("RAOTest", "Item06", ""), "Value 06");
    EXPECT_EQ(m_app.GetProfileString("RAOTest", "Item15", ""), "pass1234");
    EXPECT_EQ(m_app.GetProfileString("RAOTest", "Item18", ""), "");
    EXPECT_EQ(Field(Split(m_kb.Read("RAO/Remote01.RA1"))[14], 8), "********");

    // "Request RAO Client to Stop": No sends nothing, Yes stops the client
    // and closes the session log, which keeps its lines.
    m_boxes.Answer(IDNO);
    m_console->OnStopClient();
    EXPECT_TRUE(m_net->IsRAOClientRunning());
    m_boxes.Answer(IDYES);
    m_console->OnStopClient();
    ASSERT_TRUE(TzPumpUntil([&] { return !m_net->IsRAOClientRunning() && !m_net->GetThread(CTzNetManager::kRAOClient); },
                            kBoundMs));
    Settle();
    const Lines clientLog = Split(m_kb.Read("TzBRAO00.ra0"));
    EXPECT_TRUE(Has(clientLog, "KYS129 Logon accepted by Server system."));
    EXPECT_TRUE(Has(clientLog, "KYS127 Logon Accepted for ann."));
    EXPECT_TRUE(Has(clientLog, "KYS125 Process 'DisplayTzBStatus' is being run now."));

    // A new session of the administered side; closing the console tells it,
    // and with remote support allowed it ends its session itself.
    m_app.ClearLines();
    administered = Open<CTzRAOCDoc>("C:\\KB1\\TzBRAO00.ra0");
    ASSERT_NE(administered, nullptr);
    ASSERT_TRUE(TzPumpUntil([&] { return m_app.Logged("DIS147 Logon accepted by Client system."); }, kBoundMs));

    // Closing the console stops the server and keeps its log.
    CFrameWnd* frame = m_console->GetRAOView()->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_CLOSE);
    Settle();
    m_console = nullptr;
    ASSERT_TRUE(TzPumpUntil([&] { return m_app.Logged("SDS127 RAO Server is Stopping."); }, kBoundMs));
    const Lines consoleLog = Split(m_kb.Read("Remote01.rop"));
    EXPECT_TRUE(Has(consoleLog, "Wait for RAO Client to Logon."));
    EXPECT_TRUE(Has(consoleLog, "KYS131 Logon accepted by Client system."));
    EXPECT_TRUE(Has(consoleLog, "VUS120 Remote Operation 129 returned ModifyEnvironment."));
    ASSERT_TRUE(TzPumpUntil([&] { return !m_net->GetThread(CTzNetManager::kRAOClient); }, kBoundMs));
    Settle();
    EXPECT_TRUE(Has(Split(m_kb.Read("TzBRAO00.ra0")), "KYS133 RAO Server is stopping"));
}

TEST_F(TzRAOSessionTest, WithoutConsentNoSessionLogOpensAndNoClientStarts) {
    m_boxes.Answer(IDNO);
    EXPECT_EQ(Open<CTzRAOCDoc>("C:\\KB1\\TzBRAO00.ra0"), nullptr);
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0],
              "DKS120  Do you authorize a Remote user to Read/Modify Files\n \ton this Knowledge System?");
    EXPECT_FALSE(m_net->GetThread(CTzNetManager::kRAOClient));
    EXPECT_TRUE(AfxGetDocManager()->GetDocuments().empty());
}

TEST_F(TzRAOSessionTest, AFailedConnectionIsShownInTheSessionLog) {
    // Nobody listens; with remote support allowed no box is shown.
    m_app.state = 0x2;
    auto* administered = Open<CTzRAOCDoc>("C:\\KB1\\TzBRAO00.ra0");
    ASSERT_NE(administered, nullptr);
    CTzRAOCV* view = administered->GetLogView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(TzPumpUntil([&] { return Has(Split(view->LogText()), "SES125 The connection to the RAO Server failed."); },
                            kBoundMs));
    const Lines lines = Split(view->LogText());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("SES125 Start RO Client failed in Connect with RC '", 0), 0u);
    EXPECT_TRUE(m_boxes.Texts().empty());
}

// The session log's own commands: its context menu, "Close File" (the log
// stays in its file) and its colours, which follow the user's display
// option; the main frame's "Begin RAO Session" opens it under its switch.
TEST_F(TzRAOSessionTest, TheSessionLogsMenuCloseFileColoursAndTheFramesBeginCommand) {
    std::unique_ptr<QMenu> menu(CTzRAOLogView::BuildLogMenu());
    ASSERT_NE(menu, nullptr);
    std::vector<unsigned> ids;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) ids.push_back(action->data().toUInt());
    EXPECT_EQ(ids, (std::vector<unsigned>{57634, 32883, 32886, 33119, 33135, 33267}));

    // Nobody listens, which leaves the log open; the switch is off first.
    m_app.state = 0x2;
    m_frame->OnBeginRAOSessionMsg(0, 0);
    Settle();
    EXPECT_TRUE(AfxGetDocManager()->GetDocuments().empty());
    m_app.m_options |= TZOPT_RAO_SESSION;
    struct Case {
        uint32_t displayOption;
        tz::screen::ColorRef back;
    };
    for (const Case& c : {Case{0, tz::screen::kWhite}, Case{2, 0xD3D3D3}}) {
        SCOPED_TRACE(c.displayOption);
        m_app.m_ann.SetNDocOpt(2, c.displayOption);
        m_frame->OnBeginRAOSessionMsg(0, 0);
        Settle();
        ASSERT_EQ(AfxGetDocManager()->GetDocuments().size(), 1u);
        auto* log = dynamic_cast<CTzRAOCDoc*>(AfxGetDocManager()->GetDocuments().front());
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(log->GetPathName(), m_kb.Base() + "TzBRAO00.ra0");
        CTzRAOCV* view = log->GetLogView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Screen().Colors().text, tz::screen::kBlack);
        EXPECT_EQ(view->Screen().Colors().back, c.back);
        ASSERT_TRUE(TzPumpUntil([&] { return Has(Split(view->LogText()), "SES125 The connection to the RAO Server failed."); },
                                kBoundMs));
        ASSERT_TRUE(log->OnCmdMsg(57602, TzCmdCall::Run, nullptr));
        Settle();
        EXPECT_TRUE(AfxGetDocManager()->GetDocuments().empty());
        EXPECT_EQ(Split(m_kb.Read("TzBRAO00.ra0")).front(), "SES125 The connection to the RAO Server failed.");
    }
}

// "Open File" and "Edit Topic File": the request goes to the administered
// side, which reads the file (held for update only when the administrator
// chose to modify) and answers; the file arrives in the console's topic
// document and the topic-file editor opens on it, once.
TEST_F(TzRAOSessionTest, TheConsoleOpensTheAdministeredSystemsFilesInTheFileEditor) {
    CTzRAOCDoc* administered = StartSession();
    ASSERT_NE(administered, nullptr);
    CTzRAOSV* view = m_console->GetRAOView();
    CTzSDoc* sdoc = m_console->GetSDoc();

    // The system file of "Open File" is not in this knowledge base.
    m_console->OnOpenFile();
    ASSERT_TRUE(ConsoleShows("DIS146 Remote Operation 257 returned NF."));
    EXPECT_EQ(EditorsOf(m_console), 0);

    // Without the modify question confirmed: a plain read, which stays in
    // the console's topic document (the editor wants the file held).
    const std::string topic = m_kb.Base() + "Garden\\HTX\\Roses\\Roses.htx";
    const Lines fileLines = Split(m_kb.Read("Garden/HTX/Roses/Roses.htx"));
    view->m_lstFiles = {topic, m_kb.Base() + "TzB.PTH"};
    view->OnEditTopicFile();
    const int extended = static_cast<int>(NETMSG_EXTENDED);
    ASSERT_TRUE(ConsoleShows(TzFormat("DIS146 Remote Operation %d returned %s.", 257 | extended, topic.c_str())));
    EXPECT_EQ(sdoc->GetLineCount(), static_cast<int>(fileLines.size()));
    EXPECT_FALSE(sdoc->IsFileLocked());
    EXPECT_EQ(EditorsOf(m_console), 0);

    // Confirmed: read for update, twice, which the administered side
    // reports; the file stays held.
    sdoc->SetMode(0, SDOC_MODE_MODIFY_CONFIRMED);
    for (int request = 1; request <= 2; ++request) {
        view->OnEditTopicFile();
        const std::string arrived = TzFormat("DIS146 Remote Operation %d returned %s.", 385 | extended, topic.c_str());
        ASSERT_TRUE(TzPumpUntil(
            [&] {
                const Lines lines = ConsoleLines();
                return std::count(lines.begin(), lines.end(), arrived) == request;
            },
            kBoundMs));
        EXPECT_TRUE(sdoc->IsFileLocked());
    }
    // The editor holds the file the session read for update: it stays open
    // on the remote file's lines.
    Settle();
    ASSERT_EQ(EditorsOf(m_console), 1);
    for (CView* editor : m_console->GetViews())
        if (editor->IsKindOf(CRuntimeClass::FromName("CTzFEdit")))
            EXPECT_EQ(editor->GetParentFrame()->GetWindowText(), "File Edit: Roses.htx");
    CTzRAOCV* log = administered->GetLogView();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(TzPumpUntil(
        [&] { return Has(Split(log->LogText()), "KYS124 File '" + topic + "' requested with Read For Update."); },
        kBoundMs));
    EXPECT_TRUE(m_boxes.Texts().size() == 1u) << m_boxes.Texts().back();  // only the missing system file
}

// "Edit Configuration" asks, then runs the text editor on the client's
// configuration table; No runs nothing.
TEST_F(TzRAOSessionTest, EditConfigurationRunsTheTextEditorOnTheClientsTable) {
    const fs::path dir = TzTestFolder("raosess-editor");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path out = dir / "args.txt";
    const fs::path editor = dir / "editor.sh";
    TzWriteFile(editor, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + out.string() + ".part' && mv '" + out.string() +
                            ".part' '" + out.string() + "'\n");
    fs::permissions(editor, fs::perms::owner_all);
    m_app.WriteProfileString("Function", "TextEditor", editor.string());
    m_console = OpenConsole();
    ASSERT_NE(m_console, nullptr);

    m_boxes.Answer(IDNO);
    m_console->GetRAOView()->OnEditConfiguration();
    ASSERT_EQ(m_boxes.Texts().size(), 1u);
    EXPECT_EQ(m_boxes.Texts()[0].rfind("VUS120 Run NotePad to change Remote Configuration?", 0), 0u);
    m_boxes.Answer(IDYES);
    m_console->GetRAOView()->OnEditConfiguration();
    // The editor runs on its own; wait for its answer (bounded, not timed).
    for (int i = 0; i < 3000 && !fs::exists(out); ++i) QThread::msleep(10);
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(TzReadFile(out), tz::NativePath(m_console->ConfigPath()) + "\n");
    EXPECT_EQ(m_boxes.Texts().size(), 2u);
    fs::remove_all(dir);
}

// "Request RAO Client Shutdown": No sends nothing; Yes makes the
// administered side (remote support allowed) close its main window.
TEST_F(TzRAOSessionTest, AShutdownRequestClosesTheAdministeredApplicationOnlyWhenConfirmed) {
    ASSERT_NE(StartSession(), nullptr);
    struct ClosingFrame : CTzNullMFrame {
        bool PostMessage(unsigned message, TzWParam, TzLParam) override {
            if (message == WM_CLOSE) closes.fetch_add(1);
            return true;
        }
        std::atomic<int> closes{0};
    } administeredFrame;
    m_app.SetMainFrame(&administeredFrame);

    m_boxes.Answer(IDNO);
    m_console->OnShutdownClient();
    // A later request's reply comes after anything sent before it.
    m_console->OnGetSystemEnvironment();
    ASSERT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned GetSystemEnvironment."));
    EXPECT_EQ(administeredFrame.closes.load(), 0);

    m_boxes.Answer(IDYES);
    m_console->OnShutdownClient();
    EXPECT_TRUE(TzPumpUntil([&] { return administeredFrame.closes.load() == 1; }, kBoundMs));
    EXPECT_TRUE(m_app.Logged("KYS135 Accept RAOServer Shutdown request."));
    m_app.SetMainFrame(m_frame);
    EXPECT_EQ(m_boxes.Texts(), (std::vector<std::string>{"VUS122 Are you SURE you want to stop the Remote application?",
                                                         "VUS122 Are you SURE you want to stop the Remote application?"}));
}

// The operations library of this system on the administered side, with the
// stand-in table builder beside it: every console operation over the
// session on 127.0.0.1, shown as the console shows it.
TEST_F(TzRAOSessionTest, TheConsoleRunsEveryOperationOfTheOperationsLibrary) {
    const fs::path plugins = TzTestFolder("raosess-plugins");
    fs::remove_all(plugins);
    fs::create_directories(plugins);
    fs::create_symlink(m_previousPlugins + "/TzBDLL05.so", plugins / "TzBDLL05.so");
    fs::create_symlink(std::string(TZ_BUILD_TEST_PLUGIN_DIR) + "/TzBDLL03.so", plugins / "TzBDLL03.so");
    TzSetPluginDir(plugins.string());
    m_app.routeDlls = true;
    m_app.WriteProfileString(kTzOwnerSection, "OrgName", "Harrow Lane");
    m_kb.Write("ADM.gac", "");
    const std::string base = m_kb.Base();
    ASSERT_NE(StartSession(), nullptr);

    m_console->OnGetEnvironment();
    ASSERT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned GetEnvironment."));
    ASSERT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned GetSystemFiles."));
    Lines lines = ConsoleLines();
    EXPECT_TRUE(Has(lines, TzRAOEnvironmentLabel(3) + "Harrow Lane"));
    EXPECT_TRUE(Has(lines, TzRAOEnvironmentLabel(12) + "ann"));
    EXPECT_TRUE(Has(lines, TzRAOEnvironmentLabel(15) + "********"));
    EXPECT_TRUE(Has(lines, TzRAOEnvironmentLabel(33) + base));
    EXPECT_TRUE(Has(lines, "02 - User Table Address ...: " + base + "TzBUsr.utf"));
    EXPECT_TRUE(Has(lines, "05 - System Path Table Adr : " + base + "TzBSys.pth"));
    EXPECT_TRUE(Has(lines, "08 - Group Entry ..........: " + base + "ADM.gac"));

    m_console->OnGetSystemEnvironment();
    ASSERT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned GetSystemEnvironment."));
    EXPECT_TRUE(Has(ConsoleLines(), "01 - System directory .....: " + base));
    EXPECT_TRUE(Has(ConsoleLines(), "03 - User Path Table Adr ..: " + base + "TzB.pth"));

    // The organisation changes; the text editor stays, and says so there.
    std::string edited;
    for (std::string record : Split(m_kb.Read("RAO/Remote01.RA1"))) {
        if (record.find(TzRAOEnvironmentLabel(3)) != std::string::npos)
            record.replace(record.find("Harrow Lane"), 11, "New Org");
        if (record.find(TzRAOEnvironmentLabel(27)) != std::string::npos)
            record.replace(record.rfind("<>", record.size() - 3) + 2, std::string::npos, "/bin/sh<>");
        edited += record + "\r\n";
    }
    m_kb.Write("RAO/Remote01.RA1", edited);
    ASSERT_TRUE(m_console->GetRAOView()->OnModifyEnvironment());
    ASSERT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned ModifyEnvironment."));
    EXPECT_EQ(m_app.GetProfileString(kTzOwnerSection, "OrgName", ""), "New Org");
    EXPECT_EQ(m_app.GetProfileString("Function", "TextEditor", "NotePad.exe"), "NotePad.exe");
    EXPECT_TRUE(m_app.LoggedPrefix("SDX121 Remote environment item 27 not changed"));

    // The two operations of the application thread.
    m_console->GetRAOView()->OnDisplayStatus();
    ASSERT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned DisplayTzBStatus."));
    EXPECT_TRUE(ConsoleShows("Groups ...............: " + std::to_string(m_app.GetPathTable()->GetGroupCount())));
    m_console->GetRAOView()->OnBuildTables();
    ASSERT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned BuildTzBTables."));
    EXPECT_TRUE(ConsoleShows("The TzB Tables build has started."));
    int builds = 0;
    EXPECT_EQ(m_app.plugins.CallDll("TzBDLL03", "CountBuilds", &builds), 1);
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(m_boxes.Texts().empty());

    AfxGetDocManager()->CloseAllDocuments();
    Settle();
    fs::remove_all(plugins);
}

// Outsiders at the administration port while the console waits, with the
// user check on: an outsider that logs on with a wrong token, one that
// connected first and sends nothing, and a crowd of idle ones from blocks
// of their own. None of them ever gets a record of the console's (its logon
// holds the administrator's token and id); the administered side logs on
// beside them and always gets the console's logon, which its own check of
// the administrator's token accepts.
struct OutsiderCase {
    const char* name;
    int idle;             // outsiders that connect before the administered side and send nothing
    bool wrongLogon;      // one more logs on with a wrong token first
};

void PrintTo(const OutsiderCase& c, std::ostream* os) { *os << c.name; }

class TzRAOOutsiderTest : public TzRAOSessionTest, public ::testing::WithParamInterface<OutsiderCase> {
protected:
    // Every record the server sent the outsider until it closed the
    // connection: the server is stopped first.
    static std::vector<CTzNetMsg*> ReceivedUntilClosed(TzTlsTestClient& outsider) {
        std::vector<CTzNetMsg*> records;
        for (auto msg = std::make_unique<CTzNetMsg>(); outsider.Receive(*msg); msg = std::make_unique<CTzNetMsg>())
            records.push_back(msg.release());
        return records;
    }
    static bool HoldsSecret(const CTzNetMsg& msg) {
        auto secret = [](const std::string& text) { return text.find("secret12") != std::string::npos; };
        return secret(msg.m_strText) || std::any_of(msg.m_List1.begin(), msg.m_List1.end(), secret) ||
               std::any_of(msg.m_List2.begin(), msg.m_List2.end(), secret);
    }
};

TEST_P(TzRAOOutsiderTest, NoRecordOfTheConsoleReachesAnOutsiderAndTheAdministeredSideIsAnswered) {
    const OutsiderCase& c = GetParam();
    m_kb.Write("TzBUsr.utf", TzUserTableRecord("ANN", "ann", "YNNNNNYY"));
    m_app.m_options |= TZOPT_SYSTEM;
    m_app.WriteProfileInt("Options", "NetOpt", static_cast<int>(NETOPT_RAO_SERVER | NETOPT_CHECK_USER));
    m_console = OpenConsole();
    ASSERT_NE(m_console, nullptr);
    ASSERT_TRUE(TzPumpUntil([&] { return m_app.Logged("SDS120 RAO Server is Starting."); }, kBoundMs));

    std::vector<std::unique_ptr<TzTlsTestClient>> outsiders;
    auto connect = [&](const std::string& from) {
        auto outsider = std::make_unique<TzTlsTestClient>();
        TzTlsTestClient::Options options;
        options.from = from;
        options.waitSeconds = 60;
        if (outsider->Connect(m_base + 2, options)) outsiders.push_back(std::move(outsider));
    };
    if (c.wrongLogon) {
        connect("127.0.9.1");
        ASSERT_EQ(outsiders.size(), 1u);
        ASSERT_TRUE(outsiders[0]->Send(RAO_LOGON_REQ, "Service request [now]", {"text1", "wrong123", "mallory", "MAL"}));
        CTzNetMsg refusal;
        ASSERT_TRUE(outsiders[0]->Receive(refusal));
        EXPECT_EQ(refusal.m_strText, "Logon NOT Accepted");
    }
    for (int i = 0; i < c.idle; ++i) connect("127.0." + std::to_string(10 + i) + ".1");
    ASSERT_FALSE(outsiders.empty());

    m_app.state = 0x2;
    ASSERT_NE(Open<CTzRAOCDoc>("C:\\KB1\\TzBRAO00.ra0"), nullptr);
    ASSERT_TRUE(ConsoleShows("KYS128 Logon Accepted for ann."));
    const bool answered = ConsoleShows("KYS131 Logon accepted by Client system.");
    EXPECT_TRUE(answered) << "the console's logon did not reach the administered side";
    // The console goes on with the administered session.
    if (answered) {
        m_console->OnGetSystemEnvironment();
        EXPECT_TRUE(ConsoleShows("VUS120 Remote Operation 129 returned GetSystemEnvironment."));
    }

    AfxGetDocManager()->CloseAllDocuments();
    m_net->StopAllServers();
    Settle();
    m_console = nullptr;
    for (std::size_t i = 0; i < outsiders.size(); ++i) {
        for (CTzNetMsg* msg : ReceivedUntilClosed(*outsiders[i])) {
            const std::unique_ptr<CTzNetMsg> owned(msg);
            EXPECT_FALSE(HoldsSecret(*msg)) << "outsider " << i << " got a record of code " << msg->m_nType;
            EXPECT_NE(msg->m_nType & NETMSG_CODE_MASK, RAO_SRV_LOGON_REQ) << "outsider " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Outsiders, TzRAOOutsiderTest,
                         ::testing::Values(OutsiderCase{"WrongToken", 0, true}, OutsiderCase{"IdleFirst", 1, false},
                                           OutsiderCase{"FortyIdle", 40, false}),
                         [](const ::testing::TestParamInfo<OutsiderCase>& info) { return info.param.name; });
