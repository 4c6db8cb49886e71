// The program's application object: options, folders, file names, boxes and
// the loader through the services interface.
#include <gtest/gtest.h>

#include <string>

#include "ProfileGuard.h"
#include "ScriptedAnswerer.h"
#include "TaskTestApp.h"
#include "tz/kb/TzLog.h"
#include "tz/core/TzMainApp.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Profile.h"

namespace {

// Every test starts from an empty profile and leaves one.
class MainApp : public ::testing::Test {
protected:
    TzProfileGuard m_profile;
};

}  // namespace

TEST_F(MainApp, OptionTestsCountAndSettersClearThenSet) {
    CTzMainApp app;
    EXPECT_EQ(TZOPT_DEFAULT, app.GetOpt());
    app.SetOpt(0xFFFFFFFF, 0x8);
    EXPECT_TRUE(app.IsOpt(0x48));
    app.SetOpt(0x8, 0x40);
    EXPECT_TRUE(app.IsOpt(0x48));
    app.SetOpt(0x40, 0);
    EXPECT_FALSE(app.IsOpt(0x48));
    app.SetOpt(0x8000, 0x8000);
    EXPECT_TRUE(app.IsOpt(0x8000));
    EXPECT_EQ(4u, app.GetIsOptCount());
    // Not counted.
    app.GetOpt();
    app.IsMultiUser();
    app.IsTestVersion();
    EXPECT_EQ(4u, app.GetIsOptCount());

    EXPECT_EQ(1, app.SetSupOpt(0, 0x8004));
    EXPECT_EQ(1, app.SetSupOpt(0x4, 0x10));
    EXPECT_EQ(0x8010, TzProfile().GetInt("Options", "SupOpt", -1));
    EXPECT_TRUE(app.IsSupOpt(0x10));
    EXPECT_FALSE(app.IsSupOpt(0x4));
    EXPECT_EQ(2u, app.GetIsSupCount());

    // A component request counts itself and its test of TZOPT_TEST.
    EXPECT_EQ(nullptr, app.GetComponent("NoSuchComponent"));
    EXPECT_EQ(1u, app.GetCompCount());
    EXPECT_EQ(5u, app.GetIsOptCount());
}

// Tasks are registered with the task manager of the component manager; before
// there is a component manager there is nothing to register with.
TEST_F(MainApp, TasksGoToTheTaskManagerOfTheComponentManager) {
    CTzMainApp app;
    CTestTask server;  // a server is only listed and unlisted, never deleted
    app.AddThread(&server, false);
    EXPECT_EQ(nullptr, app.GetTaskMgr());
    EXPECT_EQ(0, app.RemoveThread(&server));

    ASSERT_NE(nullptr, app.GetCList());
    CTzTaskMgr* mgr = app.GetTaskMgr();
    ASSERT_NE(nullptr, mgr);
    EXPECT_EQ(mgr, app.GetTMgr());
    app.AddThread(&server, false);
    EXPECT_TRUE(mgr->IsRegistered(&server));
    EXPECT_EQ(TZ_TASK_SERVER_LEVEL, server.m_nSrvLevel);
    EXPECT_EQ(1, app.RemoveThread(&server));
    EXPECT_FALSE(mgr->IsRegistered(&server));
    EXPECT_EQ(0, app.RemoveThread(&server));
}

TEST_F(MainApp, NodeListMaxKeepsTheLargest) {
    CTzMainApp app;
    for (unsigned n : {5u, 3u, 0xFFFFFFF0u, 7u}) app.SetNodeListMax(n);
    EXPECT_EQ(0xFFFFFFF0u, app.GetNodeListMax());
}

TEST_F(MainApp, FoldersFromTheProgramFile) {
    struct Case {
        const char* file;
        const char* program;
        const char* app;
    } cases[] = {
        {"C:\\Prog\\KS\\WinVLO.exe", "C:\\Prog\\KS\\", "C:\\Prog\\"},
        {"C:\\WinVLO.exe", "C:\\", "C:\\"},
        {"D:WinVLO.exe", "D:\\", "D:\\"},
        {"WinVLO.exe", "\\", "\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.program, TzProgramFolderOf(c.file)) << c.file;
        EXPECT_EQ(c.app, TzParentFolderOf(TzProgramFolderOf(c.file))) << c.file;
    }

    CTzMainApp app;
    app.SetOpt(TZOPT_SYSTEM, 0);
    app.LoadFolders("C:\\Prog\\KS\\WinVLO.exe");
    EXPECT_EQ("C:\\Prog\\KS\\", app.GetProgramDir());
    EXPECT_EQ("C:\\Prog\\", app.GetAppFolder());
    EXPECT_EQ("KB1", app.GetTzBaseID());
    EXPECT_EQ("C:\\Prog\\KB1\\", app.GetTzBaseDir());
    EXPECT_EQ("C:\\Prog\\PHN\\", app.GetPhnDir());
    EXPECT_EQ("C:\\Prog\\DBD\\", app.GetDbdDir());
    EXPECT_EQ("", app.GetSystemDir());

    // An empty identifier puts the knowledge base in the application folder;
    // the system folders come with TZOPT_SYSTEM.
    app.WriteProfileString("TzBase", "TzBaseID", "");
    app.WriteProfileString("Configuration", "TzS_ID", "KS7");
    app.SetOpt(0, TZOPT_SYSTEM);
    app.LoadFolders("C:\\Prog\\KS\\WinVLO.exe");
    EXPECT_EQ("C:\\Prog\\", app.GetTzBaseDir());
    EXPECT_EQ("L:", app.GetLibraryDrive());
    EXPECT_EQ("\\Sys\\TzB\\", app.GetSysSubDir());
    EXPECT_EQ("S:\\Sys\\TzB\\KS7\\", app.GetSystemDir());
}

// Folder names and drives from the profile become parts of every path of
// the knowledge base: one that is not a plain name or a drive is replaced by
// its default.
TEST_F(MainApp, ProfileFolderNamesThatLeadElsewhereFallBackToTheDefaults) {
    CTzMainApp app;
    app.SetOpt(0, TZOPT_SYSTEM);
    struct Case {
        const char* baseId;
        const char* systemId;
        const char* drive;
        const char* baseDir;
        const char* systemDir;
    } cases[] = {
        {"KB2", "KS2", "T:", "C:\\Prog\\KB2\\", "T:\\Sys\\TzB\\KS2\\"},
        {"..\\..\\Out", "..", "/tmp", "C:\\Prog\\KB1\\", "S:\\Sys\\TzB\\KS1\\"},
        {"a/b", "x\\y", "C:\\Dir", "C:\\Prog\\KB1\\", "S:\\Sys\\TzB\\KS1\\"},
    };
    for (const Case& c : cases) {
        app.WriteProfileString("TzBase", "TzBaseID", c.baseId);
        app.WriteProfileString("Configuration", "TzS_ID", c.systemId);
        app.WriteProfileString("Configuration", "SystemDrive", c.drive);
        app.LoadFolders("C:\\Prog\\KS\\WinVLO.exe");
        EXPECT_EQ(c.baseDir, app.GetTzBaseDir()) << c.baseId;
        EXPECT_EQ(c.systemDir, app.GetSystemDir()) << c.systemId << " " << c.drive;
    }
}

TEST_F(MainApp, FileNamesAndDefaultTopic) {
    CTzMainApp app;
    app.LoadFolders("C:\\Prog\\KS\\WinVLO.exe");
    EXPECT_EQ("C:\\Prog\\DBD\\Food\\Food.DBD", app.GetDBMFileName("Food"));
    EXPECT_EQ("C:\\Prog\\KB1\\RefFile.flr", app.GetRefFileName());
    EXPECT_EQ("C:\\Prog\\KB1\\RefFile.flk", app.GetRefTreeFileName());
    EXPECT_EQ("C:\\Prog\\KB1\\RefFile.fli", app.GetRefIndexFileName());
    EXPECT_EQ("C:\\Prog\\KB1\\Books.flr", app.GetFlrFileName("Books"));
    EXPECT_EQ("C:\\Prog\\KB1\\Books.Ref", app.GetRefFileNameOf("Books"));
    app.WriteProfileString("DBF", "DBMFile", "E:\\My.DBD");
    EXPECT_EQ("E:\\My.DBD", app.GetDBMFileName("Food"));

    struct Case {
        const char* profile;  // null: not set
        const char* id;
        const char* topic;
    } cases[] = {
        {"Main.top", "KB1", "Main"}, {"a.b.top", "KB1", "a.b"}, {nullptr, "KB7", "KB7"},
        {"", "KB7", "KB1"},          {nullptr, "", "KB1"},      {".top", "KB7", "KB1"},
    };
    for (const Case& c : cases) {
        TzProfile().DeleteSection("Configuration");
        app.WriteProfileString("TzBase", "TzBaseID", c.id);
        if (c.profile) app.WriteProfileString("Configuration", "DefaultTopic", c.profile);
        app.LoadFolders("C:\\Prog\\KS\\WinVLO.exe");
        std::string topic = "old";
        app.GetDefaultTopic(topic);
        EXPECT_EQ(c.topic, topic) << (c.profile ? c.profile : "(none)") << " / " << c.id;
    }
}

TEST_F(MainApp, StartFlagsCompareWithTrueExactly) {
    CTzMainApp app;
    app.WriteProfileInt("StartUp", "RunCount", 41);
    app.WriteProfileString("StartUp", "LoadTzF", "true");
    app.WriteProfileString("TzBase", "TzBaseValid", "TRUE");
    app.LoadStartFlags();
    EXPECT_EQ(42, app.GetRunCount());
    EXPECT_FALSE(app.GetLoadTzF());
    EXPECT_TRUE(app.GetLoadTzL());
    EXPECT_EQ(1, app.GetTzBaseValid());

    app.SetTzBaseValid(2);
    EXPECT_EQ("FALSE", TzProfile().GetString("TzBase", "TzBaseValid", ""));
    app.SetTzBaseValid(1);
    EXPECT_EQ("TRUE", TzProfile().GetString("TzBase", "TzBaseValid", ""));
}

TEST_F(MainApp, BoxesOfTheApplication) {
    TzScriptedAnswerer boxes;
    CTzMainApp app;
    app.ShowTestNotice(0);
    app.ShowTestNotice(7);
    app.ShowTextInactive();
    const std::vector<std::string> expected = {"TzS142 WARNING: This is a Test version of the Lantern Notebook",
                                               "TzS142 Test: Location = 7", "TzS143 Text functions are NOT active."};
    EXPECT_EQ(expected, boxes.Texts());
    for (const auto& b : boxes.Boxes()) EXPECT_EQ(MB_ICONINFORMATION, b.style);
}

TEST_F(MainApp, PluginsThroughTheServices) {
    TzScriptedAnswerer boxes;
    CTzMainApp app;
    // An export that calls back into the loader through the application.
    std::string text = "x";
    EXPECT_EQ(36, app.CallDll("TzBDLL99", "Nested", &text));
    EXPECT_EQ("TzBDLL99 x", text);
    int in = 4, out = 0;
    EXPECT_EQ(1, app.CallDll2("tzbdll99", "Export2", &in, &out));
    EXPECT_EQ(8, out);
    EXPECT_TRUE(boxes.Texts().empty());

    // The administration plug-in is there; a missing plug-in yields 0 after
    // the loader's box.
    EXPECT_EQ(39, app.CallAdminDll("SetupTzB"));
    EXPECT_NE(nullptr, app.GetSysAdmin());
    EXPECT_EQ(0, app.CallPhoneDll("RunPhone"));
    const std::vector<std::string> expected = {"KMS157 Unable to load TzBDLL30.DLL"};
    EXPECT_EQ(expected, boxes.Texts());
}

TEST_F(MainApp, FailureEventArmsTheSecondTrapGroupAndReturnsTheCode) {
    CTzMainApp app;
    EXPECT_EQ(-7, app.LogEventFailure(0x00020001, 0x00040003, -7));  // no log
    CTzLog* log = app.GetLog();
    ASSERT_NE(nullptr, log);
    EXPECT_EQ(log, app.GetLog());
    log->SetTrapGroup2(5, 6, 7, 8);
    EXPECT_EQ(3, app.LogEventFailure(0x00020001, 0x00040003, 3));
    int a, b, c, d;
    log->GetTrapGroup2(a, b, c, d);
    EXPECT_EQ(5, a);
    EXPECT_EQ(6, b);
    EXPECT_EQ(7, c);
    EXPECT_EQ(41, d);
}

TEST_F(MainApp, DatesAndTimesAreTextsOfTheirOwn) {
    tz::SetClock([] { return std::time_t(1700000000); });  // 2023-11-14 22:13:20 UTC
    CTzMainApp app;
    std::string date = app.GetDateText();
    std::string time = app.GetTimeText();
    std::string both;
    app.GetDateTimeText(both);
    tz::SetClock({});
    EXPECT_EQ("11/14/23", date);
    EXPECT_EQ("22:13:20", time);
    EXPECT_EQ("11/14/23 22:13", both);
}
