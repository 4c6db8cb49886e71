#include "tz/kb/TzLStr.h"
#include "tz/platform/Text.h"

#include <algorithm>

namespace {

constexpr int kLongWord = 121;  // words this long or longer come back empty
constexpr int kWordBuffer = 128;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

CTzLStr::CTzLStr() { reserve(m_bufferSize); }

CTzLStr::CTzLStr(const std::string& text) : CTzStr(text) { reserve(m_bufferSize); }

CTzLStr::~CTzLStr() = default;

// ---------------------------------------------------------------- selection and editing

void CTzLStr::SetSel(int start, int end) {
    m_selStart = std::max(start, 0);
    m_selEnd = end < 0 ? static_cast<int>(size()) : end;
}

void CTzLStr::GetSel(int& start, int& end) const {
    start = std::min(m_selStart, m_selEnd);
    end = std::max(m_selStart, m_selEnd);
}

bool CTzLStr::IsInSel(int pos) const {
    int start, end;
    GetSel(start, end);
    return IsInRange(start, end, pos);
}

void CTzLStr::GetSelText(std::string& text) const {
    int start, end;
    GetSel(start, end);
    text.clear();
    if (start >= static_cast<int>(size())) return;
    end = std::min(end, static_cast<int>(size()));
    text.assign(*this, start, end - start);
}

void CTzLStr::ReplaceAt(const std::string& text, int& pos, int count) {
    int length = static_cast<int>(size());
    pos = std::clamp(pos, 0, length);
    count = std::clamp(count, 0, length - pos);
    replace(pos, count, text);
    m_selStart = pos;
    m_selEnd = pos + static_cast<int>(text.size());
    pos = m_selEnd;
}

bool CTzLStr::ReplaceSel(const std::string& text) {
    if (!HasSel()) return false;
    int start, end;
    GetSel(start, end);
    ReplaceAt(text, start, end - start);
    return true;
}

void CTzLStr::WriteChars(const std::string& text, int& pos, int n) {
    pos = std::clamp(pos, 0, static_cast<int>(size()));
    int count = std::clamp(n, 0, static_cast<int>(text.size()));
    replace(pos, count, text, 0, count);
    pos += count;
}

void CTzLStr::DeleteChars(int pos, int n) {
    pos = std::clamp(pos, 0, static_cast<int>(size()));
    int start = std::max(pos - std::max(n, 0), 0);
    erase(start, pos - start);
}

void CTzLStr::InsertBlanks(int pos, int n) {
    if (n <= 0) return;
    insert(std::clamp(pos, 0, static_cast<int>(size())), n, ' ');
}

void CTzLStr::Clear() {
    m_selStart = m_selEnd = 0;
    ResetState();
    clear();
}

std::size_t CTzLStr::GetBuffer(std::size_t size) {
    m_bufferSize = size;
    reserve(size);
    return m_bufferSize;
}

void CTzLStr::ResetState() {
    m_state = 0;
    m_lastChar = 0;
}

int CTzLStr::Reset() {
    ResetState();
    return 0;
}

bool CTzLStr::IsLetterNext(int pos) const {
    return pos >= -1 && pos + 1 < static_cast<int>(size()) && IsAsciiLetter((*this)[pos + 1]);
}

// ---------------------------------------------------------------- display scanner

void CTzLStr::ToggleMarkup() {
    if (m_state & LSTR_STATE_MARKED)
        m_state &= ~(LSTR_STATE_MARKED | LSTR_STATE_HIDDEN);
    else
        m_state |= LSTR_STATE_MARKED;
}

void CTzLStr::ProcessChar(char c, int& column) {
    bool counts = true;
    if (c == '\r') {
        counts = TestOptions(LSTR_OPT_CR_COLUMN);
    } else if (c == '\n') {
        counts = TestOptions(LSTR_OPT_LF_COLUMN);
    } else if (c == '~') {
        ToggleMarkup();
        counts = false;
    } else if (c == ';' && m_lastChar == ';') {
        // The first ';' took a column before the hidden part began.
        if (!TestState(LSTR_STATE_HIDDEN) && column > 0) --column;
        m_state |= LSTR_STATE_HIDDEN;
        counts = false;
    } else if (c == '^') {
        ToggleMarkup();
    }
    if (counts && !TestState(LSTR_STATE_HIDDEN)) ++column;
    m_lastChar = c;
}

bool CTzLStr::IsBreakChar(int pos, int& next) {
    char c = (*this)[pos];
    if (c == ' ') {
        next = pos + 1;  // the blank stays at the end of the line
        return true;
    }
    if (c == '\r' || c == '\n') {
        next = pos;
        return true;
    }
    if (c == '~' || c == '^') {
        ToggleMarkup();  // it is read again at the start of the next line
        next = pos;
        return true;
    }
    return false;
}

int CTzLStr::BackToBreak(int pos, int lineStart) {
    // At most width + 1 characters, and never back onto the line's start,
    // so every display line holds at least one character.
    int lowest = std::max(lineStart + 1, pos - m_width);
    for (int k = pos; k >= lowest; --k) {
        int next = pos;
        if (IsBreakChar(k, next)) return next;
    }
    return pos;
}

int CTzLStr::ScanLine(int start, int& column, LineEnd& how) {
    const int length = static_cast<int>(size());
    column = 0;
    for (int i = start; i < length; ++i) {
        char c = (*this)[i];
        ProcessChar(c, column);
        if (c == '\n') {
            how = LineEnd::Feed;
            return i + 1;
        }
        if (TestOptions(LSTR_OPT_WRAP) && column > m_width) {
            how = LineEnd::Wrap;
            return std::max(BackToBreak(i, start), start + 1);
        }
    }
    ResetState();
    how = LineEnd::Text;
    return length;
}

bool CTzLStr::GetNextLine(std::string& line, int& pos) {
    line.clear();
    pos = std::max(pos, 0);
    if (pos >= static_cast<int>(size())) return false;
    if (pos == 0) ResetState();
    int column = 0;
    LineEnd how;
    int end = ScanLine(pos, column, how);
    line.assign(*this, pos, end - pos);
    pos = end;
    return true;
}

void CTzLStr::ReadLine(int& pos, std::string& line) const {
    if (pos < 0 || pos >= static_cast<int>(size())) return;
    line.clear();
    std::size_t lf = find('\n', pos);
    std::size_t end = lf == npos ? size() : lf;
    for (std::size_t i = pos; i < end; ++i)
        if ((*this)[i] != '\r') line += (*this)[i];
    pos = static_cast<int>(lf == npos ? end : lf + 1);
}

bool CTzLStr::ReplaceLine(int n, const std::string& text) {
    if (n < 0) return false;
    std::string line;
    int pos = 0;
    for (int i = 0;; ++i) {
        int start = pos;
        if (!GetNextLine(line, pos)) return false;
        if (i == n) {
            ReplaceAt(text, start, pos - start);
            return true;
        }
    }
}

void CTzLStr::GetTextSize(int& lines, int& widest) {
    ResetState();
    lines = 0;
    widest = 0;
    const int length = static_cast<int>(size());
    for (int pos = 0; pos < length;) {
        int column = 0;
        LineEnd how;
        pos = ScanLine(pos, column, how);
        ++lines;
        widest = std::max(widest, how == LineEnd::Wrap ? m_width : column);
    }
}

int CTzLStr::GetLineCount() {
    int lines, widest;
    GetTextSize(lines, widest);
    return lines;
}

bool CTzLStr::FindPosition(int line, int column, int& pos) {
    if (line < 0 || column < 0) return false;
    std::string skipped;
    int start = 0;
    ResetState();
    for (int i = 0; i < line; ++i)
        if (!GetNextLine(skipped, start)) return false;
    if (start >= static_cast<int>(size())) return false;

    // Find where the line ends, then walk it again from the same mark-up state.
    const uint32_t state = m_state;
    const char last = m_lastChar;
    int ignored = 0;
    LineEnd how;
    int end = ScanLine(start, ignored, how);
    m_state = state;
    m_lastChar = last;

    int col = 0;
    int i = start;
    while (col < column && i < end) ProcessChar((*this)[i++], col);
    if (col != column) return false;
    pos = i;
    return true;
}

// ---------------------------------------------------------------- word scanner

CTzLStr::WordChar CTzLStr::StepWord(WordMarkup& markup, int pos, bool wordStarted, int& line,
                                    int& column) const {
    const char c = (*this)[pos];
    bool visible = true;
    auto toggle = [&markup] {
        if (markup.marked) markup.hidden = false;
        markup.marked = !markup.marked;
    };
    if (c == '\n') {
        column = 0;
        ++line;
        visible = false;
    } else if (c == '~') {
        toggle();
        markup.prevSemicolon = false;
        return WordChar::Skip;
    } else if (c == '^') {
        toggle();
    } else if (c == ';' && markup.marked) {
        visible = false;
        if (markup.prevSemicolon) markup.hidden = true;
    }
    markup.prevSemicolon = c == ';';
    if (markup.hidden) return WordChar::Skip;

    if (visible) {
        ++column;
        bool lineBreak = c == '\r';
        if (TestOptions(LSTR_OPT_WRAP) && column > m_width && !lineBreak) {
            ++line;
            column = 0;
        }
    }
    if (IsAsciiLetter(c)) return WordChar::Letter;
    if (c == '\'' && wordStarted && IsLetterNext(pos)) return WordChar::Letter;
    return WordChar::Blank;
}

bool CTzLStr::GetNextWord(std::string& word, int& pos, int& line, int& column) {
    word.clear();
    if (pos <= 0) {
        pos = 0;
        line = 0;
        column = 0;
        m_wordMarkup = WordMarkup();
    }
    const int length = static_cast<int>(size());
    int wordLength = 0;
    int capitals = 0;
    while (pos < length) {
        const char c = (*this)[pos];
        WordChar kind = StepWord(m_wordMarkup, pos, wordLength > 0, line, column);
        ++pos;
        if (kind == WordChar::Letter) {
            if (wordLength < kWordBuffer) word += c;
            ++wordLength;
            capitals += IsCapital(c);
        } else if (kind == WordChar::Blank && wordLength > 0) {
            break;
        }
    }
    if (wordLength >= kLongWord) {
        word.clear();
        return false;
    }
    return capitals >= 2;
}

void CTzLStr::GetLineColumn(int pos, int& line, int& column) {
    line = 0;
    column = 0;
    WordMarkup markup;
    const int end = std::clamp(pos, 0, static_cast<int>(size()));
    for (int i = 0; i < end; ++i) StepWord(markup, i, false, line, column);
}

bool CTzLStr::FindWord(const std::string& word, int& pos, int& line, int& column) {
    if (word.empty()) return false;
    std::string found;
    // An empty word before the end of the text is one too long to return:
    // the search goes on past it.
    while (pos < static_cast<int>(size())) {
        GetNextWord(found, pos, line, column);
        if (!found.empty() && tz::EqualNoCase(found, word)) return true;
    }
    return false;
}
