// The user, group and subject page models over real tables in a temporary
// folder: what OK writes to "TzBUsr.utf", the group access files, the path
// tables and "TzBSub.acf".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../TzAdminPages.h"
#include "../TzSAdminObj.h"
#include "../TzSAdminPS.h"
#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"

#ifdef TZ_ADMIN_SHEET
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include "../TzSAdminSheet.h"
#include "TzQtTestApp.h"
#endif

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

// Fixed date and time, a system id and a library drive of its own.
class PagesApp : public CTzTestApp {
public:
    std::string GetDateText() override { return "d"; }
    std::string GetTimeText() override { return "t"; }
    std::string GetSystemID() override { return "SYS"; }
    std::string GetLibraryDrive() override { return "L:"; }
};

class AdminPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = TzTestFolder("tzadminpages");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_app.m_baseDir = "C:\\KB1\\";
        m_app.m_user = &m_user;
        m_user.SetName("ann");
        m_user.SetUserID("ANN");
        m_admin.m_pApp = &m_app;
    }
    void TearDown() override {
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    fs::path Base() const { return m_root / "KB1"; }

    // A sheet of the mode over the user table `users`, loaded as the
    // administration export loads it.
    std::unique_ptr<CTzSAdminPS> Sheet(int mode, const std::string& users) {
        WriteFile(Base() / "TzBUsr.utf", users);
        m_admin.m_nMode = mode;
        auto sheet = std::make_unique<CTzSAdminPS>("Admin", &m_app, &m_admin);
        EXPECT_TRUE(sheet->LoadUserTable());
        if (mode != 2) EXPECT_TRUE(sheet->LoadPathTable());
        return sheet;
    }

    fs::path m_root;
    PagesApp m_app;
    CTzUser m_user;
    TzScriptedAnswerer m_boxes;
    CTzSAdminObj m_admin;
};

const std::string kUsers = "0<>0<>001<>d0<>t0<>User<>ANN<>ann<>h1<>YYY<>\r\n"
                           "1<>0<>002<>d0<>t0<>User<>BOB<>bob<>h2<>NNN<>\r\n"
                           "0<>0<>003<>d0<>t0<>Group<>Grp<>Garden<>ANN<>C:<>KB1<>\r\n"
                           "0<>0<>004<>d0<>t0<>Group<>Oth<>Other<>bob<>C:<>KB1<>\r\n";

TEST_F(AdminPages, UserPageAddsReactivatesAndRemovesRecords) {
    auto sheet = Sheet(1, kUsers);
    CTzGUserPg page(*sheet);
    page.OnInitDialog();
    EXPECT_EQ(std::vector<std::string>{"ann"}, page.m_names.Items());  // active users only
    EXPECT_EQ("ann", page.m_strUserName);
    EXPECT_TRUE(page.m_bExisting);
    EXPECT_EQ("h1", page.m_strHashedToken);
    EXPECT_EQ("", page.m_strToken);  // no default token
    EXPECT_FALSE(page.IsChanged());

    // An inactive record of the name typed is updated and made active, not
    // doubled.
    page.OnKillFocusUser("bob");
    EXPECT_TRUE(page.m_bAdd);
    page.OnChanged();
    page.OnOK();
    std::string table = ReadFile(Base() / "TzBUsr.utf");
    EXPECT_NE(std::string::npos, table.find("0<>0<>002<>d<>t<>User<>ANN<>bob<><>YNNNNNY<>\r\n")) << table;
    EXPECT_EQ(4, std::count(table.begin(), table.end(), '\n'));

    // A new name: a new record at the end, its token stored only as a hash.
    page.OnKillFocusUser("cy");
    page.m_strUserID = "CY";
    page.OnChangeToken("12345678");
    page.OnKillFocusToken();
    const std::string hash = page.m_strHashedToken;
    EXPECT_FALSE(hash.empty());
    page.OnOK();
    table = ReadFile(Base() / "TzBUsr.utf");
    EXPECT_NE(std::string::npos, table.find("0<>0<>005<>d<>t<>User<>CY<>cy<>" + hash + "<>YNNNNNY<>\r\n")) << table;
    EXPECT_EQ(std::string::npos, table.find("12345678"));

    // Remove deletes the record; a name without a record deletes nothing.
    page.OnSelectUser("cy");
    page.OnRemove(true);
    page.OnOK();
    table = ReadFile(Base() / "TzBUsr.utf");
    EXPECT_EQ(std::string::npos, table.find("<>cy<>"));
    EXPECT_EQ("ann", page.m_strUserName);  // an emptied name shows the first
    page.OnKillFocusUser("nobody");
    page.OnRemove(true);  // m_bExisting stays set from earlier names
    page.OnOK();
    EXPECT_EQ(table, ReadFile(Base() / "TzBUsr.utf"));
}

TEST_F(AdminPages, UserTokensInAMultiUserSystem) {
    m_app.m_options = TZOPT_SYSTEM;
    auto sheet = Sheet(4, kUsers);
    CTzGUserPg page(*sheet);
    page.OnInitDialog();
    EXPECT_TRUE(page.m_bTokenRequired);
    const std::string before = ReadFile(Base() / "TzBUsr.utf");

    page.OnKillFocusUser("dee");
    page.m_strUserID = "DEE";
    page.OnChanged();  // the name was typed
    page.OnOK();  // no token: nothing stored
    EXPECT_EQ(1, page.Beeps());
    EXPECT_EQ(before, ReadFile(Base() / "TzBUsr.utf"));

    page.OnChangeToken("short");
    page.OnKillFocusToken();
    EXPECT_EQ(2, page.Beeps());
    EXPECT_EQ("", page.m_strHashedToken);
    page.OnOK();
    EXPECT_EQ(before, ReadFile(Base() / "TzBUsr.utf"));

    page.OnChangeToken("abcdefgh");
    page.OnOK();  // the token left in its field is hashed at OK
    const std::string table = ReadFile(Base() / "TzBUsr.utf");
    EXPECT_NE(std::string::npos, table.find("<>User<>DEE<>dee<>" + page.m_strHashedToken + "<>")) << table;
    EXPECT_FALSE(page.m_strHashedToken.empty());
    EXPECT_EQ(std::string::npos, table.find("abcdefgh"));
    // An existing record cannot be added again.
    page.OnSelectUser("ann");
    page.OnAdd(true);
    EXPECT_FALSE(page.m_bAdd);
}

TEST_F(AdminPages, GroupControlListsOwnedGroupsAndRewritesTheAccessFile) {
    auto sheet = Sheet(2, kUsers);
    WriteFile(Base() / "Grp.gac", "0<>0<>001<>d0<>t0<>Group<>Grp<>Garden<>ANN<>\r\n"
                                  "0<>0<>002<>d0<>t0<>User<><>ann<>\r\n"
                                  "1<>0<>003<>d0<>t0<>User<><>old<>\r\n"
                                  "0<>0<>004<>d0<>t0<>User<><>bob<>\r\n"
                                  "0<>0<>005<>d0<>t0<>User<><>cy<>\r\n");
    CTzGroupPg page(*sheet);
    EXPECT_TRUE(page.OnInitDialog());
    EXPECT_EQ(std::vector<std::string>{"Grp"}, page.m_groups.Items());
    EXPECT_EQ((std::vector<std::string>{"ann", "bob", "cy"}), page.m_members.Items());
    EXPECT_TRUE(m_boxes.Texts().empty());

    page.m_members.Select(page.m_members.Find("bob"));
    page.OnRemoveMember(true);
    page.OnOK();
    EXPECT_EQ("0<>0<>001<>d<>t<>Group<>Grp<>Garden<>ANN<>\r\n"
              "0<>0<>002<>d<>t<>User<><>ann<>\r\n"
              "0<>0<>003<>d<>t<>User<><>cy<>\r\n",
              ReadFile(Base() / "Grp.gac"));

    // A user owning no group is told so once.
    m_user.SetUserID("ZED");
    auto none = Sheet(2, kUsers);
    CTzGroupPg empty(*none);
    EXPECT_FALSE(empty.OnInitDialog());
    ASSERT_EQ(1u, m_boxes.Texts().size());
    EXPECT_EQ(0u, m_boxes.Texts()[0].rfind("CNS115 User does not own any Groups - Please Cancel.\n\t", 0));
}

TEST_F(AdminPages, AMissingAccessFileStartsWithTheCurrentUser) {
    auto sheet = Sheet(2, kUsers);
    CTzGroupPg page(*sheet);
    page.OnInitDialog();
    EXPECT_EQ(std::vector<std::string>{"ann"}, page.m_members.Items());
    EXPECT_TRUE(page.m_bAddMember);
    page.OnKillFocusMember("dee");
    page.OnOK();
    EXPECT_EQ("0<>0<>001<>d<>t<>Group<>Grp<>Garden<>ANN<>\r\n"
              "0<>0<>002<>d<>t<>User<><>ann<>\r\n"
              "0<>0<>003<>d<>t<>User<><>dee<>\r\n",
              ReadFile(Base() / "Grp.gac"));
}

TEST_F(AdminPages, GroupRecordsInConfigurationControl) {
    auto sheet = Sheet(1, kUsers);
    CTzGroupPg page(*sheet);
    page.OnInitDialog();
    EXPECT_EQ((std::vector<std::string>{"Grp", "Oth"}), page.m_groups.Items());
    page.OnSetActive();
    page.OnKillFocusGroup("New");
    EXPECT_TRUE(page.m_bAddGroup);
    page.m_strGroupName = "Newly";
    page.OnChanged();
    page.OnOK();
    EXPECT_NE(std::string::npos,
              ReadFile(Base() / "TzBUsr.utf").find("0<>0<>005<>d<>t<>Group<>New<>Newly<>ANN<>C:<>KB1<>\r\n"));

    // A typed id that cannot name a file is refused.
    page.OnKillFocusGroup("a/b");
    page.OnChanged();
    const std::string before = ReadFile(Base() / "TzBUsr.utf");
    page.OnOK();
    EXPECT_EQ(before, ReadFile(Base() / "TzBUsr.utf"));
    ASSERT_FALSE(m_boxes.Texts().empty());
    EXPECT_EQ(0u, m_boxes.Texts().back().rfind("KJS140 Invalid id 'a/b'", 0));
}

TEST_F(AdminPages, SubjectsAreAddedAndRemovedInThePathTable) {
    WriteFile(Base() / "TzB.pth", "C:\\KB1\\Grp\\HTX\\Ann\\\r\nC:\\KB1\\Oth\\HTX\\Oth\\\r\n");
    WriteFile(Base() / "TzBSub.acf", "");
    auto sheet = Sheet(1, kUsers);
    CTzSubjectPg page(*sheet);
    page.OnInitDialog();
    page.OnSetActive();
    EXPECT_EQ("C:", page.m_strDrive);
    EXPECT_EQ(std::vector<std::string>{"Ann"}, page.m_subjects.Items());
    EXPECT_FALSE(page.m_bAdd);

    page.OnKillFocusSubject("Bee");
    page.OnChangeName("Bees");
    page.OnOK();
    EXPECT_EQ("C:\\KB1\\Grp\\HTX\\Ann\\\r\nC:\\KB1\\Grp\\HTX\\Bee\\\r\nC:\\KB1\\Oth\\HTX\\Oth\\\r\n",
              ReadFile(Base() / "TzB.pth"));
    EXPECT_TRUE(fs::is_directory(m_root / "KB1" / "Grp" / "HTX" / "Bee"));
    EXPECT_NE(std::string::npos, ReadFile(Base() / "TzBSub.acf").find("<>Subject<>Bee<>Bees<>Grp<>0<>"));

    page.OnSelectSubject("Bee");
    page.m_bRemove = true;
    page.OnChanged();
    page.OnOK();
    EXPECT_EQ("C:\\KB1\\Grp\\HTX\\Ann\\\r\nC:\\KB1\\Oth\\HTX\\Oth\\\r\n", ReadFile(Base() / "TzB.pth"));
    EXPECT_NE(std::string::npos, ReadFile(Base() / "TzBSub.acf").find("<>Bee<>"));  // the record stays

    // Removing an entry the table lacks changes nothing.
    page.OnKillFocusSubject("Gone");
    page.m_bRemove = true;
    page.OnOK();
    EXPECT_EQ("C:\\KB1\\Grp\\HTX\\Ann\\\r\nC:\\KB1\\Oth\\HTX\\Oth\\\r\n", ReadFile(Base() / "TzB.pth"));
}

TEST_F(AdminPages, SystemControlShowsTheLibraryDrive) {
    auto sheet = Sheet(4, kUsers);
    CTzSubjectPg page(*sheet);
    page.OnInitDialog();
    page.OnSetActive();
    EXPECT_EQ("L:", page.m_strDrive);
}

TEST_F(AdminPages, AGroupWithoutSubjectsOffersItsIdInItsOwnPathTable) {
    auto sheet = Sheet(2, kUsers);
    CTzSubjectPg page(*sheet);
    page.OnInitDialog();
    page.OnSetActive();
    EXPECT_EQ(std::vector<std::string>{"Grp"}, page.m_subjects.Items());
    EXPECT_EQ("C:\\KB1\\Grp\\HTX\\Grp\\", page.m_strEntry);
    EXPECT_TRUE(page.m_bAdd);
    page.OnOK();
    const fs::path table = m_root / "Sys" / "TzB" / "SYS" / "KB1" / "Grp.pth";
    EXPECT_EQ("C:\\KB1\\Grp\\HTX\\Grp\\\r\n", ReadFile(table));
    EXPECT_FALSE(fs::exists(Base() / "TzB.pth"));
    page.m_bRemove = true;
    page.OnChanged();
    page.OnOK();
    EXPECT_EQ("", ReadFile(table));
}

#ifdef TZ_ADMIN_SHEET
// The sheet's pages as widgets: a user typed on the user page and a group
// shown on the subject page are stored when OK is pressed.
TEST_F(AdminPages, TheSheetStoresWhatItsPagesShow) {
    TzTestQApp();
    WriteFile(Base() / "TzB.pth", "");
    auto sheet = Sheet(1, kUsers);
    CTzSAdminSheet dlg(*sheet, {"TzGUserPg", "TzGroupPg", "TzSubjectPg"}, {});
    auto* name = dlg.Tabs()->widget(0)->findChild<QComboBox*>("1091");
    ASSERT_NE(nullptr, name);
    EXPECT_EQ("ann", name->currentText().toStdString());
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("1376")->isReadOnly());
    EXPECT_FALSE(dlg.findChild<QLineEdit*>("1369")->isEnabled());
    name->lineEdit()->setText("eve");
    emit name->lineEdit()->textEdited("eve");
    emit name->lineEdit()->editingFinished();
    dlg.Tabs()->setCurrentIndex(2);  // the subject page offers Grp's own subject
    auto* subjects = dlg.Tabs()->widget(2)->findChild<QComboBox*>("1018");
    ASSERT_NE(nullptr, subjects);
    subjects->lineEdit()->setText("Herb");
    emit subjects->lineEdit()->editingFinished();
    dlg.accept();
    EXPECT_NE(std::string::npos, ReadFile(Base() / "TzBUsr.utf").find("<>User<>ANN<>eve<><>YNNNNNY<>\r\n"));
    EXPECT_EQ("C:\\KB1\\Grp\\HTX\\Herb\\\r\n", ReadFile(Base() / "TzB.pth"));
}
#endif

}  // namespace
