#include "tz/kb/TopicFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TzTestFiles.h"
#include "tz/platform/Clock.h"

namespace {

using Lines = std::vector<std::string>;

struct ReadCase {
    const char* label;
    std::string bytes;
    Lines lines;
};

TEST(TopicFormatTest, ReadsLinesWithCtrlZRule) {
    const ReadCase cases[] = {
        {"empty file", "", {}},
        {"CR LF lines", "a\r\nb\r\n", {"a", "b"}},
        {"lone LF lines", "a\nb\n", {"a", "b"}},
        {"last line without LF", "a\r\nb", {"a", "b"}},
        {"last line ends in CR only", "a\r", {"a\r"}},
        {"empty lines", "\r\n\n", {"", ""}},
        {"CR inside a line kept", "a\rb\r\n", {"a\rb"}},
        {"third line Ctrl-Z", "one\r\ntwo\r\n\x1A\r\nlost\r\n", {"one", "two"}},
        {"Ctrl-Z without line end", "one\r\n\x1A", {"one"}},
        {"Ctrl-Z inside a line is text", "a\x1A\r\n", {"a\x1A"}},
    };
    for (const auto& c : cases) EXPECT_EQ(tz::ReadTopicLines(c.bytes), c.lines) << c.label;
}

TEST(TopicFormatTest, WritesCrLfExceptAfterCtrlZ) {
    EXPECT_EQ(tz::WriteTopicLines(Lines{"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(tz::WriteTopicLines(Lines{"a", "\x1A"}), "a\r\n\x1A");
    EXPECT_EQ(tz::WriteTopicLines(Lines{}), "");
    // Reading and writing back drops everything after the Ctrl-Z line.
    EXPECT_EQ(tz::WriteTopicLines(tz::ReadTopicLines("one\ntwo\r\n\x1A\r\nthree\r\n")), "one\r\ntwo\r\n");
}

TEST(TopicFormatTest, ClassifiesLines) {
    struct Case {
        const char* line;
        unsigned mask;
        tz::TopicLineKind kind;
    };
    using K = tz::TopicLineKind;
    const Case cases[] = {
        {"", 0x5F, K::Text},
        {"plain text", 0x5F, K::Text},
        {" ;start(x)", 0x5F, K::Text},
        {";===========================", 0x5F, K::Ignored},
        {";", 0x5F, K::Ignored},
        {";unknown(x)", 0x5F, K::Ignored},
        {";START(Node)", 0x5F, K::Statement},
        {";Title() x", 0x5F, K::Statement},
        {";editor:x", 0x5F, K::Statement},
        {";file() a.htx", 0x5F, K::Statement},
        {";file() a.htx", 0x00, K::Ignored},
        {";dbf() t", 0x01, K::Ignored},
        {";htm() a", 0x04, K::Statement},
        {";run() p", 0x07, K::Ignored},
        {";show() a.htx", 0x00, K::Statement},
        {";titl", 0x5F, K::Ignored},
    };
    for (const auto& c : cases) EXPECT_EQ(tz::ClassifyLine(c.line, c.mask), c.kind) << c.line;

    const tz::TopicKeyword* k = tz::MatchStatement(";InDxF() a b");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->stmt, tz::TopicStmt::Indxf);
    EXPECT_EQ(k->offset, 9u);
    EXPECT_TRUE(tz::IsStartLine(";Start(a)"));
    EXPECT_TRUE(tz::IsEndLine(";END(a)"));
    EXPECT_FALSE(tz::IsEndLine(";en"));
}

TEST(TopicFormatTest, KeywordTableIsInReadingOrder) {
    const char* order[] = {";start(",  ";end(",    ";title()", ";bdate:",  ";cdate:", ";access(", ";author:",
                           ";copyright:", ";editor:", ";indxf()", ";cursor(", ";seclvl(", ";status:", ";win()",
                           ";file()",  ";dbf()",   ";htm()",   ";run()",   ";show()"};
    auto table = tz::TopicKeywords();
    ASSERT_EQ(table.size(), std::size(order));
    for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].keyword, order[i]);
}

TEST(TopicFormatTest, ParenArgumentAndDecimal) {
    EXPECT_EQ(tz::ParenArgument(";start(A (b))", 7), "A (b)");
    EXPECT_EQ(tz::ParenArgument(";start()", 7), "");
    EXPECT_EQ(tz::ParenArgument(";start(A", 7), std::nullopt);
    EXPECT_EQ(tz::ParenArgument(";start)x", 7), std::nullopt);

    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"42", 42},    {"  -7", -7},         {"+3x", 3},
                          {"abc", 0},    {"", 0},              {"12 34", 12},
                          {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
    for (const auto& c : cases) EXPECT_EQ(tz::ParseDecimal(c.text), c.value) << c.text;
}

TEST(TopicFormatTest, RendersEveryStatement) {
    struct Case {
        std::string rendered;
        const char* expected;
    };
    const Case cases[] = {
        {tz::RenderPointer(tz::TZPTR_FILE, "A.htx", "Node"), ";file() A.htx Node"},
        {tz::RenderPointer(tz::TZPTR_FILE, "A.htx", ""), ";file() A.htx"},
        {tz::RenderPointer(tz::TZPTR_DBF, "Store.dbf", "12"), ";dbf() Store.dbf 12"},
        {tz::RenderPointer(tz::TZPTR_HTM, "http://x", ""), ";htm() http://x"},
        {tz::RenderPointer(tz::TZPTR_RUN, "\"C:\\A B\\e.exe\"", "f.txt"), ";run() \"C:\\A B\\e.exe\" f.txt"},
        // A show pointer stays a show pointer when it is written back.
        {tz::RenderPointer(tz::TZPTR_SHOW, "B.htx", "N"), ";show() B.htx N"},
        // The "has text" and "remote" marker bits do not change the kind.
        {tz::RenderPointer(tz::TZPTR_HTM | tz::TZPTR_HAS_TEXT, "http://x", ""), ";htm() http://x"},
        {tz::RenderPointer(0, "A.htx", ""), ";file() A.htx"},
        {tz::RenderPointer(0x20, "A.htx", ""), ";file() A.htx"},
        {tz::RenderStatus("NoAutoDelete"), ";status:NoAutoDelete"},
        {tz::RenderIndxf("Index.KI1 Node"), ";indxf() Index.KI1 Node"},
        {tz::RenderBDate("03/15/24"), ";bdate:03/15/24"},
        {tz::RenderTitle("A Title"), ";title() A Title"},
        {tz::RenderCopyright("(c) me"), ";copyright: (c) me"},
        {tz::RenderAuthor("&Owner"), ";author:&Owner"},
        {tz::RenderAccess("update=any"), ";access(update=any)"},
        {tz::RenderSecLvl(-128), ";seclvl(-128)"},
        {tz::RenderSecLvl(44), ";seclvl(44)"},
        {tz::RenderEditor("bob", "01/02/24 10:00", "01/03/24 11:00"), ";editor:bob [01/02/24 10:00 - 01/03/24 11:00]"},
        {tz::RenderCDate("03/15/24"), ";cdate:03/15/24"},
        {tz::RenderCursor(-1), ";cursor(-1)"},
        {tz::RenderCursor(1234), ";cursor(1234)"},
        {tz::RenderWin('Y'), ";win() autowrap=Y"},
        {tz::RenderWin('y'), ";win() autowrap=Y"},
        {tz::RenderWin('n'), ";win() autowrap=N"},
        {tz::RenderWin('x'), ";win() autowrap= "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rendered, c.expected);
}

TEST(TopicFormatTest, SplitsLongLines) {
    auto withBlanks = [](size_t size, std::initializer_list<size_t> blanks) {
        std::string s(size, 'x');
        for (size_t b : blanks) s[b] = ' ';
        return s;
    };
    struct Case {
        const char* label;
        std::string line;
        size_t firstSize;  // 0: not split
    };
    const Case cases[] = {
        {"blanks at 10 and 80", withBlanks(100, {10, 80}), 11},
        {"no blank", withBlanks(100, {}), 78},
        {"exactly 77 characters", withBlanks(77, {10}), 0},
        {"exactly 78 characters", withBlanks(78, {40}), 41},
        {"blank at 76 is taken", withBlanks(90, {5, 76}), 77},
        {"blank at 77 is past the search", withBlanks(90, {77}), 78},
        {"blank at 0 is not a split point", withBlanks(90, {0}), 78},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        int length = -5;
        std::string first = tz::SplitLongLine(line, length);
        if (c.firstSize == 0) {
            EXPECT_EQ(first, "") << c.label;
            EXPECT_EQ(line, c.line) << c.label;
            EXPECT_EQ(length, -5) << c.label;
            continue;
        }
        EXPECT_EQ(first, c.line.substr(0, c.firstSize)) << c.label;
        EXPECT_EQ(line, c.line.substr(c.firstSize)) << c.label;
        EXPECT_EQ(length, static_cast<int>(c.line.size() - c.firstSize)) << c.label;
    }
}

TEST(TopicFormatTest, NotesFileNameHasYearAndMonthLetter) {
    auto at = [](int year, int month, int day) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = 12;
        return timegm(&tm);
    };
    EXPECT_EQ(tz::NotesFileName(at(2024, 1, 1)), "Notes24A.htx");
    EXPECT_EQ(tz::NotesFileName(at(2024, 3, 15)), "Notes24C.htx");
    EXPECT_EQ(tz::NotesFileName(at(2009, 12, 31)), "Notes09L.htx");
}

TEST(TopicFormatTest, FixtureFileRoundTrips) {
    const std::string path = std::string(TZ_SOURCE_DIR) + "/library/tests/data/topic/Sample.htx";
    ASSERT_TRUE(std::ifstream(path, std::ios::binary));
    const std::string text = TzReadFile(path);
    Lines lines = tz::ReadTopicLines(text);
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.front(), "Preamble line before any node");
    EXPECT_EQ(lines.back(), ";end(Broken)");
    // Written back, the file is the same up to its Ctrl-Z line.
    EXPECT_EQ(tz::WriteTopicLines(lines), text.substr(0, text.find("\x1A")));
}

}  // namespace
