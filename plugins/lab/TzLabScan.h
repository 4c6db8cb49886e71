// The scan engine of the read-all-files reports: reads topic files with
// large buffered reads, one file at a time, and matches lower-case patterns
// against whole lines without regard to case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The four mark-up statements a read-all-files report counts, as numbers of
// lines. A line counts once however often it holds the statement.
struct TzStatementCounts {
    size_t starts = 0;  // ";start(" with a ')' somewhere after it on the line
    size_t files = 0;   // ";file()"
    size_t titles = 0;  // ";title()"
    size_t bdates = 0;  // ";bdate:"

    TzStatementCounts& operator+=(const TzStatementCounts& o) {
        starts += o.starts;
        files += o.files;
        titles += o.titles;
        bdates += o.bdates;
        return *this;
    }
};

// Calls `onLine` for every line of the file (without its LF; a CR before it
// stays), reading in large blocks; the memory used is one block plus the
// longest line. False when the file cannot be opened.
template <class OnLine>
bool TzForEachLine(const std::string& path, OnLine&& onLine);

// Counts the statements of one line (any case).
void TzCountLine(std::string_view line, TzStatementCounts& counts);
// Counts the statements of a topic file; false (and no counts) when it
// cannot be opened.
bool TzCountStatements(const std::string& path, TzStatementCounts& counts);

// One file that holds a phrase: its path and the 1-based numbers of the
// lines that hold it.
struct TzPhraseHit {
    std::string path;
    std::vector<size_t> lines;
};
// The files among `paths` (in that order) whose lines hold `phrase` without
// regard to case; files that cannot be opened are skipped. An empty phrase
// finds nothing.
std::vector<TzPhraseHit> TzScanPhrase(const std::vector<std::string>& paths, const std::string& phrase);

// ---- implementation of the template ----
#include <cstdio>
#include <memory>

template <class OnLine>
bool TzForEachLine(const std::string& path, OnLine&& onLine) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    constexpr size_t kBlock = 1 << 18;
    std::unique_ptr<char[]> block(new char[kBlock]);
    std::string carry;  // the start of a line that runs past the block
    size_t got;
    while ((got = std::fread(block.get(), 1, kBlock, f)) > 0) {
        std::string_view rest(block.get(), got);
        for (size_t lf; (lf = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(lf + 1)) {
            if (carry.empty()) {
                onLine(rest.substr(0, lf));
            } else {
                carry.append(rest.data(), lf);
                onLine(std::string_view(carry));
                carry.clear();
            }
        }
        carry.append(rest.data(), rest.size());
    }
    std::fclose(f);
    if (!carry.empty()) onLine(std::string_view(carry));
    return true;
}
