#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "KbFixture.h"
#include "ScriptedAnswerer.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserDlg.h"
#include "tz/core/TzUserToken.h"

namespace {

// The application of these tests: the system folder apart from the
// knowledge base, a profile whose writes can be made to fail, and an
// administration plug-in whose InitSystem writes the first user table as
// the real one does (the administrator's record with no token yet).
class UserTestApp : public KbTestApp {
public:
    std::string GetSystemDir() override { return "C:\\Sys\\"; }
    std::string GetUserBaseDir() override { return "C:\\Sys\\"; }

    int CallDll(const std::string& plugin, const std::string& exportName, void*) override {
        m_calls.push_back(plugin + "/" + exportName);
        if (exportName == "InitSystem" && m_initResult >= 0) {
            CTzDBFile table;
            table.LoadTzStr("C:\\Sys\\TzBUsr.utf", true);
            if (table.CountLines() == 0) {
                table.SetText("0<>0<>001<>03/15/24<>12:00:00<>User<>SAD<>System Administrator<><>YYY<>\r\n");
                table.SaveTzStr("C:\\Sys\\TzBUsr.utf");
            }
        }
        return m_initResult;
    }

    bool WriteRegistryString(const std::string& s, const std::string& k, const std::string& v) override {
        return !m_failWrites && CTzTestApp::WriteRegistryString(s, k, v);
    }

    std::vector<std::string> m_calls;
    int m_initResult = 2;
    bool m_failWrites = false;
};

// The logon dialog of the tests: answers with the queued passwords (Cancel
// once they run out) and records the name shown in its "User ID" field.
struct ScriptedUserDlg : CTzUserDlg {
    int DoModal() override {
        shown.push_back(m_strUserID);
        if (passwords.empty()) return IDCANCEL;
        m_strPassword = passwords.front();
        passwords.pop_front();
        return IDOK;
    }
    static inline std::deque<std::string> passwords;
    static inline std::vector<std::string> shown;
};

const std::string& Secret12Hash() {
    static const std::string hash = *TzHashUserToken("secret12");
    return hash;
}

std::string UserRecord(const std::string& id, const std::string& name, const std::string& token,
                       const std::string& rights) {
    return "0<>0<>001<>03/15/24<>12:00:00<>User<>" + id + "<>" + name + "<>" + token + "<>" + rights + "<>\r\n";
}

std::string GroupRecord(const std::string& group, const std::string& owner) {
    return "0<>0<>002<>03/15/24<>12:00:00<>Group<>" + group + "<><>" + owner + "<>\r\n";
}

class UserTest : public KbFolder {
protected:
    void SetUp() override {
        KbFolder::SetUp();
        ScriptedUserDlg::passwords.clear();
        ScriptedUserDlg::shown.clear();
        m_previousDlg = TzSetUserDlgFactory([]() -> std::unique_ptr<CTzUserDlg> {
            return std::make_unique<ScriptedUserDlg>();
        });
        m_app.WriteProfileString("TzBUser", "UserName", "Ann");
        m_app.WriteProfileString("TzBUser", "UserID", "ANN");
    }
    void TearDown() override {
        TzSetUserDlgFactory(m_previousDlg);
        KbFolder::TearDown();
    }

    std::filesystem::path Sys(const std::string& name) const { return m_root / "Sys" / name; }
    void WriteUserTable(const std::string& text) const { Write(Sys("TzBUsr.utf"), text); }
    std::string Field9() const {
        CTzDBFile table;
        table.SetText(Read(Sys("TzBUsr.utf")));
        table.GetLineText(1);
        return *table.GetField(9);
    }
    // A member of a defined multi-user system.
    void MakeMember() {
        m_app.m_options |= TZOPT_SYSTEM;
        m_app.WriteProfileInt("Options", "HTXDocOpt", 0x1700106 | TZNDOC_SYSTEM_MEMBER);
    }

    UserTestApp m_app;
    TzScriptedAnswerer m_boxes;
    TzUserDlgFactory m_previousDlg = nullptr;
};

// ------------------------------------------------------------ option words

TEST_F(UserTest, ConstructionReadsTheOptionWordsAndClearsTheSessionBits) {
    m_app.WriteProfileInt("TzBUser", "UserOptions", 0x1 | 0x200);  // no author right
    m_app.WriteProfileInt("Options", "RefDocOpt", 0x11);
    m_app.WriteProfileInt("Options", "HTXDocOpt", 0x10 | TZNDOC_LINE_LIMIT_MARK);
    m_app.WriteProfileInt("Reports", "LineLimit", 250);
    CTzUser user;
    EXPECT_EQ(user.GetUserOpt(), 0x200u);
    EXPECT_TRUE(user.TestRefDocOpt(0x10));
    EXPECT_FALSE(user.TestRefDocOpt(0x1));
    EXPECT_EQ(user.GetNDocOpt(), 0x10u);  // the line-limit mark is cleared and saved
    EXPECT_EQ(m_app.GetProfileInt("Options", "HTXDocOpt", 0), 0x10);
    EXPECT_EQ(user.GetLineLimit(), 250);
    EXPECT_EQ(user.IsAuthor(), 0);
    user.SetUserOpt(0, TZUSR_NO_SAVE);  // outside a system: the second author word
    EXPECT_EQ(user.IsAuthor(), 1);
}

TEST_F(UserTest, OptionSettersWriteOnlyWhenTheWordChanges) {
    struct Case {
        const char* section;
        const char* key;
        bool (CTzUser::*set)(uint32_t, uint32_t);
        bool (CTzUser::*test)(uint32_t) const;
        const char* saved;
    };
    const Case cases[] = {
        {"TzBUser", "UserOptions", &CTzUser::SetUserOpt, &CTzUser::TestUserOpt, "KES114 User control options saved."},
        {"Options", "HTXDocOpt", &CTzUser::SetNDocOpt, &CTzUser::TestNDocOpt, "KES113 TzB control options saved."},
        {"Options", "RefDocOpt", &CTzUser::SetRefDocOpt, &CTzUser::TestRefDocOpt,
         "KES115 RefDoc control options saved."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        m_app.WriteProfileString(c.section, c.key, "1048576");  // 0x100000
        CTzUser user;
        m_app.WriteProfileString(c.section, c.key, "untouched");
        m_app.ClearLines();

        EXPECT_TRUE((user.*c.set)(0x800, 0x100000));  // clears nothing set, sets what is set
        EXPECT_EQ(m_app.GetProfileString(c.section, c.key, ""), "untouched");
        EXPECT_FALSE(m_app.Logged(c.saved));

        EXPECT_TRUE((user.*c.set)(0x100000, 0x800));
        EXPECT_TRUE((user.*c.test)(0x800));
        EXPECT_FALSE((user.*c.test)(0x100000));
        EXPECT_EQ(m_app.GetProfileInt(c.section, c.key, 0), 0x800);
        EXPECT_TRUE(m_app.Logged(c.saved));

        // A failed write keeps the change in memory and reports it.
        m_app.m_failWrites = true;
        EXPECT_FALSE((user.*c.set)(0, 0x40));
        EXPECT_TRUE((user.*c.test)(0x40));
        m_app.m_failWrites = false;
    }
}

TEST_F(UserTest, UserOptionsWithBit4AndTheNameBitAreNeverWritten) {
    CTzUser user;
    ASSERT_TRUE(user.SetUserName("Bob", true));
    EXPECT_TRUE(m_app.Logged("KES103 User : Bob"));
    EXPECT_TRUE(user.IsUserNameSet());
    ASSERT_TRUE(user.SetUserOpt(0, 0x800));
    EXPECT_EQ(m_app.GetProfileInt("TzBUser", "UserOptions", 0), 0x302 | 0x800);  // bit 0x1 not stored

    EXPECT_FALSE(user.SetUserOpt(0, TZUSR_NO_SAVE | 0x1000));
    EXPECT_TRUE(user.TestUserOpt(0x1000));
    EXPECT_EQ(m_app.GetProfileInt("TzBUser", "UserOptions", 0), 0x302 | 0x800);
    EXPECT_FALSE(user.DefaultUserOpt());
}

TEST_F(UserTest, DefaultsAndTheOneTimeReferenceInitialisation) {
    CTzUser user;
    user.SetUserOpt(0, 0x50000);
    user.SetNDocOptWord(0x3088 | 0x40);
    ASSERT_TRUE(user.RestoreDefaults(0, 0));
    EXPECT_EQ(user.GetUserOpt(), 0x302u);              // every prompt shown again
    EXPECT_EQ(user.GetNDocOpt(), 0x1700106u | 0x40u);  // 0x3088 cleared
    EXPECT_EQ(m_app.GetProfileInt("Options", "HTXDocOpt", 0), 0x1700106 | 0x40);

    EXPECT_TRUE(user.InitRefDocOpt(0, 0x10));
    EXPECT_TRUE(user.TestRefDocOpt(0x10 | TZREF_INITIALISED));
    EXPECT_TRUE(user.InitRefDocOpt(0x10, 0x20));  // runs once only
    EXPECT_TRUE(user.TestRefDocOpt(0x10));
    EXPECT_FALSE(user.TestRefDocOpt(0x20));
}

// ------------------------------------------------------------------ logon

TEST_F(UserTest, LogonOfAMemberByTokenAndRights) {
    struct Case {
        const char* token;
        const char* rights;
        bool verified;
        int author, groupAdmin, sysAdmin;
        bool fileEdit, authorContext, editorContext;
        int rsoRead, rsoModify, rsoPrivate;
    };
    const Case cases[] = {
        {"secret12", "YY", true, 1, 1, 0, false, false, false, 0, 0, 0},  // missing positions count as "N"
        {"secret12", "NNYYYYYYY", true, 0, 0, 1, true, true, true, 1, 1, 1},
        {"secret12", "YxY", true, 1, 0, 1, false, false, false, 0, 0, 0},
        {"secret12", "", true, 0, 0, 0, false, false, false, 0, 0, 0},
        {"secret1", "YYYYYYYYY", false, 0, 0, 0, false, false, false, 0, 0, 0},
        {"secret123", "YYYYYYYYY", false, 0, 0, 0, false, false, false, 0, 0, 0},
        {"", "YYYYYYYYY", false, 0, 0, 0, false, false, false, 0, 0, 0},  // dialog cancelled
        {"Secret12", "YYYYYYYYY", false, 0, 0, 0, false, false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.token) + " / " + c.rights);
        MakeMember();
        WriteUserTable(UserRecord("ANN", "ann", Secret12Hash(), c.rights) + GroupRecord("Roses", "ann"));
        if (*c.token) ScriptedUserDlg::passwords = {c.token};
        ScriptedUserDlg::shown.clear();
        m_app.ClearLines();
        TzScriptedAnswerer boxes;
        boxes.Answer(IDNO);

        CTzUser user;
        ASSERT_TRUE(user.LogonUser());
        EXPECT_EQ(ScriptedUserDlg::shown, std::vector<std::string>{"Ann"});
        EXPECT_EQ(user.GetUserName(), "Ann");
        EXPECT_EQ(user.GetUserID(), "ANN");
        EXPECT_EQ(user.GetOwnedGroupCount(), 1);
        if (!c.verified) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].style, MB_YESNO | MB_ICONQUESTION);
            EXPECT_TRUE(m_app.Logged("KES117 User Token does not match."));
            EXPECT_FALSE(user.IsSystemMember());  // No: local knowledge base for this run
            EXPECT_EQ(m_app.GetProfileInt("Options", "HTXDocOpt", 0), 0x1700106 | TZNDOC_SYSTEM_MEMBER);
            continue;
        }
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_TRUE(m_app.Logged("KES116 User options set from System User Table."));
        EXPECT_EQ(user.IsAuthor(), c.author);
        EXPECT_EQ(user.IsGroupAdmin(), c.groupAdmin);
        EXPECT_EQ(user.IsSystemAdmin(), c.sysAdmin);
        EXPECT_EQ(user.TestUserOpt(TZUSR_FILE_EDIT), c.fileEdit);
        EXPECT_EQ(user.TestNDocOpt(TZNDOC_AUTHOR_CONTEXT), c.authorContext);
        EXPECT_EQ(user.TestNDocOpt(TZNDOC_EDITOR_CONTEXT), c.editorContext);
        EXPECT_EQ(user.IsRSORead(), c.rsoRead);
        EXPECT_EQ(user.IsRSOModify(), c.rsoModify);
        EXPECT_EQ(user.IsRSOPrivate(), c.rsoPrivate);
        EXPECT_EQ(Field9(), Secret12Hash());  // a verified hash stays as it is
    }
}

TEST_F(UserTest, RecordsThatNeverVerify) {
    MakeMember();
    const std::string records[] = {
        UserRecord("", "Ann", Secret12Hash(), "YYY"),         // no identifier
        UserRecord("ANN", "Anne", Secret12Hash(), "YYY"),     // another user
        "1<>0<>001<>d<>t<>User<>ANN<>Ann<>" + Secret12Hash() + "<>YYY<>\r\n",  // not active
        UserRecord("ANN", "Ann", "", "YYY"),                  // no token field
        UserRecord("ANN", "Ann", "$argon2id$v=19$broken", "YYY"),
    };
    for (const std::string& record : records) {
        SCOPED_TRACE(record);
        WriteUserTable(record);
        CTzUser user;
        user.SetUserToken("secret12");
        EXPECT_FALSE(user.LoadUserProfile());
        EXPECT_EQ(user.IsSystemAdmin(), 0);
    }
}

TEST_F(UserTest, NonMemberWithoutTableLogsOnWithoutQuestions) {
    m_app.m_options |= TZOPT_SYSTEM;
    CTzUser user;
    EXPECT_TRUE(user.LogonUser());
    EXPECT_TRUE(m_app.Logged("KES102 User : Ann"));
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(ScriptedUserDlg::shown.empty());
    EXPECT_FALSE(user.LoadUserProfile());

    m_app.m_options = 0;  // without a system the table is never read
    WriteUserTable(UserRecord("ANN", "Ann", Secret12Hash(), "YYY"));
    user.SetUserToken("secret12");
    EXPECT_FALSE(user.LoadUserProfile());
}

TEST_F(UserTest, AdministratorQuestionYesDefinesTheSystemAndSetsTheFirstToken) {
    MakeMember();
    ScriptedUserDlg::passwords = {"", "adminpw1"};  // the member's prompt is left empty
    m_boxes.Answer(IDYES);
    CTzUser user;
    ASSERT_TRUE(user.LogonUser());
    EXPECT_EQ(m_app.m_calls, std::vector<std::string>{"TzBDLL02/InitSystem"});
    EXPECT_EQ(ScriptedUserDlg::shown, (std::vector<std::string>{"Ann", "System Administrator"}));
    EXPECT_EQ(user.GetUserName(), "System Administrator");
    EXPECT_EQ(user.IsSystemAdmin(), 1);
    EXPECT_TRUE(user.IsSystemMember());

    // The record now holds the hash of the entered token, and only that token
    // opens it.
    const std::string field = Field9();
    EXPECT_TRUE(TzIsUserTokenHash(field));
    EXPECT_EQ(TzVerifyUserToken(field, "SAD", "adminpw1"), TzTokenMatch::Hash);
    EXPECT_EQ(m_app.GetProfileString("TzBUser", "UserToken", "none"), "none");

    // A later claim with another token is refused.
    m_app.WriteProfileString("TzBUser", "UserName", "System Administrator");
    ScriptedUserDlg::passwords = {"guessed1", "guessed1"};
    m_boxes.Answer(IDYES);
    CTzUser intruder;
    EXPECT_FALSE(intruder.LogonUser());
    EXPECT_EQ(Field9(), field);
}

TEST_F(UserTest, AdministratorQuestionYesFailsWhenTheSystemCannotBeDefined) {
    MakeMember();
    m_app.m_initResult = -2;
    m_boxes.Answer(IDYES);
    CTzUser user;
    EXPECT_FALSE(user.LogonUser());
    EXPECT_EQ(m_boxes.Texts()[0],
              "KES102 Are you the System Administrator?\n"
              "\tReply Yes, to define the Knowledge Base System\n"
              "\tReply No,  to run with a local only Knowledge Base.\n"
              "\t\tContact the System Administrator for instructions\n"
              "\t\tto join an existing Knowledge Base System.");
}

TEST_F(UserTest, AnOldCheckValueIsAcceptedOnceAndReplacedByTheHash) {
    MakeMember();
    const std::string oldCheck = *TzOldTokenCheck("ANN", "secret12");
    ASSERT_EQ(oldCheck.size(), 16u);
    WriteUserTable(UserRecord("ANN", "Ann", oldCheck, "YYY") + GroupRecord("Roses", "ANN"));

    ScriptedUserDlg::passwords = {"secret12"};
    CTzUser user;
    ASSERT_TRUE(user.LogonUser());
    EXPECT_EQ(user.IsSystemAdmin(), 1);
    const std::string field = Field9();
    EXPECT_TRUE(TzIsUserTokenHash(field));
    EXPECT_EQ(Read(Sys("TzBUsr.utf")).find(oldCheck), std::string::npos);
    EXPECT_NE(Read(Sys("TzBUsr.utf")).find("<>Group<>Roses<>"), std::string::npos);  // other lines kept

    // From now on only the hash counts: the old value written back is refused
    // for a wrong token, and the hash for the right one.
    EXPECT_EQ(TzVerifyUserToken(field, "ANN", "secret12"), TzTokenMatch::Hash);
    EXPECT_EQ(TzVerifyUserToken(field, "ANN", "secret13"), TzTokenMatch::None);
    // The same hash with its cost raised by hand (4 GB, 100 passes) is not
    // verified at all.
    std::string costly = field;
    const size_t costs = costly.find("$m=");
    ASSERT_NE(costs, std::string::npos);
    costly.replace(costs, costly.find('$', costs + 1) - costs, "$m=4194304,t=100,p=1");
    EXPECT_EQ(TzVerifyUserToken(costly, "ANN", "secret12"), TzTokenMatch::None);
    ScriptedUserDlg::passwords = {"secret12"};
    CTzUser again;
    ASSERT_TRUE(again.LogonUser());
    EXPECT_EQ(Field9(), field);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The first line of the table holds a lone CR, which ends a line like CR LF:
// Ann's logon replaces her old check value in her own record only; Bob's
// record and the note keep their bytes.
TEST_F(UserTest, TheHashReplacesTheCheckValueInItsOwnRecordAfterALoneCr) {
    MakeMember();
    const std::filesystem::path data = std::filesystem::path(TZ_SOURCE_DIR) / "app" / "tests" / "data" / "lines";
    const auto replaced = [](std::string text, const std::string& mark, const std::string& by) {
        return text.replace(text.find(mark), mark.size(), by);
    };
    WriteUserTable(replaced(Read(data / "TzBUsr-before.utf"), "@CHECK@", *TzOldTokenCheck("ANN", "secret12")));

    ScriptedUserDlg::passwords = {"secret12"};
    CTzUser user;
    ASSERT_TRUE(user.LogonUser());
    const std::string after = Read(Sys("TzBUsr.utf"));
    CTzDBFile table;
    table.SetText(after);
    ASSERT_EQ(table.CountLines(), 3);
    table.GetLineText(2);
    const std::string hash = *table.GetField(9);
    EXPECT_TRUE(TzIsUserTokenHash(hash));
    EXPECT_EQ(after, replaced(Read(data / "TzBUsr-after.utf"), "@HASH@", hash));
}

TEST_F(UserTest, TheProfileKeepsNoToken) {
    MakeMember();
    m_app.WriteProfileString("TzBUser", "UserToken", "secret12");
    WriteUserTable(UserRecord("ANN", "Ann", Secret12Hash(), "Y"));
    m_boxes.Answer(IDNO);
    CTzUser user;
    ASSERT_TRUE(user.LogonUser());  // the profile's token is not taken: the prompt was cancelled
    EXPECT_EQ(m_app.GetProfileString("TzBUser", "UserToken", "none"), "");
    EXPECT_TRUE(user.GetUserToken().empty());
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_FALSE(user.IsSystemMember());
}

TEST_F(UserTest, OldCheckValueFollowsTheInstallationSettings) {
    const std::string standard = *TzOldTokenCheck("AB", "secret12");
    EXPECT_EQ(TzOldTokenCheck("ABABABAB", "secret12"), standard);  // the identifier is repeated to 8
    EXPECT_FALSE(TzOldTokenCheck("", "secret12"));
    EXPECT_FALSE(TzOldTokenCheck("AB", "secret1"));
    EXPECT_FALSE(TzHashUserToken("secret123"));

    m_app.WriteProfileString("Configuration", "TokenCheckMix", "abcdefgh");
    EXPECT_NE(TzOldTokenCheck("AB", "secret12"), standard);
    m_app.WriteProfileString("Configuration", "TokenCheckMix", "short");  // not well formed: the default
    m_app.WriteProfileString("Configuration", "TokenCheckOrder1", "01234566");
    EXPECT_EQ(TzOldTokenCheck("AB", "secret12"), standard);
}

// ----------------------------------------------------------------- groups

TEST_F(UserTest, GroupMembershipFromTheGroupFiles) {
    MakeMember();
    WriteUserTable(UserRecord("ANN", "Ann", Secret12Hash(), "Y") + GroupRecord("Herbs", "ann") +
                   GroupRecord("Roses", "BOB"));
    Write(Sys("Roses.gac"), GroupRecord("Roses", "BOB") + UserRecord("BOB", "Bob", "", "") +
                                UserRecord("ANN", "ann", "", ""));
    Write(Sys("Pears.gac"), GroupRecord("Apples", "BOB") + UserRecord("ANN", "Ann", "", ""));  // names another group
    Write(Sys("Figs.gac"), GroupRecord("Figs", "BOB") + UserRecord("BOB", "Bob", "", ""));
    Write(m_root / "Outside.gac", GroupRecord("..\\Outside", "BOB") + UserRecord("ANN", "Ann", "", ""));
    ScriptedUserDlg::passwords = {"secret12"};
    CTzUser user;
    ASSERT_TRUE(user.LogonUser());

    EXPECT_TRUE(user.IsGroupMember("Roses"));
    EXPECT_TRUE(m_app.Logged("KES118 User is a member of the Group."));
    EXPECT_TRUE(user.IsGroupMember("Herbs"));  // no file, but owned
    EXPECT_TRUE(user.IsGroupMember("ann"));    // named like the user identifier
    EXPECT_FALSE(user.IsGroupMember("Pears"));
    EXPECT_FALSE(user.IsGroupMember("Figs"));
    EXPECT_FALSE(user.IsGroupMember("Missing"));
    EXPECT_FALSE(user.IsGroupMember("..\\Outside"));
    EXPECT_FALSE(user.IsGroupMember(" "));
    EXPECT_EQ(user.CountMemberGroups(), 1);  // Roses; Herbs is cached as no member but owned
    EXPECT_TRUE(user.IsGroupOwner("herbs"));

    // The answers are kept: a changed file is not read again during the run.
    std::filesystem::remove(Sys("Roses.gac"));
    EXPECT_TRUE(user.IsGroupMember("ROSES"));

    CTzNetMsg msg;
    msg.m_List2 = {"stale"};
    user.GetMemberGroups(&msg);
    EXPECT_EQ(msg.m_List2, std::vector<std::string>{"Roses"});
    msg.m_List2 = {"Figs", "Plums", ""};
    user.SetMemberGroups(&msg);  // a cached answer stays
    EXPECT_FALSE(user.IsGroupMember("Figs"));
    EXPECT_TRUE(user.IsGroupMember("plums"));
    user.GetMemberGroups(&msg);
    EXPECT_EQ(msg.m_List2, (std::vector<std::string>{"Plums", "Roses"}));
    user.GetMemberGroups(nullptr);
    user.SetMemberGroups(nullptr);
}

TEST_F(UserTest, WithoutASystemEveryGroupIsTheUsersAndTheReportIsEmpty) {
    CTzUser user;
    EXPECT_TRUE(user.IsGroupMember("Anything"));
    std::string text = "old";
    user.ShowUserRights(text);
    EXPECT_EQ(text, "");
}

TEST_F(UserTest, RightsReport) {
    MakeMember();
    m_app.m_options |= TZOPT_SUPPORT;
    m_app.WriteProfileString("TzBase", "TzBOwnerName", "Bob");
    WriteUserTable(UserRecord("ANN", "Ann", Secret12Hash(), "YNNNNNYNY") + GroupRecord("Herbs", "ANN") +
                   GroupRecord("Roses", "ANN"));
    ScriptedUserDlg::passwords = {"secret12"};
    CTzUser user;
    ASSERT_TRUE(user.LogonUser());
    CTzNetMsg msg;
    msg.m_List2 = {"Figs"};
    user.SetMemberGroups(&msg);

    std::string text;
    user.ShowUserRights(text);
    EXPECT_EQ(text, "KES111 User is not TzB Owner\n"
                    "\tUser owns 2 Groups\n"
                    "\tUser is member of 1 Groups.\n"
                    "KES111 UserOpt = 302, NDocOpt = 1420106, RefDocOpt = 0\n");

    m_app.m_options &= ~TZOPT_SUPPORT;
    m_app.WriteProfileString("TzBase", "TzBOwnerName", "ANN");
    EXPECT_FALSE(user.IsRemoteSession());  // no main frame here
    user.ShowUserRights(text);
    EXPECT_EQ(text, "KES111 User is TzB Owner\n"
                    "\tUser owns 2 Groups\n"
                    "\tUser is member of 1 Groups.\n");
}

TEST_F(UserTest, GroupAdministratorOutsideASystemIsThePublishingOwner) {
    m_app.WriteProfileString("TzBase", "TzBOwnerName", "ann");
    CTzUser user;
    user.SetUserNameOnly("Ann");
    EXPECT_EQ(user.IsGroupAdmin(), 0);
    m_app.m_options |= TZOPT_PUBLISH;
    EXPECT_EQ(user.IsGroupAdmin(), 1);
    m_app.WriteProfileString("TzBase", "TzBOwnerName", "");
    EXPECT_EQ(user.IsGroupAdmin(), 0);
}

}  // namespace

namespace {

TEST_F(UserTest, CreatedByNameAndLoggedOnByTheComponentSetUp) {
    TzComponent<CTzUser> slot;
    ASSERT_EQ(slot.Create("CTzUser", true), TzComponentSlot::Result::Created);
    EXPECT_EQ(slot.Get()->GetUserName(), "Ann");
    slot.Delete();

    MakeMember();
    m_app.m_initResult = -2;
    m_boxes.Answer(IDYES);
    EXPECT_EQ(slot.Create("CTzUser", true), TzComponentSlot::Result::SetUpFailed);
    EXPECT_EQ(slot.Get(), nullptr);
}

// A profile user id with ".." parts once moved the user's "Focus.bin" above
// the knowledge base; refused, it names no folder at all.
TEST_F(UserTest, ProfileUserIdThatIsNoPlainNameIsRefusedAndMovesNoFocusList) {
    m_app.WriteProfileString("TzBUser", "UserID", "..\\..\\Outside");
    const std::string focusBytes =
        TzReadFile(std::filesystem::path(TZ_SOURCE_DIR) / "app" / "tests" / "data" / "Focus.bin");
    const std::filesystem::path outside = m_root / "Outside" / "Focus.bin";
    Write(outside, focusBytes);
    {
        CTzUser user;
        ASSERT_TRUE(user.LogonUser());
        EXPECT_EQ(user.GetUserID(), "");
        EXPECT_TRUE(m_app.Logged("KES120 User ID of the profile refused: not a plain name."));
        m_app.m_user = &user;
        CTzFocus* focus = user.GetFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->GetCount(), 0);  // the file above the base is not read
        EXPECT_TRUE(m_app.Logged("OCE122 User TzFocus has no folder: the user id is not a plain name."));
        user.AddFocusEntry("Roses", "Roses.htx", '1');
        EXPECT_FALSE(focus->StoreFocus());
        user.SetUserID("..");
        EXPECT_FALSE(focus->StoreFocus());
    }
    m_app.m_user = nullptr;
    EXPECT_EQ(Read(outside), focusBytes);
    EXPECT_FALSE(std::filesystem::exists(Kb("USR")));
    EXPECT_FALSE(std::filesystem::exists(m_root / "Focus.bin"));
}

// A "Group" record whose name is not a plain name is skipped: the user owns
// no such group, and no group file is looked for by it.
TEST_F(UserTest, GroupRecordThatIsNoPlainNameIsSkipped) {
    MakeMember();
    WriteUserTable(UserRecord("ANN", "Ann", Secret12Hash(), "YYY") + GroupRecord("..", "ANN") +
                   GroupRecord("Garden", "ANN"));
    ScriptedUserDlg::passwords = {"secret12"};
    CTzUser user;
    ASSERT_TRUE(user.LogonUser());
    EXPECT_EQ(user.GetOwnedGroupCount(), 1);
    EXPECT_TRUE(user.IsGroupOwner("Garden"));
    EXPECT_TRUE(m_app.Logged("KES121 Group record skipped: the group name is not a plain name."));
}

}  // namespace
