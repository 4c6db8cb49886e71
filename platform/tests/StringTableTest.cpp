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

// A command's prompt parts at the two characters "\\n"; a lone backslash
// belongs to the prompt.
TEST(StringTableTest, CommandPromptPartsStatusTextAndTip) {
    struct Case {
        unsigned id;
        const char* status;
        const char* tip;
    } cases[] = {{33231, "Build TzB Index", "Index TzB"},
                 {33223, "Replace Standard Nodes in Topic", "Standard Nodes"},
                 {32783, "Display test message\\Message", ""}};
    for (const Case& c : cases) {
        std::string status, tip = "old";
        ASSERT_TRUE(TzLoadCommandPrompt(c.id, status, tip)) << c.id;
        EXPECT_EQ(status, c.status) << c.id;
        EXPECT_EQ(tip, c.tip) << c.id;
    }
    std::string status = "unchanged", tip = "unchanged";
    EXPECT_FALSE(TzLoadCommandPrompt(33266, status, tip));
    EXPECT_EQ(status, "unchanged");
    EXPECT_EQ(tip, "unchanged");
}

}  // namespace
