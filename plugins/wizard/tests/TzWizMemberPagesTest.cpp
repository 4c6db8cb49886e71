// The group definition, user definition and join pages over the real
// administration object and real tables.
#include "TzWizAdminRig.h"

#include "TzWizMemberPages.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzMessages.h"

namespace {
using K = TzWizKey;
using Rig = TzWizAdminRig;

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
}  // namespace

TEST(TzWizGroupDef, ANewGroupIsRecordedAndGetsItsFoldersAndSharedSubject) {
    Rig rig(TZWIZ_MODE_SYSTEM);
    rig.admin->place.prefix = "Notes";
    rig.input.Then(K::Next, {{1017, "G01"}, {1067, "Garden people"}, {1070, "ANN"}}, {1011});
    EXPECT_EQ(rig.Run(TZWIZ_GROUP_DEF), TzWizResult::Finished);
    EXPECT_EQ(rig.app.requests, (std::vector<std::string>{"TzBAddGroup 4 Group [L:|KB1|G01|G01P|Notes]"}));
    EXPECT_TRUE(Has(rig.Read("TzBUsr.utf"), "<>Group<>G01<>Garden people<>ANN<>G:<>KB1<>\r\n"));
    EXPECT_TRUE(Has(rig.Read("TzBSub.acf"), "<>Subject<>G01P<>G01P<>G01<>127<>\r\n"));
    EXPECT_TRUE(rig.app.Logged("LAS204 System User Table Stored."));
    EXPECT_TRUE(rig.boxes.Texts().empty());
}

TEST(TzWizGroupDef, AdviceOnShortIdsAndItsTextByMode) {
    struct Case {
        int mode;
        bool advice;
        std::string id;
        bool stays;
        std::string firstBox;  // prefix, empty for no box
    };
    const Case cases[] = {
        {TZWIZ_MODE_SYSTEM, true, "G1", true, "LAS524 "},
        {TZWIZ_MODE_SYSTEM, false, "G1", false, ""},
        {TZWIZ_MODE_SYSTEM, true, "G01", false, "LAS524 "},
        // Outside system mode the advice has no opening sentence.
        {TZWIZ_MODE_LOCAL, true, "G1", true, "* The GroupID length"},
        {TZWIZ_MODE_LOCAL, true, "G01", false, ""},
    };
    for (const Case& c : cases) {
        Rig rig(c.mode);
        rig.input.Then([&](TzWizPage& p) {
            TzWizShowHelp(p);  // help shown before leaves nothing behind
            p.SetText(1017, c.id);
            p.SetText(1067, "Name");
            p.SetText(1070, "ANN");
            if (!c.advice) p.Click(1011);
            return K::Next;
        });
        rig.Run(TZWIZ_GROUP_DEF);
        auto texts = rig.boxes.Texts();
        ASSERT_FALSE(texts.empty());
        texts.erase(texts.begin());  // the help
        EXPECT_EQ(rig.input.shown.size(), c.stays ? 2u : 1u) << c.mode << c.id;
        if (c.firstBox.empty()) {
            EXPECT_TRUE(texts.empty()) << c.mode << c.id;
        } else {
            ASSERT_FALSE(texts.empty()) << c.mode << c.id;
            EXPECT_EQ(texts[0].rfind(c.firstBox, 0), 0u) << texts[0];
        }
        EXPECT_EQ(Has(rig.Read("TzBUsr.utf"), "<>Group<>"), !c.stays) << c.mode << c.id;
    }
}

TEST(TzWizIds, IdsThatCannotNameFilesOrPathsAreRefusedAndNothingIsStored) {
    struct Case {
        int page, control;
        std::string id;
        std::string box;
    };
    const Case cases[] = {
        {TZWIZ_GROUP_DEF, 1017, "", "LAS204 "},
        {TZWIZ_GROUP_DEF, 1017, "ABCDEFGHI", "Please enter no more"},
        {TZWIZ_GROUP_DEF, 1017, "G/1", "LAS143 Invalid Group ID"},
        {TZWIZ_GROUP_DEF, 1017, "..", "LAS143 Invalid Group ID"},
        // Its subject "ABCDEFGHP" would be nine characters.
        {TZWIZ_GROUP_DEF, 1017, "ABCDEFGH", "LAS143 Invalid Subject ID 'ABCDEFGHP'"},
        {TZWIZ_GROUP_DEF, 1070, "A B", "LAS143 Invalid Group Administrator ID"},
        {TZWIZ_USER_DEF, 1066, "U 1", "LAS143 Invalid User ID"},
        {TZWIZ_USER_DEF, 1066, "", "LAS143 Invalid User ID"},
        {TZWIZ_ADD_GROUP, 1017, "G\\1", "LAS143 Invalid Group ID"},
        {TZWIZ_ADD_SUBJECT, 1018, "S:1", "LAS143 Invalid Subject ID"},
    };
    for (const Case& c : cases) {
        Rig rig(TZWIZ_MODE_SYSTEM);
        rig.kb.AddSubject("Garden", "Roses");
        rig.app.LoadTables();
        rig.input.Then([&](TzWizPage& p) {
            p.SetText(1017, "G01");
            p.SetText(1067, "Name");
            p.SetText(1070, "ANN");
            p.SetText(1091, "Bob");
            p.Leave(1091);
            p.SetText(1066, "B01");
            p.SetText(1070, "secret12");
            p.SetText(c.control, c.id);
            p.Click(1011);  // no advice
            return K::Next;
        });
        rig.Run(c.page);
        EXPECT_EQ(rig.input.shown.size(), 2u) << c.page << " " << c.id;
        ASSERT_FALSE(rig.boxes.Texts().empty()) << c.page << " " << c.id;
        EXPECT_EQ(rig.boxes.Texts().back().rfind(c.box, 0), 0u) << rig.boxes.Texts().back();
        EXPECT_TRUE(rig.app.requests.empty()) << c.page << " " << c.id;
        EXPECT_FALSE(Has(rig.Read("TzBUsr.utf"), "<>User<>") || Has(rig.Read("TzBUsr.utf"), "<>Group<>"));
    }
}

TEST(TzWizUserDef, TokensAreHashedAndNeverStoredAsTyped) {
    struct Case {
        bool remote;
        std::string token;
        bool saved;
        std::string box;  // prefix of the box when refused
    };
    const Case cases[] = {
        {false, "secret1", false, "LAS146 The Token must have 8 characters"},
        {false, "secret12", true, ""},
        {false, "", false, "LAS147 "},  // no default token
        {true, "secret12secret12", true, ""},
        {true, "secret12", false, "LAS146 The Token must have 16 characters"},
    };
    for (const Case& c : cases) {
        Rig rig(c.remote ? TZWIZ_MODE_LOCAL : TZWIZ_MODE_SYSTEM);
        rig.driver->State().remoteUser = c.remote;
        std::string shownAfter = "?";
        rig.input.Then([&](TzWizPage& p) {
            p.SetText(1091, "Bob");
            p.Leave(1091);
            p.SetText(1066, "B01");
            if (!c.token.empty()) p.SetText(1070, c.token);
            p.Click(1011);
            return K::Next;
        });
        rig.input.Then([&](TzWizPage& p) { return shownAfter = p.Text(1070), K::Cancel; });
        rig.Run(TZWIZ_USER_DEF);
        const std::string table = rig.Read("TzBUsr.utf");
        EXPECT_EQ(Has(table, "<>User<>B01<>Bob<>$argon2id$"), c.saved) << c.token;
        if (!c.token.empty()) EXPECT_FALSE(Has(table, c.token)) << c.token;
        for (const auto& line : rig.app.Texts()) EXPECT_FALSE(!c.token.empty() && Has(line, c.token)) << line;
        if (c.saved) {
            const auto at = table.find("$argon2id$");
            const std::string hash = table.substr(at, table.find("<>", at) - at);
            if (c.remote)
                EXPECT_TRUE(TzVerifyAccessCode(hash, c.token));
            else
                EXPECT_EQ(TzVerifyUserToken(hash, "B01", c.token), TzTokenMatch::Hash);
            EXPECT_TRUE(rig.app.Logged(c.remote ? "LAS205 User Table Stored." : "LAS205 System User Table Stored."));
        } else {
            EXPECT_EQ(rig.input.shown, (std::vector<int>{5, 5})) << c.token;
            ASSERT_FALSE(rig.boxes.Texts().empty());
            EXPECT_EQ(rig.boxes.Texts().back().rfind(c.box, 0), 0u) << rig.boxes.Texts().back();
            EXPECT_EQ(shownAfter, "");  // the typed token is gone from the page
        }
    }
}

TEST(TzWizUserDef, ATypedNameLoadsTheDefaultsAndTheBButtonEditsThePermissions) {
    Rig rig(TZWIZ_MODE_SYSTEM);
    rig.WriteUsers(Rig::Record("User", {"ANN", "ann", "$argon2id$x", "YYYNNNYNN"}));
    rig.app.allows = "YYNNNNYNN";
    std::vector<std::string> seen;
    rig.input.Then([&](TzWizPage& p) {
        seen = {p.Text(1091), p.Text(1066), p.Text(1376), p.Text(1070)};
        p.SetText(1091, "Carl");
        p.Leave(1091);
        seen.insert(seen.end(), {p.Text(1066), p.Text(1376), p.Items(1091).back()});
        p.Click(1426);
        seen.push_back(p.Text(1376));
        return K::Cancel;
    });
    rig.Run(TZWIZ_USER_DEF);
    EXPECT_EQ(seen, (std::vector<std::string>{"ann", "ANN", "YYYNNNYNN", "", "", "YNNNNNYNN", "Carl", "YYNNNNYNN"}));
    EXPECT_EQ(rig.app.requests, (std::vector<std::string>{"GetUserAllows 0 Carl [YNNNNNYNN|YNNNNNYNN]"}));
}

TEST(TzWizJoin, GroupListWithoutAndWithAJoinedGroup) {
    for (bool join : {false, true}) {
        Rig rig(TZWIZ_MODE_JOIN, join ? "wizjoin1" : "wizjoin0");
        rig.app.m_ann.SetNDocOpt(0, TZNDOC_SYSTEM_MEMBER);
        // G01 twice in the table; ann is a member of G01 only.
        rig.WriteUsers(Rig::Record("Group", {"G01", "Garden", "ANN", "C:", "KB1"}) +
                       Rig::Record("Group", {"G02", "Orchard", "BOB", "C:", "KB1"}) +
                       Rig::Record("Group", {"G01", "Garden again", "ANN", "C:", "KB1"}));
        rig.WriteGac("G01", {"ann"});
        rig.WriteGac("G02", {"bob"});
        rig.kb.Write("Grp.pth", ";modify(update = manual)\r\nC:\\KB1\\G02\\HTX\\G02\\\r\n");
        std::vector<std::string> available, joined;
        rig.input.Then([&](TzWizPage& p) {
            available = p.Items(1096);
            p.Click(1437);  // Remove All
            if (join) p.Click(1434);  // Join All: G01 only
            joined = p.Items(1097);
            return K::Next;
        });
        EXPECT_EQ(rig.Run(TZWIZ_JOIN), TzWizResult::Finished);
        EXPECT_EQ(available, (std::vector<std::string>{"G01", "G02"}));
        if (join) {
            EXPECT_EQ(joined, (std::vector<std::string>{"G01"}));
            EXPECT_EQ(rig.Read("Grp.pth"), ";modify(update = manual)\r\nC:\\KB1\\G01\\HTX\\G01\\\r\n");
            EXPECT_TRUE(rig.app.calls.empty());
        } else {
            EXPECT_TRUE(joined.empty());
            EXPECT_EQ(rig.Read("Grp.pth"), "");
            EXPECT_EQ(rig.app.calls, (std::vector<std::string>{"TzBDLL03 BuildTzBTables"}));
        }
    }
}

TEST(TzWizJoin, TheJoinedListIsReadFromGrpPthAndSelectedButtonsBeepWithoutASelection) {
    Rig rig(TZWIZ_MODE_JOIN);
    rig.kb.Write("Grp.pth", ";modify(update = manual)\r\nC:\\KB1\\G02\\HTX\\G02\\\r\n\r\nC:\\KB1\\..\\HTX\\x\\\r\n");
    std::vector<std::string> joined;
    bool availableEnabled = true;
    rig.input.Then([&](TzWizPage& p) {
        joined = p.Items(1097);
        availableEnabled = p.Enabled(1096);
        p.Click(1438);  // nothing selected
        return K::Cancel;
    });
    rig.Run(TZWIZ_JOIN);
    EXPECT_EQ(joined, (std::vector<std::string>{"G02"}));
    EXPECT_FALSE(availableEnabled);  // ann is no system member
    EXPECT_TRUE(rig.app.Logged("LAS208 Beep."));
}

TEST(TzWizGroupDef, AFailedSaveKeepsThePageOpen) {
    Rig rig(TZWIZ_MODE_SYSTEM);
    // An empty group name: the administration object refuses the record.
    rig.input.Then(K::Next, {{1017, "G01"}, {1067, ""}, {1070, "ANN"}}, {1011}).Then(K::Cancel);
    EXPECT_EQ(rig.Run(TZWIZ_GROUP_DEF), TzWizResult::Cancelled);
    EXPECT_EQ(rig.input.shown, (std::vector<int>{4, 4}));
    EXPECT_TRUE(rig.BoxStarts("LAS210 Group G01 was not stored."));
    EXPECT_TRUE(rig.app.requests.empty());
}
