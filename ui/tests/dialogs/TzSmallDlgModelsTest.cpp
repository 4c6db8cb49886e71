// The small shared dialogs' models without widgets: the Index List's lines
// and selection, the Name Selection List's shown name, the Information
// Context's read-only rules, the Subject/File Map's lists from the sample's
// tables, and the check of a pasted node source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzEntries.h"
#include "tz/ui/dialogs/models/TzNodeSource.h"
#include "tz/ui/dialogs/models/TzSmallDlgModels.h"

namespace {

using Items = std::vector<std::string>;

std::unique_ptr<CTzIndxf> Entry(const char* indexFile, const char* indexNode, const char* srcFile,
                                const char* srcNode) {
    auto e = std::make_unique<CTzIndxf>();
    e->m_strIndexFile = indexFile;
    e->m_strIndexNode = indexNode;
    e->m_strSrcFile = srcFile;
    e->m_strSrcNode = srcNode;
    return e;
}

}  // namespace

TEST(TzIndexListModel, LinesAreSortedAndTheEntryOfKeyAndValueIsSelectedInAnyCase) {
    std::vector<std::unique_ptr<CTzIndxf>> entries;
    entries.push_back(Entry("Tomatoes.htx", "Tomatoes", "Garden.top", "Vegetables"));
    entries.push_back(Entry("Roses.htx", "Climbers", "Garden.top", "Roses"));
    entries.push_back(Entry("apples.htx", "Apples", "Orchard.top", "Orchard"));
    const tz::dlg::IndexList list = tz::dlg::IndexListLines(entries, "ROSES.HTX", "climbers");
    EXPECT_EQ(list.lines, (Items{"apples.htx\tApples\tOrchard.top\tOrchard", "Roses.htx\tClimbers\tGarden.top\tRoses",
                                 "Tomatoes.htx\tTomatoes\tGarden.top\tVegetables"}));
    EXPECT_EQ(list.selected, 1);
    EXPECT_EQ(tz::dlg::IndexListLines(entries, "Roses.htx", "Other").selected, -1);
    EXPECT_EQ(tz::dlg::IndexListLines({}, "", "").selected, -1);
}

TEST(TzIndexListModel, AChosenLineSplitsIntoFileAndNode) {
    using P = std::pair<std::string, std::string>;
    EXPECT_EQ(tz::dlg::SplitIndexLine("Roses.htx\tClimbers\tGarden.top\tRoses"), (P{"Roses.htx", "Climbers"}));
    EXPECT_EQ(tz::dlg::SplitIndexLine("Roses.htx\tClimbers"), (P{"Roses.htx", "Climbers"}));
    EXPECT_EQ(tz::dlg::SplitIndexLine("Roses.htx"), (P{"Roses.htx", ""}));
    EXPECT_EQ(tz::dlg::SplitIndexLine(""), (P{"", ""}));
}

TEST(TzNameChoiceModel, ShowsTheFirstSortedNameElseThePreset) {
    const tz::dlg::NameChoice some = tz::dlg::ChooseName({"zeta", "Beta", "alpha"}, "preset");
    EXPECT_EQ(some.items, (Items{"alpha", "Beta", "zeta"}));
    EXPECT_EQ(some.shown, "alpha");
    EXPECT_EQ(tz::dlg::ChooseName({}, "preset").shown, "preset");
}

TEST(TzContextModel, ReadOnlyRulesAndShareLevelTicks) {
    struct Case {
        const char* what;
        tz::dlg::ContextInput in;
        tz::dlg::ContextControls want;
    } cases[] = {
        {"no dates, modify allowed", {true, 0, "", "", 2}, {false, true, false, true, false, true, 2}},
        {"build date set", {true, 0, "01/02/24", "", 1}, {false, true, true, false, false, true, 1}},
        {"both dates set, no modify right",
         {false, 0, "01/02/24", "03/04/24", 127},
         {true, false, true, false, true, false, 127}},
        {"no dates, no modify right", {false, 0, "", "", 0}, {true, false, true, false, true, false, 0}},
        {"level 0 ticks by the default", {true, 127, "", "", 0}, {false, true, false, true, false, true, 127}},
        {"another level ticks nothing", {true, 1, "", "", 5}, {false, true, false, true, false, true, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tz::dlg::ContextControls got = tz::dlg::ContextControlStates(c.in);
        EXPECT_EQ(got.titleReadOnly, c.want.titleReadOnly);
        EXPECT_EQ(got.changeTitleEnabled, c.want.changeTitleEnabled);
        EXPECT_EQ(got.buildDateReadOnly, c.want.buildDateReadOnly);
        EXPECT_EQ(got.addBuildDateEnabled, c.want.addBuildDateEnabled);
        EXPECT_EQ(got.changeDateReadOnly, c.want.changeDateReadOnly);
        EXPECT_EQ(got.addChangeDateEnabled, c.want.addChangeDateEnabled);
        EXPECT_EQ(got.checkedShareLevel, c.want.checkedShareLevel);
    }
    EXPECT_EQ(tz::dlg::ShownPerson(""), "unspecified");
    EXPECT_EQ(tz::dlg::ShownPerson("ann"), "ann");
}

TEST(TzSubMapModel, SubjectsOfThePathTableAndFilesOfTheirDirectory) {
    TzKbBuilder kb{TzTestFolder("submapmodel")};
    kb.CopySample();
    CTzKbUserApp app;
    app.m_baseDir = kb.Base();
    ASSERT_EQ(app.LoadTables(), 1);
    ASSERT_TRUE(app.GetFileTable()->LoadFileList());
    const std::vector<tz::dlg::SubjectItem> subjects = tz::dlg::MapSubjects(*app.GetPathTable());
    Items names;
    uint16_t garden = 0;
    for (const auto& s : subjects) {
        names.push_back(s.name);
        if (s.name == "Garden") garden = s.dirId;
    }
    EXPECT_EQ(names, (Items{"Apples", "Compost", "Garden", "Heaps", "Orchard", "Roses", "Vegetables"}));
    ASSERT_NE(garden, 0);
    EXPECT_EQ(tz::dlg::MapFiles(*app.GetFileTable(), garden), (Items{"Garden.top", "USR.top", "WorkArea.htx"}));
    EXPECT_TRUE(tz::dlg::MapFiles(*app.GetFileTable(), 999).empty());
}

TEST(TzNodeSource, OnlyExactlyOneCompleteNodeIsAccepted) {
    struct Case {
        const char* what;
        const char* text;
        Items names;
    } cases[] = {
        {"a node with its separator", ";start(Seeds)\r\n;author:ann\r\nSow in March.\r\n;end(Seeds)\r\n;=====\r\n",
         {"Seeds"}},
        {"an inner node, end names in another case, LF lines",
         ";start(Seeds)\nText\n;start(Mulch)\nMore\n;END(mulch)\n;=====\n;end(SEEDS)\n", {"Seeds", "Mulch"}},
        {"a pointer node without a last line end", ";start(Roses)\r\n;file() Roses.htx Roses\r\n;end(Roses)",
         {"Roses"}},
        {"plain text", "Sow in March.\r\n", {}},
        {"empty", "", {}},
        {"text before the start line", "note\r\n;start(Seeds)\r\nx\r\n;end(Seeds)\r\n", {}},
        {"no end line", ";start(Seeds)\r\nSow in March.\r\n", {}},
        {"an inner node left open", ";start(Seeds)\r\n;start(Mulch)\r\nx\r\n;end(Seeds)\r\n", {}},
        {"the end of another node", ";start(Seeds)\r\nx\r\n;end(Roses)\r\n", {}},
        {"two nodes", ";start(A)\r\nx\r\n;end(A)\r\n;start(B)\r\ny\r\n;end(B)\r\n", {}},
        {"text after the end", ";start(A)\r\nx\r\n;end(A)\r\nloose\r\n", {}},
        {"a name with a link mark", ";start(A^B)\r\nx\r\n;end(A^B)\r\n", {}},
        {"an empty name", ";start()\r\nx\r\n;end()\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tz::dlg::NodeSourceNames(c.text), c.names);
    }
}
