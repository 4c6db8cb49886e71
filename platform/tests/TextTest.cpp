#include "tz/platform/Text.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

TEST(TextTest, ComparesWithoutCaseOverTheWholeText) {
    struct Case {
        std::string a, b;
        int order;
    };
    const Case cases[] = {
        {"Topic", "tOPIC", 0},
        {"", "", 0},
        {"abc", "ABD", -1},
        {"ab", "abc", -1},           // a start comes first
        {"Z", "a", 1},               // folded: 'z' after 'a'
        {"_", "a", -1},              // '_' (0x5F) before 'a', though after 'A'
        {"\xE9", "\xC9", 1},         // bytes above 127 do not fold, compare unsigned
        {"\xE9", "z", 1},
        {"a\0b"s, "A\0B"s, 0},       // a NUL is a byte like any other
        {"a\0b"s, "a\0c"s, -1},
        {"a\0b"s, "a"s, 1},
    };
    for (const Case& c : cases) {
        const int order = tz::CompareNoCase(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " / " << c.b;
        EXPECT_EQ(-tz::CompareNoCase(c.b, c.a) > 0, c.order > 0) << c.a << " / " << c.b;
        EXPECT_EQ(tz::EqualNoCase(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
        EXPECT_EQ(tz::LessNoCase(c.a, c.b), c.order < 0) << c.a << " / " << c.b;
    }
}

TEST(TextTest, NamesEndAtTheirFirstNul) {
    EXPECT_TRUE(tz::EqualNoCaseToNul("Node1\0zz"s, "NODE1"));
    EXPECT_TRUE(tz::EqualNoCaseToNul("a\0b"s, "A\0c"s));
    EXPECT_FALSE(tz::EqualNoCaseToNul("Node1\0zz"s, "Node10"));
    EXPECT_FALSE(tz::EqualNoCase("Node1\0zz"s, "NODE1"));
}

TEST(TextTest, PrefixesAndSuffixesWithoutCase) {
    EXPECT_TRUE(tz::StartsWithNoCase("RSO:topic", "rso:"));
    EXPECT_TRUE(tz::StartsWithNoCase("abc", ""));
    EXPECT_FALSE(tz::StartsWithNoCase("rs", "rso:"));
    EXPECT_TRUE(tz::EndsWithNoCase("Program.EXE", ".exe"));
    EXPECT_FALSE(tz::EndsWithNoCase("exe", ".exe"));
}

TEST(TextTest, LowersOnlyAsciiCapitals) {
    EXPECT_EQ(tz::Lowered("AbC\xC9z1\0Q"s), "abc\xC9z1\0q"s);
    std::string text = "MiXeD";
    tz::Lower(text);
    EXPECT_EQ(text, "mixed");
}

TEST(TextTest, TrimsTheChosenBytesAtTheEnds) {
    EXPECT_EQ(tz::Trimmed(" \t a b \r\n\v\f"), "a b");
    EXPECT_EQ(tz::Trimmed(" \t "), "");
    EXPECT_EQ(tz::Trimmed(""), "");
    EXPECT_EQ(tz::Trimmed("\t a \t", " "), "\t a \t");
    EXPECT_EQ(tz::Trimmed("  a  ", " "), "a");
    EXPECT_EQ(tz::TrimmedLeft("  a  ", " "), "a  ");
    EXPECT_EQ(tz::TrimmedRight("  a \t", " \t"), "  a");
    EXPECT_EQ(tz::TrimmedRight("\t\t", " \t"), "");
}

TEST(TextTest, EscapesMarkup) {
    EXPECT_EQ(tz::MarkupEscaped("<a href=\"x\">Tom & Jerry's</a>"),
              "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
    EXPECT_EQ(tz::MarkupEscaped("plain \xE9"), "plain \xE9");
}
