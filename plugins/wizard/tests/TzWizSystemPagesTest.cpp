// The system definition, site and support pages, and the design advisor.
#include "TzWizTestKit.h"

#include "TzWizAllPages.h"
#include "TzWizSystemPages.h"

namespace {
using K = TzWizKey;

bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// A rig with the system pages, run by the knowledge-base owner "ann" of a
// system without a user table (who may define the system).
struct SystemRig : TzWizRig {
    SystemRig() {
        TzWizAddSystemPages(driver);
        app.WriteProfileString("TzBase", "TzBOwnerName", "ann");
        app.MakeParm(0);
    }
};
}  // namespace

TEST(TzWizAdvice, FiguresByUsersGroupsAndSites) {
    struct Case {
        int users, groups, sites;
        std::vector<std::string> pieces;  // in order
    };
    const Case cases[] = {
        {99, 5, 1, {"LAS531 UserID's", "3 alpha/numeric characters (ex. U01)", "GroupID's", "(ex. G01)",
                    "It is normal to have more Users", "Single site"}},
        {100, 100, 2, {"4 alpha/numeric characters (ex. U001)", "4 alpha/numeric characters (ex. G001)",
                       "It is normal", "Multiple site"}},
        {99999, 3, 1, {"6 alpha/numeric characters (ex. U00001)", "hub servers"}},
        {100000, 5, 1, {"LAS531 If you need any help", "(ex. G01)", "hub servers"}},
        {100000, 100000, 1, {"LAS531 If you need any help", "This is a very large system."}},
        {5, 100000, 1, {"(ex. U01)", "If you need any help", "It is not unusual"}},
        {50, 60, 1, {"It is unusual to have more Groups"}},
    };
    for (const Case& c : cases) {
        const std::string text = TzWizFigureAdvice(c.users, c.groups, c.sites);
        std::size_t at = 0;
        for (const std::string& piece : c.pieces) {
            const std::size_t found = text.find(piece, at);
            EXPECT_NE(found, std::string::npos) << c.users << "/" << c.groups << ": " << piece;
            if (found != std::string::npos) at = found;
        }
        EXPECT_EQ(Has(text, "hub servers"), c.users > 999) << c.users;
        EXPECT_EQ(text.rfind("LAS531 ", 0), 0u);
    }
    EXPECT_TRUE(Has(TzWizTypeAdvice(2), "Home systems"));
    EXPECT_EQ(TzWizTypeAdvice(3), "");
}

TEST(TzWizAdvice, NetworksAndFileServersByType) {
    struct Case {
        int type, users, sites, groups, lans, servers;
        bool ok;
        std::vector<std::string> has, hasNot;
    };
    const Case cases[] = {
        // 3 LANs, 2 file servers: fewer servers than LANs.
        {4, 10, 1, 2, 3, 2, false, {"at least one File Server", "Configuration concern"}, {"single-user"}},
        {1, 10, 1, 2, 3, 2, true, {"at least one File Server", "single-user"}, {"Configuration concern"}},
        {2, 10, 1, 2, 1, 1, true, {"single-user", "multi-user"}, {"File Server \nper LAN"}},
        // More LANs than... no: fewer LANs than sites with several users a LAN.
        {4, 10, 3, 2, 2, 2, false, {"one LAN per site", "Configuration concern"}, {}},
        {4, 10, 1, 50, 1, 2, false, {"no more than about 20", "Configuration concern"}, {}},
        {2, 10, 1, 50, 1, 2, true, {"multi-user"}, {"about 20", "Configuration concern"}},
        {4, 0, 0, 1, 0, 0, true, {"LAS522 "}, {"*"}},  // values below 1 taken as 1
    };
    for (const Case& c : cases) {
        const TzWizAdvice a = TzWizNetworkAdvice(c.type, c.users, c.sites, c.groups, c.lans, c.servers);
        EXPECT_EQ(a.ok, c.ok) << c.type << " " << c.lans << "/" << c.servers;
        for (const auto& h : c.has) EXPECT_TRUE(Has(a.text, h)) << h;
        for (const auto& h : c.hasNot) EXPECT_FALSE(Has(a.text, h)) << h;
    }
}

TEST(TzWizSystemPages, Page3RefusesOnASharedSystemAndGoesOnForType2) {
    for (int type : {4, 2}) {
        SystemRig rig;
        rig.admin.def.type = type;
        rig.admin.def.sites = 2;
        // 2 file servers and 50 groups at this site.
        rig.input.Then(K::Next, {{1068, "1"}, {1069, "2"}, {1070, "50"}}).Then(K::Cancel);
        rig.Run(TZWIZ_SITE);
        const auto texts = rig.boxes.Texts();
        ASSERT_EQ(texts.size(), 1u) << type;
        EXPECT_TRUE(Has(texts[0], "no more than about 20 \nGroups per File Server"));
        EXPECT_EQ(Has(texts[0], "Configuration concern"), type == 4);
        // Refused: shown again; accepted: the run finished and stored.
        EXPECT_EQ(rig.input.shown.size(), type == 4 ? 2u : 1u) << type;
        EXPECT_EQ(rig.admin.def.siteGroups, type == 4 ? 1 : 50) << type;
        EXPECT_EQ(rig.admin.stored, type == 4 ? 0 : 1) << type;
    }
}

TEST(TzWizSystemPages, Page2LeadsToPage3OnlyWithMoreThanOneSite) {
    for (int sites : {1, 2}) {
        SystemRig rig;
        rig.admin.def.type = 1;
        rig.admin.def.sites = sites;
        int next = -1;
        rig.input.Then([&](TzWizPage& p) { return next = p.NextPage(), K::Next; }).Then(K::Cancel);
        const TzWizResult result = rig.Run(TZWIZ_SYSTEM2);
        EXPECT_EQ(next, sites > 1 ? TZWIZ_SITE : 0);
        EXPECT_EQ(result, sites > 1 ? TzWizResult::Cancelled : TzWizResult::Finished);
        EXPECT_EQ(rig.input.shown, sites > 1 ? (std::vector<int>{2, 3}) : (std::vector<int>{2}));
    }
}

TEST(TzWizSystemPages, Page1DefinesTheSystemForAHolderOfTheRight) {
    SystemRig rig;
    rig.app.m_options = TZOPT_WIZARD_SINGLE;
    rig.admin.def.adminName = "Bob";
    rig.app.m_ann.SetUserID("ANN");
    rig.input.Then(K::Next, {{1067, "40"}, {1068, "2"}, {1069, "4"}}).Then(K::Cancel);
    rig.Run(TZWIZ_SYSTEM);
    EXPECT_EQ(rig.input.shown, (std::vector<int>{1, 2}));
    EXPECT_EQ(rig.admin.def.type, 4);  // from TZOPT_WIZARD_SINGLE
    EXPECT_EQ(rig.admin.def.users, 40);
    EXPECT_EQ(rig.admin.def.sites, 2);
    EXPECT_EQ(rig.admin.def.adminName, "ann");
    EXPECT_EQ(rig.admin.def.adminId, "ANN");
    EXPECT_EQ(rig.admin.def.workstationId, "ANN");
    EXPECT_TRUE(rig.admin.modified);
    EXPECT_TRUE(rig.app.Logged("LAS100 Sys Admin changed from Bob to ann."));
    ASSERT_EQ(rig.boxes.Texts().size(), 2u);  // the advice, type and figures
    EXPECT_TRUE(Has(rig.boxes.Texts()[0], "LAS521 Shared"));
}

TEST(TzWizSystemPages, Pages1To3And9StoreNothingWithoutTheRight) {
    for (int page : {TZWIZ_SYSTEM, TZWIZ_SYSTEM2, TZWIZ_SITE, TZWIZ_SUPPORT}) {
        SystemRig rig;
        rig.app.WriteProfileString("TzBase", "TzBOwnerName", "bob");  // ann is not the owner
        rig.admin.def.sites = 2;
        rig.input.Then(K::Next, {{1067, "40"}, {1069, "4"}}, {1436}).Then(K::Cancel);
        rig.Run(page);
        EXPECT_EQ(rig.input.shown, (std::vector<int>{page, page})) << page;
        ASSERT_FALSE(rig.boxes.Texts().empty()) << page;
        EXPECT_EQ(rig.boxes.Texts().back().rfind("LAS144 ", 0), 0u) << page;
        EXPECT_FALSE(rig.admin.modified) << page;
        EXPECT_EQ(rig.admin.def.users, 1) << page;
        EXPECT_FALSE(rig.app.LoggedPrefix("LAS100 "));
    }
    // The owner, once the system has a user table, holds it no longer.
    SystemRig rig;
    rig.admin.userTable = true;
    rig.input.Then(K::Next).Then(K::Cancel);
    rig.Run(TZWIZ_SUPPORT);
    EXPECT_EQ(rig.input.shown, (std::vector<int>{9, 9}));
}

TEST(TzWizSystemPages, SupportBitsChangeOnFinishOnlyAndUnattendedOperationAfterYes) {
    struct Case {
        uint32_t before;
        int click;
        int answer;  // to the confirmation, 0 when none is asked
        bool finished;
        uint32_t after;
    };
    const Case cases[] = {
        {0x2, 1434, 0, true, 0x1},
        {0x1, 1436, 0, true, 0x0},
        {0x5, 1436, 0, true, 0x0},
        {0x1, 1435, IDYES, true, 0x2},
        {0x1, 1435, IDNO, false, 0x1},  // not confirmed: the page stays, nothing changes
        {0x2, 1435, 0, true, 0x2},      // already allowed: nothing to confirm
    };
    for (const Case& c : cases) {
        SystemRig rig;
        rig.app.m_options = TZOPT_RAO_SESSION;
        rig.app.MakeParm(c.before);
        if (c.answer) rig.boxes.Answer(c.answer);
        uint32_t atClick = 0;
        rig.input.Then([&](TzWizPage& p) {
            p.Click(c.click);
            atClick = rig.app.GetProfileInt("Configuration", "SystemState", -1);
            return K::Next;
        });
        const TzWizResult result = rig.Run(TZWIZ_SUPPORT);
        EXPECT_EQ(atClick, c.before) << c.click;  // a click changes nothing yet
        EXPECT_EQ(result == TzWizResult::Finished, c.finished) << c.click;
        EXPECT_EQ(static_cast<uint32_t>(rig.app.GetProfileInt("Configuration", "SystemState", -1)), c.after)
            << c.click;
        EXPECT_EQ(rig.boxes.Texts().size(), c.answer ? 1u : 0u) << c.click;
    }
    // Cancel after a click leaves the bits; without TZOPT_RAO_SESSION only
    // "No Remote Support Allowed" may be chosen.
    SystemRig rig;
    rig.app.MakeParm(0x1);
    bool setupEnabled = true, noneEnabled = false;
    rig.input.Then([&](TzWizPage& p) {
        setupEnabled = p.Enabled(1434) || p.Enabled(1435);
        noneEnabled = p.Enabled(1436);
        p.Click(1436);
        return K::Cancel;
    });
    EXPECT_EQ(rig.Run(TZWIZ_SUPPORT), TzWizResult::Cancelled);
    EXPECT_FALSE(setupEnabled);
    EXPECT_TRUE(noneEnabled);
    EXPECT_EQ(rig.app.GetProfileInt("Configuration", "SystemState", -1), 0x1);
}

TEST(TzWizSystemPages, RangesOfPage1AndPage0FinishingAtOnce) {
    SystemRig rig;
    rig.input.Then(K::Next, {{1067, "0"}}).Then(K::Next, {{1067, "1000001"}}).Then(K::Next, {{1067, "x"}}).Then(K::Cancel);
    rig.Run(TZWIZ_SYSTEM);
    EXPECT_EQ(rig.boxes.Texts(), (std::vector<std::string>{"Please enter an integer between 1 and 1000000.",
                                                           "Please enter an integer between 1 and 1000000.",
                                                           "Please enter an integer."}));
    SystemRig zero;
    zero.input.Then(K::Next);
    EXPECT_EQ(zero.Run(TZWIZ_KB), TzWizResult::Finished);
}
