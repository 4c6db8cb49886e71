// Rights of the topic document: the update rule, the read rule over the
// security levels, the update status, and the groups a user may use.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SDocFixture.h"
#include "ScriptedAnswerer.h"
#include "TzNullNet.h"
#include "tz/core/TzNet.h"
#include "tz/kb/TzSDoc.h"

namespace {

// A user whose rights the test sets directly.
class RightsUser : public CTzUser {
public:
    int IsAuthor() const override { return author; }
    bool IsGroupMember(const std::string& group) override { return member && group == "Garden"; }
    int IsRSORead() const override { return rsoRead; }
    int IsRSOPrivate() const override { return rsoPrivate; }
    bool IsSystemMember() const override { return systemMember; }
    bool TestUserOpt(uint32_t mask) const override { return (userOpt & mask) != 0; }

    int author = 1;
    bool member = false;
    int rsoRead = 0;
    int rsoPrivate = 0;
    bool systemMember = false;
    uint32_t userOpt = 0;
};

// The network manager as far as the read rule asks it.
class OptionsNet : public CTzNullNet {
public:
    explicit OptionsNet(uint32_t options) : m_options(options) {}
    bool TestNetOpt(uint32_t bits) override { return (m_options & bits) != 0; }
    uint32_t GetNetOpt(bool) override { return m_options; }

private:
    uint32_t m_options;
};

class RightsApp : public SDocTestApp {
public:
    RightsApp() { m_user = &user; }
    CTzNet* GetNet() override { return net.get(); }
    RightsUser user;
    std::unique_ptr<OptionsNet> net;
};

class Rights : public SDocFolder {
protected:
    void SetUp() override {
        SDocFolder::SetUp();
        m_app.reset();
        auto app = std::make_unique<RightsApp>();
        m_rights = app.get();
        m_app = std::move(app);
        m_app->LoadTables();
        m_rights->user.SetName("ann");
    }

    // Roses.htx with a first node (author, update rule, security level) and
    // one node "Pruning" (author, security level); empty texts are left out.
    void WriteTopic(const std::string& firstAuthor, const std::string& rule, const std::string& nodeAuthor,
                    int firstLevel = 0, int nodeLevel = 0) {
        std::string text = ";start(Roses)\r\n;title() Roses\r\n";
        if (!firstAuthor.empty()) text += ";author:" + firstAuthor + "\r\n";
        if (!rule.empty()) text += ";access(" + rule + ")\r\n";
        if (firstLevel) text += ";seclvl(" + std::to_string(firstLevel) + ")\r\n";
        text += ";end(Roses)\r\n;===========================\r\n;start(Pruning)\r\n";
        if (!nodeAuthor.empty()) text += ";author:" + nodeAuthor + "\r\n";
        if (nodeLevel) text += ";seclvl(" + std::to_string(nodeLevel) + ")\r\n";
        text += "Cut back in March.\r\n;end(Pruning)\r\n;===========================\r\n";
        Write(RosesFile(), text);
    }
    void Open(CTzSDoc& doc) {
        ASSERT_TRUE(doc.OnOpenDocument(kRoses)) << doc.GetMessages();
        ASSERT_NE(doc.LocateNode("Pruning"), 0);
    }

    RightsApp* m_rights = nullptr;
};

const char* const kRefusal = "DIW191 Warning: User NOT authorized to modify document 'Roses.htx'.";

TEST_F(Rights, TheUpdateRuleOfTheFirstNode) {
    struct Case {
        const char* rule;
        const char* firstAuthor;
        const char* nodeAuthor;
        const char* name;  // the name asked about; empty: the user's
        bool member;
        bool granted;
    } cases[] = {
        {"", "bob", "bob", "", false, true},
        {"update=any", "bob", "bob", "", false, true},
        {"update=author", "bob", "ANN", "", false, true},     // no regard to case for the names
        {"update=author", "ann", "bob", "", false, false},    // the current node's author counts
        {"update=author", "ann", "", "", false, true},        // ... else the first node's
        {"update=author", "bob", "bob", "Bob", false, true},  // a name given is checked instead
        {"Update=author", "ann", "ann", "", false, false},    // the rule itself is exact
        {"update=group", "bob", "bob", "", true, true},
        {"update=group", "bob", "ann", "", false, true},
        {"update=group", "bob", "bob", "", false, false},
        {"update=nobody", "ann", "ann", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " / " + c.nodeAuthor + " / " + c.name);
        WriteTopic(c.firstAuthor, c.rule, c.nodeAuthor);
        m_rights->user.member = c.member;
        CTzSDoc doc;
        Open(doc);
        EXPECT_EQ(doc.CanUserModify(c.name, false), c.granted);
        EXPECT_EQ(doc.GetMessages(), c.granted ? "" : kRefusal);
    }
}

TEST_F(Rights, ARefusalIsShownOnlyWhenReportedInAnUpdateViewAndStandsInAQuietDocument) {
    WriteTopic("bob", "update=author", "bob");
    TzScriptedAnswerer boxes;
    CTzSDoc doc;
    Open(doc);
    EXPECT_FALSE(doc.CanUserModify("", false));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_FALSE(doc.CanUserModify("", true));
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], kRefusal);
    EXPECT_TRUE(m_app->Logged(kRefusal));

    // Quiet: no box, but the document still may not be changed.
    CTzSDoc quiet;
    Open(quiet);
    quiet.SetMode(0, SDOC_MODE_QUIET);
    EXPECT_FALSE(quiet.CanUserModify("", true));
    EXPECT_FALSE(quiet.LockThisFile());
    EXPECT_EQ(quiet.GetMessages(), std::string(kRefusal) + "\n" + kRefusal);
    EXPECT_EQ(boxes.Texts().size(), 1u);

    // Without the author right nothing is granted and nothing is said.
    WriteTopic("ann", "", "ann");
    m_rights->user.author = 0;
    CTzSDoc noAuthor;
    Open(noAuthor);
    EXPECT_FALSE(noAuthor.CanUserModify("", true));
    EXPECT_EQ(noAuthor.GetMessages(), "");
}

TEST_F(Rights, TheReadRuleOverSecurityLevelsAndRemoteUsers) {
    constexpr uint32_t kRemote = 0x4, kRemotePrivate = 0x4000;
    struct Case {
        int parent, own;
        uint32_t userOpt;
        int net;  // -1: no network manager, else its option bits
        int rsoRead, rsoPrivate;
        bool member;
        bool allowed;
    } cases[] = {
        // Open nodes.
        {0, 0, 0, -1, 0, 0, false, true},
        {127, 0, 0, -1, 0, 0, false, true},
        {127, 127, 0, -1, 0, 0, false, true},
        {0, 0, kRemote, -1, 1, 0, false, false},        // no network manager: both options off
        {0, 0, kRemote, 0x20, 0, 0, false, true},
        {0, 0, kRemote, NETOPT_CHECK_USER, 1, 0, false, true},
        {0, 0, kRemote, NETOPT_CHECK_USER, 0, 0, true, false},
        {0, 0, kRemote, 0, 1, 0, true, false},
        // Group nodes.
        {0, 127, 0, -1, 0, 0, false, false},
        {0, 127, 0, -1, 0, 0, true, true},
        {2, 0, 0, -1, 0, 0, true, true},
        {127, 5, 0, -1, 0, 0, false, false},
        // Private nodes.
        {1, 0, 0, -1, 0, 0, true, true},
        {0, 1, 0, -1, 0, 0, false, false},
        {1, 2, kRemote | kRemotePrivate, -1, 0, 0, false, true},
        {1, 0, kRemote, -1, 0, 0, true, false},
        {1, 0, kRemote, -1, 0, 1, true, true},
        {1, 0, kRemote, -1, 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.parent) + "/" + std::to_string(c.own) + " opt " + std::to_string(c.userOpt) +
                     " net " + std::to_string(c.net));
        WriteTopic("ann", "", "ann", c.parent, c.own);
        RightsUser& user = m_rights->user;
        user.userOpt = c.userOpt;
        user.rsoRead = c.rsoRead;
        user.rsoPrivate = c.rsoPrivate;
        user.member = c.member;
        m_rights->net = c.net < 0 ? nullptr : std::make_unique<OptionsNet>(uint32_t(c.net));
        CTzSDoc doc;
        Open(doc);
        EXPECT_EQ(doc.IsReadAllowed(), c.allowed);
    }
}

TEST_F(Rights, ReadingIsLoggedInTestModeAndRefusedWithoutANode) {
    WriteTopic("ann", "", "ann", 0, 1);
    m_app->m_options |= TZOPT_TEST;
    CTzSDoc doc;
    Open(doc);
    EXPECT_FALSE(doc.IsReadAllowed());
    EXPECT_TRUE(m_app->Logged("DIS160 Roses.htx[Pruning] Read not Allowed for ann"));
    m_rights->user.member = true;
    EXPECT_TRUE(doc.IsReadAllowed());
    EXPECT_TRUE(m_app->Logged("DIS160 Roses.htx[Pruning] Read Allowed for ann"));

    m_app->m_user = nullptr;
    EXPECT_FALSE(doc.IsReadAllowed());
}

TEST_F(Rights, UpdateStatusAndReadOnlyFollowModesAndRule) {
    struct Case {
        uint32_t clear, set;
        bool member;
        const char* status;
        bool readOnly;
    } cases[] = {
        {SDOC_MODE_UPDATE_VIEW, 0, true, "DIS148 Read Only Remote view of TzB.", true},
        {0, SDOC_MODE_BROWSE, true, "DIS148 Browse only view of TzB.", true},
        {0, 0, true, "DIS148 TzB Updates are allowed.", false},
        {0, 0, false, "DIS148 User is Not authorized to modify TzB.", true},
        {SDOC_MODE_UPDATE_VIEW, SDOC_MODE_REMOTE_UPDATE, true, "DIS148 TzB Updates are allowed.", false},
    };
    WriteTopic("bob", "update=group", "bob");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        m_rights->user.member = c.member;
        CTzSDoc doc;
        Open(doc);
        doc.SetMode(c.clear, c.set);
        std::string status;
        EXPECT_EQ(doc.GetUpdateStatus(status), c.readOnly);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(doc.IsReadOnly(), c.readOnly);
    }

    // A remote document may be updated only while the other system allows it.
    WriteTopic("ann", "", "ann");
    CTzSDoc remote;
    Open(remote);
    remote.SetRemote(true);
    EXPECT_FALSE(remote.CanUpdate("", false));
    remote.SetRemoteUpdate(true);
    EXPECT_TRUE(remote.CanUpdate("", false));
}

TEST_F(Rights, ARemoteDocumentLocksItsNodeOnlyWhileTheOtherSystemGrantsIt) {
    WriteTopic("ann", "", "ann");
    CTzSDoc doc;
    Open(doc);
    doc.SetRemote(true);
    EXPECT_FALSE(doc.LockThisFile());
    EXPECT_TRUE(doc.SetUpdateAllowed(true));
    EXPECT_FALSE(doc.TestMode(SDOC_MODE_BROWSE));
    EXPECT_TRUE(doc.LockThisFile());
    EXPECT_TRUE(doc.IsCurrentNodeLocked());
    EXPECT_TRUE(doc.IsLockedForUpdate());
    EXPECT_FALSE(doc.TestState(SDOC_STATE_LOCKED));  // the other system holds the file
    EXPECT_TRUE(doc.UnLockThisFile());
    EXPECT_FALSE(doc.IsCurrentNodeLocked());
    doc.SetUpdateAllowed(false);
    EXPECT_TRUE(doc.TestMode(SDOC_MODE_BROWSE));
    EXPECT_FALSE(doc.IsLockedForUpdate());
}

TEST_F(Rights, GroupsAndSubjectsAUserMayUse) {
    RightsUser& user = m_rights->user;
    CTzSDoc doc;
    EXPECT_TRUE(doc.IsGroupAllowed("Anything"));  // not a member of a defined system
    user.systemMember = true;
    EXPECT_FALSE(doc.IsGroupAllowed("Orchard"));
    EXPECT_TRUE(doc.IsGroupAllowed("Roses"));  // a subject of the path table file
    user.member = true;
    EXPECT_TRUE(doc.IsGroupAllowed("Garden"));
    user.author = 0;
    EXPECT_FALSE(doc.IsGroupAllowed("Garden"));
}

}  // namespace
