#include "tz/kb/TopicFormat.h"

#include <array>
#include <climits>
#include <strings.h>

#include "TopicLineSplit.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Text.h"

namespace tz {
namespace {

constexpr std::array<TopicKeyword, 19> kKeywords{{
    {TopicStmt::Start, ";start(", 7, 0, false},
    {TopicStmt::End, ";end(", 5, 0, false},
    {TopicStmt::Title, ";title()", 8, 0, false},
    {TopicStmt::BDate, ";bdate:", 7, 0, false},
    {TopicStmt::CDate, ";cdate:", 7, 0, false},
    {TopicStmt::Access, ";access(", 8, 0, false},
    {TopicStmt::Author, ";author:", 8, 0, false},
    {TopicStmt::Copyright, ";copyright:", 11, 0, false},
    {TopicStmt::Editor, ";editor:", 8, 0, false},
    {TopicStmt::Indxf, ";indxf()", 9, 0, true},
    {TopicStmt::Cursor, ";cursor(", 8, 0, false},
    {TopicStmt::SecLvl, ";seclvl(", 8, 0, false},
    {TopicStmt::Status, ";status:", 8, 0, false},
    {TopicStmt::Win, ";win()", 6, 0, true},
    {TopicStmt::File, ";file()", 8, TZPTR_FILE, true},
    {TopicStmt::Dbf, ";dbf()", 7, TZPTR_DBF, true},
    {TopicStmt::Htm, ";htm()", 7, TZPTR_HTM, true},
    {TopicStmt::Run, ";run()", 7, TZPTR_RUN, true},
    {TopicStmt::Show, ";show()", 8, TZPTR_SHOW, true},
}};

// For each ASCII byte, the keywords (bit n: kKeywords[n]) whose second
// letter it is in either case.
constexpr uint32_t kAllKeywords = (uint32_t(1) << kKeywords.size()) - 1;
constexpr std::array<uint32_t, 128> kKeywordsBySecond = [] {
    std::array<uint32_t, 128> table{};
    for (size_t n = 0; n < kKeywords.size(); ++n) {
        const char letter = kKeywords[n].keyword[1];
        table[static_cast<unsigned char>(letter)] |= uint32_t(1) << n;
        if (letter >= 'a' && letter <= 'z') table[static_cast<unsigned char>(letter - 'a' + 'A')] |= uint32_t(1) << n;
    }
    return table;
}();
static_assert(kKeywords.size() <= 32);

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::vector<std::string> ReadTopicLines(std::string_view bytes) {
    std::vector<std::string> lines;
    detail::TopicLineSplitter split(bytes);
    detail::TopicLineSpan spans[detail::TopicLineSplitter::kBatch + 1];
    while (const size_t count = split.Next(spans))
        for (size_t k = 0; k < count; ++k) lines.emplace_back(bytes.substr(spans[k].offset, spans[k].length));
    return lines;
}

void AppendTopicLine(std::string& out, std::string_view line) {
    out += line;
    if (!(line.size() == 1 && line[0] == kTopicEof)) out += "\r\n";
}

std::string WriteTopicLines(std::span<const std::string> lines) {
    size_t total = 0;
    for (const auto& l : lines) total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines) AppendTopicLine(out, l);
    return out;
}

std::span<const TopicKeyword> TopicKeywords() { return kKeywords; }

const TopicKeyword* MatchStatement(std::string_view line, unsigned pointerMask) {
    if (line.size() < 2 || line[0] != ';') return nullptr;  // every keyword is longer
    // An ASCII second byte rules out every keyword whose second letter it is
    // not in either case, without the case-blind compare; the others are
    // tried in table order.
    const auto second = static_cast<unsigned char>(line[1]);
    for (uint32_t left = second < 0x80 ? kKeywordsBySecond[second] : kAllKeywords; left != 0; left &= left - 1) {
        const TopicKeyword& k = kKeywords[static_cast<size_t>(__builtin_ctz(left))];
        if (!tz::StartsWithNoCase(line, k.keyword)) continue;
        if (k.pointerKind != 0 && k.stmt != TopicStmt::Show && !(pointerMask & k.pointerKind)) return nullptr;
        return &k;
    }
    return nullptr;
}

TopicLineKind ClassifyLine(std::string_view line, unsigned pointerMask) {
    if (line.empty() || line[0] != ';') return TopicLineKind::Text;
    return MatchStatement(line, pointerMask) ? TopicLineKind::Statement : TopicLineKind::Ignored;
}

bool IsStartLine(std::string_view line) { return tz::StartsWithNoCase(line, kKeywords[0].keyword); }
bool IsEndLine(std::string_view line) { return tz::StartsWithNoCase(line, kKeywords[1].keyword); }
bool IsSeparatorLine(std::string_view line) { return line.starts_with(";==="); }

std::optional<std::string> ParenArgument(std::string_view line, size_t offset) {
    size_t close = line.rfind(')');
    if (close == std::string_view::npos || close < offset) return std::nullopt;
    return std::string(line.substr(offset, close - offset));
}

int ParseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

std::string RenderPointer(uint8_t kind, std::string_view first, std::string_view second) {
    std::string line;
    switch (kind & TZPTR_KINDS) {
    case TZPTR_HTM: line = ";htm()"; break;
    case TZPTR_DBF: line = ";dbf()"; break;
    case TZPTR_RUN: line = ";run()"; break;
    case TZPTR_SHOW: line = ";show()"; break;
    default: line = ";file()"; break;
    }
    line += ' ';
    line += first;
    if (!second.empty()) {
        line += ' ';
        line += second;
    }
    return line;
}

std::string RenderStatus(std::string_view status) { return ";status:" + std::string(status); }
std::string RenderIndxf(std::string_view indexText) { return ";indxf() " + std::string(indexText); }
std::string RenderBDate(std::string_view date) { return ";bdate:" + std::string(date); }
std::string RenderTitle(std::string_view title) { return ";title() " + std::string(title); }
std::string RenderCopyright(std::string_view copyright) { return ";copyright: " + std::string(copyright); }
std::string RenderAuthor(std::string_view author) { return ";author:" + std::string(author); }
std::string RenderAccess(std::string_view rule) { return ";access(" + std::string(rule) + ")"; }
std::string RenderSecLvl(int8_t level) { return ";seclvl(" + std::to_string(level) + ")"; }

std::string RenderEditor(std::string_view name, std::string_view first, std::string_view last) {
    return ";editor:" + std::string(name) + " [" + std::string(first) + " - " + std::string(last) + "]";
}

std::string RenderCDate(std::string_view date) { return ";cdate:" + std::string(date); }
std::string RenderCursor(int position) { return ";cursor(" + std::to_string(position) + ")"; }

char NormalAutoWrap(char letter) {
    if (letter == 'Y' || letter == 'y') return 'Y';
    if (letter == 'N' || letter == 'n') return 'N';
    return ' ';
}

std::string RenderWin(char autowrap) { return std::string(";win() autowrap=") + NormalAutoWrap(autowrap); }

std::string SplitLongLine(std::string& line, int& length) {
    if (line.size() < 78) return {};
    size_t cut = 78;
    for (size_t i = 76; i >= 1; --i) {
        if (line[i] == ' ') {
            cut = i + 1;
            break;
        }
    }
    std::string first = line.substr(0, cut);
    line.erase(0, cut);
    length = static_cast<int>(line.size());
    return first;
}

std::string NotesFileName(std::time_t when) {
    std::tm tm = LocalTime(when);
    char letter = (tm.tm_mon >= 0 && tm.tm_mon < 12) ? static_cast<char>('A' + tm.tm_mon) : ' ';
    return "Notes" + FormatTime("%y", when) + letter + ".htx";
}

}  // namespace tz
