#include "tz/kb/TzString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzLineRule.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzPersonName.h"
#include "tz/platform/Text.h"

namespace {

const std::string kCrLf = "\r\n";
const std::string kFieldSep = "<>";

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The bounds of [begin, end) without the white characters at its ends; the
// search never leaves the piece.
void TrimBounds(const std::string& text, std::size_t& begin, std::size_t& end) {
    end = std::min(end, text.size());
    begin = std::min(begin, end);
    while (begin < end && IsWhite(text[begin])) ++begin;
    while (end > begin && IsWhite(text[end - 1])) --end;
}

std::string Trimmed(const std::string& text, std::size_t begin, std::size_t end) {
    TrimBounds(text, begin, end);
    return text.substr(begin, end - begin);
}


// Removes the piece at `offset` of `length` characters and the separator
// that follows it, when one does.
void ErasePiece(std::string& text, std::size_t offset, std::size_t length, const std::string& sep) {
    if (text.compare(offset + length, sep.size(), sep) == 0) length += sep.size();
    text.erase(offset, length);
}

}  // namespace

TZ_IMPLEMENT_DYNCREATE(CTzString, CObject)

CTzString::CTzString(char delimiter) : m_delimiter(delimiter) {}

CTzString::~CTzString() {
    if (!TzIsOpt(TZOPT_TEST)) return;
    char buf[160];
    std::snprintf(buf, sizeof buf, "DDS990 TzString %u %u %u %u %u %u %u %u", m_nGetLine, m_nCountLines,
                  m_nNextLine, m_nInsert, m_nDelete, m_nReplace, m_nGetField, m_nSetField);
    TzLog(buf, 31);
}

const std::string& CTzString::TakeLine(std::size_t begin, std::size_t end) {
    TrimBounds(m_text, begin, end);
    m_line.assign(m_text, begin, end - begin);
    return m_line;
}

// ---------------------------------------------------------------- line index

void CTzString::TextChanged() {
    ++m_textVersion;
    m_lineIndex.clear();
    m_indexed = false;
}

void CTzString::IndexFrom(std::size_t pos) const {
    for (;;) {
        const tz::LineBounds line = tz::LineAt(m_text, pos);
        m_lineIndex.push_back({line.begin, line.end, line.next});
        // A line without an ending is the last; the text after a final
        // ending is the empty remainder GetLine still reads.
        if (line.next == line.end) return;
        pos = line.next;
    }
}

const std::vector<CTzString::LineSpan>& CTzString::Lines() const {
    if (!m_indexed) {
        m_lineIndex.clear();
        if (!m_text.empty()) IndexFrom(0);
        m_indexed = true;
    }
    return m_lineIndex;
}

void CTzString::AppendToIndex() const {
    if (!m_indexed) return;
    // The appended text may only complete the ending of the line before the
    // last one; every line before that keeps its place.
    std::size_t from = 0;
    for (int drop = 0; drop < 2 && !m_lineIndex.empty(); ++drop) {
        from = m_lineIndex.back().begin;
        m_lineIndex.pop_back();
    }
    IndexFrom(from);
}

// ---------------------------------------------------------------- lines

const std::string* CTzString::GetLine(int n) {
    ++m_nGetLine;
    if (n <= 0 || m_text.empty()) return nullptr;
    const std::vector<LineSpan>& lines = Lines();
    if (static_cast<std::size_t>(n) > lines.size()) return nullptr;  // the text ended before line n
    return &TakeLine(lines[n - 1].begin, lines[n - 1].end);
}

const std::string& CTzString::GetLineText(int n) {
    if (!GetLine(n)) m_line.clear();
    return m_line;
}

const std::string* CTzString::GetNextLine(std::size_t& offset) {
    ++m_nNextLine;
    if (offset >= m_text.size()) {
        offset = 0;
        return nullptr;
    }
    const tz::LineBounds line = tz::LineAt(m_text, offset);
    TakeLine(line.begin, line.end);
    offset = line.next;
    return &m_line;
}

int CTzString::CountLines() {
    ++m_nCountLines;
    return LineTotal();
}

int CTzString::LineTotal() const {
    const std::vector<LineSpan>& lines = Lines();
    // The empty remainder after a final ending is read but not counted.
    return static_cast<int>(lines.size()) - (tz::EndsWithLineBreak(m_text) ? 1 : 0);
}

std::ptrdiff_t CTzString::FindLine(int n, std::size_t& length) const {
    length = 0;
    const std::vector<LineSpan>& lines = Lines();
    if (n <= 0 || static_cast<std::size_t>(n) > lines.size()) return -1;
    const LineSpan& line = lines[static_cast<std::size_t>(n) - 1];
    length = line.end - line.begin;
    return static_cast<std::ptrdiff_t>(line.begin);
}

bool CTzString::AppendTerminated(const std::string& line) {
    std::string piece = line;
    if (!m_text.empty() && !tz::EndsWithLineBreak(m_text)) piece.insert(0, kCrLf);
    if (!EndsWith(line, kCrLf)) piece += kCrLf;
    tz::SpliceLines(m_text, m_text.size(), 0, std::move(piece));
    // An append keeps the index of the lines before it.
    ++m_textVersion;
    AppendToIndex();
    return true;
}

bool CTzString::InsertLine(const std::string& line, int n) {
    ++m_nInsert;
    if (n <= 0) return false;
    if (n > LineTotal()) return AppendTerminated(line);
    const LineSpan at = Lines()[static_cast<std::size_t>(n) - 1];
    tz::SpliceLines(m_text, at.begin, 0, EndsWith(line, kCrLf) ? line : line + kCrLf);
    TextChanged();
    return true;
}

bool CTzString::DeleteLine(int n) {
    ++m_nDelete;
    m_line.clear();
    // The empty remainder after a final ending is not a line that can go.
    if (n <= 0 || n > LineTotal()) return false;
    const LineSpan at = Lines()[static_cast<std::size_t>(n) - 1];
    tz::SpliceLines(m_text, at.begin, at.next - at.begin, std::string());
    TextChanged();
    return true;
}

bool CTzString::ReplaceLine(const std::string& line, int n) {
    ++m_nReplace;
    // The line may be the current line or lie in the text, both of which
    // the delete changes.
    const std::string replacement = line;
    DeleteLine(n);
    return InsertLine(replacement, n);
}

bool CTzString::StoreCurrentLine(int n) { return ReplaceLine(m_line, n); }

bool CTzString::AppendLine(const std::string& line) {
    if (line.empty()) return false;
    return AppendTerminated(line);
}

void CTzString::Clear() {
    m_text.clear();
    TextChanged();
    m_line.clear();
    m_field = 0;
}

// ---------------------------------------------------------------- fields

const std::string* CTzString::GetField(int n) {
    ++m_nGetField;
    if (n <= 0 || m_line.empty()) return nullptr;
    std::size_t length = 0;
    std::ptrdiff_t offset = FindField(n, length);
    if (offset < 0) {
        m_field = 0;
        return &m_noField;
    }
    // The deque grows at its end only, so the fields fetched before keep
    // their place.
    if (m_fields.size() < static_cast<std::size_t>(n)) m_fields.resize(n);
    std::string& field = m_fields[n - 1];
    field = Trimmed(m_line, offset, offset + length);
    m_field = static_cast<std::size_t>(n);
    return &field;
}

int CTzString::CountFields() const {
    int n = 0;
    for (std::size_t pos = m_line.find(kFieldSep); pos != std::string::npos; pos = m_line.find(kFieldSep, pos + 2))
        ++n;
    return n;
}

std::ptrdiff_t CTzString::FindField(int n, std::size_t& length) const {
    return FindSegment(m_line, n, kFieldSep, length);
}

bool CTzString::InsertField(const std::string& value, int n) {
    if (n <= 0) return false;
    std::string field = EndsWith(value, kFieldSep) ? value : value + kFieldSep;
    if (!m_line.empty() && !EndsWith(m_line, kFieldSep)) m_line += kFieldSep;
    int count = CountFields();
    if (n > count) {
        for (int i = count + 1; i < n; ++i) m_line += kFieldSep;
        m_line += field;
        return true;
    }
    std::size_t length = 0;
    std::ptrdiff_t offset = FindField(n, length);
    if (offset < 0) return false;
    m_line.insert(static_cast<std::size_t>(offset), field);
    return true;
}

bool CTzString::DeleteField(int n) {
    m_field = 0;
    std::size_t length = 0;
    std::ptrdiff_t offset = FindField(n, length);
    if (offset < 0 || static_cast<std::size_t>(offset) >= m_line.size()) return false;
    ErasePiece(m_line, static_cast<std::size_t>(offset), length, kFieldSep);
    return true;
}

bool CTzString::SetField(const std::string& value, int n) {
    ++m_nSetField;
    DeleteField(n);
    return InsertField(value, n);
}

// ---------------------------------------------------------------- items

const std::string& CTzString::GetItem(int n) {
    m_line.clear();
    if (n <= 0) return m_line;
    if (n > CountItems()) {
        TzLog("DDE101 Get Sub String length error.", 2);
        return m_line;
    }
    std::size_t length = 0;
    std::ptrdiff_t offset = FindSegment(m_text, n, std::string(1, m_delimiter), length);
    return TakeLine(static_cast<std::size_t>(offset), static_cast<std::size_t>(offset) + length);
}

const std::string& CTzString::GetSubString(int n) { return CTzString::GetItem(n); }

bool CTzString::CopyItem(std::string& item, int n) {
    item = GetItem(n);
    return !item.empty();
}

int CTzString::CountItems() const {
    if (m_text.empty()) return 0;
    int n = 0;
    for (char c : m_text) n += c == m_delimiter;
    return m_text.back() == m_delimiter ? n : n + 1;
}

// ---------------------------------------------------------------- utilities

std::ptrdiff_t CTzString::FindSegment(const std::string& text, int n, const std::string& separator,
                                      std::size_t& length) {
    length = 0;
    if (n <= 0 || separator.empty()) return -1;
    std::size_t pos = 0;
    for (int i = 1; i < n; ++i) {
        std::size_t found = text.find(separator, pos);
        if (found == std::string::npos) return -1;
        pos = found + separator.size();
    }
    std::size_t end = text.find(separator, pos);
    length = (end == std::string::npos ? text.size() : end) - pos;
    return static_cast<std::ptrdiff_t>(pos);
}

bool CTzString::EndsWith(const std::string& text, const std::string& suffix) {
    return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool CTzString::ExpandTabs(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\t') {
            out += c;
            continue;
        }
        std::size_t lineStart = out.find_last_of("\r\n");
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        do out += ' ';
        while ((out.size() - lineStart) % 4 != 0);
    }
    text.swap(out);
    return true;
}

void CTzString::NormalizeBlanks() {
    std::string out;
    out.reserve(m_text.size());
    for (char c : m_text) {
        if (c == '~') continue;
        if (c == '\r' || c == '\n' || c == '\t' || c == '^') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    m_text = tz::Trimmed(out);
    TextChanged();
}

void CTzString::WrapLine(std::string& out, std::string_view text) const {
    constexpr std::size_t kWidth = 80;
    const std::size_t indent = m_text.size();
    bool first = true;
    while (!text.empty()) {
        const std::size_t width = first ? kWidth : (indent < kWidth ? kWidth - indent : 1);
        const std::size_t brk = text.find_first_of("\r\n");
        std::size_t cut = 0, skip = 0;
        if (brk != std::string_view::npos && brk <= width) {
            cut = brk;
            skip = (text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1;
        } else {
            cut = std::min(width, text.size());
            if (cut == width && cut < text.size()) {
                for (std::size_t k = cut; k >= 1; --k) {
                    if (text[k] == ' ') {
                        cut = k + 1;
                        break;
                    }
                }
                if (first && cut == indent) cut = width;
            }
        }
        out.append(text.substr(0, cut));
        out += "\r\n";
        text.remove_prefix(cut + skip);
        if (!text.empty()) out += m_text;
        first = false;
    }
}

void CTzString::AddQuotes() {
    if (m_text.find(' ') == std::string::npos) return;
    if (m_text.front() != '"') m_text.insert(m_text.begin(), '"');
    if (m_text.back() != '"') m_text += '"';
    TextChanged();
}

void CTzString::RemoveQuotes() {
    if (m_text.find('"') == std::string::npos) return;
    if (m_text.front() == '"') m_text.erase(0, 1);
    if (!m_text.empty() && m_text.back() == '"') m_text.pop_back();
    TextChanged();
}

// ---------------------------------------------------------------- CTzStr

bool CTzStr::SplitBracketed(std::string& a, std::string& b, std::string& c) const {
    b.clear();
    c.clear();
    std::size_t open = find(" [");
    if (open == npos) {
        a = *this;
        return true;
    }
    a = substr(0, open);
    c = substr(open + 2);
    std::size_t dash = c.find(" - ");
    if (dash != npos) {
        b = c.substr(0, dash);
        c.erase(0, dash + 3);
    }
    std::size_t close = c.find(']');
    if (close != npos) c.erase(close);
    return true;
}

bool CTzStr::SplitFirstWord(std::string& first, std::string& rest) const {
    std::size_t blank = find(' ');
    if (blank == npos) {
        first = *this;
        rest.clear();
        return false;
    }
    first = substr(0, blank);
    rest = substr(blank + 1);
    return !first.empty();
}

void CTzStr::DisplayStrSizes() const {
    TzLog("DDS101 nDataLen = " + std::to_string(size()) + ", nBufLen = " + std::to_string(capacity()), 31);
}

// ---------------------------------------------------------------- free helpers

namespace {

std::string_view TrimmedView(std::string_view text) {
    while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool SplitPersonName(std::string_view name, TzPersonNameParts& parts) {
    parts = {};
    const std::string_view text = TrimmedView(name);
    if (text.empty()) return false;

    std::string_view given;
    if (const std::size_t comma = text.find(','); comma != std::string_view::npos) {
        parts.last = TrimmedView(text.substr(0, comma));
        std::string_view rest = text.substr(comma + 1);
        if (const std::size_t second = rest.find(','); second != std::string_view::npos) {
            parts.suffix = TrimmedView(rest.substr(0, second));
            rest.remove_prefix(second + 1);
        }
        given = TrimmedView(rest);
    } else if (const std::size_t blank = text.find_last_of(" \t"); blank == std::string_view::npos) {
        parts.last = text;
    } else {
        parts.last = text.substr(blank + 1);
        given = TrimmedView(text.substr(0, blank));
    }
    // "First Middle Middle": the first word and the rest.
    if (const std::size_t blank = given.find(' '); blank == std::string_view::npos) {
        parts.first = given;
    } else {
        parts.first = given.substr(0, blank);
        parts.middle = TrimmedView(given.substr(blank));
    }
    return true;
}

bool SplitPersonName(const std::string& name, std::string& first, std::string& middle, std::string& last,
                     std::string& suffix) {
    TzPersonNameParts parts;
    const bool split = SplitPersonName(std::string_view(name), parts);
    first.assign(parts.first);
    middle.assign(parts.middle);
    last.assign(parts.last);
    suffix.assign(parts.suffix);
    return split;
}

double TopicIQ(int nodes, int pointers) {
    if (nodes == 0) return 0.0;
    // Integers first, wide enough that no count overflows.
    long long n = nodes;
    long long sum = n + pointers;
    long long square = n * n;
    return static_cast<double>(sum) / static_cast<double>(n) *
           (-0.00515 * static_cast<double>(square) + 5.35 * static_cast<double>(n) + 4.65515);
}

bool SplitCommandLine(const std::string& line, std::string& program, std::string& arguments) {
    program.clear();
    arguments.clear();
    std::string text = tz::Trimmed(line);
    if (text.empty()) return false;
    if (text.front() != '"') {
        std::size_t blank = text.find(' ');
        if (blank == std::string::npos) {
            program = text;
            return false;
        }
        program = text.substr(0, blank);
        arguments = text.substr(blank + 1);
        return true;
    }
    std::size_t close = text.find('"', 1);
    if (close == std::string::npos) {
        program = "\"";
        arguments = text.substr(1);
        return false;
    }
    program = text.substr(0, close + 1);
    std::size_t args = text.find_first_not_of(' ', close + 1);
    if (args != std::string::npos) arguments = text.substr(args);
    return true;
}
