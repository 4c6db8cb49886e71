#include "tz/kb/TzLStr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CTzLStr Text(const std::string& text, int width = 80, uint32_t options = 0) {
    CTzLStr s(text);
    s.SetWidth(width);
    s.SetOptions(0, options);
    return s;
}

std::vector<std::string> DisplayLines(CTzLStr& s) {
    std::vector<std::string> lines;
    std::string line;
    int pos = 0;
    while (s.GetNextLine(line, pos)) lines.push_back(line);
    return lines;
}

struct Word {
    std::string text;
    bool capitals;
    bool operator==(const Word&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Word& w) { return os << w.text << (w.capitals ? "+" : ""); }

std::vector<Word> Words(CTzLStr& s) {
    std::vector<Word> words;
    std::string word;
    int pos = 0, line = 0, column = 0;
    while (pos < static_cast<int>(s.size())) {
        bool caps = s.GetNextWord(word, pos, line, column);
        words.push_back({word, caps});
    }
    return words;
}

}  // namespace

// ---------------------------------------------------------------- display lines

TEST(TzLStrLines, DisplayLineTable) {
    struct Case {
        std::string text;
        int width;
        uint32_t options;
        std::vector<std::string> lines;
    };
    const std::string x12(12, 'x');
    const std::string x100(100, 'x');
    const std::vector<Case> cases = {
        {x12 + " yy", 10, LSTR_OPT_WRAP, {"xxxxxxxxxx", "xx yy"}},  // hard cut: no break within the width
        {"aaaa bbbb cccc", 10, LSTR_OPT_WRAP, {"aaaa bbbb ", "cccc"}},
        {x100 + "\r\nb", 10, 0, {x100 + "\r\n", "b"}},
        {"ab\r\n\r\ncd\r\n", 80, 0, {"ab\r\n", "\r\n", "cd\r\n"}},
        {"aaaa ^Link Name^", 10, LSTR_OPT_WRAP, {"aaaa ^Link ", "Name^"}},
        {"aaaa ~bbbbbb cc", 10, LSTR_OPT_WRAP, {"aaaa ", "~bbbbbb cc"}},  // '~' is a break, and takes no column
        // A line that starts with a break character and has no other one within
        // the width is cut hard instead of yielding an empty line forever.
        {"aaaa bbbb ^xxxxxxxxxxxx", 10, LSTR_OPT_WRAP, {"aaaa bbbb ", "^xxxxxxxxx", "xxx"}},
        {"abc", 0, LSTR_OPT_WRAP, {"a", "b", "c"}},
        {"", 10, LSTR_OPT_WRAP, {}},
    };
    for (const auto& c : cases) {
        CTzLStr s = Text(c.text, c.width, c.options);
        EXPECT_EQ(DisplayLines(s), c.lines) << testing::PrintToString(c.text);
    }
}

TEST(TzLStrLines, TextSizeTable) {
    struct Case {
        std::string text;
        int width;
        uint32_t options;
        int lines;
        int widest;
    };
    const std::vector<Case> cases = {
        {"", 80, 0, 0, 0},
        {"ab\r\nabcd\r\n", 80, 0, 2, 4},
        {"abcd\r\nab", 80, 0, 2, 4},
        {"ab\r\nabcdef", 80, 0, 2, 6},  // the last line without CR LF counts too
        {"ab\r\n", 80, LSTR_OPT_CR_COLUMN | LSTR_OPT_LF_COLUMN, 1, 4},
        {"^Node Name^", 80, 0, 1, 11},           // a link counts both '^'
        {"^Node;;hidden part^", 80, 0, 1, 6},    // ";;" and what follows take no column
        {"a;;b ~c~ d", 80, 0, 1, 3},             // hidden outside a stretch lasts until one is left
        {"aaaa bbbb cccc", 10, LSTR_OPT_WRAP, 2, 10},
        {std::string(25, 'x'), 10, LSTR_OPT_WRAP, 3, 10},
    };
    for (const auto& c : cases) {
        CTzLStr s = Text(c.text, c.width, c.options);
        int lines = -1, widest = -1;
        s.GetTextSize(lines, widest);
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.text);
        EXPECT_EQ(widest, c.widest) << testing::PrintToString(c.text);
        EXPECT_EQ(s.GetLineCount(), c.lines);
    }
}

TEST(TzLStrLines, FindPositionAndLineColumn) {
    CTzLStr s = Text("ab\r\n^cd^ ef\r\nlast");
    struct Case {
        int line, column;
        bool ok;
        int pos;
    };
    const std::vector<Case> cases = {
        {0, 0, true, 0}, {0, 2, true, 2}, {0, 3, false, 0}, {1, 1, true, 5},
        {1, 7, true, 11}, {2, 4, true, 17}, {2, 5, false, 0}, {3, 0, false, 0},
    };
    for (const auto& c : cases) {
        int pos = -1;
        EXPECT_EQ(s.FindPosition(c.line, c.column, pos), c.ok) << c.line << "," << c.column;
        if (c.ok) {
            EXPECT_EQ(pos, c.pos) << c.line << "," << c.column;
        }
    }

    struct Back {
        int pos, line, column;
    };
    const std::vector<Back> back = {{0, 0, 0}, {2, 0, 2}, {5, 1, 1}, {17, 2, 4}, {500, 2, 4}};
    for (const auto& b : back) {
        int line = -1, column = -1;
        s.GetLineColumn(b.pos, line, column);
        EXPECT_EQ(line, b.line) << b.pos;
        EXPECT_EQ(column, b.column) << b.pos;
    }
    // '~' and a hidden part inside a stretch add no column.
    CTzLStr m = Text("~ab~c ^x;;yy^z");
    int line = -1, column = -1;
    m.GetLineColumn(static_cast<int>(m.size()), line, column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 8);  // a b c ' ' ^ x ^ z
}

TEST(TzLStrLines, ReplaceAndReadLine) {
    CTzLStr s = Text("aaaa bbbb cccc", 10, LSTR_OPT_WRAP);
    EXPECT_TRUE(s.ReplaceLine(1, "dd"));
    EXPECT_EQ(std::string(s), "aaaa bbbb dd");
    std::string sel;
    s.GetSelText(sel);
    EXPECT_EQ(sel, "dd");
    EXPECT_FALSE(s.ReplaceLine(2, "zz"));
    EXPECT_EQ(std::string(s), "aaaa bbbb dd");

    CTzLStr r = Text("ab\r\ncd");
    int pos = 0;
    std::string line = "old";
    r.ReadLine(pos, line);
    EXPECT_EQ(line, "ab");
    EXPECT_EQ(pos, 4);
    r.ReadLine(pos, line);
    EXPECT_EQ(line, "cd");
    EXPECT_EQ(pos, 6);
    r.ReadLine(pos, line);
    EXPECT_EQ(line, "cd");  // nothing happens at the end
}

// ---------------------------------------------------------------- words

TEST(TzLStrWords, WordTable) {
    struct Case {
        std::string text;
        std::vector<Word> words;
    };
    const std::vector<Case> cases = {
        {"don't stop", {{"don't", false}, {"stop", false}}},
        {"'tis", {{"tis", false}}},
        {"rock' n", {{"rock", false}, {"n", false}}},
        {"NASA McDonald Paris", {{"NASA", true}, {"McDonald", true}, {"Paris", false}}},
        {"see ^Node Name;;hidden words^ here", {{"see", false}, {"Node", false}, {"Name", false}, {"here", false}}},
        {"a;;b", {{"a", false}, {"b", false}}},  // ";;" hides only inside a marked stretch
        {"wo~rd~s", {{"words", false}}},          // '~' is skipped, not a blank
        {"x1y, z\r\nw", {{"x", false}, {"y", false}, {"z", false}, {"w", false}}},
        {std::string(130, 'q') + " ok", {{"", false}, {"ok", false}}},
        {std::string(120, 'q'), {{std::string(120, 'q'), false}}},
        {"  ", {{"", false}}},
    };
    for (const auto& c : cases) {
        CTzLStr s = Text(c.text);
        EXPECT_EQ(Words(s), c.words) << testing::PrintToString(c.text);
    }
}

TEST(TzLStrWords, LongWordIsPassedOver) {
    CTzLStr s = Text(std::string(130, 'a') + " tail");
    std::string word = "x";
    int pos = 0, line = 0, column = 0;
    s.GetNextWord(word, pos, line, column);
    EXPECT_EQ(word, "");
    EXPECT_EQ(pos, 131);
    EXPECT_EQ(column, 131);
}

TEST(TzLStrWords, WordPositionsFollowLinesAndWrap) {
    CTzLStr s = Text("ab\r\ncd efgh", 4, LSTR_OPT_WRAP);
    std::string word;
    int pos = 0, line = 0, column = 0;
    s.GetNextWord(word, pos, line, column);
    EXPECT_EQ(word, "ab");
    s.GetNextWord(word, pos, line, column);
    EXPECT_EQ(word, "cd");
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 3);
    s.GetNextWord(word, pos, line, column);
    EXPECT_EQ(word, "efgh");
    EXPECT_EQ(line, 2);  // the column passed the width of 4
    EXPECT_EQ(pos, static_cast<int>(s.size()));
}

TEST(TzLStrWords, FindWordTable) {
    const std::string longWord(125, 'z');
    struct Case {
        std::string text;
        std::string word;
        bool found;
        int pos;  // just after the word (after the blank that ends it)
    };
    const std::vector<Case> cases = {
        {"alpha beta gamma", "BETA", true, 11},
        {"alpha beta gamma", "gamma", true, 16},
        {"alpha beta", "delta", false, 10},
        {"alpha beta", "", false, 0},
        {longWord + " target here", "target", true, 133},  // the search goes on past a word too long to return
        {"^x;;target^ target", "target", true, 18},
    };
    for (const auto& c : cases) {
        CTzLStr s = Text(c.text);
        int pos = 0, line = 0, column = 0;
        EXPECT_EQ(s.FindWord(c.word, pos, line, column), c.found) << c.text << " / " << c.word;
        if (c.found) {
            EXPECT_EQ(pos, c.pos) << c.text << " / " << c.word;
        }
    }
}

// ---------------------------------------------------------------- selection and editing

TEST(TzLStrEdit, Selection) {
    CTzLStr s = Text("hello world");
    int start = -1, end = -1;
    s.SetSel(-5, -1);
    s.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 11);

    s.SetSel(8, 6);
    s.GetSel(start, end);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 8);
    EXPECT_TRUE(s.IsInSel(6));
    EXPECT_FALSE(s.IsInSel(8));
    std::string text;
    s.GetSelText(text);
    EXPECT_EQ(text, "wo");

    s.SetSel(9, 50);
    s.GetSelText(text);
    EXPECT_EQ(text, "ld");
    s.SetSel(20, 30);
    s.GetSelText(text);
    EXPECT_EQ(text, "");
}

TEST(TzLStrEdit, ReplaceSelection) {
    CTzLStr s = Text("hello world");
    s.SetSel(3, 3);
    EXPECT_FALSE(s.ReplaceSel("XX"));
    EXPECT_EQ(std::string(s), "hello world");

    s.SetSel(6, 11);
    EXPECT_TRUE(s.ReplaceSel("there, friend"));
    EXPECT_EQ(std::string(s), "hello there, friend");
    std::string sel;
    s.GetSelText(sel);
    EXPECT_EQ(sel, "there, friend");

    int pos = 0;
    s.ReplaceAt("Oh", pos, 5);
    EXPECT_EQ(std::string(s), "Oh there, friend");
    EXPECT_EQ(pos, 2);
}

TEST(TzLStrEdit, CharacterEditsTable) {
    CTzLStr s = Text("abcdef");
    s.DeleteChars(3, 5);  // fewer than 5 characters end at 3
    EXPECT_EQ(std::string(s), "def");
    s.InsertBlanks(1, 2);
    EXPECT_EQ(std::string(s), "d  ef");
    int pos = 1;
    s.WriteChars("XYZ", pos, 2);
    EXPECT_EQ(std::string(s), "dXYef");
    EXPECT_EQ(pos, 3);
    s.DeleteChars(5, 1);
    EXPECT_EQ(std::string(s), "dXYe");
    s.AppendText("+");
    s.AppendString("!");
    EXPECT_EQ(std::string(s), "dXYe+!");
    EXPECT_TRUE(s.IsLetterNext(0));
    EXPECT_FALSE(s.IsLetterNext(3));
    EXPECT_FALSE(s.IsLetterNext(5));

    s.SetSel(1, 2);
    s.SetState(0, LSTR_STATE_MARKED);
    s.Clear();
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(s.HasSel());
    EXPECT_FALSE(s.TestState(LSTR_STATE_MARKED));
}
