#include "tz/ui/screen/ScreenModel.h"
#include "tz/platform/Text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tz::screen {

namespace {

constexpr int kMaxLinkText = 60;

// The link state of the drawing, carried from byte to byte.
struct DrawState {
    bool inLink = false;
    bool hidden = false;  // inside a ";;" comment of a link
    int linkOpen = 0;     // position after the marker that opened the link

    void Toggle(int after) {
        if (inLink) {
            inLink = false;
            hidden = false;
        } else {
            inLink = true;
            linkOpen = after;
        }
    }
    // Steps over byte c at position p of a line (next: the following byte of the line, or 0).
    void Step(char c, char next, int p) {
        if (c == '~' || c == '^')
            Toggle(p + 1);
        else if (c == ';' && inLink && next == ';')
            hidden = true;
    }
};

std::string_view Key(const std::string& line, int start, int length) {
    if (start < 0) start = 0;
    if (static_cast<size_t>(start) >= line.size()) return {};
    std::string_view rest(line.data() + start, line.size() - start);
    return length > 0 ? rest.substr(0, static_cast<size_t>(length)) : rest;
}

// The year of a "yy" key with the C library's "%y" rule: 69-99 are 1969-1999,
// 00-68 are 2000-2068. Keys that are not two digits sort after, by their text.
std::string YearKey(std::string_view yy) {
    if (yy.size() == 2 && yy[0] >= '0' && yy[0] <= '9' && yy[1] >= '0' && yy[1] <= '9')
        return std::string(yy[0] >= '7' || (yy[0] == '6' && yy[1] == '9') ? "19" : "20") + std::string(yy);
    return "~" + std::string(yy);
}

}  // namespace

ScreenModel::ScreenModel() = default;
ScreenModel::~ScreenModel() = default;

void ScreenModel::Log(int level, const std::string& text) const {
    if (onLog) onLog(level, text);
}

void ScreenModel::TellLinkText() const {
    if (onLinkText) onLinkText(m_strLink);
}

// ---------------------------------------------------------------- buffer

void ScreenModel::AddLine(const std::string& text) {
    m_screenBuf.AppendText(text);
    m_screenBuf.AppendText("\r\n");
    TextChanged();
}

void ScreenModel::AddTextLines(std::string& text) {
    if (text.find('\n') == std::string::npos) {
        AddLine(text);
        text.clear();
        return;
    }
    for (;;) {
        size_t cut = text.find('\r');
        if (cut == std::string::npos) cut = text.find('\n');
        if (cut == std::string::npos) break;
        if (cut > 0) AddLine(text.substr(0, cut));
        // A CR LF pair ends one line.
        size_t next = cut + 1;
        if (text[cut] == '\r' && next < text.size() && text[next] == '\n') ++next;
        text.erase(0, next);
    }
    if (!text.empty()) AddLine(text);
    text.clear();
}

void ScreenModel::AddText(const char* text) {
    std::string copy(text ? text : "");
    AddTextLines(copy);
}

void ScreenModel::AddTextString(const std::string& text) {
    std::string copy(text);
    AddTextLines(copy);
}

void ScreenModel::FlushOutText() {
    if (m_strLine.find("\r\n") == std::string::npos) {
        AddLine(m_strLine);
        return;
    }
    for (size_t k; (k = m_strLine.find("\r\n")) != std::string::npos;) {
        AddLine(m_strLine.substr(0, k));
        m_strLine.erase(0, k + 2);
    }
    if (!m_strLine.empty()) AddLine(m_strLine);
}

void ScreenModel::ClearScreen() {
    m_screenBuf.Clear();
    m_screenBuf.SetWidth(80);
    m_nTopLine = 0;
    m_bSelChanged = false;
    ResetSelection();
    TextChanged();
}

void ScreenModel::SaveScreenBuffer() {
    if (!m_pSavedBuf) m_pSavedBuf = std::make_unique<CTzLStr>();
    m_pSavedBuf->Clear();
    m_pSavedBuf->AppendText(m_screenBuf);
}

void ScreenModel::RestoreScreenBuffer() {
    m_pActiveBuf = &m_screenBuf;
    ClearScreen();
    if (m_pSavedBuf) m_screenBuf.AppendText(*m_pSavedBuf);
    TextChanged();
}

void ScreenModel::SetBufferFlags(uint32_t clear, uint32_t set) {
    m_screenBuf.SetOptions(clear, set);
    TextChanged();
}

void ScreenModel::TextChanged() { m_linesValid = false; }

void ScreenModel::ResetSelection() {
    m_nFindLinePos = 0;
    m_nFindLine = 0;
    m_nWordPos = 0;
}

std::string ScreenModel::GetListingText() {
    std::string text;
    std::string line;
    const auto& lines = Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        FetchLine(static_cast<int>(i), line);
        text += line;
    }
    return text;
}

// ---------------------------------------------------------------- line index

const std::vector<ScreenModel::LineInfo>& ScreenModel::Lines() {
    if (m_linesValid && m_linesSize == m_screenBuf.size() && m_linesWidth == m_screenBuf.GetWidth() &&
        m_linesOptions == m_screenBuf.GetOptions())
        return m_lines;
    m_lines.clear();
    std::string line;
    DrawState draw;
    int pos = 0;
    const int size = static_cast<int>(m_screenBuf.size());
    m_screenBuf.ResetState();
    while (pos < size) {
        LineInfo info{pos, m_screenBuf.GetScanState(), draw.inLink, draw.hidden, draw.linkOpen};
        if (!m_screenBuf.GetNextLine(line, pos)) break;
        m_lines.push_back(info);
        for (size_t i = 0; i < line.size(); ++i)
            draw.Step(line[i], i + 1 < line.size() ? line[i + 1] : 0, info.start + static_cast<int>(i));
    }
    m_linesValid = true;
    m_linesSize = m_screenBuf.size();
    m_linesWidth = m_screenBuf.GetWidth();
    m_linesOptions = m_screenBuf.GetOptions();
    return m_lines;
}

bool ScreenModel::FetchLine(int n, std::string& text) {
    const auto& lines = Lines();
    text.clear();
    if (n < 0 || n >= static_cast<int>(lines.size())) return false;
    m_screenBuf.SetScanState(lines[n].scan);
    int pos = lines[n].start;
    return m_screenBuf.GetNextLine(text, pos);
}

int ScreenModel::DisplayLines() { return static_cast<int>(Lines().size()); }

// ---------------------------------------------------------------- sizes

void ScreenModel::SetCellSize(int charWidth, int lineHeight) {
    if (charWidth > 0) m_nCharWidth = charWidth;
    if (lineHeight > 0) m_nLineHeight = lineHeight;
}

ScreenSize ScreenModel::UpdateSizes() {
    TextChanged();
    int lines = 0, widest = 0;
    m_screenBuf.GetTextSize(lines, widest);
    m_nLineCount = lines;
    m_nPageCols = 0;
    return {widest, lines};
}

void ScreenModel::SetViewSizes(int columns, int lines, ScrollState& scroll) const {
    const ScreenSize client = scroll.GetTrueClientSize();
    const ScreenSize bars = scroll.GetBarSizes();
    const int cw = m_nCharWidth, lh = m_nLineHeight;
    const bool needV = client.cy / lh < lines;
    const int usable = std::max(client.cx - (needV ? bars.cx : 0), 0);
    const bool needH = columns * cw > usable;
    const ScreenSize total{columns * cw, lines * lh};
    const int height = std::max(client.cy - (needH ? bars.cy : 0), lh);
    const int n = std::max(std::min(height / lh, lines), 1);
    scroll.SetScrollSizes(total, {total.cx / 4, n * lh}, {4 * cw, lh});
}

HeightAdjustment ScreenModel::AdjustHeight(const FrameGeometry& frame, int columns, int lines) {
    HeightAdjustment result;
    if (frame.state != FrameState::Normal) return result;
    const int cw = m_nCharWidth, lh = m_nLineHeight;
    const int available = frame.availableHeight - frame.nonClientHeight - frame.frameTop;
    const bool needV = frame.client.cy / lh < lines;
    const int usable = std::max(frame.client.cx - (needV ? frame.barSizes.cx : 0), 0);
    const int barHeight = columns * cw > usable ? frame.barSizes.cy : 0;
    // A short text keeps the frame at its smallest usable height.
    const int minClient = frame.minFrameHeight - frame.nonClientHeight - barHeight;
    const int minLines = minClient > 0 ? (minClient + lh - 1) / lh : 1;
    result.lines = std::max(std::min((available - barHeight) / lh, std::max(lines, minLines)), 1);
    result.clientHeight = result.lines * lh + barHeight;
    result.frameBottom = frame.frameTop + frame.nonClientHeight + result.clientHeight;
    // The frame grows for a longer text but never shrinks for a shorter one:
    // following a link does not leave the window smaller than it was.
    if (result.clientHeight <= frame.client.cy) return result;
    result.change = true;
    if (m_nTopLine > lines) m_nTopLine = 0;
    m_nPageCols = 0;
    return result;
}

int ScreenModel::GetPageLines(const ScrollState& scroll) {
    if (m_nPageCols == 0) {
        if (m_nCharWidth <= 0) {
            m_nPageCols = 80;
        } else {
            const int width = scroll.GetClientSize().cx - (scroll.HasVerticalBar() ? 0 : scroll.GetBarSizes().cx);
            m_nPageCols = std::max(width / m_nCharWidth, 10);
        }
    }
    return m_nPageCols;
}

bool ScreenModel::UpdateTopLine(const ScrollState& scroll) {
    const int old = m_nTopLine;
    m_nTopLine = scroll.GetScrollPosition().y / m_nLineHeight;
    m_nPageLines = std::max(scroll.GetClientSize().cy / m_nLineHeight, 1);
    return m_nTopLine != old;
}

void ScreenModel::ScrollToTopLine(ScrollState& scroll) const {
    scroll.ScrollToPosition({0, m_nTopLine * m_nLineHeight});
}

CellRect ScreenModel::GetVisibleRange(const ScrollState& scroll) {
    UpdateTopLine(scroll);
    const int first = scroll.GetScrollPosition().x / m_nCharWidth;
    return {first, m_nTopLine, first + scroll.GetClientSize().cx / m_nCharWidth, m_nTopLine + m_nPageLines};
}

// ---------------------------------------------------------------- drawing

void ScreenModel::SetReverseColors(bool reversed) {
    m_bReverseColors = reversed;
    m_colors = reversed ? ScreenColors::Reversed() : ScreenColors::Normal();
}

void ScreenModel::BuildRows(int firstLine, int count, std::vector<ScreenRow>& rows, const ScreenColors& colors) {
    rows.clear();
    const int total = DisplayLines();
    for (int line = std::max(firstLine, 0); line < total && line < firstLine + count; ++line) {
        rows.emplace_back();
        BuildRow(line, rows.back(), colors);
    }
}

void ScreenModel::PaintRows(int clipTop, int clipHeight, std::vector<ScreenRow>& rows) {
    const int first = std::max(clipTop / m_nLineHeight, 0);
    BuildRows(m_nTopLine + first, clipHeight / m_nLineHeight + 1, rows);
}

void ScreenModel::BuildRow(int line, ScreenRow& row, const ScreenColors& colors) {
    const LineInfo info = Lines()[line];
    std::string text;
    FetchLine(line, text);
    row.line = line;
    row.start = info.start;
    row.cells.clear();
    row.runs.clear();

    DrawState draw{info.inLink, info.hidden, info.linkOpen};
    bool highlight = false;
    auto pair = [&](ColorRef& fg, ColorRef& bg) {
        if (highlight) {
            fg = colors.back;
            bg = colors.text;
        } else if (draw.inLink && draw.linkOpen == m_nLinkStart) {
            fg = colors.linkBack;
            bg = colors.linkText;
        } else if (draw.inLink) {
            fg = colors.linkText;
            bg = colors.linkBack;
        } else {
            fg = colors.text;
            bg = colors.back;
        }
    };
    auto emit = [&](char c) {
        ColorRef fg, bg;
        pair(fg, bg);
        const int column = static_cast<int>(row.cells.size());
        row.cells += c;
        if (!row.runs.empty() && row.runs.back().text == fg && row.runs.back().back == bg)
            ++row.runs.back().length;
        else
            row.runs.push_back({column, 1, fg, bg});
    };
    auto select = [&](int p) { highlight = m_pActiveBuf->IsInSel(p); };

    const bool drawCR = m_screenBuf.TestOptions(kBufDrawCR);
    const bool drawLF = m_screenBuf.TestOptions(kBufDrawLF);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const int p = info.start + static_cast<int>(i);
        if (c == '~') {
            draw.Toggle(p + 1);
        } else if (c == '^') {
            select(p);
            const bool closing = draw.inLink;
            if (!closing) emit(' ');
            draw.Toggle(p + 1);
            if (closing) emit(' ');
        } else if (c == ';' && draw.inLink && !draw.hidden && i + 1 < text.size() && text[i + 1] == ';') {
            draw.hidden = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' ? drawCR : drawLF) {
                select(p);
                emit(c);
            }
        } else if (!draw.hidden) {
            select(p);
            emit(c);
        }
    }
}

// ---------------------------------------------------------------- links

void ScreenModel::NormalizeLinkText(std::string& text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return c == '\r' || c == '\n' || c == '^' || c == '~' || c == '\t';
    });
    if (plain && !text.empty() && text.front() != ' ' && text.back() != ' ') return;
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '^' || c == '~') continue;
        out += c == '\t' ? ' ' : c;
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = out.substr(first, out.find_last_not_of(' ') - first + 1);
}

void ScreenModel::ScanLinks() {
    m_nLinkCount = 0;
    const auto& lines = Lines();
    const std::string& buf = m_screenBuf;
    const char* const data = buf.data();
    const size_t size = buf.size();
    // The next "^" and the next "~" from a position, found a block at a time.
    auto next = [&](char c, size_t from) -> size_t {
        if (from >= size) return size;
        const void* hit = std::memchr(data + from, c, size - from);
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : size;
    };
    size_t caret = next('^', 0), tilde = next('~', 0);
    bool open = false, closed = false;
    int start = 0, column = 0, openLine = 0;
    size_t n = 0;  // display line of the marker
    for (size_t p = std::min(caret, tilde); p < size; p = std::min(caret, tilde)) {
        if (p == caret)
            caret = next('^', p + 1);
        else
            tilde = next('~', p + 1);
        while (n + 1 < lines.size() && static_cast<size_t>(lines[n + 1].start) <= p) ++n;
        const int pos = static_cast<int>(p);
        if (!open) {
            open = true;
            column = pos - lines[n].start + 1;
            start = pos + 1;
            openLine = static_cast<int>(n);
        } else {
            open = false;
            AddScannedLink(start, pos, column, openLine);
            closed = true;
        }
    }
    // The scan takes the link texts through the buffer's selection and leaves it empty.
    if (closed) m_screenBuf.SetSel(0, 0);
    const int count = LinkCount();
    if (count == 0) {
        ClearLinkSelection();
        return;
    }
    m_nSelLink = std::clamp(m_nSelLink, 0, count - 1);
    SelectLink(m_nSelLink);
}

void ScreenModel::AddScannedLink(int start, int end, int column, int line) {
    // Entries are re-used from scan to scan, so their texts keep their room.
    if (m_nLinkCount == static_cast<int>(m_links.size())) m_links.emplace_back();
    ScreenLink& link = m_links[m_nLinkCount];
    link.text.assign(m_screenBuf, start, end - start);
    NormalizeLinkText(link.text);
    if (link.text.empty()) return;
    const int length = static_cast<int>(link.text.size());
    link.start = start;
    link.end = end;
    link.rect = {column, line, column + length, line + 1};
    ++m_nLinkCount;
}

void ScreenModel::SelectLink(int n) {
    m_nSelLink = n;
    if (n < 0 || n >= LinkCount()) {
        ClearLinkSelection();
        Log(2, "VSE175 m_nSelLink invalid");
        return;
    }
    const ScreenLink& link = m_links[n];
    const bool changed = !m_bLinkSelected || m_strLink != link.text;
    m_strLink = link.text;
    m_nLinkStart = link.start;
    m_nLinkEnd = link.end;
    m_bLinkSelected = true;
    if (changed) TellLinkText();
}

void ScreenModel::ClearLinkSelection() {
    const bool changed = m_bLinkSelected || !m_strLink.empty();
    m_strLink.clear();
    m_nLinkStart = 0;
    m_nLinkEnd = 0;
    m_bLinkSelected = false;
    if (changed) TellLinkText();
}

bool ScreenModel::SelectLinkAt(int pos) {
    for (int i = 0; i < LinkCount(); ++i) {
        if (m_links[i].start <= pos && pos < m_links[i].end) {
            SelectLink(i);
            return true;
        }
    }
    return false;
}

bool ScreenModel::IsLinkVisible(int n, const ScrollState& scroll) {
    if (n < 0 || n >= LinkCount()) return false;
    return m_links[n].rect.Meets(GetVisibleRange(scroll));
}

bool ScreenModel::InvalidateSelectedLink(const ScrollState& scroll) {
    if (!m_bLinkNav || LinkCount() == 0) {
        m_bLinkSelected = false;
        return false;
    }
    const bool known = m_nSelLink >= 0 && m_nSelLink < LinkCount();
    // A view not laid out yet (no cell fits its client area) hides nothing:
    // it keeps its link, or takes the first, whatever its size turns out to be.
    const ScreenSize client = scroll.GetClientSize();
    if (client.cx < m_nCharWidth || client.cy < m_nLineHeight) {
        SelectLink(known ? m_nSelLink : 0);
        return false;
    }
    const CellRect range = GetVisibleRange(scroll);
    if (known && m_links[m_nSelLink].rect.Meets(range)) {
        SelectLink(m_nSelLink);
        return false;
    }
    for (int i = 0; i < LinkCount(); ++i) {
        if (m_links[i].rect.Meets(range)) {
            SelectLink(i);
            return true;
        }
    }
    const bool was = m_bLinkSelected;
    ClearLinkSelection();
    return was;
}

bool ScreenModel::ChangeLink(int step, int /*step2*/, const ScrollState& scroll) {
    const int count = LinkCount();
    if (!m_bLinkNav || !m_bLinkSelected || count < 2 || m_nSelLink < 0 || m_nSelLink >= count) return false;
    m_nLinkStart = m_links[m_nSelLink].start;
    m_nLinkEnd = m_links[m_nSelLink].end;
    if (step == 0) return false;
    int candidate = m_nSelLink + step;
    for (int tries = 0; tries < count; ++tries) {
        if (step > 0 && candidate >= count) candidate = 0;
        if (step < 0 && candidate < 0) candidate = count - 1;
        if (IsLinkVisible(candidate, scroll)) {
            SelectLink(candidate);
            return true;
        }
        candidate += step;
    }
    return false;  // no link visible: nothing is selected
}

// ---------------------------------------------------------------- keys and mouse

bool ScreenModel::OnKeyDown(TextKey key, ScrollState& scroll) {
    uint32_t request = kScrollNone;
    switch (key) {
        case TextKey::Tab:
        case TextKey::Right: return ChangeLink(+1, 0, scroll);
        case TextKey::Left: return ChangeLink(-1, 0, scroll);
        case TextKey::Up: request = kScrollLineUp; break;
        case TextKey::Down: request = kScrollLineDown; break;
        case TextKey::PageUp: request = kScrollPageUp; break;
        case TextKey::PageDown: request = kScrollPageDown; break;
        case TextKey::Home: request = kScrollTop; break;
        case TextKey::End: request = kScrollBottom; break;
        case TextKey::Other: return false;
    }
    if (!scroll.OnVScroll(request)) return false;
    UpdateTopLine(scroll);
    InvalidateSelectedLink(scroll);
    return true;
}

bool ScreenModel::PointToTextPos(int x, int y, const ScrollState& scroll, ScreenPoint& result) {
    x += scroll.GetScrollPosition().x;
    y += scroll.GetScrollPosition().y;
    const int line = y / m_nLineHeight;
    int column = x / m_nCharWidth;
    std::string text;
    if (y < 0 || !FetchLine(line, text)) return false;
    const int length = static_cast<int>(text.size());
    if (column > length) column = length;
    bool inLink = false;
    for (int i = 0; i <= column && i < length; ++i) {
        const char c = text[i];
        if (c == '^') {
            inLink = !inLink;
        } else if (c == '~') {
            inLink = !inLink;
            ++column;
        } else if (c == ';' && inLink && i + 1 < length && text[i + 1] == ';') {
            // The hidden comment takes no columns: skip to the closing marker.
            int j = i;
            while (j < length && text[j] != '^' && text[j] != '~') ++j;
            column += j - i;
            i = j - 1;
        }
    }
    result = {std::min(column, length), m_lines[line].start};
    return true;
}

int ScreenModel::PointToBufferPos(int x, int y, const ScrollState& scroll) {
    ScreenPoint at;
    if (!PointToTextPos(x, y, scroll, at)) return -1;
    return at.x + at.y;
}

void ScreenModel::OnLButtonDown(ScreenPoint point, const ScrollState& scroll) {
    m_ptAnchor = point;
    m_bSelChanged = false;
    int p = PointToBufferPos(point.x, point.y, scroll);
    if (p < 0) p = static_cast<int>(m_pActiveBuf->size());
    m_nAnchorPos = p;
    m_pActiveBuf->SetSel(p, p);
    SelectLinkAt(p);
}

bool ScreenModel::OnMouseMove(ScreenPoint point, bool leftOnly, const ScrollState& scroll) {
    m_ptMouse = point;
    if (!leftOnly || !m_pActiveBuf) return false;
    const int cw = m_nCharWidth;
    const bool forward = point.x >= m_ptAnchor.x;
    const int inCell = ((point.x + scroll.GetScrollPosition().x) % cw + cw) % cw;
    const bool small = std::abs(point.x - m_ptAnchor.x) < cw / 2 || (forward ? inCell < cw / 2 : inCell >= cw / 2);
    if (small && std::abs(point.y - m_ptAnchor.y) < m_nLineHeight) return false;
    int p = PointToBufferPos(point.x, point.y, scroll);
    if (p < 0) p = static_cast<int>(m_pActiveBuf->size());
    if (m_nAnchorPos == -1) {
        m_nAnchorPos = p;
        return false;
    }
    m_ptAnchor = point;
    int s, e;
    m_pActiveBuf->GetSel(s, e);
    if (s == p && e == p)
        e = p + 1;
    else if (p >= m_nAnchorPos)
        e = forward ? p + 1 : p;
    else
        s = forward ? p + 1 : p;
    m_pActiveBuf->SetSel(s, e);
    return true;
}

void ScreenModel::OnLButtonUp(ScreenPoint point) {
    m_ptAnchor = point;
    m_nAnchorPos = -1;
    if (GetSelectionWord()) m_bSelChanged = true;
}

bool ScreenModel::GetSelectionWord() {
    std::string text;
    m_pActiveBuf->GetSelText(text);
    return LinkNameOfSelection(text, m_strSelWord);
}

bool ScreenModel::LinkNameOfSelection(const std::string& selection, std::string& name) {
    if (selection.empty()) return false;
    const auto cutAt = [](std::string& text, char c) {
        const std::string::size_type at = text.find(c);
        if (at == std::string::npos) return false;
        text.erase(at);
        return true;
    };
    bool marked = selection.front() == '^';
    name = marked ? selection.substr(1) : selection;
    marked = cutAt(name, '^') || marked;
    marked = cutAt(name, '~') || marked;
    if (marked) cutAt(name, ';');
    return !name.empty();
}

bool ScreenModel::IsMouseInSelection(const ScrollState& scroll) {
    const int p = PointToBufferPos(m_ptMouse.x, m_ptMouse.y, scroll);
    return p >= 0 && m_pActiveBuf->IsInSel(p);
}

bool ScreenModel::IsSelectionWholeWord() const {
    int s, e;
    m_pActiveBuf->GetSel(s, e);
    const std::string& text = *m_pActiveBuf;
    return s > 0 && text[s - 1] == ' ' && e < static_cast<int>(text.size()) && text[e] == ' ';
}

// ---------------------------------------------------------------- link text rules

bool ScreenModel::IsValidLinkText(const std::string& text) {
    if (text.empty() || text.size() > kMaxLinkText) return false;
    if (IsBlankChar(text.front()) || IsBlankChar(text.back())) return false;
    return text.find_first_of("\t^~") == std::string::npos;
}

void ScreenModel::TrimLinkText(std::string& text) {
    if (text.empty()) return;
    const bool leading = text.front() == '^';
    const bool trailing = text.back() == '^';
    std::string rest = text.substr(1);
    if (size_t k = rest.find(";;"); k != std::string::npos)
        rest.erase(k);
    else if (!rest.empty())
        rest.pop_back();
    text = (leading ? " " : "") + rest + (trailing ? " " : "");
}

// ---------------------------------------------------------------- report lines

void ScreenModel::SortLines(int start, int length) {
    if (m_reportList.size() < 2) return;
    Log(16, "VSS123 Start Sort String List.");
    // Each key folded to lower case once; the order is a stable sort of the lines by them.
    std::vector<std::string> keys;
    keys.reserve(m_reportList.size());
    for (const std::string& line : m_reportList) {
        std::string key(Key(line, start, length));
        for (char& c : key) c = tz::FoldAscii(c);
        keys.push_back(std::move(key));
    }
    std::vector<uint32_t> order(m_reportList.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (uint32_t i : order) sorted.push_back(std::move(m_reportList[i]));
    m_reportList = std::move(sorted);
    Log(16, "VSS123 ------------------------------------");
}

void ScreenModel::SortLinesByDate(int start, int format) {
    if (format != 8 || m_reportList.size() < 2) return;
    struct Dated {
        std::string year;
        std::string_view month, day;
        size_t index;
    };
    std::vector<Dated> keys;
    keys.reserve(m_reportList.size());
    for (size_t i = 0; i < m_reportList.size(); ++i) {
        const std::string& line = m_reportList[i];
        keys.push_back({YearKey(Key(line, start + 6, 2)), Key(line, start, 2), Key(line, start + 3, 2), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Dated& a, const Dated& b) {
        if (a.year != b.year) return tz::LessNoCase(a.year, b.year);
        if (tz::LessNoCase(a.month, b.month) || tz::LessNoCase(b.month, a.month)) return tz::LessNoCase(a.month, b.month);
        return tz::LessNoCase(a.day, b.day);
    });
    std::vector<std::string> sorted;
    sorted.reserve(keys.size());
    for (const Dated& key : keys) sorted.push_back(std::move(m_reportList[key.index]));
    m_reportList = std::move(sorted);
}

}  // namespace tz::screen
