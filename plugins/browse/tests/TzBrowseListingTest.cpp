#include <gtest/gtest.h>

#include <string>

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
