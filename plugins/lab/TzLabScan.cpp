#include "TzLabScan.h"

#include <algorithm>
#include <cctype>

#include "tz/platform/Text.h"

namespace {
// The line in lower case, in a buffer kept between calls.
std::string_view Lower(std::string_view line, std::string& buffer) {
    buffer.resize(line.size());
    std::transform(line.begin(), line.end(), buffer.begin(), tz::FoldAscii);
    return buffer;
}

bool Holds(std::string_view line, std::string_view pattern) { return line.find(pattern) != std::string_view::npos; }

// A quick test before lower-casing: every statement holds a ';'.
bool MayHoldStatement(std::string_view line) { return line.find(';') != std::string_view::npos; }
}  // namespace

void TzCountLine(std::string_view line, TzStatementCounts& counts) {
    if (!MayHoldStatement(line)) return;
    thread_local std::string buffer;
    const std::string_view low = Lower(line, buffer);
    constexpr std::string_view kStart = ";start(";
    // The first ";start(" has the most text after it: when no ')' follows
    // it, none follows a later one either.
    if (size_t at = low.find(kStart); at != std::string_view::npos && low.find(')', at + kStart.size()) != std::string_view::npos)
        ++counts.starts;
    if (Holds(low, ";file()")) ++counts.files;
    if (Holds(low, ";title()")) ++counts.titles;
    if (Holds(low, ";bdate:")) ++counts.bdates;
}

bool TzCountStatements(const std::string& path, TzStatementCounts& counts) {
    TzStatementCounts local;
    if (!TzForEachLine(path, [&](std::string_view line) { TzCountLine(line, local); })) return false;
    counts = local;
    return true;
}

std::vector<TzPhraseHit> TzScanPhrase(const std::vector<std::string>& paths, const std::string& phrase) {
    std::vector<TzPhraseHit> hits;
    if (phrase.empty()) return hits;
    std::string lowPhrase;
    const std::string pattern(Lower(phrase, lowPhrase));
    const auto first = static_cast<unsigned char>(pattern[0]);
    const bool firstIsAlpha = std::isalpha(first) != 0;
    const char firstUpper = static_cast<char>(std::toupper(first));
    std::string buffer;
    for (const std::string& path : paths) {
        TzPhraseHit hit{path, {}};
        size_t number = 0;
        const bool opened = TzForEachLine(path, [&](std::string_view line) {
            ++number;
            // Lower-case only the lines that can hold the phrase's first character.
            if (line.find(static_cast<char>(first)) == std::string_view::npos &&
                (!firstIsAlpha || line.find(firstUpper) == std::string_view::npos))
                return;
            if (Holds(Lower(line, buffer), pattern)) hit.lines.push_back(number);
        });
        if (opened && !hit.lines.empty()) hits.push_back(std::move(hit));
    }
    return hits;
}
