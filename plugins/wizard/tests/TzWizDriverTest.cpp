// The driver over the initial set-up pages, answered by a scripted input.
#include "TzWizTestKit.h"

#include "TzWizFinish.h"

namespace {
using K = TzWizKey;

// Walks the welcome page and pages 11 to 14 with typed values.
void WalkToFinish(TzWizScript& s) {
    s.Then(K::Next)
        .Then(K::Next, {{1091, "Ann Smith"}, {1093, "ANN"}})
        .Then(K::Next, {{1080, "Acme"}, {1079, "Acme Owner"}})
        .Then(K::Next, {{1088, "Sample"}, {1087, "KB2"}, {1090, "(c) Acme"}, {1100, "2026"}})
        .Then(K::Next, {{1237, "firefox"}, {1238, ""}});
}
}  // namespace

TEST(TzWizDriver, WelcomeLeadsToTheSetUpPagesAndFinishWritesTheProfileTable) {
    TzWizRig rig;
    WalkToFinish(rig.input);
    EXPECT_EQ(rig.Run(TZWIZ_WELCOME), TzWizResult::Finished);
    EXPECT_EQ(rig.input.shown, (std::vector<int>{17, 11, 12, 13, 14}));

    const std::vector<std::array<std::string, 3>> table = {
        {"TzBUser", "UserName", "Ann Smith"}, {"TzBUser", "UserID", "ANN"},
        {"License", "OrgName", "Acme"},       {"License", "OwnerName", "Acme Owner"},
        {"TzBase", "TzBaseID", "KB2"},        {"TzBase", "TzBaseName", "Sample"},
        {"TzBase", "TzBOwnerName", "Ann Smith"},  // follows the user name of page 11
        {"TzBase", "Copyright", "(c) Acme"},  {"TzBase", "CopyDate", "2026"},
        {"TzBase", "TzBaseNo", "1"},          {"Function", "WebBrowser", "firefox"},
        {"Function", "TextEditor", ""},
        {"Network", "NetDialerName", "<none>"},  // "Use LAN" was ticked
    };
    for (const auto& [section, key, value] : table) EXPECT_EQ(rig.app.Get(section, key), value) << section << "/" << key;
    EXPECT_EQ(rig.app.m_ann.GetUserName(), "Ann Smith");
    EXPECT_EQ(rig.app.m_ann.GetUserID(), "ANN");
    // The edited id ticked the home-topic box.
    EXPECT_EQ(rig.app.userSelf, (std::vector<std::string>{"ANN", "Ann Smith"}));
}

TEST(TzWizDriver, CancelOnPage13WritesNothingTypedBefore) {
    TzWizRig rig;
    rig.input.Then(K::Next, {{1091, "Ann"}, {1093, "ANN"}}).Then(K::Next, {{1080, "Acme"}}).Then(K::Cancel);
    EXPECT_EQ(rig.Run(TZWIZ_USER_NAME), TzWizResult::Cancelled);
    for (const char* key : {"UserName", "UserID"}) EXPECT_EQ(rig.app.Get("TzBUser", key), "<none>");
    EXPECT_EQ(rig.app.Get("License", "OrgName"), "<none>");
    EXPECT_TRUE(rig.app.calls.empty());
    EXPECT_EQ(rig.app.m_ann.GetUserName(), "ann");
}

TEST(TzWizDriver, BackShowsWhatWasTypedNotTheProfile) {
    TzWizRig rig;
    rig.app.WriteProfileString("TzBUser", "UserName", "Stored");
    std::string seen;
    rig.input.Then(K::Next, {{1091, "Typed"}})
        .Then(K::Back, {{1080, "Org typed"}})
        .Then([&](TzWizPage& p) { return seen = p.Text(1091), K::Next; })
        .Then([&](TzWizPage& p) { return seen += "|" + p.Text(1080), K::Cancel; });
    rig.Run(TZWIZ_USER_NAME);
    EXPECT_EQ(rig.input.shown, (std::vector<int>{11, 12, 11, 12}));
    // Back takes nothing from page 12's controls, but the model keeps them.
    EXPECT_EQ(seen, "Typed|Org typed");
}

TEST(TzWizDriver, UseLanAgainstNetOptDialBit) {
    struct Case {
        int netOpt;
        bool click;
        bool shownTicked, dialerEnabled;
        int stored;
        std::string dialer;
    };
    const Case cases[] = {
        {5, false, false, true, 5, "dial.sh"},   // dial bit set: unticked, dialer written
        {5, true, false, false, 1, "<none>"},   // ticking clears the bit
        {1, false, true, false, 1, "<none>"},   // unchanged
        {1, true, true, true, 5, "dial.sh"},    // unticking sets it
    };
    for (const Case& c : cases) {
        TzWizRig rig;
        rig.app.WriteProfileInt("Options", "NetOpt", c.netOpt);
        bool ticked = false, enabled = false;
        rig.input.Then([&](TzWizPage& p) {
            ticked = p.Checked(1410);
            if (c.click) p.Click(1410);
            enabled = p.Enabled(1414);
            p.SetText(1414, "dial.sh");
            return K::Next;
        });
        EXPECT_EQ(rig.Run(TZWIZ_PROGRAMS), TzWizResult::Finished);
        EXPECT_EQ(ticked, c.shownTicked) << c.netOpt << c.click;
        EXPECT_EQ(enabled, c.dialerEnabled) << c.netOpt << c.click;
        EXPECT_EQ(rig.app.GetProfileInt("Options", "NetOpt", -1), c.stored) << c.netOpt << c.click;
        EXPECT_EQ(rig.app.Get("Network", "NetDialerName"), c.dialer);
    }
}

TEST(TzWizDriver, HomeTopicOnlyForAnEditedIdAndNeverForTheDefaultUser) {
    struct Case {
        std::string name;
        bool editId;
        bool called;
    };
    const Case cases[] = {{"USR", true, false}, {"usr", true, false}, {"Usr", true, false},
                          {"Ann", true, true},  {"Ann", false, false}};
    for (const Case& c : cases) {
        TzWizRig rig;
        bool enabledBefore = true, tickedBefore = true;
        rig.input.Then([&](TzWizPage& p) {
            enabledBefore = p.Enabled(1011);
            tickedBefore = p.Checked(1011);
            p.SetText(1091, c.name);
            if (c.editId) p.SetText(1093, "X1");
            return K::Next;
        });
        for (int i = 0; i < 3; ++i) rig.input.Then(K::Next);
        EXPECT_EQ(rig.Run(TZWIZ_USER_NAME), TzWizResult::Finished);
        EXPECT_FALSE(enabledBefore);
        EXPECT_FALSE(tickedBefore);
        const bool called = !rig.app.calls.empty();
        EXPECT_EQ(called, c.called) << c.name << c.editId;
        if (called) {
            EXPECT_EQ(rig.app.calls.back(), "TzBDLL02 AddUserSelf");
        }
    }
}

TEST(TzWizDriver, IdsThatCannotNameFilesAreRefusedOnThePage) {
    struct Case {
        int page, control;
        std::string id;
        bool refused;
    };
    const Case cases[] = {
        {11, 1093, "ANN_2", false}, {11, 1093, "a/b", true}, {11, 1093, "", true}, {11, 1093, "TOOLONGID", true},
        {13, 1087, "KB1", false},   {13, 1087, "KB 1", true}, {13, 1087, "..", true},
    };
    for (const Case& c : cases) {
        TzWizRig rig;
        rig.input.Then(K::Next, {{c.control, c.id}});
        EXPECT_EQ(rig.Run(c.page), TzWizResult::Cancelled);
        // A refused Next keeps the page: it is shown again (then cancelled).
        const std::vector<int> expected =
            c.refused ? std::vector<int>{c.page, c.page} : std::vector<int>{c.page, c.page + 1};
        EXPECT_EQ(rig.input.shown, expected) << c.id;
        EXPECT_EQ(rig.boxes.Texts().size(), c.refused ? 1u : 0u) << c.id;
    }
}

TEST(TzWizDriver, AFailedProfileWriteLeavesNoneOfTheValues) {
    TzWizRig rig;
    rig.app.WriteProfileString("TzBUser", "UserName", "Before");
    rig.app.failKey = "TzBase/Copyright";
    WalkToFinish(rig.input);
    EXPECT_EQ(rig.Run(TZWIZ_WELCOME), TzWizResult::Failed);
    EXPECT_EQ(rig.app.Get("TzBUser", "UserName"), "Before");
    EXPECT_EQ(rig.app.Get("License", "OrgName"), "");
    EXPECT_EQ(rig.app.Get("TzBase", "TzBaseName"), "");  // put back as it was read
    EXPECT_EQ(rig.app.Get("TzBase", "CopyDate"), "<none>");  // after the failed one: never written
    ASSERT_EQ(rig.boxes.Texts().size(), 1u);
    EXPECT_EQ(rig.boxes.Texts()[0].rfind("LAS140 ", 0), 0u);
    EXPECT_EQ(rig.app.m_ann.GetUserName(), "ann");
    EXPECT_TRUE(rig.app.calls.empty());
}

namespace {
// A last page whose checks refuse the first Finish.
class RefusingPage : public TzWizPage {
public:
    RefusingPage() : TzWizPage(9, "Support Wizard", 0, 10) {}
    bool OnNext(TzWizRun&) override { return ++nexts > 1; }
    int nexts = 0;
};
}  // namespace

TEST(TzWizDriver, BackAfterARefusedFinishShowsThePreviousPageAndTheRunGoesOn) {
    TzWizRig rig;
    auto page = std::make_unique<RefusingPage>();
    RefusingPage* refusing = page.get();
    rig.driver.AddPage(std::move(page));
    rig.admin.last = 5;  // the chooser leads to page 9, for the owner
    rig.app.WriteProfileString("TzBase", "TzBOwnerName", "ann");
    rig.input.Then(K::Next).Then(K::Next).Then(K::Back).Then(K::Next).Then(K::Next);
    rig.app.MakeParm(0);
    EXPECT_EQ(rig.Run(TZWIZ_CHOOSER), TzWizResult::Finished);
    EXPECT_EQ(rig.input.shown, (std::vector<int>{10, 9, 9, 10, 9}));
    EXPECT_EQ(refusing->nexts, 2);
}

TEST(TzWizDriver, SupportFinishSetsTheTrapGroupByTheRemoteOperationBit) {
    struct Case {
        uint32_t systemState;
        int trap[4];
        bool events;
    };
    const Case cases[] = {{0, {0, 0, 0, 0}, false}, {0x2, {10, 25, 43, 48}, true}};
    for (const Case& c : cases) {
        TzWizRig rig;
        CTzLog log;
        log.SetTrapGroup1(1, 2, 3, 4);
        rig.app.m_log = &log;
        rig.app.MakeParm(c.systemState);
        const uint32_t before = rig.app.m_ann.GetUserOpt() & ~0x1000u;
        rig.app.m_ann.SetUserOpt(0x1000, 0);
        class Finishing : public TzWizPage {
        public:
            Finishing() : TzWizPage(9, "Support Wizard", 0, 10) {}
        };
        rig.driver.AddPage(std::make_unique<Finishing>());
        rig.input.Then(K::Next);
        EXPECT_EQ(rig.Run(TZWIZ_SUPPORT), TzWizResult::Finished);
        int t[4];
        log.GetTrapGroup1(t[0], t[1], t[2], t[3]);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t[i], c.trap[i]) << c.systemState;
        EXPECT_EQ(rig.app.m_ann.GetUserOpt(), before | (c.events ? 0x1000u : 0u));
        rig.app.m_log = nullptr;
    }
}

TEST(TzWizDriver, NumbersWithoutAPageEndTheRunAsACancelAndOnlyOneRunGoesOn) {
    TzWizRig rig;
    rig.app.WriteProfileString("TzBUser", "UserName", "Stored");
    EXPECT_EQ(rig.Run(7), TzWizResult::Cancelled);
    EXPECT_TRUE(rig.input.shown.empty());

    TzWizResult inner = TzWizResult::Finished;
    rig.input.Then([&](TzWizPage&) {
        EXPECT_TRUE(TzWizRunning());
        TzWizScript other;
        TzWizDriver second(&rig.app, nullptr, other);
        TzWizAddPages(second);
        inner = second.Run(TZWIZ_WELCOME);
        EXPECT_TRUE(other.shown.empty());
        return K::Cancel;
    });
    rig.Run(TZWIZ_WELCOME);
    EXPECT_EQ(inner, TzWizResult::Cancelled);
    EXPECT_FALSE(TzWizRunning());
}
