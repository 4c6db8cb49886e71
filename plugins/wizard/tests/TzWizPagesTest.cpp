// The chooser's rights and remembered choice, and the defaults of the
// initial set-up pages.
#include "TzWizTestKit.h"

#include <set>

namespace {
using K = TzWizKey;

std::set<int> Enabled(const TzWizRights& r) {
    std::set<int> on;
    for (int choice = 1; choice <= 11; ++choice)
        if (TzWizChoiceEnabled(choice, r)) on.insert(choice);
    return on;
}

TzWizRights Rights(bool author, bool owner, bool sysAdmin, bool member, bool userTable) {
    TzWizRights r;
    r.author = author, r.owner = owner, r.sysAdmin = sysAdmin, r.member = member, r.userTable = userTable;
    return r;
}
}  // namespace

TEST(TzWizChooser, EnablingByRights) {
    struct Case {
        const char* who;
        TzWizRights rights;
        std::set<int> enabled;
    };
    const Case cases[] = {
        {"none", Rights(false, false, false, false, true), {4, 11}},
        {"author", Rights(true, false, false, false, true), {1, 2, 4, 11}},
        {"owner", Rights(false, true, false, false, true), {4, 10, 11}},
        {"owner, no user table", Rights(false, true, false, false, false), {3, 4, 5, 10, 11}},
        {"system administrator", Rights(false, false, true, false, true), {3, 4, 5, 6, 7, 8, 11}},
        {"member", Rights(false, false, false, true, true), {4, 9, 11}},
    };
    for (const Case& c : cases) EXPECT_EQ(Enabled(c.rights), c.enabled) << c.who;
}

TEST(TzWizChooser, TheRememberedChoicePreselectsLeadsAndSetsTheMode) {
    struct Case {
        int last;
        int selected;  // control, 0 for none
        int next, mode;
    };
    const Case cases[] = {{7, 1443, 4, 4}, {0, 0, 1, 4}, {12, 0, 1, 4}, {4, 1437, 11, 9}, {9, 1445, 6, 2}};
    for (const Case& c : cases) {
        TzWizRig rig;
        rig.admin.last = c.last;
        rig.admin.mode = 9;  // left alone by choice 4
        std::vector<int> selected;
        int next = -1;
        rig.input.Then([&](TzWizPage& p) {
            for (const TzWizControl& ctl : p.Controls())
                if (ctl.kind == TzWizKind::Radio && ctl.checked) selected.push_back(ctl.id);
            next = p.NextPage();
            return K::Cancel;
        });
        rig.Run(TZWIZ_CHOOSER);
        EXPECT_EQ(selected, c.selected ? std::vector<int>{c.selected} : std::vector<int>{}) << c.last;
        EXPECT_EQ(next, c.next) << c.last;
        EXPECT_EQ(rig.admin.mode, c.mode) << c.last;
    }
}

TEST(TzWizChooser, NextStoresTheChoiceOnlyWhenTheUserMayTakeIt) {
    TzWizRig rig;
    rig.admin.last = 7;  // another user's choice: a system administrator's
    rig.input.Then(K::Next).Then(K::Next, {}, {1437}).Then(K::Cancel);
    rig.Run(TZWIZ_CHOOSER);
    EXPECT_EQ(rig.input.shown, (std::vector<int>{10, 10, 11}));
    ASSERT_EQ(rig.boxes.Texts().size(), 1u);
    EXPECT_EQ(rig.boxes.Texts()[0].rfind("LAS138 ", 0), 0u);
    EXPECT_EQ(rig.admin.last, 4);
    EXPECT_EQ(rig.admin.stored, 1);
}

TEST(TzWizChooser, AClickSetsModeAndRemoteUserMode) {
    TzWizRig rig;
    rig.app.WriteProfileString("TzBase", "TzBOwnerName", "ann");  // the owner may run the User Wizard
    rig.input.Then(K::Next, {}, {1446});
    // Page 5 comes with the user pages: here the run ends on its number.
    EXPECT_EQ(rig.Run(TZWIZ_CHOOSER), TzWizResult::Cancelled);
    EXPECT_EQ(rig.input.shown, (std::vector<int>{10}));
    EXPECT_EQ(rig.admin.mode, 1);
    EXPECT_EQ(rig.admin.last, 10);
    EXPECT_TRUE(rig.driver.State().remoteUser);
}

TEST(TzWizPages, OwnerFollowsTheUserAndTheOrganisationOnAFirstSetUp) {
    struct Case {
        uint32_t systemState;
        uint32_t options;
        std::string ownerShown, ownerAfterEdit;
    };
    const Case cases[] = {
        {0, 0x4000000, "Org Stored", "New Org"},      // TZOPT_SETUP_OWNER
        {0, 0x10000, "Org Stored", "New Org"},        // TZOPT_WIZARD_SINGLE
        {0, 0, "Ann", "Ann"},                         // the user accepted on page 11
        {0x10, 0x4000000, "Owner Stored", "Owner Stored"},  // set up before
    };
    for (const Case& c : cases) {
        TzWizRig rig;
        rig.app.m_options = c.options;
        rig.app.MakeParm(c.systemState);
        rig.app.WriteProfileString("License", "OrgName", "Org Stored");
        rig.app.WriteProfileString("License", "OwnerName", "Owner Stored");
        std::string shown, edited;
        rig.input.Then(K::Next, {{1091, "Ann"}}).Then([&](TzWizPage& p) {
            shown = p.Text(1079);
            p.SetText(1080, "New Org");
            edited = p.Text(1079);
            return K::Cancel;
        });
        rig.Run(TZWIZ_USER_NAME);
        EXPECT_EQ(shown, c.ownerShown) << c.systemState << " " << c.options;
        EXPECT_EQ(edited, c.ownerAfterEdit) << c.systemState << " " << c.options;
    }
}

TEST(TzWizPages, FirstShowingDefaultsAndHelp) {
    TzWizRig rig;
    rig.app.WriteProfileString("TzBase", "TzBaseID", "KB1");
    std::map<int, std::string> texts;
    std::vector<std::string> helps;
    auto keep = [&](std::vector<int> ids, K key) {
        return [&, ids, key](TzWizPage& p) {
            for (int id : ids) texts[id] = p.Text(id);
            helps.push_back(p.HelpText().substr(0, 7));
            return key;
        };
    };
    rig.input.Then(keep({}, K::Next))
        .Then(keep({1091, 1093}, K::Next))
        .Then(keep({}, K::Next))
        .Then(keep({1087, kTzWizBaseNo, 1089}, K::Next))
        .Then(keep({1237, 1238}, K::Cancel));
    rig.Run(TZWIZ_WELCOME);
    EXPECT_EQ(texts[1091], "");
    EXPECT_EQ(texts[1093], "USR");
    EXPECT_EQ(texts[1087], "KB1");
    EXPECT_EQ(texts[kTzWizBaseNo], "1");
    EXPECT_EQ(texts[1089], "");  // no user name accepted
    EXPECT_EQ(texts[1237], "");  // the desktop's opener
    EXPECT_EQ(helps, (std::vector<std::string>{"LAS137 ", "LAS131 ", "LAS132 ", "LAS133 ", "LAS134 "}));
}
