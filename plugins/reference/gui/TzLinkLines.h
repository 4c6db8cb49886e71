// The screen of the reference plug-in's text and link views without a
// window: a list of text lines in fixed-pitch cells, the links of one line
// at a time, the selected link and the hit test of a click.
//
// Line syntax: a link is the text between two '^' or two '~' of one line.
// A '^' takes one cell and is drawn as a blank; a '~' takes no cell. Inside
// a link, the first of two ';' in a row starts a hidden tail: nothing of it
// is drawn and it takes no cell up to the closing delimiter. A single ';' is
// ordinary text. A line that begins with ';' has no clickable links (a click
// on it rebuilds the links of the next line that does not).
//
// The colours and the painted rows are the base text view's
// (tz::screen::ScreenColors::Reversed(): white on blue, links yellow on
// blue, the selected link inverted); unlike the base view's screen buffer,
// links are rebuilt for one line at each click and kept whole whatever
// their length.
#pragma once

#include <string>
#include <vector>

#include "tz/ui/screen/ScreenModel.h"

// One link of the clicked line: its line, the index of its first character
// (just behind the opening delimiter), its text (hidden tail included) and
// its cells (left = first index, top = line, right = first + length,
// bottom = line + 1).
struct TzLineLink {
    int line = 0;
    int first = 0;
    std::string text;
    tz::screen::CellRect rect;
};

// Where a click landed (see HitTest).
struct TzLineHit {
    int firstVisibleLine = 0;
    int visibleRow = 0, visibleColumn = 0;
    int textLine = 0;    // line of the text hit
    int textColumn = 0;  // index into that line's text
};

// The scroll steps of an update, in pixels.
struct TzLineSizes {
    tz::screen::ScreenSize total, page, line;
};

class TzLinkLines {
public:
    // ---- lines ----------------------------------------------------------------
    void AddLine(const std::string& text) { m_lines.push_back(text); }
    // Removes every line and every link; the selection stays (a refill
    // that shows the same lines shows it again).
    void ClearLines();
    int LineCount() const { return int(m_lines.size()); }
    const std::string& Line(int n) const { return m_lines[std::size_t(n)]; }
    const std::vector<std::string>& Lines() const { return m_lines; }

    // ---- cells --------------------------------------------------------------------
    // Cell size of the font; a size that is not positive keeps the old one.
    void SetCellSize(int charWidth, int lineHeight);
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    // 80 columns by the lines; a page of 20 columns by the whole lines that
    // fit clientHeight (no more than the lines, at least 1); a step of 4
    // columns by one line.
    TzLineSizes Sizes(int clientHeight) const;
    // The cells the line takes when drawn.
    static int DisplayWidth(const std::string& line);
    // The index of the line's character drawn at a display column: '~' and
    // a hidden tail move it on. Past the end: the line's length or more.
    static int IndexOfColumn(const std::string& line, int column);

    // ---- drawing ------------------------------------------------------------------
    static const tz::screen::ScreenColors& Colors();
    // The cells and colour runs of line n (an empty row past the end).
    void BuildRow(int n, tz::screen::ScreenRow& row) const;

    // ---- clicks and links ---------------------------------------------------------
    // A click at pixel (x, y) of the window with the scroll position: false
    // below the last line or beyond the line's text; hit is filled either way
    // (its text line, at least, says which line was clicked).
    bool HitTest(int x, int y, tz::screen::ScreenPoint scroll, TzLineHit& hit) const;
    // Rebuilds the links of line n (or of the first line from n on that does
    // not begin with ';'); the link at the selection's index gives the
    // selection its line, first index and text.
    void BuildLineLinks(int n);
    // Forgets the links and the selection's line, first index, text and flag
    // (its index stays).
    void ClearLinks();
    // The number of the first link on line whose text covers index; -1.
    int FindLinkAt(int index, int line) const;
    // A click at pixel (x, y): the hit test, then the links of the line hit
    // rebuilt with the selection's line, first index, text and flag cleared
    // first. The number of the link under the pointer, or -1; hitText tells
    // whether the click hit the text of a line.
    int Click(int x, int y, tz::screen::ScreenPoint scroll, TzLineHit& hit, bool& hitText);
    // Selects link n; false (selection cleared, index kept as n) without it.
    bool SelectLink(int n);

    int LinkCount() const { return m_linkCount; }
    const TzLineLink& Link(int n) const { return m_links[std::size_t(n)]; }
    bool IsLinkSelected() const { return m_linkSelected; }
    int SelectedIndex() const { return m_selIndex; }
    const TzLineLink& Selected() const { return m_selected; }

private:
    void AddLink(int line, int first, const std::string& text);

    std::vector<std::string> m_lines;
    int m_charWidth = 8;
    int m_lineHeight = 12;
    std::vector<TzLineLink> m_links;  // never shrinks; the first m_linkCount are the line's
    int m_linkCount = 0;
    int m_selIndex = 0;
    bool m_linkSelected = false;
    TzLineLink m_selected;
};
