// The administration plug-in, loaded by name from the plug-in folder through
// the program's loader, over real tables in a temporary drive C:.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tz/platform/Clock.h"
#include "../TzSAdminObj.h"
#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"

#ifdef TZ_ADMIN_SHEET
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "TzQtTestApp.h"
#include "tz/gui/ComboBox.h"
#endif

namespace fs = std::filesystem;

namespace {

// A logged-on user whose membership and rights the test sets.
class TestUser : public CTzUser {
public:
    bool member = false;
    int sysAdmin = 0;
    bool owner = false;
    bool IsSystemMember() const override { return member; }
    int IsSystemAdmin() const override { return sysAdmin; }
    bool IsOwner() const override { return owner; }
};

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A request: the text and the first list.
struct Request : CTzNetMsg {
    Request(const std::string& text, std::vector<std::string> list) {
        m_strText = text;
        m_List1 = std::move(list);
    }
};

// Drive C: is a fresh folder; the knowledge-base and user base folder is
// "C:\KB1\"; the plug-in is loaded on the first call.
class AdminPlugin : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = TzTestFolder("tzadmin");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_app.m_baseDir = "C:\\KB1\\";
        m_app.m_user = &m_user;
        m_user.SetName("ann");
    }
    void TearDown() override {
        m_loader.reset();
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }

    int Call(const std::string& name, void* arg) { return m_loader->CallDll("TzBDLL02", name, arg); }

    CTzSAdminObj& Admin() {
        CTzSAdmin* admin = nullptr;
        EXPECT_EQ(1, Call("GetSysAdmin", &admin));
        return *static_cast<CTzSAdminObj*>(admin);
    }

    fs::path Base() const { return m_root / "KB1"; }

    fs::path m_root;
    CTzTestApp m_app;
    TestUser m_user;
    TzScriptedAnswerer m_boxes;
    std::unique_ptr<CTzDLMList> m_loader = std::make_unique<CTzDLMList>();
};

#ifdef TZ_ADMIN_SHEET
// What the next modal sheet shows: its title, its pages and the groups its
// group page offers; then it is cancelled.
class SheetWatcher {
public:
    SheetWatcher() {
        TzTestQApp();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            shown = dlg->windowTitle().toStdString();
            if (auto* tabs = dlg->findChild<QTabWidget*>())
                for (int i = 0; i < tabs->count(); ++i) pages += tabs->widget(i)->objectName().toStdString() + " ";
            if (auto* groups = dlg->findChild<QComboBox*>(QStringLiteral("TzGroupList")))
                for (int i = 0; i < groups->count(); ++i) offered += groups->itemText(i).toStdString() + " ";
            dlg->reject();
        });
        m_timer.start(5);
    }
    std::string shown, pages, offered;

private:
    QTimer m_timer;
};
#endif

TEST_F(AdminPlugin, EveryExportAnswersItsNumberZeroOrItsNegative) {
#ifdef TZ_ADMIN_SHEET
    SheetWatcher dialogs;  // cancels the message-table dialog
#endif
    const std::vector<std::string> five{"C:", "KB1", "Grp", "Sub", ""};
    struct Case {
        const char* name;
        int withFullList;  // a message with five values
        int withShortList; // a message with one value
        int withNothing;   // no argument
    };
    const Case cases[] = {
        {"InitSystem", -2, -2, -2},  // no TZOPT_SYSTEM
        {"AddUserSelf", -3, -3, -3},  // no component manager
        {"Test01", 9, 9, 9},           {"Test10", 10, 10, 10},
        {"RestoreDefaults", 11, 11, 11},    {"GetString02", 13, 13, 13},   {"TestMsgTable", 14, 14, 14},
        {"InitializeTzB", 15, 15, 15},      {"TzBSettings", 21, 21, 21},   {"RefSettings", 22, 22, 22},
        {"RefImport", 2, 2, 2},          {"RefExport", 2, 2, 2},        {"TzBSAdmin", -26, -26, -26},  // cancelled; mode 0
        {"BuildUGLFile", -27, -27, -27},  // no user table
        {"TzBAddPath", -28, -28, -28},   {"TzBRemPath", -29, -29, -29},  // mode 0: no path table
        {"SetupApp", 32, 32, 32},           {"TzBAddGroup", 33, -33, -33},  {"TzBAddSubject", 34, -34, -34},
        {"GetUserAllows", 35, -35, -35},  {"RunSpin", -36, -36, -36},  // type word 0        {"RunTzBBackup", 37, 37, -37},
        {"RunAppBackup", 38, 38, -38},  // type word 0: nothing started     {"SetupTzB", 39, 39, 39},
        {"SystemSettings", 40, 40, 40},     {"ReferenceSettings", 41, 41, 41},
    };
    for (const Case& c : cases) {
        Request full("", five);
        Request shortList("", {"C:"});
        EXPECT_EQ(c.withFullList, Call(c.name, &full)) << c.name;
        EXPECT_EQ(c.withShortList, Call(c.name, &shortList)) << c.name;
        EXPECT_EQ(c.withNothing, Call(c.name, nullptr)) << c.name;
        EXPECT_EQ(five, full.m_List1) << c.name;
    }
    EXPECT_FALSE(m_app.LoggedPrefix("KMS158 Unable to locate"));
    const auto boxes = m_boxes.Texts();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ("TzBDLL02::Test01 was run - test 2", boxes.front());

    CTzSAdmin* first = nullptr;
    CTzSAdmin* second = nullptr;
    EXPECT_EQ(1, Call("GetSysAdmin", &first));
    EXPECT_EQ(1, Call("GetSysAdmin", &second));
    EXPECT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(-1, Call("GetSysAdmin", nullptr));
}

TEST_F(AdminPlugin, UnloadDeletesTheObjectOnce) {
    Admin();
    m_loader.reset();
    int deleted = 0;
    for (const auto& text : m_app.Texts()) deleted += text == "KJS129 SysAdmin deleted.";
    EXPECT_EQ(1, deleted);
}

TEST_F(AdminPlugin, SAdminArchiveRoundTripAndDamagedFiles) {
    CTzSAdminObj& admin = Admin();
    m_app.m_user = nullptr;  // no user yet: the set-up wizard stores the first definition
    EXPECT_FALSE(admin.StoreSAdmin());  // nothing changed
    admin.SetModified(true);
    EXPECT_TRUE(admin.IsModified());
    ASSERT_TRUE(admin.StoreSAdmin());
    EXPECT_FALSE(admin.IsModified());
    const std::string bytes = ReadFile(Base() / "TzSAdmin.bin");
    const std::string golden("\0\0\0\0" "\0\0\0\0" "\0\0\0"
                             "\1\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0"
                             "\3\0\0\0", 47);
    EXPECT_EQ(golden, bytes);

    admin.m_nSystemType = 2;
    admin.m_strOwnerName = "Ann & Co";
    admin.m_nUsers = 12;
    admin.SetModified(true);
    m_app.m_user = &m_user;
    m_user.member = true;
    ASSERT_TRUE(admin.StoreSAdmin());
    admin.m_nSystemType = 0;
    admin.m_strOwnerName.clear();
    admin.m_nUsers = 1;
    ASSERT_TRUE(admin.LoadSAdmin());
    EXPECT_EQ(2, admin.m_nSystemType);
    EXPECT_EQ("Ann & Co", admin.m_strOwnerName);
    EXPECT_EQ(12, admin.m_nUsers);
    EXPECT_EQ(3, admin.m_nReserved2);

    // A user who is no system member may not write it.
    m_user.member = false;
    admin.SetModified(true);
    EXPECT_FALSE(admin.StoreSAdmin());

    for (std::size_t length : {std::size_t(0), std::size_t(5), golden.size() - 1}) {
        WriteFile(Base() / "TzSAdmin.bin", golden.substr(0, length));
        m_app.ClearLines();
        EXPECT_FALSE(admin.LoadSAdmin()) << length;
        EXPECT_EQ(12, admin.m_nUsers) << length;
        EXPECT_EQ(length > 0, m_app.Logged("KJS128 TzSAdmin.bin is damaged.")) << length;
    }
}

TEST_F(AdminPlugin, InitSystemWritesOneRecordWithoutTokenOnce) {
    // A fixed clock: the record's time and the expected one are the same second.
    tz::SetClock([] { return std::time_t{1303480800}; });
    struct ClockBack {
        ~ClockBack() { tz::SetClock({}); }
    } clockBack;
    m_app.m_options |= TZOPT_SYSTEM;
    fs::remove_all(Base());
    EXPECT_EQ(2, Call("InitSystem", nullptr));
    const std::string table = ReadFile(Base() / "TzBUsr.utf");
    const std::string golden = "0<>0<>001<>" + m_app.GetDateText() + "<>" + m_app.GetTimeText() +
                               "<>User<>SAD<>System Administrator<><>YYY<>\r\n";
    EXPECT_EQ(golden, table);
    EXPECT_EQ(-2, Call("InitSystem", nullptr));
    EXPECT_EQ(table, ReadFile(Base() / "TzBUsr.utf"));
}

TEST_F(AdminPlugin, GroupsAreDeactivatedAndSubjectsDeleted) {
    CTzSAdminObj& admin = Admin();
    Request group("Group", {"Grp", "Group one", "ann", "D:", "KB1"});
    Request user("User", {"ann", "Ann", "0123456789ABCDEF", "YNNNNNY"});
    ASSERT_TRUE(admin.SaveGroup(&group, true));
    ASSERT_TRUE(admin.SaveGroup(&user, true));
    ASSERT_TRUE(admin.SaveGroup(&group, false));
    EXPECT_EQ(2, admin.GetUserTable()->CountLines());
    EXPECT_EQ("1<>0<>001<>", admin.GetUserTable()->GetLineText(1).substr(0, 11));
    EXPECT_NE(std::string::npos, admin.GetUserTable()->GetLineText(1).find("<>Group<>Grp<>Group one<>ann<>D:<>KB1<>"));
    Request unknown("User", {"bob", "Bob", "X", "Y"});
    EXPECT_TRUE(admin.SaveGroup(&unknown, false));
    EXPECT_EQ(2, admin.GetUserTable()->CountLines());

    Request subject("", {"Sub", "Subject one", "Grp", "0"});
    Request other("", {"Sub2", "Subject two", "Grp", "3"});
    ASSERT_TRUE(admin.SaveSubject(&subject, true));
    ASSERT_TRUE(admin.SaveSubject(&other, true));
    ASSERT_TRUE(admin.SaveSubject(&subject, false));
    ASSERT_EQ(1, admin.GetSubjectTable()->CountLines());
    EXPECT_NE(std::string::npos, admin.GetSubjectTable()->GetLineText(1).find("<>Subject<>Sub2<>Subject two<>Grp<>3<>"));

    // An empty element: the group says so, the subject only beeps.
    Request emptyGroup("Group", {"New", "New group", "ann", "D:", ""});
    Request emptySubject("", {"New", "", "Grp", "0"});
    EXPECT_FALSE(admin.SaveGroup(&emptyGroup, true));
    EXPECT_FALSE(admin.SaveSubject(&emptySubject, true));
    EXPECT_EQ(2, admin.GetUserTable()->CountLines());
    EXPECT_EQ(1, admin.GetSubjectTable()->CountLines());
    EXPECT_EQ(std::vector<std::string>{"Not saved - empty field."}, m_boxes.Texts());
}

TEST_F(AdminPlugin, IdsAndValuesThatCannotBeStoredAreRefused) {
    CTzSAdminObj& admin = Admin();
    struct Case {
        std::vector<std::string> group;
        const char* message;
    };
    const char* badId = "KJS140 Invalid id";
    const char* badValue = "KJS141 Not saved - a field holds <>, CR or LF.";
    const Case cases[] = {
        {{"Group_12", "n", "ann", "D:", "KB1"}, nullptr},
        {{"Group123", "n", "ann", "D:", "KB1"}, nullptr},
        {{"Group1234", "n", "ann", "D:", "KB1"}, badId},
        {{"..", "n", "ann", "D:", "KB1"}, badId},
        {{"a\\b", "n", "ann", "D:", "KB1"}, badId},
        {{"a b", "n", "ann", "D:", "KB1"}, badId},
        {{"Grp", "n", "../x", "D:", "KB1"}, badId},
        {{"Grp", "a<>b", "ann", "D:", "KB1"}, badValue},
        {{"Grp", "a\rb", "ann", "D:", "KB1"}, badValue},
        {{"Grp", "n\n", "ann", "D:", "KB1"}, badValue},
    };
    for (const Case& c : cases) {
        const int before = admin.GetUserTable()->CountLines();
        Request group("Group", c.group);
        const auto boxesBefore = m_boxes.Texts().size();
        EXPECT_EQ(c.message == nullptr, admin.SaveGroup(&group, true)) << c.group[0];
        EXPECT_EQ(before + (c.message == nullptr), admin.GetUserTable()->CountLines()) << c.group[0];
        if (c.message) {
            ASSERT_EQ(boxesBefore + 1, m_boxes.Texts().size()) << c.group[0];
            EXPECT_EQ(0u, m_boxes.Texts().back().rfind(c.message, 0)) << m_boxes.Texts().back();
        }
        Request subject("", {c.group[0], c.group[1], c.group[2], "0"});
        EXPECT_EQ(c.message == nullptr, admin.SaveSubject(&subject, true)) << c.group[0];
    }
    admin.m_nMode = ADM_MODE_GROUP;
    WriteFile(m_root / "x.gac", "0<>0<>001<>d<>t<>Group<>x<>X<>ann<>\r\n");
    EXPECT_FALSE(admin.LoadGACFile("..\\x"));
}

TEST_F(AdminPlugin, ListsHoldEachActiveIdOnce) {
    m_user.member = true;  // the system table is read too (here: the same folder)
    WriteFile(Base() / "TzBUsr.utf",
              "0<>0<>001<>d<>t<>Group<>Grp<>G<>ann<>D:<>KB1<>\r\n"
              "1<>0<>002<>d<>t<>Group<>Old<>O<>ann<>D:<>KB1<>\r\n"
              "0<>0<>003<>d<>t<>User<>ann<>Ann<><>Y<>\r\n"
              "0<>0<>004<>d<>t<>Group<>Two<>T<>ann<>D:<>KB1<>\r\n");
    CTzSAdminObj& admin = Admin();
    CTzDBFile groups;
    groups.AppendLine("Two");
    EXPECT_TRUE(admin.FillGroupList(groups));
    EXPECT_EQ("Two\r\nGrp\r\n", groups.GetText());
    CTzDBFile subjects;
    EXPECT_TRUE(admin.FillSubjectList(subjects));
    EXPECT_EQ("", subjects.GetText());
    EXPECT_TRUE(fs::exists(Base() / "TzBSub.acf"));
}

TEST_F(AdminPlugin, FindGroupPathTakesTheFirstMatchWhateverTheCase) {
    WriteFile(Base() / "TzB.pth",
              "; comment\r\n"
              "D:\\KB1\\Other\\HTX\\Sub\\\r\n"
              "E:\\KB1\\GRP\\HTX\\sub\\\r\n"
              "F:\\KB1\\Grp\\HTX\\Sub\\\r\n");
    CTzSAdminObj& admin = Admin();
    std::string drive;
    admin.m_nMode = ADM_MODE_GROUP;  // no path table in group control
    EXPECT_FALSE(admin.FindGroupPath(drive, "Grp", "Sub"));
    admin.m_nMode = ADM_MODE_CONFIG;
    ASSERT_TRUE(admin.FindGroupPath(drive, "grp", "SUB"));
    EXPECT_EQ("E:", drive);
    EXPECT_FALSE(admin.FindGroupPath(drive, "Grp", "None"));
}

#ifdef TZ_ADMIN_SHEET
TEST_F(AdminPlugin, FillSubjectComboAddsTheGroupsActiveSubjectsOnce) {
    TzTestQApp();
    CTzSAdminObj& admin = Admin();
    CComboBox combo;
    ASSERT_TRUE(combo.Create(nullptr, 1424));
    EXPECT_FALSE(admin.FillSubjectCombo(&combo, "Grp"));  // an empty table
    for (const char* line : {"0<>0<>001<>d<>t<>Subject<>Sub<>S<>Grp<>Sub<>",
                             "0<>0<>002<>d<>t<>Subject<>New<>N<>Grp<>New<>",
                             "1<>0<>003<>d<>t<>Subject<>Old<>O<>Grp<>Old<>",     // inactive
                             "0<>0<>004<>d<>t<>Subject<>Oth<>O<>Other<>Oth<>",   // another group
                             "0<>0<>005<>d<>t<>Subject<>Low<>L<>grp<>Low<>",     // the group id differs
                             "0<>0<>006<>d<>t<>Group<>Grp2<>G<>Grp<>C:<>",       // not a subject
                             "0<>0<>007<>d<>t<>Subject<>NEW<>N<>Grp<>New<>"})  // already listed
        admin.m_SubjectTable.AppendLine(line);
    combo.AddString("SUB");
    EXPECT_TRUE(admin.FillSubjectCombo(&combo, "Grp"));
    std::string listed;
    for (int i = 0; i < combo.GetCount(); ++i) listed += combo.GetLBText(i) + " ";
    EXPECT_EQ("SUB New ", listed);
    EXPECT_FALSE(admin.FillSubjectCombo(&combo, "Grp"));  // nothing new
    EXPECT_FALSE(admin.FillSubjectCombo(nullptr, "Grp"));
}

TEST_F(AdminPlugin, TheMessageTableDialogShowsSharedStringsUntilCancelled) {
    TzTestQApp();
    struct Step {
        const char* typed;
        const char* shown;   // the text field after Display
        const char* number;  // the number field after Display
        const char* box;     // empty: no message box
    };
    const Step steps[] = {
        {"61476", "SysBkp.bat", "61476", ""},
        {"1", "SysBkp.bat", "1", "Error Loading String # 1"},  // the text stays
        {"061456", "TzBackup.bat", "61456", ""},
        {"", "TzBackup.bat", "0", "Error Loading String # 0"},
    };
    std::vector<std::string> seen;
    bool stayedOpen = true;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        driver.stop();
        EXPECT_EQ("Load and Display message", dlg->windowTitle().toStdString());
        auto* number = dlg->findChild<QLineEdit*>(QStringLiteral("TzMsgNumber"));
        auto* text = dlg->findChild<QLineEdit*>(QStringLiteral("TzMsgText"));
        QPushButton* display = nullptr;
        for (auto* button : dlg->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Display")) display = button;
        ASSERT_TRUE(number && text && display);
        for (const Step& step : steps) {
            const auto boxes = m_boxes.Texts().size();
            number->setText(QString::fromLatin1(step.typed));
            display->click();
            stayedOpen = stayedOpen && dlg->isVisible();
            seen.push_back(text->text().toStdString() + "|" + number->text().toStdString() + "|" +
                           (m_boxes.Texts().size() > boxes ? m_boxes.Texts().back() : std::string()));
        }
        dlg->reject();
    });
    driver.start(5);
    EXPECT_EQ(14, Call("TestMsgTable", nullptr));
    ASSERT_EQ(std::size(steps), seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(std::string(steps[i].shown) + "|" + steps[i].number + "|" + steps[i].box, seen[i]) << i;
    EXPECT_TRUE(stayedOpen);
}

TEST_F(AdminPlugin, TheSettingsExportsOpenTheirSheets) {
    const std::pair<const char*, const char*> sheets[] = {{"RestoreDefaults", "WinTzB Settings"},
                                                          {"SystemSettings", "System Definition"}};
    for (const auto& [name, caption] : sheets) {
        SheetWatcher sheet;
        Request request("", {});
        request.m_nType = 2;
        EXPECT_LT(0, Call(name, &request)) << name;
        EXPECT_EQ(caption, sheet.shown) << name;
    }
}

TEST_F(AdminPlugin, TheSheetOpensOnlyWithTheRightOfItsMode) {
    const std::string table = "0<>0<>001<>d<>t<>User<>ann<>Ann<><>YYY<>\r\n"
                              "0<>0<>002<>d<>t<>Group<>Grp<>G<>ANN<>C:<>KB1<>\r\n"
                              "0<>0<>003<>d<>t<>Group<>Oth<>O<>bob<>C:<>KB1<>\r\n"
                              "1<>0<>004<>d<>t<>Group<>Old<>O<>ann<>C:<>KB1<>\r\n";
    const std::string notOwned = "0<>0<>001<>d<>t<>Group<>Oth<>O<>bob<>C:<>KB1<>\r\n";
    struct Case {
        const char* what;
        int mode;  // -1: no argument
        bool sysAdmin, member, owner;
        const std::string* users;  // nullptr: no user table
        int result;
        const char* pages;  // empty: not shown
        const char* offered;
    };
    const Case cases[] = {
        {"configuration, administrator", 1, true, false, false, &table, 26, "TzGUserPg TzGroupPg TzSubjectPg ", ""},
        {"system, administrator", 4, true, true, false, &table, 26, "TzGUserPg TzGroupPg TzSubjectPg ", ""},
        {"configuration, owner before any user table", 1, false, false, true, nullptr, 26, "", ""},
        {"configuration, owner once users exist", 1, false, false, true, &table, -26, "", ""},
        {"system, no right", 4, false, true, false, &table, -26, "", ""},
        {"group, owner of a group", 2, false, false, false, &table, 26, "TzGroupPg ", "Grp "},
        {"group, member owning a group", 2, false, true, false, &table, 26, "TzGroupPg TzSubjectPg ", "Grp "},
        {"group, owning none", 2, true, true, false, &notOwned, -26, "", ""},
        {"no mode given keeps group control", -1, false, false, false, &table, 26, "TzGroupPg ", "Grp "},
        {"an unknown mode", 3, true, true, true, &table, -26, "", ""},
    };
    m_user.SetUserID("ann");
    for (const Case& c : cases) {
        m_user.sysAdmin = c.sysAdmin;
        m_user.member = c.member;
        m_user.owner = c.owner;
        fs::remove(Base() / "TzBUsr.utf");
        if (c.users) WriteFile(Base() / "TzBUsr.utf", *c.users);
        const auto boxes = m_boxes.Texts().size();
        SheetWatcher sheet;
        Request request("Adm", {});
        request.m_nType = static_cast<uint32_t>(c.mode);
        EXPECT_EQ(c.result, Call("TzBSAdmin", c.mode < 0 ? nullptr : &request)) << c.what;
        EXPECT_EQ(c.pages, sheet.pages) << c.what;
        EXPECT_EQ(c.offered, sheet.offered) << c.what;
        if (c.result < 0) {
            ASSERT_EQ(boxes + 1, m_boxes.Texts().size()) << c.what;
            EXPECT_EQ(0u, m_boxes.Texts().back().rfind("KJS143 Not permitted: ", 0)) << c.what;
        }
    }
}
#endif

}  // namespace
