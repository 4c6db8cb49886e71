#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TzBrowseListing.h"

// The entry keeps its columns: 1 + 43 + 1 blanks-padded value, the cut
// mark, then the file from column 46 of the entry (49 of the numbered row,
// under "FileName").
TEST(TzBrowseListing, PointerEntriesAreCutPaddedAndMarked) {
    const std::string fortyFour(44, 'x');
    const struct {
        const char* what;
        std::string statement;
        std::string expected;
    } cases[] = {
        {"short", "Roses", "^Roses^" + std::string(38, ' ') + " " + "Roses.htx    Garden   KB1     "},
        {"44 characters: cut to 43 and marked", fortyFour,
         "^" + std::string(43, 'x') + "^" + "*" + "Roses.htx    Garden   KB1     "},
        {"43 characters: not marked", std::string(43, 'x'),
         "^" + std::string(43, 'x') + "^" + " " + "Roses.htx    Garden   KB1     "},
        {"an extension: one blank more for each of its characters", "Pots;big",
         "^Pots;big^" + std::string(35, ' ') + std::string(4, ' ') + " " + "Roses.htx    Garden   KB1     "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TzPointerListingEntry(c.statement, "Roses.htx", "Garden", "KB1"), c.expected);
    }
    EXPECT_EQ(std::string(kPointerListingColumns).find("FileName"), 49u);
    EXPECT_EQ(std::string(kPointerListingDashes).size(), std::string(kPointerListingColumns).size());
}

// Directory numbers beyond the path table (here 120 of 3 directories) and
// links whose file is missing are invalid; directory 0 is counted apart.
TEST(TzBrowseListing, DirectoryCountsKeepToThePathTable) {
    const std::vector<TzLinkDir> links = {{1, 10, 1}, {2, 10, 1}, {3, 11, 3}, {4, 12, 120}, {5, 99, -1}, {6, 13, 0}};
    const std::vector<std::string> lines =
        TzDirectoryCountLines(links, 3, [](int d) { return "C:\\KB1\\D" + std::to_string(d) + "\\"; }, 7);
    const std::vector<std::string> expected = {
        "Invalid LId =     4, FId =    12",
        "Invalid LId =     5, FId =    99",
        "Nodes in directory[ 1] =     2 path = C:\\KB1\\D1\\",
        "Nodes in directory[ 2] =     0 path = C:\\KB1\\D2\\",
        "Nodes in directory[ 3] =     1 path = C:\\KB1\\D3\\",
        "Total nodes counted ......:     3",
        "Number of Invalid nodes ..:     2",
        "Number of DID=0 nodes ....:     1",
        "Total number of nodes ....:     7",
    };
    EXPECT_EQ(lines, expected);
}

TEST(TzBrowseListing, LocateKeepsToScopeAndLevel) {
    const TzLocatePlace wanted{"KB1", "Garden", "Roses.htx"};
    const TzLocatePlace same{"kb1", "GARDEN", "roses.HTX"};
    const TzLocatePlace other{"KB2", "Orchard", "Apples.htx"};
    const struct {
        const char* what;
        int scope;
        int level;
        TzLocatePlace place;
        bool known;
        int subjectLevel;
        bool accepted;
    } cases[] = {
        {"whole base", 1, 1, other, true, 1, true},
        {"group, any case", 2, 1, same, true, 1, true},
        {"another group", 2, 1, other, true, 1, false},
        {"subject", 3, 1, same, true, 1, true},
        {"another subject", 3, 1, other, true, 1, false},
        {"topic file", 4, 1, same, true, 1, true},
        {"another topic file", 4, 1, other, true, 1, false},
        {"public only: a private subject", 1, 127, same, true, 1, false},
        {"public only: a shared subject", 1, 127, same, true, 2, false},
        {"public only: a public subject", 1, 127, same, true, 127, true},
        {"public only: level 0", 1, 127, same, true, 0, true},
        {"public only: unknown subject", 1, 127, same, false, 1, true},
        {"share and below: a shared subject", 1, 2, same, true, 2, true},
        {"share and below: a private subject", 1, 2, same, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TzLocateAccepts(c.scope, c.level, wanted, c.place, c.known, c.subjectLevel), c.accepted);
    }
}
