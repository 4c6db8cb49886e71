// The add-group, add-subject and feature pages.
#include "TzWizAdminRig.h"

#include "TzWizAddGroupPages.h"
#include "TzWizFeaturePage.h"
#include "tz/kb/TzMessages.h"

namespace {
using K = TzWizKey;
using Rig = TzWizAdminRig;

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// A rig over a base with the subject Garden\Roses in its path table.
struct BaseRig : Rig {
    explicit BaseRig(int mode) : Rig(mode) {
        kb.AddSubject("Garden", "Roses");
        app.LoadTables();
    }
};
}  // namespace

TEST(TzWizAddGroup, FirstShowingOffersTheUsersOwnGroup) {
    BaseRig rig(TZWIZ_MODE_LOCAL);
    rig.app.m_ann.SetName("Ann");
    rig.app.m_ann.SetUserID("A01");
    std::vector<std::string> seen;
    rig.input.Then([&](TzWizPage& p) {
        seen = {p.Text(1017), p.Text(1378), p.Text(1371), p.Text(1380)};
        return K::Cancel;
    });
    rig.Run(TZWIZ_ADD_GROUP);
    EXPECT_EQ(seen, (std::vector<std::string>{"A01", "Ann's Group", "A01", "C:"}));
}

TEST(TzWizAddGroup, ANewGroupWithBuildAndANameChangeOfAnExistingOne) {
    BaseRig rig(TZWIZ_MODE_LOCAL);
    rig.admin->place.prefix = "Notes";
    rig.input.Then(K::Next, {{1017, "G02"}, {1378, "Orchard people"}, {1371, "ANN"}});
    EXPECT_EQ(rig.Run(TZWIZ_ADD_GROUP), TzWizResult::Finished);
    EXPECT_EQ(rig.app.requests, (std::vector<std::string>{"TzBAddGroup 1 Group [C:|KB1|G02|G02|Notes]"}));
    EXPECT_EQ(rig.frame.posted, (std::vector<unsigned>{WM_TZ_BUILD_TABLES}));
    EXPECT_TRUE(Has(rig.Read("TzBSub.acf"), "<>Subject<>G02<>G02<>G02<>0<>\r\n"));
    EXPECT_TRUE(Has(rig.Read("TzBUsr.utf"), "<>Group<>G02<>Orchard people<>ANN<>C:<>KB1<>\r\n"));
    EXPECT_TRUE(rig.app.LoggedPrefix("LAS203 ") && rig.app.LoggedPrefix("LAS203 C:\\KB1\\TzBUsr.utf Stored."));

    // Only the name of the group that is now listed: the record, no folders.
    TzWizAdminRig again(TZWIZ_MODE_LOCAL, "wizaddgroup2");
    again.kb.AddSubject("Garden", "Roses");
    again.app.LoadTables();
    again.WriteUsers(Rig::Record("Group", {"G02", "Orchard", "ANN", "C:", "KB1"}));
    again.input.Then([&](TzWizPage& p) {
        p.Choose(1017, "G02");
        p.Click(1011);  // no build
        p.SetText(1378, "Orchard group");
        p.Click(1011);
        return K::Next;
    });
    EXPECT_EQ(again.Run(TZWIZ_ADD_GROUP), TzWizResult::Finished);
    EXPECT_TRUE(again.app.requests.empty());
    EXPECT_TRUE(Has(again.Read("TzBUsr.utf"), "<>Group<>G02<>Orchard group<>ANN<>C:<>KB1<>\r\n"));
    EXPECT_TRUE(again.app.LoggedPrefix("LAS203 "));
    EXPECT_TRUE(again.frame.posted.empty());
}

TEST(TzWizAddSubject, SubjectsListedByMode) {
    for (bool admin : {false, true}) {
        BaseRig rig(TZWIZ_MODE_LOCAL);
        const std::string tulips = Rig::Record("Subject", {"Tulips", "Tulips", "Garden", "2"});
        rig.kb.Write(admin ? "KB1/TzBSub.acf" : "TzBSub.acf", tulips);
        if (admin) rig.MakeSysAdmin(Rig::Record("Group", {"Garden", "Garden", "ANN", "C:", "KB1"}));
        std::vector<std::string> groups, subjects;
        rig.input.Then([&](TzWizPage& p) {
            groups = p.Items(1017);
            subjects = p.Items(1018);
            return K::Cancel;
        });
        rig.Run(TZWIZ_ADD_SUBJECT);
        EXPECT_EQ(rig.admin->Mode(), admin ? TZWIZ_MODE_SYSTEM : TZWIZ_MODE_LOCAL);
        EXPECT_EQ(groups, (std::vector<std::string>{"Garden"}));
        // The path table's Roses is a private (level 1) subject.
        EXPECT_EQ(subjects, admin ? (std::vector<std::string>{"Tulips"}) : (std::vector<std::string>{"Roses", "Tulips"}));
    }
}

TEST(TzWizAddSubject, LevelsByRadioAndBuildForAnExistingSubject) {
    struct Case {
        std::string level;
        int radio;  // 0: none
    };
    const Case cases[] = {{"127", 1394}, {"1", 1393}, {"2", 1396}, {"5", 0}};
    for (const Case& c : cases) {
        BaseRig rig(TZWIZ_MODE_LOCAL);
        rig.kb.Write("TzBSub.acf", Rig::Record("Subject", {"Roses", "Roses", "Garden", c.level}));
        std::vector<int> ticked;
        rig.input.Then([&](TzWizPage& p) {
            for (int id : {1393, 1396, 1394})
                if (p.Checked(id)) ticked.push_back(id);
            p.Click(1011);  // build, nothing else changed
            return K::Next;
        });
        EXPECT_EQ(rig.Run(TZWIZ_ADD_SUBJECT), TzWizResult::Finished);
        EXPECT_EQ(ticked, c.radio ? std::vector<int>{c.radio} : std::vector<int>{}) << c.level;
        EXPECT_TRUE(rig.app.requests.empty()) << c.level;  // Roses has its folder
        EXPECT_EQ(rig.frame.posted, (std::vector<unsigned>{WM_TZ_BUILD_TABLES})) << c.level;
    }
}

TEST(TzWizAddSubject, ANewSubjectGetsItsRecordAndFolder) {
    BaseRig rig(TZWIZ_MODE_LOCAL);
    rig.input.Then([&](TzWizPage& p) {
        p.SetText(1018, "Lilies");
        p.SetText(1440, "Lilies and more");
        p.Click(1396);
        return K::Next;
    });
    EXPECT_EQ(rig.Run(TZWIZ_ADD_SUBJECT), TzWizResult::Finished);
    EXPECT_TRUE(Has(rig.Read("TzBSub.acf"), "<>Subject<>Lilies<>Lilies and more<>Garden<>2<>\r\n"));
    EXPECT_EQ(rig.app.requests, (std::vector<std::string>{"TzBAddSubject 1 Subject [C:|KB1|Garden|Lilies|]"}));
    EXPECT_TRUE(rig.app.LoggedPrefix("LAS202 "));
    EXPECT_EQ(rig.frame.posted, (std::vector<unsigned>{WM_TZ_BUILD_TABLES}));
}

TEST(TzWizFeatures, FinishAppliesTheEditableBoxesUnderTheMaskAndClosesTheDocuments) {
    struct Case {
        std::vector<int> clicks;
        K key;
        uint32_t before, after;
        int closed;
    };
    const uint32_t kOn = TZOPT_LAB | TZOPT_PRODUCTION | TZOPT_TEST | TZOPT_DBM | TZOPT_DBFILE | TZOPT_REFERENCE;
    const Case cases[] = {
        // Reference function off: cleared; Lab, Production and the test
        // switch (outside the mask) stay.
        {{1000}, K::Next, kOn, kOn & ~TZOPT_REFERENCE, 1},
        {{1460}, K::Cancel, kOn, kOn, 0},
        // A read-only box cannot be changed.
        {{1433, 1465, 1467}, K::Next, kOn, kOn, 1},
        {{1460, 1005}, K::Next, TZOPT_VOICE, TZOPT_VOICE | TZOPT_DBM | TZOPT_DBFILE, 1},
    };
    for (const Case& c : cases) {
        Rig rig(TZWIZ_MODE_LOCAL);
        rig.app.m_options = c.before;
        bool labTicked = false;
        rig.input.Then([&](TzWizPage& p) {
            labTicked = p.Checked(1465);
            for (int id : c.clicks) p.Click(id);
            return c.key;
        });
        rig.Run(TZWIZ_FEATURE);
        EXPECT_EQ(labTicked, (c.before & TZOPT_LAB) != 0);
        EXPECT_EQ(rig.app.m_options, c.after) << std::hex << c.before;
        EXPECT_EQ(rig.frame.closed, c.closed);
    }
}

TEST(TzWizFeatures, ASecondShowingTicksWhatTheApplicationStillHas) {
    Rig rig(TZWIZ_MODE_LOCAL);
    rig.app.m_options = TZOPT_DBFILE;
    bool again = false;
    rig.input.Then(K::Back, {}, {1005}).Then(K::Next, {}, {1468}).Then([&](TzWizPage& p) {
        again = p.Checked(1005);
        return K::Cancel;
    });
    rig.app.WriteProfileString("TzBase", "TzBOwnerName", "ann");
    rig.admin->SetLastChoice(11);
    rig.Run(TZWIZ_FEATURE);
    EXPECT_EQ(rig.input.shown, (std::vector<int>{18, 10, 18}));
    EXPECT_TRUE(again);
}
