// The run of the program: start-up and shut-down over the sample knowledge
// base, the idle notice, the thread messages, the portable-device variables,
// the command line and the desktop registration.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "ProfileGuard.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzNullFrame.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzAppWindows.h"
#include "tz/core/TzCmdLine.h"
#include "tz/core/TzDLM.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzF.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzMainApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/core/TzShellReg.h"
#include "tz/core/TzTask.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MachineValues.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Profile.h"

namespace fs = std::filesystem;

namespace {

// A main frame that records the messages posted to it.
class PostFrame : public CTzNullMFrame {
public:
    std::vector<unsigned> posted;
    int shown = -1;
    bool PostMessage(unsigned message, TzWParam, TzLParam) override {
        posted.push_back(message);
        return true;
    }
    void InitialShowWindow(int command) override { shown = command; }
};

// The window layer as a list of the steps asked of it.
class StepWindows : public TzAppWindows {
public:
    std::vector<std::string> steps;
    PostFrame frame;
    bool frameLoads = true;
    void LoadStdProfileSettings(int recent) override { steps.push_back("recent " + std::to_string(recent)); }
    int AddDocTemplates(const std::vector<TzDocTemplateSpec>& specs) override {
        steps.push_back("templates " + std::to_string(specs.size()));
        return 0;
    }
    CTzMFrame* LoadMainFrame() override {
        steps.push_back("frame");
        return frameLoads ? &frame : nullptr;
    }
    bool OpenDocumentFile(const std::string& path) override {
        steps.push_back("open " + path);
        return true;
    }
    bool SaveAllModified() override {
        steps.push_back("save all");
        return true;
    }
    bool OnIdle(long) override { return false; }
};

// A task that works with the user and the file table for a moment and then
// ends on its own, as a task does that was still busy when the program
// closed. It notes whether the table was still there at its end.
class BusyTask : public CTzTask {
public:
    std::atomic<bool>* started = nullptr;
    std::atomic<bool>* tableAtEnd = nullptr;

protected:
    bool InitInstance() override {
        CTzApp* app = TzGetApp();
        CTzUser* user = app->GetUser();
        *started = true;
        std::size_t read = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < until) read += user->GetUserID().size();
        *tableAtEnd = read > 0 && app->GetFileTable() != nullptr;
        return false;
    }
    int ExitInstance() override {
        TzGetApp()->RemoveThread(this);
        return CTzTask::ExitInstance();
    }
};

// The sample knowledge base copied to C:\KB1\ of a temporary drive C:, the
// program at C:\WinVLO\, an empty plug-in folder, and a profile that logs
// every level.
class Run : public ::testing::Test {
protected:
    TzProfileGuard m_profile;  // before the application objects, which write the profile as they go

    void SetUp() override {
        m_kb.emplace(TzTestFolder("run"));
        m_root = m_kb->Root();
        m_kb->CopySample();
        fs::create_directories(m_root / "WinVLO");
        fs::create_directories(m_root / "plugins");
        TzSetPluginDir((m_root / "plugins").string());
        TzProfile().WriteInt("TzBLog", "MsgLevel", 99);
        m_cwd = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(m_cwd);
        TzSetPluginDir({});
        tz::SetTickSource(nullptr);
        m_kb.reset();
    }

    // An application on the sample: no network, system, voice or project.
    static void Prepare(CTzMainApp& app) {
        app.SetOpt(TZOPT_NET | TZOPT_SYSTEM | TZOPT_VOICE | TZOPT_LISTEN | TZOPT_PROJECT, 0);
        app.LoadFolders("C:\\WinVLO\\WinVLO.exe");
    }

    std::string LogText() const {
        std::string text;
        for (const auto& entry : fs::directory_iterator(m_root / "KB1"))
            if (entry.path().extension() == ".LOG") text += TzReadFile(entry.path());
        return text;
    }

    // The positions of the lines in the log; each must be there, in order.
    void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) const {
        std::size_t at = 0;
        for (const std::string& line : lines) {
            const std::size_t found = log.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing after position " << at << ": " << line << "\n" << log;
            at = found + line.size();
        }
    }

    std::optional<TzKbBuilder> m_kb;
    fs::path m_root;
    fs::path m_cwd;
};

TEST_F(Run, StartUpAndShutDownOverTheSampleKnowledgeBase) {
    TzScriptedAnswerer boxes;
    StepWindows windows;
    {
        CTzMainApp app;
        Prepare(app);
        TzCommandLine cmd;
        ASSERT_TRUE(app.InitInstance(&windows, cmd, 5));
        EXPECT_EQ(1, app.IsStarted());
        ASSERT_NE(nullptr, app.GetPathTable());
        ASSERT_NE(nullptr, app.GetFileTable());
        ASSERT_NE(nullptr, app.GetLinkTable());
        EXPECT_EQ(app.GetAppFolder(), "C:\\");
        EXPECT_EQ(app.GetHelpFile(), "C:\\WinVLO\\WinVLO.hlp");
        EXPECT_EQ(cmd.fileName, app.GetFirstPage());
        EXPECT_EQ(windows.steps.at(0), "recent 4");
        EXPECT_EQ(windows.steps.at(1), "templates 9");
        EXPECT_EQ(windows.steps.at(2), "frame");
        EXPECT_EQ(windows.frame.shown, 5);
        EXPECT_EQ(app.GetMainFrame(), &windows.frame);

        // The sample's tables load without a notice.
        const std::vector<std::string> shown = boxes.Texts();
        for (const char* notice : {"TZW104 Unable to load File Table.", "TZW104 Unable to load Link Table."})
            EXPECT_EQ(std::find(shown.begin(), shown.end(), notice), shown.end()) << notice;

        // Something to save at the end.
        CTzFLE entry;
        entry.m_strName = "Mulch.htx";
        entry.m_nDID = 1;
        ASSERT_TRUE(app.GetFileTable()->AddFile(entry));

        EXPECT_TRUE(app.SaveAllModified());
        EXPECT_EQ(windows.steps.back(), "save all");
        EXPECT_EQ(0, app.ExitInstance());
        EXPECT_EQ(nullptr, app.GetPathTable());
        EXPECT_EQ(nullptr, app.GetFileTable());
        EXPECT_EQ(nullptr, app.GetLinkTable());
        EXPECT_EQ(nullptr, app.GetStore());
        EXPECT_EQ(nullptr, app.GetParm());  // not created again after the end
    }
    EXPECT_TRUE(fs::exists(m_root / "KB1" / "TzF.FL1"));
    EXPECT_EQ(1, TzProfile().GetInt("StartUp", "RunCount", 0));

    const std::string log = LogText();
    ExpectInOrder(log, {
                           "TzS101 Lantern Notebook Started",
                           "TzS177 StartPgm step 3 complete.",
                           "TzS177 StartPgm step 4 complete.",
                           "TzS177 StartPgm step 5 complete.",
                           "TzS177 StartPgm step 6 complete.",
                           "TzS177 StartPgm step 7 complete.",
                           "TzS177 StartPgm step 8 complete.",
                           "TZS155 CmdLine FileName = ",
                           "TZS155 First Page = ",
                           "TzS155 TzApp InitInstance complete!",
                           "TzS163 Start CTzApp SaveAllModified.",
                           "TzS990 Running CTzApp ExitInstance",
                           "TzS996 TzB Status: Grp=3,Sub=7,File=10,Node=21,TzL=0",
                           "TzS999 IsOptCnt ",
                           "TzS998 Lantern Notebook Ended",
                           "TzS999 Lantern Notebook total run time was ",
                       });
    // The log is closed with the run time line: nothing follows it.
    const std::size_t last = log.rfind("total run time was ");
    EXPECT_EQ(log.find('\n', last), std::string::npos);
}

// A task still at work when the program ends keeps the user and the tables
// it uses until it has ended: the shut-down waits for it first.
TEST_F(Run, ShutDownWaitsForARunningTaskBeforeItFreesWhatTheTaskUses) {
    TzScriptedAnswerer boxes;
    StepWindows windows;
    CTzMainApp app;
    Prepare(app);
    TzCommandLine cmd;
    ASSERT_TRUE(app.InitInstance(&windows, cmd, 5));
    std::atomic<bool> started{false}, tableAtEnd{false};
    auto* task = new BusyTask;
    task->started = &started;
    task->tableAtEnd = &tableAtEnd;
    ASSERT_TRUE(task->CreateThread(true));
    task->SetAutoDelete(false);
    const TzThreadHandle thread = task->GetHandle();
    app.AddThread(task, true);
    task->ResumeThread();
    while (!started) std::this_thread::yield();

    EXPECT_EQ(0, app.ExitInstance());
    EXPECT_TRUE(thread.WaitForEnd(0));
    EXPECT_TRUE(tableAtEnd);
    EXPECT_EQ(nullptr, app.GetFileTable());
}

// The start writes its settings to the profile's file once at most, and not
// at all when they end as they were (the log's options go from 3 to 1 and
// back on the way).
TEST_F(Run, TheStartWritesTheProfileOnceAndNotWhenNothingChanged) {
    TzScriptedAnswerer boxes;
    for (const unsigned long most : {1ul, 0ul}) {
        StepWindows windows;
        CTzMainApp app;
        Prepare(app);
        TzCommandLine cmd;
        const unsigned long before = TzProfile().WriteCount();
        ASSERT_TRUE(app.InitInstance(&windows, cmd, 5));
        EXPECT_LE(TzProfile().WriteCount() - before, most);
        EXPECT_EQ(0, app.ExitInstance());
    }
}

TEST_F(Run, TheAfterStartUpNoticeIsPostedOnce) {
    TzScriptedAnswerer boxes;
    StepWindows windows;
    CTzMainApp app;
    Prepare(app);
    TzCommandLine cmd;
    ASSERT_TRUE(app.InitInstance(&windows, cmd, 1));
    windows.frame.posted.clear();
    for (long i = 0; i < 5; ++i) EXPECT_FALSE(app.OnIdle(i));
    EXPECT_EQ(windows.frame.posted, std::vector<unsigned>{WM_TZ_AFTER_STARTUP});
    app.ExitInstance();
}

TEST_F(Run, AFrameThatCannotLoadEndsTheStart) {
    TzScriptedAnswerer boxes;
    StepWindows windows;
    windows.frameLoads = false;
    CTzMainApp app;
    Prepare(app);
    TzCommandLine cmd;
    EXPECT_FALSE(app.InitInstance(&windows, cmd, 1));
    EXPECT_EQ(boxes.Texts().back(), "TZE155 Error Loading Main Frame [contact HLS support]");
    app.ExitInstance();
    EXPECT_NE(LogText().find("Error Loading Main Frame [contact HLS support]"), std::string::npos);
}

// A library named like a plug-in in the knowledge-base folder, or in the
// folder the start-up makes current, is never loaded: plug-ins come from the
// plug-in folder only.
TEST_F(Run, StartUpNeverLoadsAPlugInFromTheDataFolders) {
    TzSetPluginDir({});
    const fs::path real = fs::path(TzGetPluginDir()) / "TzBDLL99.so";
    TzSetPluginDir((m_root / "plugins").string());
    ASSERT_TRUE(fs::exists(real)) << real;
    std::vector<fs::path> planted;
    for (const fs::path& dir : {m_root / "KB1", m_root / "KB1" / "Garden" / "HTX" / "Garden", m_root / "WinVLO"}) {
        planted.push_back(dir / "TzBDLL02.so");
        fs::copy_file(real, planted.back(), fs::copy_options::overwrite_existing);
    }
    fs::current_path(m_root / "KB1");
    TzScriptedAnswerer boxes;
    StepWindows windows;
    CTzMainApp app;
    Prepare(app);
    app.WriteProfileString("StartUp", "FirstPage", "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top");
    TzCommandLine cmd;
    ASSERT_TRUE(app.InitInstance(&windows, cmd, 1));
    for (const fs::path& file : planted)
        EXPECT_EQ(nullptr, dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD)) << file;
    const std::vector<std::string> texts = boxes.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "KMS157 Unable to load TzBDLL02.DLL"), texts.end());
    app.ExitInstance();
    const std::string log = LogText();
    EXPECT_EQ(log.find("TzS176 CheckSpin has run."), std::string::npos);
    EXPECT_EQ(log.find("TzS174 TzApp::FirstTimeEver was run."), std::string::npos);
}

TEST_F(Run, PortableDeviceVariables) {
    struct Case {
        const char* dataPath;  // null: no portable device
        const char* drive;
        const char* prefix;
    } cases[] = {
        {nullptr, "", ""},
        {"X:\\Apps\\Data", "X:", "Apps\\Data"},
        {"NoColonHere", "", ""},
        {"Y:", "Y:", ""},
    };
    TzScriptedAnswerer boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataPath ? c.dataPath : "none");
        if (c.dataPath) {
            setenv("U3_IS_DEVICE_AVAILABLE", "", 1);
            setenv("U3_APP_DATA_PATH", c.dataPath, 1);
            setenv("U3_DEVICE_EXEC_PATH", "X:\\Exec", 1);
            setenv("U3_DEVICE_DOCUMENT_PATH", "X:\\Docs", 1);
            setenv("U3_DAPI_CONNECT_STRING", "dapi:1", 1);
            setenv("U3_DEVICE_PATH", "X:\\", 1);
        }
        {
            CTzMainApp app;
            Prepare(app);
            ASSERT_TRUE(app.StartPgm());
            EXPECT_EQ(app.IsU3Device(), c.dataPath != nullptr);
            std::string drive, prefix, docs;
            app.GetU3Drive(drive);
            app.GetU3Prefix(prefix);
            app.GetU3DocumentPath(docs);
            EXPECT_EQ(drive, c.drive);
            EXPECT_EQ(prefix, c.prefix);
            EXPECT_EQ(docs, c.dataPath ? "X:\\Docs" : "");
            EXPECT_EQ(app.GetU3ExecPath(), c.dataPath ? "X:\\Exec" : "");
            EXPECT_EQ(app.GetU3ConnectString(), c.dataPath ? "dapi:1" : "");
            app.ExitInstance();
        }
        for (const char* name : {"U3_IS_DEVICE_AVAILABLE", "U3_APP_DATA_PATH", "U3_DEVICE_EXEC_PATH",
                                 "U3_DEVICE_DOCUMENT_PATH", "U3_DAPI_CONNECT_STRING", "U3_DEVICE_PATH"})
            unsetenv(name);
    }
    const std::string log = LogText();
    ExpectInOrder(log, {"TZS103 U3DExecPath = X:\\Exec", "TZS103 U3DataPath  = X:\\Apps\\Data",
                        "TZS103 U3DocumentPath = X:\\Docs", "TZS103 U3DevicePath = X:\\",
                        "TZS103 U3DAPIString = dapi:1", "TZS103 U3Prefix = Apps\\Data", "TZS103 U3Drive = X:",
                        "TzS177 StartPgm step 8 complete."});
}

// The message whose deletion the test sees.
class WatchedMsg : public CTzNetMsg {
public:
    explicit WatchedMsg(bool& deleted) : m_deleted(deleted) {}
    ~WatchedMsg() override { m_deleted = true; }

private:
    bool& m_deleted;
};

TEST_F(Run, ThreadMessagesOfTheApplication) {
    TzScriptedAnswerer boxes;
    CTzMainApp app;
    Prepare(app);
    ASSERT_TRUE(app.StartPgm());

    // A process request without a network manager: refused plug-in call,
    // message deleted, nothing handed on.
    bool deleted = false;
    auto* msg = new WatchedMsg(deleted);
    msg->m_strText = "BuildTzBTables";
    msg->m_nType = 7;
    EXPECT_TRUE(app.OnThreadMessage(WM_TZ_NET_MESSAGE, 0x65, reinterpret_cast<intptr_t>(msg)));
    EXPECT_TRUE(deleted);

    EXPECT_TRUE(app.OnThreadMessage(WM_TZ_APP_COMMAND, 3, 0));  // ignored
    EXPECT_EQ(0, app.GetTzBaseValid());
    EXPECT_TRUE(app.OnThreadMessage(WM_TZ_APP_COMMAND, APP_CMD_TABLES_BUILT, 0));
    EXPECT_EQ(1, app.GetTzBaseValid());
    EXPECT_EQ("TRUE", app.GetProfileString("TzBase", "TzBaseValid", ""));
    EXPECT_TRUE(app.OnThreadMessage(WM_TZ_APP_COMMAND, APP_CMD_STOP_RAO_CLIENT, 1));
    EXPECT_FALSE(app.OnThreadMessage(WM_TZ_TASK_COMMAND, 1, 0));

    // Posted from another thread, handled on the user-interface thread.
    TzUiQueue loop;
    app.SetTzBaseValid(0);
    std::thread poster([&app] { app.PostMessage(WM_TZ_APP_COMMAND, APP_CMD_TABLES_BUILT, 0); });
    poster.join();
    EXPECT_EQ(0, app.GetTzBaseValid());
    EXPECT_EQ(1u, loop.Pump());
    EXPECT_EQ(1, app.GetTzBaseValid());
    app.ExitInstance();
}

TEST_F(Run, TheRunTimeLinePrintsTheMillisecondsWithThreeDigits) {
    struct Case {
        uint64_t elapsed;
        const char* text;
    } cases[] = {{12005, "12.005 seconds"}, {12050, "12.050 seconds"}, {12500, "12.500 seconds"}, {999, "0.999 seconds"}};
    TzScriptedAnswerer boxes;
    for (const Case& c : cases) {
        uint64_t now = 1000;
        tz::SetTickSource([&now] { return now; });
        CTzMainApp app;
        Prepare(app);
        ASSERT_TRUE(app.StartPgm());
        now += c.elapsed;
        app.EndPgm();
        tz::SetTickSource(nullptr);
        EXPECT_NE(LogText().find(std::string("total run time was ") + c.text), std::string::npos) << c.text;
    }
}

TEST(CommandLine, FileNameAndSwitches) {
    struct Case {
        std::vector<std::string> args;
        const char* file;
        bool open, embedding, automation;
    } cases[] = {
        {{}, "", false, false, false},
        {{"C:\\KB1\\Garden\\HTX\\Garden\\Garden.top"}, "C:\\KB1\\Garden\\HTX\\Garden\\Garden.top", true, false, false},
        {{"-Embedding"}, "", false, true, false},
        {{"/automation", "D:\\a.top", "ignored.top"}, "D:\\a.top", true, false, true},
        {{"--Embedding", "", "x.top"}, nullptr, true, true, false},
    };
    for (const Case& c : cases) {
        TzCommandLine line = TzParseCommandLine(c.args);
        if (c.file) {
            EXPECT_EQ(line.fileName, c.file);
        }
        EXPECT_EQ(line.shell == TzCommandLine::Shell::FileOpen, c.open);
        EXPECT_EQ(line.embedding, c.embedding);
        EXPECT_EQ(line.automation, c.automation);
        EXPECT_EQ(line.RunsHidden(), c.embedding || c.automation);
    }
}

TEST(CommandLine, NativePathsShowInDriveFormWhereAMappingCoversThem) {
    const std::string previous = tz::DriveMapping('C');
    const fs::path home = std::getenv("HOME");
    tz::SetDriveMapping('C', home.string());
    EXPECT_EQ(TzParseCommandLine({(home / "KB1" / "a.top").string()}).fileName, "C:\\KB1\\a.top");
    EXPECT_EQ(TzParseCommandLine({"/nowhere/mapped/b.top"}).fileName, "/nowhere/mapped/b.top");
    tz::SetDriveMapping('C', previous);
}

TEST(ShellRegistration, WritesTheDesktopEntryAndMimeTypesOnce) {
    const fs::path data = fs::path(std::getenv("HOME")) / "xdg-data";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    ASSERT_TRUE(TzRegisterShellTypes("/opt/Win VLO/WinVLO", TzDocTemplateSpecs()));
    const fs::path desktop = data / "applications" / "WinVLO.desktop";
    const fs::path mime = data / "mime" / "packages" / "WinVLO.xml";
    const std::string entry = TzReadFile(desktop);
    EXPECT_NE(entry.find("Exec=\"/opt/Win VLO/WinVLO\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=application/x-wintzb-entry;application/x-wintzb-content;"
                         "application/x-wintzb-traffic;application/x-wintzb-script;"
                         "application/x-tzbrao-traffic;application/x-tzbra0-traffic;\n"),
              std::string::npos)
        << entry;
    const std::string types = TzReadFile(mime);
    EXPECT_NE(types.find("<glob pattern=\"*.top\"/>"), std::string::npos);
    EXPECT_NE(types.find("<comment>Knowledge Base Content</comment>"), std::string::npos);

    // A second registration leaves both files alone.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(desktop, old);
    fs::last_write_time(mime, old);
    ASSERT_TRUE(TzRegisterShellTypes("/opt/Win VLO/WinVLO", TzDocTemplateSpecs()));
    EXPECT_EQ(fs::last_write_time(desktop), old);
    EXPECT_EQ(fs::last_write_time(mime), old);

    // A program path that cannot stand in a desktop entry writes nothing.
    EXPECT_FALSE(TzRegisterShellTypes("/opt/bad\nname", TzDocTemplateSpecs()));
    EXPECT_EQ(fs::last_write_time(desktop), old);
    unsetenv("XDG_DATA_HOME");
}

}  // namespace

// The first run on an empty profile through the real administration
// plug-in: the conversions run once, the work-area step runs (the sample
// has its work area already), and the installer's drive goes into the path
// table and the batch file.
TEST_F(Run, FirstRunSetsUpThroughTheAdministrationPlugInOnce) {
    TzSetPluginDir({});
    fs::create_symlink(fs::path(TzGetPluginDir()) / "TzBDLL02.so", m_root / "plugins" / "TzBDLL02.so");
    TzSetPluginDir((m_root / "plugins").string());
    const fs::path installer = m_root / "etc" / "Machine.ini";
    fs::create_directories(installer.parent_path());
    TzWriteFile(installer, "[Software\\Harrow Lane Software\\Lantern Notebook\\1.3.2.50]\nTzBDrive=E:\n");
    tz::SetMachineValuesFile(installer.string());
    tz::SetDriveMapping('E', m_root.string());
    m_kb->Write("TzBackup.bat", "XCOPY C:\\KB1\\*.* D:\\Bkp\\ /s\r\n");
    TzProfile().WriteString("Context", "Author", "TRUE");
    TzScriptedAnswerer boxes;
    for (int run = 0; run < 2; ++run) {
        StepWindows windows;
        CTzMainApp app;
        Prepare(app);
        TzCommandLine cmd;
        ASSERT_TRUE(app.InitInstance(&windows, cmd, 1));
        if (run == 0) {
            EXPECT_EQ(32, app.CallAdminDll("SetupApp"));  // the main frame's first run
            EXPECT_EQ("E:", app.GetProfileString("Configuration", "DefaultDrive", ""));
            const std::string paths = m_kb->Read("TzB.PTH");
            EXPECT_NE(std::string::npos, paths.find("\nE:\\KB1\\")) << paths;
            EXPECT_EQ(std::string::npos, paths.find("\nC:\\KB1\\")) << paths;
            EXPECT_EQ("XCOPY E:\\KB1\\*.* D:\\Bkp\\ /s\r\n", m_kb->Read("TzBackup.bat"));
            EXPECT_NE(0u, app.GetUser()->GetNDocOpt() & 0x100000);
        }
        app.ExitInstance();
    }
    tz::SetDriveMapping('E', {});
    tz::SetMachineValuesFile({});
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("CNS114 Create Workarea was run."));
    EXPECT_NE(std::string::npos, log.find("TzS174 TzApp::FirstTimeEver was run."));
    const std::size_t converted = log.find("LBS134 RunSpin(1) conversion.");
    ASSERT_NE(std::string::npos, converted);
    EXPECT_EQ(std::string::npos, log.find("LBS134 RunSpin(1) conversion.", converted + 1));
    EXPECT_EQ(1, TzProfile().GetInt("Configuration", "SpinCtrl", 0));
}
