#include <gtest/gtest.h>

#include "tz/platform/StringTable.h"

#include <string>

namespace {

TEST(StringTableTest, ParsesNumberedLinesAndKeepsTheTextAsItIs) {
    const auto entries = TzParseStringTable(
        "# a comment\n"
        "\n"
        "10 first text\r\n"
        "11  two leading and two trailing  \n"
        "12 C:\\Path\\%s\n"
        "x13 no number\n"
        "14\n"
        "15 \n"
        "10 replaced\n");
    const std::map<unsigned, std::string> expected = {
        {10, "replaced"}, {11, " two leading and two trailing  "}, {12, "C:\\Path\\%s"}, {15, ""}};
    EXPECT_EQ(expected, entries);
}

TEST(StringTableTest, LoadsTheSharedEntriesAndLeavesTheTextOfAMissingOne) {
    std::string text = "unchanged";
    EXPECT_FALSE(TzLoadString(1, text));
    EXPECT_EQ("unchanged", text);
    ASSERT_TRUE(TzLoadString(61476, text));
    EXPECT_EQ("SysBkp.bat", text);
    ASSERT_TRUE(TzLoadString(61447, text));
    EXPECT_EQ("Software\\Microsoft\\Windows\\CurrentVersion", text);
    ASSERT_TRUE(TzLoadString(61469, text));
    EXPECT_EQ(": has just left the discussion  ", text);
}

}  // namespace
