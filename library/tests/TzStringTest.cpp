#include "tz/kb/TzString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "TzTestApp.h"
#include "tz/kb/TzOptions.h"

namespace {

std::optional<std::string> Opt(const std::string* s) { return s ? std::optional<std::string>(*s) : std::nullopt; }

CTzString Record(const std::string& text) {
    CTzString s;
    s.SetText(text);
    return s;
}

CTzString Line(const std::string& line) {
    CTzString s;
    s.SetCurrentLine(line);
    return s;
}

}  // namespace

// ---------------------------------------------------------------- lines

TEST(TzStringLines, GetLineTable) {
    struct Case {
        std::string text;
        int n;
        std::optional<std::string> line;
    };
    const std::vector<Case> cases = {
        {"", 1, std::nullopt},
        {"a\r\nb", 0, std::nullopt},
        {"a\r\nb", 1, "a"},
        {"a\r\nb", 2, "b"},
        {"a\r\nb", 3, std::nullopt},
        {"a\r\nb\r\n", 2, "b"},
        {"a\r\nb\r\n", 3, ""},  // the empty remainder after the final CR LF
        {"a\r\nb\r\n", 4, std::nullopt},
        {"a\r\n\r\nb", 2, ""},
        {"  a \t\r\n", 1, "a"},
        {"a\rb\r\n", 2, "b"},  // a CR without LF costs no character
        {"x", -1, std::nullopt},
    };
    for (const auto& c : cases) {
        CTzString s = Record(c.text);
        EXPECT_EQ(Opt(s.GetLine(c.n)), c.line) << testing::PrintToString(c.text) << " line " << c.n;
        EXPECT_EQ(s.GetLineText(c.n), c.line.value_or("")) << testing::PrintToString(c.text) << " line " << c.n;
        EXPECT_EQ(s.GetCurrentLine(), c.line.value_or(""));
    }
}

TEST(TzStringLines, CountLinesTable) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 0}, {"a", 1}, {"a\r\nb", 2}, {"a\r\nb\r\n", 2}, {"a\r\n\r\nb", 3}, {"\r\n", 1},
    };
    for (const auto& [text, n] : cases) EXPECT_EQ(Record(text).CountLines(), n) << testing::PrintToString(text);
}

TEST(TzStringLines, GetNextLineWalksOnceAndResets) {
    CTzString s = Record("a\r\n\r\n b \r\nlast");
    std::size_t offset = 0;
    std::vector<std::string> lines;
    while (const std::string* line = s.GetNextLine(offset)) lines.push_back(*line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "", "b", "last"}));
    EXPECT_EQ(offset, 0u);

    // A final CR LF yields no extra line; an offset past the end resets.
    CTzString t = Record("a\r\n");
    offset = 0;
    ASSERT_NE(t.ReadNextLine(offset), nullptr);
    EXPECT_EQ(offset, 3u);
    EXPECT_EQ(t.ReadNextLine(offset), nullptr);
    offset = 99;
    EXPECT_EQ(t.GetNextLine(offset), nullptr);
    EXPECT_EQ(offset, 0u);
}

TEST(TzStringLines, FindLine) {
    CTzString s = Record("ab\r\ncde\r\n");
    std::size_t len = 99;
    EXPECT_EQ(s.FindLine(2, len), 4);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(s.FindLine(3, len), 9);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(s.FindLine(4, len), -1);
    EXPECT_EQ(s.FindLine(0, len), -1);
}

TEST(TzStringLines, EditingTable) {
    enum Op { Insert, Delete, Replace, Append };
    struct Case {
        std::string text;
        Op op;
        std::string line;
        int n;
        bool ok;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"a\r\nb", Insert, "c", 5, true, "a\r\nb\r\nc\r\n"},  // beyond the end: appended as line 3
        {"a\r\nb\r\n", Insert, "c", 3, true, "a\r\nb\r\nc\r\n"},
        {"a\r\nb", Insert, "x", 1, true, "x\r\na\r\nb"},
        {"a\r\nb", Insert, "x\r\n", 2, true, "a\r\nx\r\nb"},
        {"", Insert, "x", 1, true, "x\r\n"},
        {"a", Insert, "x", 0, false, "a"},
        {"a\r\nb", Delete, "", 1, true, "b"},
        {"a\r\nb", Delete, "", 2, true, "a\r\n"},
        {"a\r\nb\r\n", Delete, "", 3, false, "a\r\nb\r\n"},
        {"a\r\nb", Delete, "", 0, false, "a\r\nb"},
        {"", Delete, "", 1, false, ""},
        {"a\r\nb\r\nc\r\n", Replace, "y", 2, true, "a\r\ny\r\nc\r\n"},
        {"a\r\nb", Replace, "y", 2, true, "a\r\ny\r\n"},
        {"a", Append, "c", 0, true, "a\r\nc\r\n"},
        {"", Append, "c", 0, true, "c\r\n"},
        {"a\r\n", Append, "", 0, false, "a\r\n"},
    };
    for (const auto& c : cases) {
        CTzString s = Record(c.text);
        bool ok = false;
        switch (c.op) {
            case Insert: ok = s.InsertLine(c.line, c.n); break;
            case Delete: ok = s.DeleteLine(c.n); break;
            case Replace: ok = s.ReplaceLine(c.line, c.n); break;
            case Append: ok = s.AppendLine(c.line); break;
        }
        EXPECT_EQ(ok, c.ok) << testing::PrintToString(c.text) << " op " << c.op << " n " << c.n;
        EXPECT_EQ(s.GetText(), c.after) << testing::PrintToString(c.text) << " op " << c.op << " n " << c.n;
    }
}

TEST(TzStringLines, StoreCurrentLineWritesTheEditedRecordBack) {
    CTzString s = Record("0<>a<>\r\n0<>b<>\r\n");
    ASSERT_NE(s.GetLine(2), nullptr);
    ASSERT_TRUE(s.SetField("1", 1));
    EXPECT_TRUE(s.StoreCurrentLine(2));
    EXPECT_EQ(s.GetText(), "0<>a<>\r\n1<>b<>\r\n");
    EXPECT_EQ(s.GetCurrentLine(), "");
}

// A replacement that refers into the string being changed (its current line,
// its whole text) is the text it had when the call began.
TEST(TzStringLines, ReplaceLineTakesATextOfTheStringItself) {
    CTzString s = Record("0<>a<>\r\n0<>b<>\r\n");
    ASSERT_NE(s.GetLine(2), nullptr);
    ASSERT_TRUE(s.SetField("1", 1));
    EXPECT_TRUE(s.ReplaceLine(s.GetCurrentLine(), 2));
    EXPECT_EQ(s.GetText(), "0<>a<>\r\n1<>b<>\r\n");

    CTzString whole = Record("a\r\nb\r\n");
    EXPECT_TRUE(whole.ReplaceLine(whole.GetText(), 1));
    EXPECT_EQ(whole.GetText(), "a\r\nb\r\nb\r\n");
}

// CR LF, a lone CR and a lone LF each end one line. Counting, reading,
// walking and editing must agree on that numbering: an edit of line n changes
// line n only, and every other line keeps its bytes and its ending.
TEST(TzStringLines, OneLineRuleForCountingReadingAndEditing) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"a\r\nb\r\nc\r\n", {"a", "b", "c"}},
        {"a\rb\rc\r", {"a", "b", "c"}},
        {"a\nb\nc\n", {"a", "b", "c"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},  // mixed, the last line without an ending
        {"\r\n\r\na\n\n", {"", "", "a", ""}},
        {"a\r\r\nb", {"a", "", "b"}},  // CR then CR LF
        {"a\n\rb", {"a", "", "b"}},    // LF then CR: two endings
        {"x\ry\r\n\n", {"x", "y", ""}},
    };
    const auto linesOf = [](CTzString& s) {
        std::vector<std::string> lines;
        for (int n = 1; n <= s.CountLines(); ++n) lines.push_back(s.GetLineText(n));
        return lines;
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        CTzString s = Record(text);
        EXPECT_EQ(linesOf(s), expected);
        std::vector<std::string> walked;
        std::size_t offset = 0;
        while (const std::string* line = s.GetNextLine(offset)) walked.push_back(*line);
        EXPECT_EQ(walked, expected);

        const int count = static_cast<int>(expected.size());
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE("line " + std::to_string(n));
            std::size_t length = 0;
            const std::ptrdiff_t begin = s.FindLine(n, length);
            ASSERT_GE(begin, 0);
            const std::size_t stop = (n < count) ? static_cast<std::size_t>(s.FindLine(n + 1, length)) : text.size();
            const std::string before = text.substr(0, static_cast<std::size_t>(begin));
            const std::string after = text.substr(stop);
            const auto unchangedAround = [&](const std::string& edited) {
                return edited.compare(0, before.size(), before) == 0 && edited.size() >= after.size() &&
                       edited.compare(edited.size() - after.size(), after.size(), after) == 0;
            };

            std::vector<std::string> lines = expected;
            CTzString replaced = Record(text);
            EXPECT_TRUE(replaced.ReplaceLine("R", n));
            lines[n - 1] = "R";
            EXPECT_EQ(linesOf(replaced), lines);
            EXPECT_TRUE(unchangedAround(replaced.GetText())) << testing::PrintToString(replaced.GetText());

            lines = expected;
            CTzString deleted = Record(text);
            EXPECT_TRUE(deleted.DeleteLine(n));
            lines.erase(lines.begin() + (n - 1));
            EXPECT_EQ(linesOf(deleted), lines);
            EXPECT_TRUE(unchangedAround(deleted.GetText())) << testing::PrintToString(deleted.GetText());

            lines = expected;
            CTzString inserted = Record(text);
            EXPECT_TRUE(inserted.InsertLine("I", n));
            lines.insert(lines.begin() + (n - 1), "I");
            EXPECT_EQ(linesOf(inserted), lines);
            EXPECT_EQ(inserted.GetText(), before + "I\r\n" + text.substr(static_cast<std::size_t>(begin)));
        }
        CTzString appended = Record(text);
        EXPECT_TRUE(appended.AppendLine("E"));
        std::vector<std::string> lines = expected;
        lines.push_back("E");
        EXPECT_EQ(linesOf(appended), lines);
        EXPECT_EQ(appended.GetText().compare(0, text.size(), text), 0);
    }
}

// ---------------------------------------------------------------- fields

TEST(TzStringFields, GetFieldTable) {
    struct Case {
        std::string line;
        int n;
        std::optional<std::string> field;
    };
    const std::vector<Case> cases = {
        {"0<>0<>007<>x<>", 3, "007"},
        {"0<>0<>007<>x<>", 4, "x"},
        {"0<>0<>007<>x<>", 9, ""},
        {"0<>0<>007<>x<>", 0, std::nullopt},
        {"", 1, std::nullopt},
        {" a <> b <>", 2, "b"},
        {"a<>b", 2, "b"},  // an unterminated last field is read as it stands
        {"<><>z<>", 3, "z"},
    };
    for (const auto& c : cases) {
        CTzString s = Line(c.line);
        EXPECT_EQ(Opt(s.GetField(c.n)), c.field) << c.line << " field " << c.n;
    }
    EXPECT_EQ(Line("0<>0<>007<>x<>").CountFields(), 4);
    EXPECT_EQ(Line("a").CountFields(), 0);
}

// A caller may keep one field while it fetches others.
TEST(TzStringFields, FieldsKeptApart) {
    CTzString s = Line("0<>id<>name<>");
    const std::string* id = s.GetField(2);
    const std::string* name = s.GetField(3);
    ASSERT_TRUE(id && name);
    s.GetField(7);  // past the last
    EXPECT_EQ(*id, "id");
    EXPECT_EQ(*name, "name");
    EXPECT_EQ(s.GetCurrentField(), "");
    s.GetField(2);
    EXPECT_EQ(s.GetCurrentField(), "id");
}

TEST(TzStringFields, SetInsertDeleteTable) {
    enum Op { Set, Insert, Delete };
    struct Case {
        std::string line;
        Op op;
        std::string value;
        int n;
        bool ok;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"a<>b<>", Set, "z", 6, true, "a<>b<><><><>z<>"},
        {"a<>b<>c<>", Set, "Y", 2, true, "a<>Y<>c<>"},
        {"a<>b", Set, "c", 3, true, "a<>b<>c<>"},
        {"", Set, "x", 1, true, "x<>"},
        {"a<>", Insert, "x<>", 1, true, "x<>a<>"},
        {"a<>b<>", Insert, "x", 3, true, "a<>b<>x<>"},
        {"a<>", Insert, "x", 0, false, "a<>"},
        {"a<>b<>c<>", Delete, "", 2, true, "a<>c<>"},
        {"a<>b<>", Delete, "", 3, false, "a<>b<>"},
        {"a<>b<>", Delete, "", 0, false, "a<>b<>"},
    };
    for (const auto& c : cases) {
        CTzString s = Line(c.line);
        bool ok = false;
        switch (c.op) {
            case Set: ok = s.SetField(c.value, c.n); break;
            case Insert: ok = s.InsertField(c.value, c.n); break;
            case Delete: ok = s.DeleteField(c.n); break;
        }
        EXPECT_EQ(ok, c.ok) << c.line << " op " << c.op << " n " << c.n;
        EXPECT_EQ(s.GetCurrentLine(), c.after) << c.line << " op " << c.op << " n " << c.n;
    }
}

// ---------------------------------------------------------------- items

TEST(TzStringItems, ItemsOfAPath) {
    CTzTestApp app;
    CTzString s = Record("C:\\KB1\\ Grp \\Title.htx");
    EXPECT_EQ(s.CountItems(), 4);
    EXPECT_EQ(s.GetItem(4), "Title.htx");
    EXPECT_EQ(s.GetSubString(3), "Grp");
    EXPECT_EQ(s.GetCurrentLine(), "Grp");
    EXPECT_EQ(s.GetItem(0), "");
    EXPECT_TRUE(app.Lines().empty());

    std::string item = "old";
    EXPECT_FALSE(s.CopyItem(item, 5));
    EXPECT_EQ(item, "");
    ASSERT_EQ(app.Lines().size(), 1u);
    EXPECT_EQ(app.Lines()[0].text, "DDE101 Get Sub String length error.");
    EXPECT_EQ(app.Lines()[0].level, 2);
    EXPECT_TRUE(s.CopyItem(item, 1));
    EXPECT_EQ(item, "C:");
}

TEST(TzStringItems, CountItemsAndDelimiter) {
    const std::vector<std::pair<std::string, int>> cases = {{"", 0}, {"a", 1}, {"a\\b", 2}, {"a\\b\\", 2}, {"\\", 1}};
    for (const auto& [text, n] : cases) EXPECT_EQ(Record(text).CountItems(), n) << text;

    CTzString s('/');
    s.SetText("usr/share/doc");
    EXPECT_EQ(s.CountItems(), 3);
    EXPECT_EQ(s.GetItem(2), "share");
}

// ---------------------------------------------------------------- utilities

TEST(TzStringUtilities, FindSegmentAndEndsWith) {
    struct Case {
        std::string text;
        int n;
        std::ptrdiff_t offset;
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {"a<>bc<>", 1, 0, 1}, {"a<>bc<>", 2, 3, 2}, {"a<>bc<>", 3, 7, 0},
        {"a<>bc<>", 4, -1, 0}, {"a<>bc<>", 0, -1, 0}, {"abc", 1, 0, 3},
    };
    for (const auto& c : cases) {
        std::size_t length = 99;
        EXPECT_EQ(CTzString::FindSegment(c.text, c.n, "<>", length), c.offset) << c.text << " " << c.n;
        if (c.offset >= 0) {
            EXPECT_EQ(length, c.length) << c.text << " " << c.n;
        }
    }
    EXPECT_TRUE(CTzString::EndsWith("abc", "bc"));
    EXPECT_TRUE(CTzString::EndsWith("abc", ""));
    EXPECT_FALSE(CTzString::EndsWith("bc", "abc"));
    EXPECT_FALSE(CTzString::EndsWith("abc", "bC"));
}

TEST(TzStringUtilities, ExpandTabsTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\tb", "a   b"},
        {"\t", "    "},
        {"abcd\tx", "abcd    x"},
        {"ab\r\n\tx", "ab\r\n    x"},  // columns restart on each line
        {"none", "none"},
    };
    for (const auto& [in, out] : cases) {
        std::string text = in;
        EXPECT_TRUE(CTzString::ExpandTabs(text));
        EXPECT_EQ(text, out) << testing::PrintToString(in);
    }
}

TEST(TzStringUtilities, NormalizeAndQuotesTable) {
    CTzString s = Record(" ^Node^~x  y\r\n");
    s.NormalizeBlanks();
    EXPECT_EQ(s.GetText(), "Node x y");

    struct Case {
        std::string text;
        std::string added;
        std::string removed;
    };
    const std::vector<Case> cases = {
        {"C:\\Program Files\\x.exe", "\"C:\\Program Files\\x.exe\"", "C:\\Program Files\\x.exe"},
        {"plain", "plain", "plain"},
        {"\"a b\"", "\"a b\"", "a b"},
        {"\"a b", "\"a b\"", "a b"},
    };
    for (const auto& c : cases) {
        CTzString q = Record(c.text);
        q.AddQuotes();
        EXPECT_EQ(q.GetText(), c.added) << c.text;
        CTzString r = Record(c.text);
        r.RemoveQuotes();
        EXPECT_EQ(r.GetText(), c.removed) << c.text;
    }
}

// ---------------------------------------------------------------- object and statistics

TEST(TzStringObject, CreatedByNameWithBackslashDelimiter) {
    std::unique_ptr<CObject> obj(CRuntimeClass::CreateObject("CTzString"));
    auto* s = dynamic_cast<CTzString*>(obj.get());
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->IsSerializable());
    s->SetText("a\\b");
    EXPECT_EQ(s->CountItems(), 2);
}

TEST(TzStringObject, StatisticsLineOnlyInTestMode) {
    CTzTestApp app;
    {
        CTzString s = Record("0<>a<>\r\nb\r\n");
        s.GetLine(1);
        s.GetLineText(2);
        s.CountLines();
        std::size_t offset = 0;
        s.GetNextLine(offset);
        s.GetField(1);
        s.DeleteLine(2);
    }
    EXPECT_TRUE(app.Lines().empty());

    app.m_options = TZOPT_TEST;
    {
        CTzString s = Record("0<>a<>\r\nb\r\n");
        s.GetLine(1);
        s.GetLineText(2);
        std::size_t offset = 0;
        s.GetNextLine(offset);
        s.GetField(1);
        s.SetField("x", 1);
        s.InsertLine("z", 1);
        s.DeleteLine(2);
    }
    ASSERT_EQ(app.Lines().size(), 1u);
    EXPECT_EQ(app.Lines()[0].text, "DDS990 TzString 2 0 1 1 1 0 1 1");
    EXPECT_EQ(app.Lines()[0].level, 31);
}

// ---------------------------------------------------------------- CTzStr

TEST(TzStr, SplitBracketedTable) {
    struct Case {
        std::string text, a, b, c;
    };
    const std::vector<Case> cases = {
        {"Title [Group - Subject]", "Title", "Group", "Subject"},
        {"Title [Subject]", "Title", "", "Subject"},
        {"Title [A - B] tail", "Title", "A", "B"},
        {"Title", "Title", "", ""},
    };
    for (const auto& c : cases) {
        std::string a = "x", b = "x", cc = "x";
        EXPECT_TRUE(CTzStr(c.text).SplitBracketed(a, b, cc));
        EXPECT_EQ(a, c.a) << c.text;
        EXPECT_EQ(b, c.b) << c.text;
        EXPECT_EQ(cc, c.c) << c.text;
    }
}

TEST(TzStr, SplitFirstWordTable) {
    struct Case {
        std::string text, first, rest;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"run notepad.exe file", "run", "notepad.exe file", true},
        {"single", "single", "", false},
        {" leading", "", "leading", false},
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        std::string first, rest = "stale";
        EXPECT_EQ(CTzStr(c.text).SplitFirstWord(first, rest), c.ok) << c.text;
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST(TzStr, DisplayStrSizesLogsLengthAndBuffer) {
    CTzTestApp app;
    CTzStr s("abc");
    s.DisplayStrSizes();
    ASSERT_EQ(app.Lines().size(), 1u);
    EXPECT_EQ(app.Lines()[0].text, "DDS101 nDataLen = 3, nBufLen = " + std::to_string(s.capacity()));
    EXPECT_EQ(app.Lines()[0].level, 31);
}

// ---------------------------------------------------------------- free operations

TEST(TzTextHelpers, SplitPersonNameTable) {
    struct Case {
        std::string name, first, middle, last, suffix;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"Smith, John Paul", "John", "Paul", "Smith", "", true},
        {"John Paul Smith", "John", "Paul", "Smith", "", true},
        {"Smith, Jr., John", "John", "", "Smith", "Jr.", true},
        {"  Ann  Lee  Marie  Dow ", "Ann", "Lee  Marie", "Dow", "", true},
        {"Plato", "", "", "Plato", "", true},
        {"Smith,", "", "", "Smith", "", true},
        {"Van Buren, Martin", "Martin", "", "Van Buren", "", true},
        {"John\tSmith", "John", "", "Smith", "", true},
        {" Smith , Jr. ,\tJohn\tPaul Q ", "John\tPaul", "Q", "Smith", "Jr.", true},
        {"   ", "", "", "", "", false},
    };
    for (const auto& c : cases) {
        std::string first = "f", middle = "m", last = "l", suffix = "s";
        EXPECT_EQ(SplitPersonName(c.name, first, middle, last, suffix), c.ok) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(middle, c.middle) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
        EXPECT_EQ(suffix, c.suffix) << c.name;
    }
}

TEST(TzTextHelpers, TopicIQValues) {
    EXPECT_EQ(TopicIQ(0, 5), 0.0);
    EXPECT_DOUBLE_EQ(TopicIQ(1, 0), 10.0);
    EXPECT_NEAR(TopicIQ(10, 5), 86.460225, 1e-9);
    // Counts whose square does not fit in an int still give the true value.
    const double n = 100000;
    EXPECT_DOUBLE_EQ(TopicIQ(100000, 0), -0.00515 * n * n + 5.35 * n + 4.65515);
    EXPECT_DOUBLE_EQ(TopicIQ(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
                     2.0 * (-0.00515 * 2147483647.0 * 2147483647.0 + 5.35 * 2147483647.0 + 4.65515));
}

TEST(TzTextHelpers, SplitCommandLineTable) {
    struct Case {
        std::string line, program, arguments;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"\"C:\\Program Files\\Ed\\ed.exe\"  notes.txt", "\"C:\\Program Files\\Ed\\ed.exe\"", "notes.txt", true},
        {"NotePad C:\\KB1\\a.htx", "NotePad", "C:\\KB1\\a.htx", true},
        {"  NotePad  ", "NotePad", "", false},
        {"\"C:\\Ed\\ed.exe\"", "\"C:\\Ed\\ed.exe\"", "", true},
        {"\"C:\\Ed\\ed.exe a", "\"", "C:\\Ed\\ed.exe a", false},
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        std::string program = "p", arguments = "a";
        EXPECT_EQ(SplitCommandLine(c.line, program, arguments), c.ok) << c.line;
        EXPECT_EQ(program, c.program) << c.line;
        EXPECT_EQ(arguments, c.arguments) << c.line;
    }
}

TEST(TzTextHelpers, WrapLineTable) {
    const std::string a80(80, 'a'), b60(60, 'b');
    const std::string label = std::string(18, ' ') + ": ";  // the indent of a topic record
    struct Case {
        const char* name;
        std::string indent, text, wrapped;
    };
    const std::vector<Case> cases = {
        {"empty text", "  ", "", ""},
        {"short", "  ", "abc", "abc\r\n"},
        {"exactly 80", "  ", a80, a80 + "\r\n"},
        {"200 without blanks: 80, then 60 a line", label, a80 + b60 + b60,
         a80 + "\r\n" + label + b60 + "\r\n" + label + b60 + "\r\n"},
        {"a blank just past 80 ends an 81-character line", "    ", a80 + " tail", a80 + " \r\n    tail\r\n"},
        {"breaks after the last blank that fits", "    ", std::string(70, 'x') + " " + std::string(20, 'y'),
         std::string(70, 'x') + " \r\n    " + std::string(20, 'y') + "\r\n"},
        {"a label as long as the indent is not a break", "    ", "abc " + a80,
         "abc " + std::string(76, 'a') + "\r\n    aaaa\r\n"},
        {"CR LF, lone LF and lone CR each start an indented line", "  ", "one\r\ntwo\nthree\rfour",
         "one\r\n  two\r\n  three\r\n  four\r\n"},
        {"a line break at the end adds no empty line", "  ", "one\r\n", "one\r\n"},
        {"a line starting with a semicolon stays indented", "  ", "x\n;run() prog", "x\r\n  ;run() prog\r\n"},
    };
    for (const Case& c : cases) {
        CTzString wrapper;
        wrapper.SetText(c.indent);
        std::string out = "<";
        wrapper.WrapLine(out, c.text);
        EXPECT_EQ(out, "<" + c.wrapped) << c.name;
    }
}
