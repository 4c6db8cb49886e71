// References as BibTeX entries, written so that other tools read them and the
// reader of this library (TzBibParser.h, TzBibRecord.h) reads them back to the
// same reference texts. Without windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "TzBibParser.h"
#include "TzBibRecord.h"

namespace tzbib {

struct ExportOptions {
    bool abstract = true;  // write the abstract
    bool notes = true;     // write the notes (and the fields kept in them)
};

// A stored value as the text between the braces of "name={...}": the LaTeX
// specials "&", "%", "#" and "_" (and a "$" that opens no math) escaped, an
// unbalanced brace written as \textbraceleft{} or \textbraceright{} (the
// reader counts every brace, escaped or not; a backslash before one as
// \textbackslash{}), an "@" that begins a line (after blanks) as "{@}" so that
// it starts no entry, math between two "$" and commands left as stored, other
// text as it is (UTF-8).
std::string EscapeValue(std::string_view value);

// The reference key as a citation key: blanks, control characters and
// ",={}\"#%", which end a key or break the entry, each replaced by "_". The
// key of a comment, which the reader takes as written up to its first comma,
// has only its commas and braces replaced.
std::string CitationKey(std::string_view key, bool comment = false);
// The citation key FormatEntry writes for the texts.
std::string CitationKey(const RefTexts& texts);

// The entry type of a reference type: the standard BibTeX name where there is
// one ("techreport", or the report type when that names a thesis;
// "unpublished", "inproceedings", "article" ...), else the type as stored.
std::string EntryType(const RefTexts& texts);

// An author or editor list as stored by the import ("A; B") joined with
// " and " (semicolons inside braces stay).
std::string JoinNames(std::string_view names);

// The notes split into the text before the "name = {value}" lines that the
// import keeps at their end, and those lines as fields. Notes without such
// lines come back whole with no field.
std::string SplitNotes(std::string_view notes, std::vector<Field>& kept);

// One entry: "@type{key", then for each non-empty field "," CR LF name "={"
// value "}", a lone "," when there is none, then "}" CR LF CR LF. The
// language "English" (any case) is not written. A reference key that is not
// its own citation key (CitationKey) is written whole in a last field "key".
std::string FormatEntry(const RefTexts& texts, const ExportOptions& options);

}  // namespace tzbib
