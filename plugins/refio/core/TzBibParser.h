// The BibTeX reader of the reference import, without windows.
//
// It takes a .bib file as people write them: entries "@type{key, ...}" or
// "@type(key, ...)" with blanks and line breaks (CR LF, LF or CR) anywhere
// between tokens; values in braces (nested), in quotes (braces inside), bare
// numbers and macro names, joined with "#"; "@string" macros (with "jan" to
// "dec" predefined; an undefined one stays as its name and is reported); "@preamble" and text outside entries skipped; a
// "@comment" with a comma is an entry of its own, one without is skipped.
// Values come back decoded: LaTeX accents and escapes as UTF-8, other
// commands, escaped braces, "\\" and case-protecting braces as written. A file that is not valid
// UTF-8 is read as Latin-1; a UTF-8 byte-order mark is dropped.
//
// Every entry is either returned whole or reported with its line, key and
// reason, never returned in part. Reports of entries that are still returned
// (a duplicate key, a field given twice, an unknown crossref parent, an
// undefined macro) are marked stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tzbib {

// Bounds on what one file may ask of the reader. Over a limit the file (size)
// or the entry (the others) is reported and nothing of it is read.
struct Limits {
    size_t fileBytes = size_t(64) << 20;    // the whole file
    size_t entryBytes = size_t(1) << 20;    // one entry, "@" to its close
    int braceDepth = 64;                    // braces nested in one value
    size_t macroCount = 10000;              // "@string" definitions kept
    size_t valueBytes = size_t(256) << 10;  // one value after "#" and macros
};

struct Field {
    std::string name;   // as written
    std::string value;  // decoded UTF-8
};

struct Entry {
    int line = 0;      // of its "@", 1-based
    std::string type;  // as written, e.g. "Article"
    std::string key;   // the citation key, blanks collapsed
    // In file order; a field given twice keeps its later value at the place
    // of the first. Crossref parents' fields are already filled in.
    std::vector<Field> fields;

    // The value of the field of that name (without regard to case); null
    // when the entry has none.
    const std::string* Find(std::string_view name) const;
};

struct Problem {
    int line = 0;
    std::string key;     // empty when the entry had none yet
    std::string reason;
    bool stored = false;  // the entry is returned all the same
};

struct Result {
    std::vector<Entry> entries;    // in file order
    std::vector<Problem> problems; // in file order
    bool fileTooLarge = false;     // nothing was read
    bool anyEntry = false;         // the file held at least one "@type{"
};

// Reads a whole file's bytes.
Result Parse(std::string_view bytes, const Limits& limits = {});

// The bytes as UTF-8: a UTF-8 mark dropped, or Latin-1 converted when the
// bytes are not valid UTF-8.
std::string ToUtf8(std::string_view bytes);

// A field value with its LaTeX accents and escapes decoded to UTF-8 ("{\"u}",
// "\'e", "\c{c}", "\ss", "\&" ...) and "{@}" as "@". Braces that only held an
// accent go, but stay when they are the argument of a command before them
// ("\smash{\'E}" gives "\smash{É}"); other braces and commands stay as
// written, and so do "\{", "\}" and "\\".
std::string DecodeLatex(std::string_view text);

// "line N, key: reason" (or "line N: reason" without a key).
std::string FormatProblem(const Problem& problem);

}  // namespace tzbib
