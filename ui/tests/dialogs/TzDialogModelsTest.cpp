// The dialogs' models without widgets, on a copy of the sample knowledge base:
// the Knowledge Item lists and topic resolution, the locate criteria and what
// they remember, the node-list cap, and the item and place name checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzFocus.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzItemNames.h"
#include "tz/ui/dialogs/models/TzItemDlgModel.h"
#include "tz/ui/dialogs/models/TzLocateModel.h"
#include "tz/ui/dialogs/models/TzNodeListModel.h"

namespace {

using Items = std::vector<std::string>;

class SampleKb : public ::testing::Test {
protected:
    void SetUp() override {
        m_kb.CopySample();
        m_app.m_baseDir = m_kb.Base();
        ASSERT_EQ(m_app.LoadTables(), 1);
        ASSERT_TRUE(m_app.GetFileTable()->LoadFileList());
    }

    TzKbBuilder m_kb{TzTestFolder("dlgmodels")};
    CTzKbUserApp m_app;
};

// The Knowledge Item fields as the node-creation commands preset them.
CTzHeadlessItemDlg RosesPresets() {
    CTzHeadlessItemDlg fields;
    fields.m_strGroup = "Garden";
    fields.m_strSubject = "Garden";
    fields.m_strTopic = "Garden";
    return fields;
}

}  // namespace

TEST_F(SampleKb, ItemListsComeFromTheTablesOrOnlyThePresetsWhenRemote) {
    CTzHeadlessItemDlg local = RosesPresets();
    TzItemDlgModel model(local, m_app.GetPathTable(), m_app.GetFileTable(), false);
    ASSERT_TRUE(model.Fill());
    EXPECT_EQ(model.Groups().items, (Items{"Compost", "Garden", "Orchard"}));
    EXPECT_EQ(*model.Groups().Selected(), "Garden");
    EXPECT_EQ(model.Subjects().items, (Items{"Garden", "Roses", "Vegetables"}));
    EXPECT_EQ(*model.Subjects().Selected(), "Garden");
    // Garden.top, USR.top and WorkArea.htx; no file without an extension.
    EXPECT_EQ(model.Topics().items, (Items{"Garden", "USR", "WorkArea"}));
    EXPECT_EQ(*model.Topics().Selected(), "Garden");

    CTzHeadlessItemDlg remote = RosesPresets();
    remote.m_strTopic = "Far";
    remote.m_strTopicFile = "Far.htx";
    TzItemDlgModel far(remote, m_app.GetPathTable(), m_app.GetFileTable(), true);
    ASSERT_TRUE(far.Fill());
    EXPECT_EQ(far.Groups().items, Items{"Garden"});
    EXPECT_EQ(far.Subjects().items, Items{"Garden"});
    EXPECT_EQ(far.Topics().items, Items{"Far"});
    far.TakeTopic("Other");
    EXPECT_EQ(remote.m_strTopicFile, "Far.htx");  // no table of the other system to look in

    // Without a path table nothing is filled.
    CTzHeadlessItemDlg none = RosesPresets();
    TzItemDlgModel empty(none, nullptr, m_app.GetFileTable(), false);
    EXPECT_FALSE(empty.Fill());
    EXPECT_TRUE(empty.Groups().items.empty());
}

TEST_F(SampleKb, ChoosingAGroupRefillsSubjectsAndTopics) {
    CTzHeadlessItemDlg fields = RosesPresets();
    TzItemDlgModel model(fields, m_app.GetPathTable(), m_app.GetFileTable(), false);
    ASSERT_TRUE(model.Fill());
    model.ChooseGroup("Compost");
    EXPECT_EQ(fields.m_strGroup, "Compost");
    EXPECT_EQ(model.Subjects().items, (Items{"Compost", "Heaps"}));
    EXPECT_EQ(fields.m_strSubject, "Compost");
    EXPECT_EQ(model.Topics().items, Items{"Compost"});
    EXPECT_EQ(*model.Topics().Selected(), "Compost");
}

TEST_F(SampleKb, TopicResolutionNeverNamesAFileThatDoesNotMatch) {
    struct Case {
        const char* what;
        const char* subject;
        const char* text;
        bool isNew;
        const char* file;
    } cases[] = {
        {"a title of the subject", "Garden", "garden", false, "Garden.top"},
        {"a title with its extension typed", "Vegetables", "Tomatoes.htx", false, "Tomatoes.htx"},
        {"no match: empty, not the last file looked at", "Garden", "Nothing", false, ""},
        {"a file of another subject", "Roses", "Garden", false, ""},
        {"a new topic", "Garden", "Plans", true, "Plans.htx"},
        {"a new topic typed with an extension", "Garden", "Plans.htx", true, "Plans.htx"},
        {"a new topic that exists", "Garden", "USR", true, "USR.top"},
        {"a new topic that is no place name", "Garden", "..\\Up", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTzHeadlessItemDlg fields = RosesPresets();
        fields.m_strSubject = c.subject;
        fields.m_bNew = c.isNew;
        fields.m_strTopicFile = "Garden.top";  // the caller's preset
        TzItemDlgModel model(fields, m_app.GetPathTable(), m_app.GetFileTable(), false);
        model.TakeTopic(c.text);
        EXPECT_EQ(fields.m_strTopic, c.text);
        EXPECT_EQ(fields.m_strTopicFile, c.file);
    }
}

TEST(ItemDlgModel, ShareTicksAndWarning) {
    struct Case {
        int level, defaultLevel, tick;
    } cases[] = {{1, 0, 1}, {2, 127, 2}, {127, 1, 127}, {0, 127, 127}, {0, 0, 0}, {5, 127, 0}};
    for (const Case& c : cases) EXPECT_EQ(TzItemDlgModel::ShareTick(c.level, c.defaultLevel), c.tick) << c.level;
    EXPECT_EQ(TzItemDlgModel::WarningText(true), "");
    EXPECT_EQ(TzItemDlgModel::WarningText(false), "WARNING: The control tables are incomplete; run Build TzB Tables.");
}

TEST_F(SampleKb, LocateCaptionFollowsTheTextsTheCallerFilled) {
    m_app.WriteProfileString("Locate", "Reference", "GardenHub");
    struct Case {
        const char* find;
        bool keepRef;
        TzLocateMode mode;
        bool findEnabled, refEnabled;
        const char* ref;
    } cases[] = {
        {"roses", true, TzLocateMode::Think, true, true, "GardenHub"},
        {"", true, TzLocateMode::Filter, false, true, "GardenHub"},
        {"roses", false, TzLocateMode::Locate, true, false, ""},
        {"", false, TzLocateMode::Locate, false, false, ""},
    };
    for (const Case& c : cases) {
        TzLocateFields f;
        TzLocateModel model(f, &m_app);
        f.m_strFind = c.find;
        if (!c.keepRef) f.m_strRef.clear();
        EXPECT_TRUE(model.Open(std::nullopt));
        EXPECT_EQ(model.Mode(), c.mode) << c.find << c.keepRef;
        EXPECT_EQ(model.FindEnabled(), c.findEnabled);
        EXPECT_EQ(model.RefEnabled(), c.refEnabled);
        EXPECT_EQ(f.m_strRef, c.ref);
    }
    EXPECT_STREQ(TzLocateModel::Caption(TzLocateMode::Filter), "Set Filter Criteria");

    // A reference that is no place name is neither taken from the profile nor stored.
    m_app.WriteProfileString("Locate", "Reference", "..\\etc");
    m_app.m_ann.SetUserID("annabel");  // only its first three characters count
    TzLocateFields f;
    TzLocateModel model(f, &m_app);
    model.Open(std::nullopt);
    EXPECT_EQ(f.m_strRef, "annHub");
    f.m_strRef = "a/b";
    EXPECT_FALSE(model.LeaveReference());
    EXPECT_EQ(m_app.GetProfileString("Locate", "Reference", ""), "..\\etc");
    f.m_strRef = "Hub_2";
    EXPECT_TRUE(model.LeaveReference());
    EXPECT_EQ(m_app.GetProfileString("Locate", "Reference", ""), "Hub_2");
}

TEST_F(SampleKb, LocateChoicesAreKeptInTheFocusListAndShownAgain) {
    {
        TzLocateFields f;
        TzLocateModel model(f, &m_app);
        model.Open(std::nullopt);
        EXPECT_EQ(f.m_nSecLevel, 1);
        EXPECT_EQ(f.m_nScope, 1);
        f.m_nSecLevel = TZLOC_LEVEL_PUBLIC;
        f.m_nScope = TZLOC_SCOPE_SUBJECT;
        model.StoreChoices();
    }
    EXPECT_EQ(m_app.m_ann.GetFocus()->GetFocusByte(), 127);
    EXPECT_EQ(m_app.m_ann.GetFocus()->GetFocusValue(), 3u);
    TzLocateFields f;
    TzLocateModel again(f, &m_app);
    again.Open(std::nullopt);
    EXPECT_EQ(f.m_nSecLevel, 127);
    EXPECT_EQ(f.m_nScope, 3);

    // Without a user nothing is filled, and OK stores nothing.
    CTzKbTestApp bare;
    TzLocateFields g;
    TzLocateModel lone(g, &bare);
    EXPECT_EQ(g.m_strRef, "HLSHub");
    EXPECT_FALSE(lone.Open(std::nullopt));
    EXPECT_TRUE(lone.Groups().items.empty());
    lone.StoreChoices();
}

TEST_F(SampleKb, LocateListsAndTopicCheck) {
    TzLocateFields f;
    f.m_strFind = "tomato";
    f.m_strGroup = "Garden";
    f.m_strSubject = "Garden";
    f.m_strTopic = "Garden";
    TzLocateModel model(f, &m_app);
    ASSERT_TRUE(model.Open(std::nullopt));
    EXPECT_EQ(model.Groups().items, (Items{"Compost", "Garden", "Orchard"}));
    EXPECT_EQ(model.Subjects().items, (Items{"Garden", "Roses", "Vegetables"}));
    EXPECT_EQ(model.Topics().items, (Items{"Garden", "USR", "WorkArea"}));
    // The node document's group list stands in for the path table's.
    TzLocateModel remote(f, &m_app);
    remote.Open(Items{"Far", "Away"});
    EXPECT_EQ(remote.Groups().items, (Items{"Away", "Far"}));

    f.m_strTopic.clear();
    model.ChooseGroup("Garden");
    model.ChooseSubject("Vegetables");
    EXPECT_EQ(model.Topics().items, Items{"Tomatoes"});
    EXPECT_EQ(model.Topics().selected, 0);
    model.CheckTopic("tomatoes");
    EXPECT_EQ(f.m_strTopicFile, "Tomatoes.htx");
    model.CheckTopic("Nothing");
    EXPECT_EQ(f.m_strTopicFile, "");
}

TEST(NodeListModel, AtMostAHundredLinesSorted) {
    Items answer;
    for (int i = 150; i > 0; --i) answer.push_back("T" + std::to_string(i) + ".htx\tNode");
    const Items lines = tz::dlg::NodeListLines(answer);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), "T100.htx\tNode");  // of the first hundred (150 down to 51), in list-box order
    EXPECT_EQ(lines.back(), "T99.htx\tNode");
    EXPECT_EQ(tz::dlg::NodeListLines({"b\tx", "A\ty"}), (Items{"A\ty", "b\tx"}));
    EXPECT_TRUE(tz::dlg::NodeListLines({}).empty());
}

TEST(ItemNames, RefusalTable) {
    struct Case {
        std::string name;
        bool item, group, topic;
    } cases[] = {
        {"Roses", true, true, true},
        {"Work Area", true, false, false},
        {"Node_1", true, true, true},
        {"", false, false, false},
        {"a\rb", false, false, false},
        {"a\nb", false, false, false},
        {"tab\there", false, false, false},
        {"a^b", false, false, false},
        {"a~b", false, false, false},
        {"..", true, false, false},
        {"a/b", true, false, false},
        {"C:x", true, false, false},
        {"Ideas.htx", true, false, true},
        {"Ideas.", true, false, false},
        {"Longgroup", true, false, true},      // 9 characters
        {"Thirteen_char", true, false, true},  // 13
        {"Fourteen_chars", true, false, false},
        {std::string(60, 'n'), true, false, false},
        {std::string(61, 'n'), false, false, false},
        {"Caf\xE9", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tz::IsItemName(c.name), c.item);
        EXPECT_EQ(tz::IsPlaceName(c.name, tz::kMaxGroupNameLength), c.group);
        EXPECT_EQ(tz::IsTopicText(c.name), c.topic);
    }
    EXPECT_EQ(tz::InvalidNameText("DIS164", "Topic", "a/b"), "DIS164 Topic Name = 'a/b' is Invalid.");
}
