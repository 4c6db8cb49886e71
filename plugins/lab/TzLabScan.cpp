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

// Whether `line` holds `word` (lower case) at `at`, in any case.
bool WordAt(std::string_view line, size_t at, std::string_view word) {
    if (line.size() - at < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (tz::FoldAscii(line[at + i]) != word[i]) return false;
    return true;
}
}  // namespace

void TzCountLine(std::string_view line, TzStatementCounts& counts) {
    // Every statement begins with ';': only the places after one are
    // compared, in any case, so the line is neither copied nor folded.
    constexpr std::string_view kStart = ";start(";
    bool start = false, file = false, title = false, bdate = false;
    for (size_t at = line.find(';'); at != std::string_view::npos; at = line.find(';', at + 1)) {
        // The first ";start(" has the most text after it: when no ')'
        // follows it, none follows a later one either.
        if (!start && WordAt(line, at, kStart)) {
            start = true;
            if (line.find(')', at + kStart.size()) != std::string_view::npos) ++counts.starts;
        }
        if (!file && WordAt(line, at, ";file()")) file = true;
        if (!title && WordAt(line, at, ";title()")) title = true;
        if (!bdate && WordAt(line, at, ";bdate:")) bdate = true;
    }
    counts.files += file;
    counts.titles += title;
    counts.bdates += bdate;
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
            if (Lower(line, buffer).find(pattern) != std::string_view::npos) hit.lines.push_back(number);
        });
        if (opened && !hit.lines.empty()) hits.push_back(std::move(hit));
    }
    return hits;
}
