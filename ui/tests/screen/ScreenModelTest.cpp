#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenTestKit.h"

using namespace tz::screen;
using tz::screen::kit::Screen;

// ---------------------------------------------------------------- cell rows

TEST(ScreenRows, GoldenCells) {
    struct Case {
        const char* text;
        uint32_t options;
        bool scan;  // select the first link
        int line;
        const char* cells;
        const char* colours;
    } cases[] = {
        {"^home^ page\r\n", 0, false, 0, " home  page", "nLLLLnnnnnn"},
        {"^home^ page\r\n", 0, true, 0, " home  page", "nSSSSnnnnnn"},
        {"^target;;note^ x\r\n", 0, false, 0, " target  x", "nLLLLLLnnn"},
        {"a~b~c\r\n", 0, false, 0, "abc", "nLn"},
        {"word;;x\r\n", 0, false, 0, "word;;x", "nnnnnnn"},  // outside a link ";;" is text
        {"ab\r\n", kBufDrawCR | kBufDrawLF, false, 0, "ab\r\n", "nnnn"},
        {"ab\r\n", kBufDrawLF, false, 0, "ab\n", "nnn"},
        // A row inside a link that began on the line before keeps the link colours.
        {"x ^long\r\nname^ y\r\n", 0, false, 1, "name  y", "LLLLnnn"},
        {"^a;;b\r\nc^ d\r\n", 0, false, 1, "  d", "nnn"},  // the comment goes on over the line break
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Screen s;
        s.model.SetBufferFlags(0, c.options);
        s.Load(c.text);
        if (c.scan) s.model.ScanLinks();
        const ScreenRow row = s.Row(c.line);
        EXPECT_EQ(row.cells, c.cells);
        EXPECT_EQ(s.Colours(row), c.colours);
    }
}

TEST(ScreenRows, SelectionAndReversedColours) {
    Screen s("abcd ^ef^\r\n");
    s.model.SetReverseColors(true);
    s.model.GetActiveBuffer()->SetSel(1, 3);
    const ScreenRow row = s.Row(0);
    EXPECT_EQ(s.Colours(row), "nHHnnnLLn");
    // White on blue, yellow links on blue; the selection swaps the normal pair.
    ASSERT_EQ(row.runs.size(), 5u);
    EXPECT_EQ(row.runs[0], (ScreenRun{0, 1, kWhite, kBlue}));
    EXPECT_EQ(row.runs[1], (ScreenRun{1, 2, kBlue, kWhite}));
    EXPECT_EQ(row.runs[3], (ScreenRun{6, 2, kYellow, kBlue}));
}

TEST(ScreenRows, PaintedRowsFollowTheTopLine) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
    Screen s(text);
    s.scroll.OnVScroll(kScrollThumbTrack, 30 * 12 + 5);
    s.model.UpdateTopLine(s.scroll);
    ASSERT_EQ(s.model.TopLine(), 30);
    std::vector<ScreenRow> rows;
    s.model.PaintRows(2 * 12, 3 * 12, rows);  // rows 2 to 4 and a partial one
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].line, 32);
    EXPECT_EQ(rows[0].cells, "line 32");
    EXPECT_EQ(s.PosAt(0, 2), rows[0].start);  // a click on row 2 hits the same line
}

TEST(ScreenRows, WrappedLinesFromTheIndexMatchAWalkFromTheStart) {
    Screen s;
    s.model.SetBufferFlags(0, LSTR_OPT_WRAP);
    s.model.ScreenBuffer().SetWidth(12);
    s.Load("");
    s.model.ScreenBuffer().SetWidth(12);
    s.model.ScreenBuffer().AppendText(
        "a word;;hidden part then ^a link^ and more words to wrap\r\n~marked text~ x;;y ^b;;c^ end of it all\r\n");
    s.Update();
    CTzLStr walk(s.model.ScreenBuffer());
    walk.SetWidth(12);
    walk.SetOptions(0, LSTR_OPT_WRAP);
    std::vector<int> starts;
    std::string line;
    for (int pos = 0, start = 0; walk.GetNextLine(line, pos); start = pos) starts.push_back(start);
    ASSERT_GE(starts.size(), 5u);
    ASSERT_EQ(s.model.DisplayLines(), static_cast<int>(starts.size()));
    std::vector<ScreenRow> all;
    s.model.BuildRows(0, 100, all);
    for (int i = static_cast<int>(starts.size()) - 1; i >= 0; --i) {  // one row at a time, backwards
        const ScreenRow row = s.Row(i);
        EXPECT_EQ(row.start, starts[i]) << i;
        EXPECT_EQ(row.cells, all[i].cells) << i;
        EXPECT_EQ(s.Colours(row), s.Colours(all[i])) << i;
    }
}

// ---------------------------------------------------------------- buffer operations

TEST(ScreenBuffer, AddTextLinesAndFlushOutText) {
    struct Case {
        bool flush;
        const char* input;
        const char* buffer;
        const char* rest;  // output text left by FlushOutText
    } cases[] = {
        {false, "a\r\n\r\nb\r\n", "a\r\nb\r\n", ""},
        {false, "a\nb", "a\r\nb\r\n", ""},
        {false, "one line", "one line\r\n", ""},
        {false, "", "\r\n", ""},
        {true, "", "\r\n", ""},
        {true, "x", "x\r\n", "x"},
        {true, "a\r\nb\r\n", "a\r\nb\r\n", ""},
        {true, "a\r\n\r\nb", "a\r\n\r\nb\r\n", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ScreenModel m;
        if (c.flush) {
            m.OutText() = c.input;
            m.FlushOutText();
            EXPECT_EQ(m.OutText(), c.rest);
        } else {
            std::string text = c.input;
            m.AddTextLines(text);
        }
        EXPECT_EQ(static_cast<std::string>(m.ScreenBuffer()), c.buffer);
    }
}

TEST(ScreenBuffer, SaveRestoreAndClear) {
    Screen s("first\r\n");
    s.model.SaveScreenBuffer();
    s.model.ScreenBuffer().SetWidth(40);
    s.model.AddLine("second");
    s.model.SetTopLine(1);
    s.model.RestoreScreenBuffer();
    EXPECT_EQ(static_cast<std::string>(s.model.ScreenBuffer()), "first\r\n");
    EXPECT_EQ(s.model.ScreenBuffer().GetWidth(), 80);
    EXPECT_EQ(s.model.TopLine(), 0);
    EXPECT_EQ(s.model.DisplayLines(), 1);
    s.model.AddLine("listing");
    EXPECT_EQ(s.model.GetListingText(), "first\r\nlisting\r\n");
}

// ---------------------------------------------------------------- links

TEST(ScreenLinks, ScanAndTabWrap) {
    Screen s("see ^alpha^ and ^beta^\r\n");
    std::vector<std::string> told;
    s.model.onLinkText = [&](const std::string& t) { told.push_back(t); };
    s.model.ScanLinks();
    ASSERT_EQ(s.model.LinkCount(), 2);
    EXPECT_EQ(s.model.Link(0).text, "alpha");
    EXPECT_EQ(s.model.Link(1).text, "beta");
    EXPECT_EQ(s.model.Link(0).rect, (CellRect{5, 0, 10, 1}));
    EXPECT_EQ(s.model.Link(0).start, 5);
    EXPECT_EQ(s.model.Link(0).end, 10);
    EXPECT_EQ(s.model.LinkText(), "alpha");
    EXPECT_TRUE(s.model.OnKeyDown(TextKey::Tab, s.scroll));
    EXPECT_EQ(s.model.LinkText(), "beta");
    EXPECT_TRUE(s.model.OnKeyDown(TextKey::Right, s.scroll));
    EXPECT_EQ(s.model.LinkText(), "alpha");  // wrapped
    EXPECT_TRUE(s.model.OnKeyDown(TextKey::Left, s.scroll));
    EXPECT_EQ(s.model.LinkText(), "beta");
    EXPECT_EQ(told, (std::vector<std::string>{"alpha", "beta", "alpha", "beta"}));
    EXPECT_FALSE(s.model.m_bAddLinkEntry);
}

TEST(ScreenLinks, ScanEdgeCases) {
    struct Case {
        const char* text;
        std::vector<std::string> links;
    } cases[] = {
        {"^ ^ and ^abc\r\n", {}},                        // a blank link, an unclosed one
        {"x ^two \r\nlines^ y\r\n", {"two lines"}},        // across a line break
        {"~web~ and ^tab\there^\r\n", {"web", "tab here"}},
        {"^target;;note^\r\n", {"target;;note"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Screen s(c.text);
        s.model.ScanLinks();
        std::vector<std::string> found;
        for (int i = 0; i < s.model.LinkCount(); ++i) found.push_back(s.model.Link(i).text);
        EXPECT_EQ(found, c.links);
        EXPECT_EQ(s.model.IsLinkSelected(), !c.links.empty());
    }
    Screen across("x ^two \r\nlines^ y\r\n");
    across.model.ScanLinks();
    EXPECT_EQ(across.model.Link(0).rect, (CellRect{3, 0, 12, 1}));  // the first line only
}

TEST(ScreenLinks, OneLinkTabDoesNothingAndNoVisibleLinkSelectsNothing) {
    Screen one("only ^one^ link\r\n");
    one.model.ScanLinks();
    EXPECT_FALSE(one.model.OnKeyDown(TextKey::Tab, one.scroll));
    EXPECT_EQ(one.model.SelLink(), 0);

    // Links on lines 0 and 1, a window of 20 lines scrolled to line 40.
    std::string text = "^first^\r\n^second^\r\n";
    for (int i = 0; i < 80; ++i) text += "plain\r\n";
    Screen s(text);
    s.model.ScanLinks();
    s.scroll.OnVScroll(kScrollThumbTrack, 40 * 12);
    s.model.UpdateTopLine(s.scroll);
    EXPECT_FALSE(s.model.ChangeLink(1, 0, s.scroll));
    EXPECT_EQ(s.model.SelLink(), 0);
    EXPECT_EQ(s.model.LinkText(), "first");
    // The paint's rule then drops the hidden selection.
    s.model.InvalidateSelectedLink(s.scroll);
    EXPECT_FALSE(s.model.IsLinkSelected());
    EXPECT_FALSE(s.model.ChangeLink(1, 0, s.scroll));
    // Back at the top the first visible link is selected again.
    s.model.OnKeyDown(TextKey::Home, s.scroll);
    EXPECT_TRUE(s.model.IsLinkSelected());
    EXPECT_EQ(s.model.LinkText(), "first");
}

// A view that has no size yet (its frame is laid out after the first update)
// hides nothing: it selects the first link and keeps it once it is sized.
TEST(ScreenLinks, AViewWithoutASizeYetSelectsTheFirstLinkAndKeepsIt) {
    Screen s("see ^alpha^ and ^beta^\r\n", {0, 0});
    s.model.ScanLinks();
    s.model.InvalidateSelectedLink(s.scroll);
    EXPECT_TRUE(s.model.IsLinkSelected());
    EXPECT_EQ(s.model.LinkText(), "alpha");
    s.model.SelectLink(1);
    s.model.InvalidateSelectedLink(s.scroll);
    EXPECT_EQ(s.model.LinkText(), "beta");
    s.scroll.SetClientArea({640, 240}, {16, 16});
    s.model.InvalidateSelectedLink(s.scroll);
    EXPECT_TRUE(s.model.IsLinkSelected());
    EXPECT_EQ(s.model.LinkText(), "beta");
}

TEST(ScreenLinks, ClickSelectsTheLinkUnderTheMouse) {
    Screen s("see ^alpha^ and ^beta^\r\n");
    s.model.ScanLinks();
    s.model.OnLButtonDown({19 * 8 + 2, 3}, s.scroll);  // the 'e' of beta
    EXPECT_EQ(s.model.LinkText(), "beta");
    s.model.OnLButtonDown({13 * 8 + 2, 3}, s.scroll);  // "and": no link there, the selection stays
    EXPECT_EQ(s.model.LinkText(), "beta");
    EXPECT_FALSE(s.model.SelectLinkAt(10));  // the closing marker is outside the link
}

// ---------------------------------------------------------------- hit test

TEST(ScreenHitTest, HiddenCommentsAndMarks) {
    struct Case {
        const char* text;
        int column;
        int pos;
    } cases[] = {
        {"^target;;note^ x\r\n", 0, 0},
        {"^target;;note^ x\r\n", 1, 1},
        {"^target;;note^ x\r\n", 7, 13},   // the closing blank is the marker
        {"^target;;note^ x\r\n", 9, 15},   // 'x' lies past the hidden part
        {"^target;;note^ x\r\n", 40, 18},  // beyond the line: its end
        {"~a~ b\r\n", 0, 1},
        {"~a~ b\r\n", 2, 4},
        {"a ~b;;c~ d\r\n", 4, 9},           // a "~" ends the comment and takes no column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " column " << c.column);
        Screen s(c.text);
        EXPECT_EQ(s.PosAt(c.column, 0), c.pos);
    }
    Screen two("one\r\ntwo\r\n");
    EXPECT_EQ(two.PosAt(1, 1), 6);
    EXPECT_EQ(two.PosAt(0, 5), -1);  // below the text
}

// ---------------------------------------------------------------- mouse selection

TEST(ScreenMouse, DragSelectionTable) {
    struct Move {
        int x, y;
    };
    struct Case {
        const char* name;
        int downX;
        std::vector<Move> moves;
        int selStart, selEnd;
    } cases[] = {
        {"forward into the right half of a cell", 4 * 8 + 1, {{7 * 8 + 6, 3}}, 4, 8},
        {"less than half a character", 4 * 8 + 1, {{4 * 8 + 3, 3}}, 4, 4},
        {"forward into the left half of a cell", 4 * 8 + 1, {{7 * 8 + 2, 3}}, 4, 4},
        {"backward extends the start", 6 * 8 + 1, {{2 * 8 + 2, 3}}, 2, 6},
        {"forward then further", 1 * 8 + 1, {{3 * 8 + 6, 3}, {5 * 8 + 6, 3}}, 1, 6},
        {"to the next line", 2 * 8 + 1, {{2 * 8 + 2, 15}}, 2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s("abcdefghij\r\nklmnopqrst\r\n");
        s.model.OnLButtonDown({c.downX, 3}, s.scroll);
        for (const Move& m : c.moves) s.model.OnMouseMove({m.x, m.y}, true, s.scroll);
        int a, b;
        s.model.GetActiveBuffer()->GetSel(a, b);
        EXPECT_EQ(a, c.selStart);
        EXPECT_EQ(b, c.selEnd);
    }
    Screen s("abcdefghij\r\n");
    s.model.OnLButtonDown({2 * 8 + 1, 3}, s.scroll);
    EXPECT_FALSE(s.model.OnMouseMove({6 * 8 + 6, 3}, false, s.scroll));  // another button or key held
    s.model.OnMouseMove({6 * 8 + 6, 3}, true, s.scroll);
    s.model.OnLButtonUp({6 * 8 + 6, 3});
    EXPECT_EQ(s.model.SelWord(), "cdefg");
    EXPECT_TRUE(s.model.SelChanged());
    EXPECT_EQ(s.model.AnchorPos(), -1);
    EXPECT_TRUE(s.model.IsMouseInSelection(s.scroll));
    s.model.OnMouseMove({9 * 8 + 2, 3}, false, s.scroll);
    EXPECT_FALSE(s.model.IsMouseInSelection(s.scroll));
}

TEST(ScreenMouse, SelectionWord) {
    struct Case {
        const char* selected;
        const char* word;  // nullptr: no word
    } cases[] = {
        {"^alpha^", "alpha"},
        {"word;;x", "word;;x"},
        {"^beta;;note^", "beta"},
        {"web~ page", "web"},
        {"~web~ page", nullptr},  // a leading "~" cuts everything
        {"gamma^ rest", "gamma"},
        {"^^", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        Screen s(std::string("x ") + c.selected + " y\r\n");
        s.model.GetActiveBuffer()->SetSel(2, 2 + static_cast<int>(std::string(c.selected).size()));
        EXPECT_EQ(s.model.GetSelectionWord(), c.word != nullptr);
        if (c.word) {
            EXPECT_EQ(s.model.SelWord(), c.word);
        }
    }
    Screen s("one two three\r\n");
    s.model.GetActiveBuffer()->SetSel(4, 7);
    EXPECT_TRUE(s.model.IsSelectionWholeWord());
    s.model.GetActiveBuffer()->SetSel(4, 6);
    EXPECT_FALSE(s.model.IsSelectionWholeWord());
    s.model.GetActiveBuffer()->SetSel(0, 3);
    EXPECT_FALSE(s.model.IsSelectionWholeWord());
}

TEST(ScreenLinkText, StaticRules) {
    EXPECT_TRUE(ScreenModel::IsValidLinkText("alpha"));
    EXPECT_TRUE(ScreenModel::IsValidLinkText(std::string(60, 'a')));
    for (const std::string& bad : {std::string(61, 'a'), std::string(" alpha"), std::string("alpha\t"),
                                  std::string("a^b"), std::string("a~b"), std::string("a\tb"), std::string()})
        EXPECT_FALSE(ScreenModel::IsValidLinkText(bad)) << bad;

    struct Case {
        const char* in;
        const char* trimmed;
    } trims[] = {{"^abc^", " abc "}, {"^abc;;x^", " abc "}, {"xabcx", "abc"}, {"^ab", " a"}};
    for (const Case& c : trims) {
        std::string t = c.in;
        ScreenModel::TrimLinkText(t);
        EXPECT_EQ(t, c.trimmed) << c.in;
    }
    std::string n = "\t a\r\nb ^~";
    ScreenModel::NormalizeLinkText(n);
    EXPECT_EQ(n, "ab");
    EXPECT_TRUE(ScreenModel::IsBlankChar('\t'));
    EXPECT_FALSE(ScreenModel::IsBlankChar('_'));
}

// ---------------------------------------------------------------- keys and sizes

TEST(ScreenKeys, LongTextScrollsByPageEndAndHome) {
    std::string text;
    for (int i = 0; text.size() < 60000; ++i) text += "line " + std::to_string(i) + " of the long report text\r\n";
    Screen s(text);
    const int lines = s.model.LineCount();
    ASSERT_GT(lines, 1500);
    const int page = s.model.PageLines();
    EXPECT_TRUE(s.model.OnKeyDown(TextKey::PageDown, s.scroll));
    EXPECT_EQ(s.model.TopLine(), page);
    EXPECT_TRUE(s.model.OnKeyDown(TextKey::Down, s.scroll));
    EXPECT_EQ(s.model.TopLine(), page + 1);
    EXPECT_TRUE(s.model.OnKeyDown(TextKey::End, s.scroll));
    EXPECT_EQ(s.model.TopLine() + page, lines);  // the last page ends with the last line
    std::vector<ScreenRow> rows;
    s.model.PaintRows(0, page * 12, rows);
    EXPECT_EQ(rows.back().line, lines - 1);
    EXPECT_FALSE(s.model.OnKeyDown(TextKey::PageDown, s.scroll));
    EXPECT_TRUE(s.model.OnKeyDown(TextKey::Home, s.scroll));
    EXPECT_EQ(s.model.TopLine(), 0);
    EXPECT_FALSE(s.model.OnKeyDown(TextKey::Up, s.scroll));
    EXPECT_FALSE(s.model.OnKeyDown(TextKey::Other, s.scroll));
}

TEST(ScreenSizes, AdjustHeight) {
    ScreenModel m;  // cells of 8 x 12
    FrameGeometry frame;
    frame.availableHeight = 600;
    frame.frameTop = 10;
    frame.nonClientHeight = 30;
    frame.client = {640, 20 * 12};
    frame.barSizes = {16, 16};
    m.SetTopLine(5);
    // A short text leaves the frame as high as it is.
    HeightAdjustment a = m.AdjustHeight(frame, 40, 3);
    EXPECT_FALSE(a.change);
    EXPECT_EQ(a.lines, 3);
    EXPECT_EQ(a.clientHeight, 36);
    frame.client.cy = 24;  // lower than its text: it grows
    a = m.AdjustHeight(frame, 40, 3);
    EXPECT_TRUE(a.change);
    EXPECT_EQ(a.frameBottom, 10 + 30 + 36);
    EXPECT_EQ(m.TopLine(), 0);

    for (FrameState state : {FrameState::Minimized, FrameState::Maximized}) {
        frame.state = state;
        EXPECT_FALSE(m.AdjustHeight(frame, 40, 3).change);
    }
    frame.state = FrameState::Normal;
    frame.client.cy = 36;
    EXPECT_FALSE(m.AdjustHeight(frame, 40, 3).change);  // already that height
    // A long text takes the height there is; a wide one keeps room for the bar.
    a = m.AdjustHeight(frame, 200, 1000);
    EXPECT_EQ(a.lines, (600 - 30 - 10 - 16) / 12);
    EXPECT_EQ(a.clientHeight, a.lines * 12 + 16);
    // A short text in a low frame makes it its smallest usable height, a
    // long one as before.
    frame.minFrameHeight = 300;
    frame.client.cy = 36;
    a = m.AdjustHeight(frame, 40, 3);
    EXPECT_TRUE(a.change);
    EXPECT_EQ(a.lines, (300 - 30 + 11) / 12);
    EXPECT_GE(a.clientHeight + frame.nonClientHeight, 300);
    EXPECT_EQ(m.AdjustHeight(frame, 200, 1000).lines, (600 - 30 - 10 - 16) / 12);
}

TEST(ScreenSizes, WrapWidthAndViewSizes) {
    Screen s("short\r\n");
    EXPECT_EQ(s.model.GetPageLines(s.scroll), (640 - 16) / 8);  // room kept for a vertical bar
    s.model.SetCellSize(0, -1);  // a font that cannot be measured keeps 8 x 12 cells
    EXPECT_EQ(s.model.CharWidth(), 8);
    EXPECT_EQ(s.model.LineHeight(), 12);
    s.model.SetViewSizes(100, 50, s.scroll);
    EXPECT_EQ(s.scroll.GetTotalSize(), (ScreenSize{800, 600}));
    EXPECT_EQ(s.scroll.GetLineSize(), (ScreenSize{32, 12}));
    EXPECT_TRUE(s.scroll.HasVerticalBar());
    EXPECT_TRUE(s.scroll.HasHorizontalBar());
}

// ---------------------------------------------------------------- report lines

TEST(ScreenReport, StableSorts) {
    ScreenModel m;
    m.ReportList() = {"b", "A", "c"};
    m.SortLines(0, 0);
    EXPECT_EQ(m.ReportList(), (std::vector<std::string>{"A", "b", "c"}));
    m.ReportList() = {"x 3", "X 1", "a 9", "x 2"};
    m.SortLines(0, 1);  // equal keys keep their order
    EXPECT_EQ(m.ReportList(), (std::vector<std::string>{"a 9", "x 3", "X 1", "x 2"}));
    m.ReportList() = {"k1 zz", "k2 aa", "k3"};
    m.SortLines(3, 2);  // a line too short for the key sorts first
    EXPECT_EQ(m.ReportList(), (std::vector<std::string>{"k3", "k2 aa", "k1 zz"}));

    m.ReportList() = {"12/31/07 x", "01/02/08 y", "01/01/08 z"};
    m.SortLinesByDate(0, 8);
    EXPECT_EQ(m.ReportList(), (std::vector<std::string>{"12/31/07 x", "01/01/08 z", "01/02/08 y"}));
    // Two-digit years as "%y" reads them: 69-99 before 00-68.
    m.ReportList() = {"- 01/01/00 y", "- 12/31/99 x", "- 05/05/68 w", "- 05/05/69 v", "- 01/01/00 u"};
    m.SortLinesByDate(2, 8);
    EXPECT_EQ(m.ReportList(), (std::vector<std::string>{"- 05/05/69 v", "- 12/31/99 x", "- 01/01/00 y",
                                                        "- 01/01/00 u", "- 05/05/68 w"}));
    m.SortLinesByDate(2, 7);  // other formats leave the list alone
    EXPECT_EQ(m.ReportList().front(), "- 05/05/69 v");
}

// A selection's link name: markers, a '~' tail and, after a mark, a comment cut off.
TEST(ScreenModelSelection, LinkNameIsCutOutOfTheSelection) {
    struct Case {
        const char* selection;
        bool found;
        const char* name;
    };
    const Case cases[] = {
        {"^Node Name^ more words", true, "Node Name"},
        {"Name~more text", true, "Name"},
        {"^Name;;comment^", true, "Name"},
        {"Plain;text", true, "Plain;text"},  // no mark: the ';' stays
        {"Name~a;b", true, "Name"},
        {"^", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        std::string name;
        EXPECT_EQ(ScreenModel::LinkNameOfSelection(c.selection, name), c.found);
        if (c.found) EXPECT_EQ(name, c.name);
    }
}
