#include "TzLinkLines.h"

#include <algorithm>

using tz::screen::ColorRef;
using tz::screen::ScreenColors;
using tz::screen::ScreenPoint;
using tz::screen::ScreenRow;
using tz::screen::ScreenRun;

namespace {

bool IsDelimiter(char c) { return c == '^' || c == '~'; }

// Walks a line cell by cell as it is drawn: visit(index, column, kind) for
// every character that takes a cell, where kind says whether the cell is a
// blank of a '^', link text, or plain text.
enum class Cell { Plain, Marker, Link };

template <typename Visit>
int WalkCells(const std::string& line, Visit visit) {
    int column = 0;
    char delimiter = 0;  // of the open link; 0 outside a link
    bool hidden = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (delimiter == 0) {
            if (IsDelimiter(c)) {
                delimiter = c;
                hidden = false;
                if (c == '^') visit(int(i), column++, Cell::Marker);
            } else {
                visit(int(i), column++, Cell::Plain);
            }
        } else if (c == delimiter) {
            if (c == '^') visit(int(i), column++, Cell::Marker);
            delimiter = 0;
        } else if (!hidden && c == ';' && i + 1 < line.size() && line[i + 1] == ';') {
            hidden = true;
        } else if (!hidden) {
            visit(int(i), column++, Cell::Link);
        }
    }
    return column;
}

// The index just behind the opening delimiter of the link that holds index
// (the line is walked from its start).
int LinkFirstOf(const std::string& line, int index) {
    int first = 0;
    char delimiter = 0;
    for (int i = 0; i < index && i < int(line.size()); ++i) {
        const char c = line[std::size_t(i)];
        if (delimiter == 0 && IsDelimiter(c)) {
            delimiter = c;
            first = i + 1;
        } else if (delimiter != 0 && c == delimiter) {
            delimiter = 0;
        }
    }
    return first;
}

}  // namespace

void TzLinkLines::ClearLines() {
    m_lines.clear();
    m_linkCount = 0;
}

void TzLinkLines::SetCellSize(int charWidth, int lineHeight) {
    if (charWidth > 0) m_charWidth = charWidth;
    if (lineHeight > 0) m_lineHeight = lineHeight;
}

TzLineSizes TzLinkLines::Sizes(int clientHeight) const {
    const int count = LineCount();
    const int fit = clientHeight > 0 ? clientHeight / m_lineHeight : 0;
    const int pageLines = std::max(1, std::min(fit, count));
    return {{80 * m_charWidth, count * m_lineHeight},
            {20 * m_charWidth, pageLines * m_lineHeight},
            {4 * m_charWidth, m_lineHeight}};
}

int TzLinkLines::DisplayWidth(const std::string& line) {
    return WalkCells(line, [](int, int, Cell) {});
}

int TzLinkLines::IndexOfColumn(const std::string& line, int column) {
    int found = -1;
    const int width = WalkCells(line, [&](int index, int col, Cell) {
        if (col == column) found = index;
    });
    return found >= 0 ? found : int(line.size()) + (column - width);
}

const ScreenColors& TzLinkLines::Colors() {
    static const ScreenColors colors = ScreenColors::Reversed();
    return colors;
}

void TzLinkLines::BuildRow(int n, ScreenRow& row) const {
    row.line = n;
    row.start = 0;
    row.cells.clear();
    row.runs.clear();
    if (n < 0 || n >= LineCount()) return;
    const std::string& line = Line(n);
    const ScreenColors& colors = Colors();
    if (line.find_first_of("^~") == std::string::npos) {
        // A CR LF that ends a wrapped line is not drawn.
        std::size_t size = line.size();
        while (size > 0 && (line[size - 1] == '\r' || line[size - 1] == '\n')) --size;
        row.cells = line.substr(0, size);
        if (size > 0) row.runs.push_back({0, int(size), colors.text, colors.back});
        return;
    }
    const bool selectedLine = m_selected.line == n;
    WalkCells(line, [&](int index, int column, Cell kind) {
        ColorRef text = colors.text, back = colors.back;
        char byte = line[std::size_t(index)];
        if (kind == Cell::Marker) {
            byte = ' ';
        } else if (kind == Cell::Link) {
            const bool selected = selectedLine && LinkFirstOf(line, index) == m_selected.first;
            text = selected ? colors.linkBack : colors.linkText;
            back = selected ? colors.linkText : colors.linkBack;
        }
        row.cells.push_back(byte);
        if (!row.runs.empty() && row.runs.back().text == text && row.runs.back().back == back)
            ++row.runs.back().length;
        else
            row.runs.push_back(ScreenRun{column, 1, text, back});
    });
}

bool TzLinkLines::HitTest(int x, int y, ScreenPoint scroll, TzLineHit& hit) const {
    hit.firstVisibleLine = scroll.y / m_lineHeight;
    hit.visibleRow = (scroll.y % m_lineHeight + y) / m_lineHeight;
    hit.visibleColumn = (scroll.x % m_charWidth + x) / m_charWidth;
    hit.textLine = (y + scroll.y) / m_lineHeight;
    const int column = (x + scroll.x) / m_charWidth;
    hit.textColumn = column;
    if (y + scroll.y < 0 || hit.textLine >= LineCount()) return false;
    const std::string& line = Line(hit.textLine);
    if (x + scroll.x < 0 || column >= int(line.size())) return false;
    hit.textColumn = IndexOfColumn(line, column);
    return true;
}

void TzLinkLines::ClearLinks() {
    m_linkCount = 0;
    m_linkSelected = false;
    m_selected = TzLineLink{};
}

void TzLinkLines::AddLink(int line, int first, const std::string& text) {
    if (std::size_t(m_linkCount) >= m_links.size()) m_links.emplace_back();
    TzLineLink& link = m_links[std::size_t(m_linkCount)];
    link.line = line;
    link.first = first;
    link.text = text;
    link.rect = {first, line, first + int(text.size()), line + 1};
    if (m_linkCount == m_selIndex) {
        m_selected.line = line;
        m_selected.first = first;
        m_selected.text = text;
    }
    ++m_linkCount;
}

void TzLinkLines::BuildLineLinks(int n) {
    m_linkCount = 0;
    if (n < 0) return;
    while (n < LineCount() && !Line(n).empty() && Line(n)[0] == ';') ++n;
    if (n >= LineCount()) return;
    const std::string& line = Line(n);
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (!IsDelimiter(c)) {
            ++i;
            continue;
        }
        const std::size_t first = i + 1;
        std::size_t end = line.find(c, first);
        if (end == std::string::npos) end = line.size();
        if (end > first) AddLink(n, int(first), line.substr(first, end - first));
        i = end + 1;
    }
}

int TzLinkLines::FindLinkAt(int index, int line) const {
    for (int k = 0; k < m_linkCount; ++k) {
        const TzLineLink& link = m_links[std::size_t(k)];
        if (link.line == line && index >= link.first && index < link.first + int(link.text.size())) return k;
    }
    return -1;
}

int TzLinkLines::Click(int x, int y, ScreenPoint scroll, TzLineHit& hit, bool& hitText) {
    hitText = HitTest(x, y, scroll, hit);
    ClearLinks();
    BuildLineLinks(hit.textLine);
    return FindLinkAt(hit.textColumn, hit.textLine);
}

bool TzLinkLines::SelectLink(int n) {
    m_selIndex = n;
    if (n >= 0 && n < m_linkCount) {
        m_selected = m_links[std::size_t(n)];
        m_linkSelected = true;
        return true;
    }
    m_selected = TzLineLink{};
    m_linkSelected = false;
    return false;
}
