// The screen of the text and link views without a window: cells and colours
// of the link mark-up, the clicks that select a link, and the sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TzLinkLines.h"

using tz::screen::ScreenColors;
using tz::screen::ScreenRow;
using tz::screen::ScreenRun;

namespace {

constexpr int kCw = 8, kLh = 12;

// Clicks the middle of cell (column, line) with the view scrolled to the top;
// the link number under it, or -1.
int ClickCell(TzLinkLines& lines, int column, int line) {
    TzLineHit hit;
    bool hitText = false;
    const int n = lines.Click(column * kCw + kCw / 2, line * kLh + kLh / 2, {0, 0}, hit, hitText);
    if (n >= 0) lines.SelectLink(n);
    return n;
}

TEST(LinkLines, MarkersTakeTheirCellsAndLinksTakeTheLinkColours) {
    TzLinkLines lines;
    lines.AddLine("ab^Hello^cd~World~ef");  // 20 characters
    ASSERT_EQ(lines.Line(0).size(), 20u);
    EXPECT_EQ(TzLinkLines::DisplayWidth(lines.Line(0)), 18);
    ScreenRow row;
    lines.BuildRow(0, row);
    EXPECT_EQ(row.cells, "ab Hello cdWorldef");
    const ScreenColors& c = TzLinkLines::Colors();
    EXPECT_EQ(c, ScreenColors::Reversed());  // white on blue, links yellow on blue
    const std::vector<ScreenRun> runs = {{0, 3, c.text, c.back},
                                         {3, 5, c.linkText, c.linkBack},
                                         {8, 3, c.text, c.back},
                                         {11, 5, c.linkText, c.linkBack},
                                         {16, 2, c.text, c.back}};
    EXPECT_EQ(row.runs, runs);
}

// A hidden tail shows only the word, and every column of the word selects
// the whole link text; the selected link is drawn inverted.
TEST(LinkLines, AHiddenTailShowsTheWordAndSelectsTheWholeText) {
    TzLinkLines lines;
    lines.AddLine("x ^Smith;;42^ y");
    ScreenRow row;
    lines.BuildRow(0, row);
    EXPECT_EQ(row.cells, "x  Smith  y");
    for (int column = 3; column <= 7; ++column) {
        SCOPED_TRACE(column);
        ASSERT_EQ(ClickCell(lines, column, 0), 0);
        EXPECT_TRUE(lines.IsLinkSelected());
        EXPECT_EQ(lines.Selected().text, "Smith;;42");
        EXPECT_EQ(lines.Selected().first, 3);
    }
    lines.BuildRow(0, row);
    const ScreenColors& c = TzLinkLines::Colors();
    EXPECT_EQ(row.runs.at(1), (ScreenRun{3, 5, c.linkBack, c.linkText}));
    // The blanks of the markers and the text around them select nothing.
    for (int column : {0, 2, 8, 10}) EXPECT_EQ(ClickCell(lines, column, 0), -1) << column;
}

TEST(LinkLines, ClicksThatSelectNothing) {
    TzLinkLines lines;
    lines.AddLine(";~Hidden~ link line");
    lines.AddLine("~Other~");
    lines.AddLine("~Title~");
    // A line that begins with ';' rebuilds the next line's links, none of
    // which lies on the line clicked.
    EXPECT_EQ(ClickCell(lines, 2, 0), -1);
    EXPECT_EQ(lines.LinkCount(), 1);
    EXPECT_EQ(lines.Link(0).line, 1);

    // Below the last line: the selection goes, its number stays.
    ASSERT_EQ(ClickCell(lines, 1, 2), 0);
    ASSERT_EQ(lines.Selected().text, "Title");
    EXPECT_EQ(ClickCell(lines, 1, 7), -1);
    EXPECT_FALSE(lines.IsLinkSelected());
    EXPECT_EQ(lines.Selected().text, "");
    EXPECT_EQ(lines.Selected().line, 0);
    EXPECT_EQ(lines.Selected().first, 0);
    EXPECT_EQ(lines.SelectedIndex(), 0);

    // A refill with the same lines keeps the selection.
    ASSERT_EQ(ClickCell(lines, 1, 2), 0);
    lines.ClearLines();
    for (const char* text : {";~Hidden~ link line", "~Other~", "~Title~"}) lines.AddLine(text);
    EXPECT_EQ(lines.Selected().text, "Title");
}

// A link is kept whole at any length.
TEST(LinkLines, ALongLinkIsKeptWhole) {
    TzLinkLines lines;
    const std::string title(300, 'a');
    lines.AddLine("  ~" + title + "~");
    ASSERT_EQ(ClickCell(lines, 290, 0), 0);
    EXPECT_EQ(lines.Selected().text, title);
    EXPECT_EQ(lines.Selected().rect, (tz::screen::CellRect{3, 0, 303, 1}));
}

TEST(LinkLines, SizesFollowTheLines) {
    TzLinkLines lines;
    TzLineSizes sizes = lines.Sizes(100);
    EXPECT_EQ(sizes.total, (tz::screen::ScreenSize{80 * kCw, 0}));
    EXPECT_EQ(sizes.page, (tz::screen::ScreenSize{20 * kCw, kLh}));
    EXPECT_EQ(sizes.line, (tz::screen::ScreenSize{4 * kCw, kLh}));
    for (int i = 0; i < 30; ++i) lines.AddLine("line");
    sizes = lines.Sizes(100);  // 8 whole lines fit
    EXPECT_EQ(sizes.total.cy, 30 * kLh);
    EXPECT_EQ(sizes.page.cy, 8 * kLh);
}

}  // namespace
