// The administration tables without widgets: path entries, the batch-file
// and path-table patches, the group path table's name, over real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../TzSAdminObj.h"
#include "../TzSAdminPS.h"
#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

class AdminTables : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = TzTestFolder("tzadminps");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        fs::create_directories(m_root / "E");
        tz::SetDriveMapping('C', m_root.string());
        tz::SetDriveMapping('E', (m_root / "E").string());
        m_app.m_baseDir = "C:\\KB1\\";
        m_app.m_programDir = "C:\\Prog\\";
        m_app.m_user = &m_user;
        m_user.SetName("ann");
    }
    void TearDown() override {
        tz::SetDriveMapping('C', {});
        tz::SetDriveMapping('E', {});
        fs::remove_all(m_root);
    }
    fs::path Base() const { return m_root / "KB1"; }

    fs::path m_root;
    CTzTestApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    CTzSAdminObj m_admin;
};

TEST_F(AdminTables, PathEntriesAreAddedInOrderAndRemovedAsComments) {
    m_admin.m_nMode = ADM_MODE_CONFIG;
    CTzSAdminPS sheet("AddPath", &m_app, &m_admin);
    ASSERT_TRUE(sheet.LoadPathTable());
    CTzString& text = *sheet.GetPathTable();
    const std::string a = "E:\\KB1\\Alpha\\HTX\\One\\";
    const std::string b = "E:\\KB1\\Beta\\HTX\\One\\";
    const std::string c = "E:\\KB1\\Gamma\\HTX\\One\\";
    struct Step {
        std::string entry;
        bool add;
        bool result;
        std::string text;
    };
    const Step steps[] = {
        {a, true, true, a + "\r\n"},  // an empty table: line 1
        {c, true, true, a + "\r\n" + c + "\r\n"},
        {"e:\\kb1\\beta\\htx\\one\\", true, true, a + "\r\ne:\\kb1\\beta\\htx\\one\\\r\n" + c + "\r\n"},
        {b, true, false, a + "\r\ne:\\kb1\\beta\\htx\\one\\\r\n" + c + "\r\n"},  // there, whatever the case
        {b, false, true, a + "\r\n;" + b + "\r\n" + c + "\r\n"},
        {b, false, false, a + "\r\n;" + b + "\r\n" + c + "\r\n"},  // comments are skipped
        {"", true, false, a + "\r\n;" + b + "\r\n" + c + "\r\n"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.result, sheet.ChangePathEntry(s.entry, s.add)) << s.entry << s.add;
        EXPECT_EQ(s.text, text.GetText()) << s.entry << s.add;
    }
    EXPECT_TRUE(fs::is_directory(m_root / "E" / "KB1" / "Gamma" / "HTX" / "One"));
    ASSERT_TRUE(sheet.SavePathTable());
    EXPECT_EQ(text.GetText(), ReadFile(Base() / "TzB.pth"));

    m_admin.m_nMode = ADM_MODE_GROUP;
    CTzSAdminPS group("Group Control", &m_app, &m_admin);
    EXPECT_FALSE(group.LoadPathTable());
    EXPECT_TRUE(m_boxes.Texts().empty());
}

TEST_F(AdminTables, BackupBatchFilesTakeTheDriveLetterOnlyWhereTheyNameC) {
    const std::string backupC = "xcopy C:\\KB1 D:\\Bkp\r\n";
    // Characters 6 and 17 of line 1, 6 and 21 of line 2 name the drive.
    const std::string sysC = "xcopy C:\\Sys\\TzB C:\\SysBkp\r\nxcopy C:\\Sys\\Dat\\TzB C:\\Data\r\n";
    struct Case {
        const char* what;
        std::string drive;
        std::string backup, sys;
        bool result;
        std::string backupAfter, sysAfter;
    };
    const Case cases[] = {
        {"E:", "E:", backupC, sysC, true, "xcopy E:\\KB1 D:\\Bkp\r\n",
         "xcopy E:\\Sys\\TzB E:\\SysBkp\r\nxcopy E:\\Sys\\Dat\\TzB E:\\Data\r\n"},
        {"another letter", "E:", "xcopy D:\\KB1\r\n", "xcopy D:\\Sys\r\n" + sysC.substr(sysC.find('\n') + 1), true,
         "xcopy D:\\KB1\r\n", "xcopy D:\\Sys\r\n" + sysC.substr(sysC.find('\n') + 1)},
        {"a ; line", "E:", ";copy C:\\KB1\r\n", ";copy C:\\Sys\r\n" + sysC.substr(sysC.find('\n') + 1), true,
         ";copy C:\\KB1\r\n", ";copy C:\\Sys\r\n" + sysC.substr(sysC.find('\n') + 1)},
        {"one line of SysBkp", "E:", backupC, sysC.substr(0, sysC.find('\n') + 1), true, "xcopy E:\\KB1 D:\\Bkp\r\n",
         sysC.substr(0, sysC.find('\n') + 1)},
        {"one character", "E", backupC, sysC, false, backupC, sysC},
        {"three characters", "E:\\", backupC, sysC, false, backupC, sysC},
    };
    for (const Case& c : cases) {
        WriteFile(Base() / "TzBackup.bat", c.backup);
        WriteFile(Base() / "SysBkp.bat", c.sys);
        CTzSAdminPS sheet("SetupApp", &m_app, &m_admin);
        EXPECT_EQ(c.result, sheet.PatchBackupBatchFiles(c.drive)) << c.what;
        EXPECT_EQ(c.backupAfter, ReadFile(Base() / "TzBackup.bat")) << c.what;
        EXPECT_EQ(c.sysAfter, ReadFile(Base() / "SysBkp.bat")) << c.what;
    }
}

TEST_F(AdminTables, SapiBatchFileAndPathTableTakeTheDrive) {
    CTzSAdminPS sheet("SetupApp", &m_app, &m_admin);
    WriteFile(m_root / "Prog" / "SAPI01.bat", "rem C:\r\nc:\r\ncd \\\r\nC:\r\n");
    EXPECT_TRUE(sheet.PatchSAPIBatchFile("E:"));
    EXPECT_EQ("rem C:\r\nE:\r\ncd \\\r\nC:\r\n", ReadFile(m_root / "Prog" / "SAPI01.bat"));

    WriteFile(Base() / "TzB.pth", "; kept as it is C:\\x\r\nC:\\KB1\\Grp\\HTX\\Sub\\\r\nC:\\Users\\Ann\\KB1\\G2\\HTX\\S2\\\r\n");
    EXPECT_TRUE(sheet.PatchPathTableDrive("E:"));
    EXPECT_EQ("; kept as it is C:\\x\r\nE:\\KB1\\Grp\\HTX\\Sub\\\r\nE:\\Users\\Ann\\KB1\\G2\\HTX\\S2\\\r\n",
              ReadFile(Base() / "TzB.pth"));
    EXPECT_TRUE(m_app.Logged("CNS110 Path Table Altered."));
}

TEST_F(AdminTables, GroupFilesNeedPlainIdsAndGroupControl) {
    m_admin.m_nMode = ADM_MODE_CONFIG;
    CTzSAdminPS config("Configuration Control", &m_app, &m_admin);
    EXPECT_FALSE(config.LoadGACFile("Grp"));

    m_admin.m_nMode = ADM_MODE_GROUP;
    CTzSAdminPS sheet("Group Control", &m_app, &m_admin);
    ASSERT_TRUE(sheet.LoadGACFile("Grp"));
    EXPECT_TRUE(fs::exists(Base() / "Grp.gac"));
    EXPECT_FALSE(sheet.LoadGACFile("..\\Grp"));
    EXPECT_FALSE(fs::exists(m_root / "Grp.gac"));

    sheet.m_strGroup = "Grp";
    EXPECT_EQ("C:\\Sys\\TzB\\\\KB1\\Grp.pth", sheet.GroupPathTableName("C:"));
    sheet.m_strGroup = "../Grp";
    EXPECT_EQ("", sheet.GroupPathTableName("C:"));

    sheet.NewUserRecord(4, "User");
    EXPECT_FALSE(sheet.SetUserField("a<>b", 8));
    EXPECT_TRUE(sheet.SetUserField("Ann", 8));
    EXPECT_EQ("0<>0<>004<>" + m_app.GetDateText() + "<>" + m_app.GetTimeText() + "<>User<><>Ann<><><>",
              sheet.GetUserTable()->GetCurrentLine());
}

}  // namespace
