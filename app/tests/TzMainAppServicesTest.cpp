// The application object's reach into its neighbours: the backup program at
// the end of the run, the processes that remote-administration requests may
// run, and the tables-valid notice to the main frame's views.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ProfileGuard.h"
#include "ScriptedAnswerer.h"
#include "TzNullFrame.h"
#include "TzTestFiles.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzDLM.h"
#include "tz/kb/TzLog.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzMainApp.h"
#include "tz/kb/TzMessages.h"
#include "TzNullNet.h"
#include "tz/core/TzNet.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Mutex.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Profile.h"
#include "tz/platform/Thread.h"

namespace fs = std::filesystem;

namespace {

void Put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A backup program that was not waited for leaves its mark in its own time:
// look for it for a generous while (this checks that it ran, not how fast).
bool AppearsSoon(const fs::path& path) {
    for (int i = 0; i < 1000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(path);
}

// The remote-administration client thread: keeps what reaches it.
class RecordingClient : public CTzThread {
public:
    unsigned message = 0;
    TzWParam wParam = 0;
    std::unique_ptr<CTzNetMsg> received;

protected:
    void OnThreadMessage(unsigned msg, TzWParam w, TzLParam l) override {
        message = msg;
        wParam = w;
        received.reset(reinterpret_cast<CTzNetMsg*>(l));
    }
};

// The network manager as the network layer will give it: only what the
// application asks of it here answers anything.
class TestNet : public CTzNullNet {
public:
    static inline CTzThread* s_client = nullptr;
    CTzThread* GetRAOClient() override { return s_client; }
};
bool StartTestNet(CTzNet&, const std::string&) { return true; }
void StopTestNet(CTzNet&) {}

}  // namespace

TZ_IMPLEMENT_NET(TestNet, &StartTestNet, &StopTestNet)

namespace {

// Component classes are registered process-wide, and another suite of this
// program puts stand-ins in their place: take the real ones (and the test
// network manager) back before a test creates components, and map drive C:
// to the home folder again.
void UseRealComponents() {
    static const TzComponentKind bSelf = {"CTzBSelf", &tz::detail::ComponentCast<CTzBSelf>, nullptr, nullptr};
    static const TzComponentKind parm = {"CTzParm", &tz::detail::ComponentCast<CTzParm>, nullptr, nullptr};
    CRuntimeClass::Register(TZ_RUNTIME_CLASS(CTzBSelf));
    TzRegisterComponentKind(&bSelf);
    CRuntimeClass::Register(TZ_RUNTIME_CLASS(CTzParm));
    TzRegisterComponentKind(&parm);
    CRuntimeClass::Register(&tzNetClassTestNet);
    TzRegisterComponentKind(&tzNetKindTestNet);
    tz::SetDriveMapping('C', std::getenv("HOME"));
}

class TestNDoc : public CTzNullNDoc {
public:
    std::vector<TzLParam> hints;
    void UpdateAllViews(CView* sender, TzLParam hint, CObject* hintObject) override {
        EXPECT_EQ(nullptr, sender);
        EXPECT_EQ(nullptr, hintObject);
        hints.push_back(hint);
    }
};

class TestFrame : public CTzNullMFrame {
public:
    CTzNDocLink* active = nullptr;
    CTzNDocLink* FindFirstNodeDoc() override { return active; }
    CTzNDocLink* GetActiveNodeDoc() override { return active; }
};

// A program folder C:\Prog\KS\ and a knowledge-base folder C:\Prog\KB1\ under
// the test's home folder, with a backup program that writes the folder it was
// given into a marker file beside the knowledge-base folder.
class Services : public ::testing::Test {
public:
    TzProfileGuard m_profile;  // before the application objects, which write the profile as they go
    fs::path home = std::getenv("HOME");
    fs::path programDir = home / "Prog" / "KS";
    fs::path baseDir = home / "Prog" / "KB1";
    fs::path marker = home / "Prog" / "marker.txt";

    void SetUp() override {
        UseRealComponents();
        TzProfileGuard::Clear();
        fs::remove_all(home / "Prog");
        fs::create_directories(programDir);
        fs::create_directories(baseDir);
    }

    void AddBackupProgram(const fs::path& path) {
        Put(path, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + marker.string() + ".tmp\" && mv \"" + marker.string() +
                      ".tmp\" \"" + marker.string() + "\"\n");
        fs::permissions(path, fs::perms::owner_all);
    }

    // A started application on the folders, with its log.
    void Start(CTzMainApp& app) {
        app.LoadFolders("C:\\Prog\\KS\\WinVLO.exe");
        // The one-time conversions have run: their plug-in is not here, and
        // its missing-library error would count among the logged errors.
        app.WriteProfileInt("Configuration", "SpinCtrl", 1);
        app.SetOpt(TZOPT_KBASE, 0);  // no system tables to load here
        ASSERT_NE(nullptr, app.GetLog());
        app.StartPgm();
    }

    std::string LogText(CTzMainApp& app) {
        app.GetLog()->Flush();
        std::string text;
        for (const auto& entry : fs::directory_iterator(baseDir))
            if (entry.path().extension() == ".LOG") text += TzReadFile(entry.path());
        return text;
    }
};

}  // namespace

TEST_F(Services, BackupAtTheEndRunsTheProgramFolderProgramAfterTheQuestion) {
    AddBackupProgram(programDir / "TzBackup");
    TzScriptedAnswerer boxes;
    CTzMainApp app;
    Start(app);

    boxes.Answer(IDNO);
    app.RunBackup(0);
    boxes.Answer(IDYES);
    app.RunBackup(0);
    ASSERT_TRUE(AppearsSoon(marker));
    EXPECT_EQ(baseDir.string() + "/", TzReadFile(marker));
    ASSERT_EQ(2u, boxes.Boxes().size());
    for (const auto& box : boxes.Boxes()) {
        EXPECT_EQ("TzS137 Run Knowledge Base Backup process?", box.text);
        EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, box.style);
    }
    EXPECT_NE(std::string::npos, LogText(app).find("TzS137 Run " + (programDir / "TzBackup").string() + " " +
                                                  baseDir.string() + "/"));
}

TEST_F(Services, BackupWithoutTheQuestionOnceTheTablesWereSaved) {
    AddBackupProgram(programDir / "TzBackup");
    TzScriptedAnswerer boxes;
    CTzMainApp app;
    Start(app);
    auto* bMgr = dynamic_cast<CTzBSelf*>(app.GetComponent("TzBMgr"));
    ASSERT_NE(nullptr, bMgr);
    bMgr->SetFlags(0, TZB_TABLES_CHANGED);

    EXPECT_FALSE(app.SaveTzBTables(1));  // not asked
    boxes.Answer(IDYES);
    EXPECT_TRUE(app.SaveTzBTables(0));
    app.RunBackup(0);
    ASSERT_TRUE(AppearsSoon(marker));
    const std::vector<std::string> expected = {"TzS175 SaveTzBTables and Backup TzB?"};
    EXPECT_EQ(expected, boxes.Texts());
    EXPECT_NE(std::string::npos, LogText(app).find("TzS175 SaveTzBTables was run"));
}

TEST_F(Services, BackupCommandFromTheSettings) {
    AddBackupProgram(programDir / "TzBackup");  // not the one that runs
    fs::create_directories(home / "Tools");
    AddBackupProgram(home / "Tools" / "MyBackup");
    TzScriptedAnswerer boxes;
    CTzMainApp app;
    app.WriteProfileString("TzBase", "BackupCommand", "C:\\Tools\\MyBackup");
    Start(app);
    boxes.Answer(IDYES);
    app.RunBackup(0);
    ASSERT_TRUE(AppearsSoon(marker));
    EXPECT_NE(std::string::npos, LogText(app).find("TzS137 Run " + (home / "Tools" / "MyBackup").string()));
}

// Each case: nothing runs, and only the boxes and log lines named appear.
TEST_F(Services, BackupRefusals) {
    struct Case {
        const char* name;
        void (*prepare)(Services& t, CTzMainApp& app);
        std::vector<std::string> boxes;
        const char* logged;  // a part of a log line; null: none expected
    } cases[] = {
        {"not started", [](Services& t, CTzMainApp& app) {
             t.AddBackupProgram(t.programDir / "TzBackup");
             app.LoadFolders("C:\\Prog\\KS\\WinVLO.exe");
             app.GetLog();
         }, {}, nullptr},
        {"errors logged", [](Services& t, CTzMainApp& app) {
             t.AddBackupProgram(t.programDir / "TzBackup");
             t.Start(app);
             app.LogMsg("TzS000 something failed", 2);
         }, {"TzS995 1 Error events have been logged."}, nullptr},
        {"remote user authorised", [](Services& t, CTzMainApp& app) {
             t.AddBackupProgram(t.programDir / "TzBackup");
             t.Start(app);
             ASSERT_NE(nullptr, app.GetParm());
             app.GetParm()->SetSystemState(0, TZSYS_REMOTE_AUTHORISED, 0);
         }, {}, nullptr},
        {"user without the author right", [](Services& t, CTzMainApp& app) {
             t.AddBackupProgram(t.programDir / "TzBackup");
             t.Start(app);
             CTzUser* user = app.GetUser();
             ASSERT_NE(nullptr, user);
             user->SetAuthorWord(0);
         }, {}, nullptr},
        {"no program", [](Services& t, CTzMainApp& app) { t.Start(app); }, {}, "TzS137 No backup program"},
        {"program not executable", [](Services& t, CTzMainApp& app) {
             Put(t.programDir / "TzBackup", "#!/bin/sh\ntouch \"$1/../marker.txt\"\n");
             t.Start(app);
         }, {}, "TzS137 No backup program"},
        {"program in the knowledge-base folder", [](Services& t, CTzMainApp& app) {
             t.AddBackupProgram(t.baseDir / "TzBackup.sh");
             app.WriteProfileString("TzBase", "BackupCommand", "C:\\Prog\\KB1\\TzBackup.sh");
             t.Start(app);
         }, {}, "is in the knowledge-base folder and is not run."},
        {"missing configured program", [](Services& t, CTzMainApp& app) {
             app.WriteProfileString("TzBase", "BackupCommand", "C:\\Tools\\NoSuchBackup");
             t.Start(app);
         }, {"TzS137 Run Knowledge Base Backup process?"}, "Unable to run /"},
    };
    for (const Case& c : cases) {
        SetUp();
        TzScriptedAnswerer boxes;
        {
            CTzMainApp app;
            c.prepare(*this, app);
            const size_t before = boxes.Texts().size();  // the logon may have asked
            boxes.Answer(IDYES);
            app.RunBackup(0);
            const std::vector<std::string> texts = boxes.Texts();
            EXPECT_EQ(c.boxes, std::vector<std::string>(texts.begin() + before, texts.end())) << c.name;
            const std::string log = LogText(app);
            if (c.logged) {
                EXPECT_NE(std::string::npos, log.find(c.logged)) << c.name << "\n" << log;
            }
            EXPECT_EQ(std::string::npos, log.find("TzS137 Run /")) << c.name;
        }
        EXPECT_FALSE(fs::exists(marker)) << c.name;
    }
}

TEST_F(Services, BackupOfOtherModesGoesToTheAdministrationPlugin) {
    AddBackupProgram(programDir / "TzBackup");
    TzScriptedAnswerer boxes;
    CTzMainApp app;
    Start(app);
    app.RunBackup(2);
    // The plug-in's silent backup has no stored target: no box, no question,
    // no program.
    EXPECT_EQ(std::vector<std::string>{}, boxes.Texts());
    EXPECT_FALSE(fs::exists(marker));
}

TEST(AppProcesses, OnlyTheNamedProcessesOfTheApplicationThread) {
    struct Case {
        const char* name;
        bool allowed;
    } cases[] = {
        {"BuildTzBTables", true},    {"displaytzbstatus", true},      {"LOADEVENTTABLE", true},
        {"GetEnvironment", false},   {"ModifyEnvironment", false},    {"RunTzBBackup", false},
        {"", false},                 {"LoadEventTable ", false},      {"LoadEventTables", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.allowed, TzIsAppProcess(c.name)) << c.name;
}

TEST(AppProcesses, RequestAnsweredToTheRemoteAdministrationClient) {
    struct Case {
        const char* name;
        bool plugin;  // handed to the operations plug-in
        bool events;  // reloads the event list
    } cases[] = {{"DisplayTzBStatus", true, false},
                 {"loadeventtable", false, true},
                 {"Nested", false, false},
                 {"GetEnvironment\r\nTzS000 forged", false, false}};
    UseRealComponents();
    const fs::path baseDir = fs::path(std::getenv("HOME")) / "Prog" / "KB1";
    // A plug-in folder without the operations plug-in.
    const fs::path plugins = fs::path(std::getenv("HOME")) / "Prog" / "noplugins";
    fs::create_directories(plugins);
    struct PluginDir {
        explicit PluginDir(const std::string& dir) : previous(TzGetPluginDir()) { TzSetPluginDir(dir); }
        ~PluginDir() { TzSetPluginDir(previous); }
        std::string previous;
    } pluginDir(plugins.string());
    for (const Case& c : cases) {
        fs::remove_all(baseDir);
        TzScriptedAnswerer boxes;
        RecordingClient client;
        client.SetAutoDelete(false);
        ASSERT_TRUE(client.CreateThread());
        TestNet::s_client = &client;
        {
            CTzMainApp app;
            app.LoadFolders("C:\\Prog\\KS\\WinVLO.exe");
            fs::create_directories(baseDir);
            app.GetLog();
            auto* msg = new CTzNetMsg;
            msg->m_nType = 40;
            msg->m_strText = c.name;
            app.RunProcess(NET_RUN_PROCESS, msg);
            TestNet::s_client = nullptr;
            client.PostQuitMessage(0);
            ASSERT_TRUE(client.WaitForEnd(TZ_INFINITE));

            // No operations plug-in in this test's plug-in folder: a name it
            // may run gets the loader's box; any other never reaches the loader. The event
            // list is the application's own and is loaded (made when missing).
            const std::vector<std::string> loader = {"KMS157 Unable to load TzBDLL05.DLL"};
            EXPECT_EQ(c.plugin ? loader : std::vector<std::string>{}, boxes.Texts()) << c.name;
            EXPECT_EQ(c.events, fs::exists(baseDir / "EList.dbf")) << c.name;
            ASSERT_NE(nullptr, client.received) << c.name;
            EXPECT_EQ(WM_TZ_NET_MESSAGE, client.message);
            EXPECT_EQ(NET_RUN_PROCESS, client.wParam);
            EXPECT_EQ(41u, client.received->m_nType);
            app.GetLog()->Flush();
        }
    }
}

TEST(AppProcesses, RefusedNameIsLoggedOnOneLine) {
    UseRealComponents();
    fs::path home = std::getenv("HOME");
    fs::remove_all(home / "Prog");
    fs::create_directories(home / "Prog" / "KB1");
    CTzMainApp app;
    app.LoadFolders("C:\\Prog\\KS\\WinVLO.exe");
    CTzLog* log = app.GetLog();
    auto* msg = new CTzNetMsg;
    msg->m_strText = "Nested\r\nTzS000 forged";
    app.RunProcess(0, msg);
    log->Flush();
    std::string text;
    for (const auto& entry : fs::directory_iterator(home / "Prog" / "KB1"))
        if (entry.path().extension() == ".LOG") text += TzReadFile(entry.path());
    EXPECT_NE(std::string::npos, text.find("Process 'Nested??TzS000 forged' refused: not a process of this program."))
        << text;
    EXPECT_EQ(std::string::npos, text.find("\nTzS000"));
    EXPECT_EQ(1u, log->GetErrorCount());
}

TEST(AppProcesses, WithoutNetworkOrClientTheMessageIsDeleted) {
    UseRealComponents();
    // Deleting is checked by the leak checker of the sanitizer build.
    TzScriptedAnswerer boxes;
    CTzMainApp app;
    app.SetOpt(TZOPT_NET, 0);
    app.RunProcess(NET_RUN_PROCESS, new CTzNetMsg);
    EXPECT_EQ(nullptr, app.GetNet());
    app.SetOpt(0, TZOPT_NET);
    TestNet::s_client = nullptr;
    app.RunProcess(NET_RUN_PROCESS, new CTzNetMsg);
    EXPECT_NE(nullptr, app.GetNet());
    app.RunProcess(0, nullptr);
}

TEST(TablesValid, ActiveNodeDocumentRefreshesAndTheTableManagerFollows) {
    UseRealComponents();
    TzProfileGuard profile;
    CTzMainApp app;
    TestFrame frame;
    TestNDoc doc;
    app.SetTzBaseValid(1);  // no main frame yet: nothing to tell
    app.SetMainFrame(&frame);
    EXPECT_EQ(&frame, app.GetMainFrame());
    app.SetTzBaseValid(1);  // no active document
    frame.active = &doc;
    auto* bMgr = dynamic_cast<CTzBSelf*>(app.GetComponent("TzBMgr"));
    ASSERT_NE(nullptr, bMgr);

    app.SetTzBaseValid(2);
    EXPECT_TRUE(bMgr->TestFlags(TZB_TABLES_VALID));
    EXPECT_EQ("FALSE", TzProfile().GetString("TzBase", "TzBaseValid", ""));
    app.SetTzBaseValid(0);
    EXPECT_FALSE(bMgr->TestFlags(TZB_TABLES_VALID));
    EXPECT_EQ("FALSE", TzProfile().GetString("TzBase", "TzBaseValid", ""));
    app.SetTzBaseValid(1);
    EXPECT_TRUE(bMgr->TestFlags(TZB_TABLES_VALID));
    EXPECT_EQ("TRUE", TzProfile().GetString("TzBase", "TzBaseValid", ""));
    // Tables-built notice from the table builder.
    app.OnAppCommand(APP_CMD_TABLES_BUILT, 0);
    const std::vector<TzLParam> expected = {TZ_HINT_TABLES_VALID, TZ_HINT_TABLES_VALID, TZ_HINT_TABLES_VALID};
    EXPECT_EQ(expected, doc.hints);
    app.SetMainFrame(nullptr);
}
