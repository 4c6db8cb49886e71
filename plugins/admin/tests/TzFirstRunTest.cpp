// The settings sheet's look-ups and restart flag, and the first-run
// defaults and conversions, over real profiles in memory, a real installer
// file in a temporary folder and a knowledge base on a temporary drive C:.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../TzFirstRun.h"
#include "../TzSAdminObj.h"
#include "../TzSettingsPS.h"
#include "ScriptedAnswerer.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MachineValues.h"
#include "tz/platform/MessageTarget.h"
#include "tz/core/TzOwner.h"

namespace fs = std::filesystem;

namespace {

// The application with the machine-wide values of the platform (the
// installer file and the account) and a portable-device switch.
class MachineApp : public CTzKbUserApp {
public:
    bool portable = false;
    bool machine = true;
    bool IsU3Device() override { return portable; }
    void GetMachineRegString(const std::string& key, const std::string& value, std::string& text) override {
        text = machine ? tz::MachineString(key, value) : std::string();
    }
};

// The installer file in a temporary folder, for the test's lifetime.
class InstallerFile {
public:
    explicit InstallerFile(const std::string& body) : m_file(TzTestFolder("installer") / "Machine.ini") {
        fs::create_directories(m_file.parent_path());
        std::ofstream(m_file, std::ios::binary) << "[" << CTzSettingsPS::InstallerKey() << "]\n" << body;
        tz::SetMachineValuesFile(m_file.string());
    }
    ~InstallerFile() {
        tz::SetMachineValuesFile({});
        fs::remove_all(m_file.parent_path());
    }

private:
    fs::path m_file;
};

TEST(SettingsLookups, FollowTheirChainsAndKeepWhatTheyFound) {
    const std::string account = tz::AccountFullName();
    ASSERT_FALSE(account.empty());
    struct Case {
        const char* what;
        const char* profileUser;  // null: absent
        const char* installer;    // null: no installer file
        bool portable;
        bool machine;  // the account's values reachable
        std::string user, organisation, drive;
    };
    const Case cases[] = {
        {"profile first", "Ann", "UserName=Inst\nOrganization=InstOrg\nTzBDrive=E:\n", false, true, "Ann", "InstOrg",
         "E:"},
        {"installer file", nullptr, "UserName=Inst\nTzBDrive=E:\n", false, true, "Inst", "Organization Name", "E:"},
        {"portable device skips the installer but not its drive", nullptr, "UserName=Inst\nTzBDrive=E:\n", true, true,
         account, "Organization Name", "E:"},
        {"account name", nullptr, nullptr, false, true, account, "Organization Name", ""},
        {"nothing at all", nullptr, nullptr, false, false, "User Name", "Organization Name", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<InstallerFile> installer;
        if (c.installer) installer = std::make_unique<InstallerFile>(c.installer);
        MachineApp app;
        app.portable = c.portable;
        app.machine = c.machine;
        if (c.profileUser) app.WriteProfileString("TzBUser", "UserName", c.profileUser);
        CTzSettingsPS sheet("Setup", &app);
        EXPECT_EQ(c.user, sheet.LookupUserName()) << c.what;
        EXPECT_EQ(c.organisation, sheet.LookupOrganization()) << c.what;
        EXPECT_EQ(c.drive, sheet.LookupTzBDrive()) << c.what;
        // The names are kept; the drive is read again.
        app.WriteProfileString("TzBUser", "UserName", "Changed");
        app.WriteProfileString(kTzOwnerSection, "OrgName", "Changed");
        installer.reset();
        EXPECT_EQ(c.user, sheet.LookupUserName()) << c.what;
        EXPECT_EQ(c.organisation, sheet.LookupOrganization()) << c.what;
        EXPECT_EQ("", sheet.LookupTzBDrive()) << c.what;
    }
    CTzSettingsPS orphan("Setup", nullptr);
    EXPECT_EQ("", orphan.LookupUserName());
}

// A main window that counts the messages posted to it.
class PostFrame : public CTzNullMFrame {
public:
    bool PostMessage(unsigned message, TzWParam, TzLParam) override {
        posted.push_back(message);
        return true;
    }
    std::vector<unsigned> posted;
};

TEST(SettingsSheet, RestartFlagClosesTheProgramOnce) {
    MachineApp app;
    PostFrame frame;
    app.SetMainFrame(&frame);
    { CTzSettingsPS sheet("TzB Settings", &app); }
    EXPECT_TRUE(frame.posted.empty());
    {
        CTzSettingsPS sheet("TzB Settings", &app);
        sheet.m_bRestart = 1;
        sheet.m_bRestart = 1;  // a second page asks again
    }
    EXPECT_EQ(std::vector<unsigned>{WM_CLOSE}, frame.posted);
    EXPECT_TRUE(app.Logged("CKS103 System Initiated Shutdown."));
    app.SetMainFrame(nullptr);
    app.ClearLines();
    {
        CTzSettingsPS sheet("TzB Settings", &app);
        sheet.m_bRestart = 1;
    }
    EXPECT_TRUE(app.Lines().empty());
}

class FirstRun : public ::testing::Test {
protected:
    void SetUp() override {
        tz::SetClock([] { return std::time_t{1303480800}; });  // 22 April 2011
    }
    void TearDown() override { tz::SetClock({}); }
    std::string Profile(const char* section, const char* key) { return m_app.GetProfileString(section, key, "-"); }

    TzKbBuilder m_kb{TzTestFolder("firstrun")};
    MachineApp m_app;
    CTzSAdminObj m_admin;
    TzScriptedAnswerer m_boxes;
};

TEST_F(FirstRun, SetupAppWritesTheNamesByTheOptions) {
    struct Case {
        uint32_t options;
        const char* owner;
        const char* baseOwner;
    };
    const Case cases[] = {
        {0, "Ann", "Ann"},
        {TZOPT_WIZARD_SINGLE, "Acme", "Ann"},
        {TZOPT_WIZARD_SINGLE | TZOPT_SETUP_OWNER, "Acme", "Acme"},
        {TZOPT_SETUP_OWNER, "Ann", "Ann"},
    };
    for (const Case& c : cases) {
        MachineApp app;
        app.m_options = c.options;
        app.WriteProfileString("TzBUser", "UserName", "Ann");
        app.WriteProfileString(kTzOwnerSection, "OrgName", "Acme");
        EXPECT_EQ(32, TzSetupApp(&app, &m_admin));
        EXPECT_EQ("Ann", app.GetProfileString("TzBUser", "UserName", "")) << c.options;
        EXPECT_EQ(c.owner, app.GetProfileString(kTzOwnerSection, "OwnerName", "")) << c.options;
        EXPECT_EQ(c.baseOwner, app.GetProfileString("TzBase", "TzBOwnerName", "")) << c.options;
        EXPECT_EQ("Ann", app.m_ann.GetUserName());
    }
    EXPECT_EQ(-32, TzSetupApp(nullptr, &m_admin));
}

TEST_F(FirstRun, SetupAppDefaultsOnAnEmptyProfile) {
    m_app.machine = false;
    m_app.WriteProfileString("Configuration", "DefaultTopic", "Garden");
    EXPECT_EQ(32, TzSetupApp(&m_app, &m_admin));
    EXPECT_TRUE(m_app.Logged("LBS131 Start SetupApp."));
    EXPECT_EQ("User Name", Profile("TzBUser", "UserName"));
    EXPECT_EQ("Organization Name", Profile(kTzOwnerSection, "OrgName"));
    EXPECT_EQ("KB1", Profile("TzBase", "TzBaseID"));
    EXPECT_EQ("Knowledge Base One", Profile("TzBase", "TzBaseName"));
    EXPECT_EQ("(c)Copyright 2011 TzB Owner, Owner City, State", Profile("TzBase", "Copyright"));
    EXPECT_EQ(2011, m_app.GetProfileInt("TzBase", "CopyDate", 0));
    EXPECT_EQ("", Profile("Function", "WebBrowser"));  // the desktop's opener
    EXPECT_EQ("", Profile("Function", "TextEditor"));
    EXPECT_EQ("C:\\Sys\\Pgm\\Dialer.exe", Profile("Network", "NetDialerName"));
    EXPECT_EQ("Garden", Profile("Configuration", "DefaultTopic"));
    EXPECT_EQ("-", Profile("Configuration", "DefaultDrive"));

    MachineApp fresh;
    fresh.machine = false;
    TzSetupApp(&fresh, &m_admin);
    EXPECT_EQ("Main", fresh.GetProfileString("Configuration", "DefaultTopic", ""));
}

TEST_F(FirstRun, SetupAppPutsTheInstallersDriveIntoTablesAndBatchFiles) {
    m_kb.AddSubject("Garden", "Roses");
    m_kb.Write("TzBackup.bat", "XCOPY C:\\KB1\\*.* D:\\Bkp\\ /s\r\n");
    m_app.LoadTables();
    struct Case {
        const char* drive;
        bool portable;
        bool adapted;
    };
    const Case cases[] = {{"C:\\..\\x", false, false}, {"E:", true, false}, {"E:", false, true}};
    for (const Case& c : cases) {
        InstallerFile installer(std::string("TzBDrive=") + c.drive + "\n");
        m_app.portable = c.portable;
        EXPECT_EQ(32, TzSetupApp(&m_app, &m_admin));
        EXPECT_EQ(c.adapted ? "E:" : "-", Profile("Configuration", "DefaultDrive")) << c.drive;
        EXPECT_EQ(c.adapted ? "E:\\KB1\\Garden\\HTX\\Roses\\\r\n" : "C:\\KB1\\Garden\\HTX\\Roses\\\r\n",
                  m_kb.Read("TzB.PTH"))
            << c.drive;
        EXPECT_EQ(c.adapted ? "XCOPY E:\\KB1\\*.* D:\\Bkp\\ /s\r\n" : "XCOPY C:\\KB1\\*.* D:\\Bkp\\ /s\r\n",
                  m_kb.Read("TzBackup.bat"))
            << c.drive;
    }
}

TEST_F(FirstRun, SetupTzBAndInitializeTzB) {
    EXPECT_EQ(39, TzSetupTzB(&m_app, &m_admin));
    EXPECT_EQ(-39, TzSetupTzB(nullptr, &m_admin));
    EXPECT_EQ(15, TzInitializeTzB(&m_app));
    EXPECT_EQ(3, m_app.GetProfileInt("Windows", "TzBMFState", 0));
    EXPECT_EQ("", Profile("Function", "WebBrowser"));
}

TEST_F(FirstRun, RunSpinConvertsOnlyExactFlags) {
    struct Case {
        const char* value;  // null: absent
        bool set, cleared;
    };
    const Case cases[] = {{"TRUE", true, false}, {"true", false, false}, {nullptr, false, false},
                          {"FALSE", false, true}, {"False", false, false}};
    for (const Case& c : cases) {
        MachineApp app;
        app.m_ann.SetNDocOptWord(0x200000);
        const uint32_t users = app.m_ann.GetUserOpt() | 0x400;
        app.m_ann.SetUserOpt(0, 0x400);
        if (c.value) {
            app.WriteProfileString("Context", "Author", c.value);
            app.WriteProfileString("Context", "Editor", c.value);
            app.WriteProfileString("Function", "FileEdit", c.value);
        }
        CTzNetMsg request;
        request.m_nType = 1;
        EXPECT_EQ(36, TzRunSpin(&app, &request));
        const uint32_t ndoc = app.m_ann.GetNDocOpt();
        const char* what = c.value ? c.value : "absent";
        EXPECT_EQ(c.set, (ndoc & 0x100000) != 0) << what;
        EXPECT_EQ(!c.cleared, (ndoc & 0x200000) != 0) << what;
        EXPECT_EQ(c.cleared ? users & ~0x400u : users, app.m_ann.GetUserOpt()) << what;
        if (c.value) {
            EXPECT_EQ(c.value, app.GetProfileString("Context", "Author", "")) << what;
        }
        EXPECT_TRUE(app.Logged("LBS134 RunSpin(1) conversion.")) << what;
    }
}

TEST_F(FirstRun, RunSpinTrapLevelsAndRefusals) {
    struct Case {
        int levels[4];
        bool handed;
    };
    const Case cases[] = {{{0, 0, 0, 7}, false}, {{0, 5, 0, 7}, true}};
    for (const Case& c : cases) {
        MachineApp app;
        CTzLog log;
        log.SetTrapGroup1(1, 1, 1, 1);
        app.m_log = &log;
        for (int i = 0; i < 4; ++i) app.WriteProfileInt("Debug", "TrapLevel" + std::to_string(i + 1), c.levels[i]);
        CTzNetMsg request;
        request.m_nType = 1;
        EXPECT_EQ(36, TzRunSpin(&app, &request));
        int l[4];
        log.GetTrapGroup1(l[0], l[1], l[2], l[3]);
        const std::vector<int> got(l, l + 4);
        const std::vector<int> expected =
            c.handed ? std::vector<int>(c.levels, c.levels + 4) : std::vector<int>{1, 1, 1, 1};
        EXPECT_EQ(expected, got);
        app.m_log = nullptr;
    }
    CTzNetMsg other;
    other.m_nType = 2;
    EXPECT_EQ(36, TzRunSpin(&m_app, &other));
    EXPECT_FALSE(m_app.LoggedPrefix("LBS134"));
    CTzNetMsg none;
    EXPECT_EQ(-36, TzRunSpin(&m_app, &none));
    EXPECT_EQ(-36, TzRunSpin(&m_app, nullptr));
    m_app.m_user = nullptr;
    other.m_nType = 1;
    EXPECT_EQ(-36, TzRunSpin(&m_app, &other));
}

}  // namespace
