// The generator of benchmark reference files: a .Ref of a number of
// references from a seed, written through the record core (the codec and
// the file layout of the reference plug-in), so the same count, seed and
// record length give the same bytes everywhere.
//
// References are numbered from 101; each has a type, a reference key
// ("Surname:Year" and a letter), a title of three to seven words, one to
// three authors ("Surname, Given"), a year from 1950 to 2024, one to four
// keywords separated by ';', a publisher and, for articles, a journal. The
// words come from this generator's own lists. Every 50th reference is
// marked and every 97th deleted.
#pragma once

#include <cstdint>
#include <string>

struct TzRefGenOptions {
    int records = 1000;
    uint64_t seed = 1;
    uint32_t recordLength = 1024;
};

// Writes the file at a native path; false when it cannot be written.
bool TzRefGenerate(const TzRefGenOptions& options, const std::string& nativePath);

// A word that the generator puts into titles (about one title in twelve)
// and an author surname part, for searches.
inline constexpr const char* kTzRefGenTitleWord = "garden";
inline constexpr const char* kTzRefGenAuthorWord = "smith";

// A BibTeX file of a number of entries from a seed, for the import: the file
// starts with an "@string" macro per journal; of the other entries one in
// four is an article whose journal is such a macro, one in five has a first
// author with a LaTeX accent ("M{\\"u}ller"), one in ten is an
// inproceedings with a crossref to one of the proceedings entries (one per
// fifty entries, written last), and one in four has an abstract of about
// 1,500 bytes over two lines. Every entry fits a record of 4,000 bytes.
struct TzBibGenOptions {
    int entries = 1000;
    uint64_t seed = 1;
};

// Writes the file at a native path; false when it cannot be written.
bool TzRefGenerateBib(const TzBibGenOptions& options, const std::string& nativePath);
