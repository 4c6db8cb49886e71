// BibTeX entries as references: the entry type as the reference type, each
// field in the reference field of the same meaning, with the import's
// cleaning, and the size check against a record length. Without windows.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "TzBibParser.h"
#include "tz/core/TzRefDll.h"

namespace tzbib {

// The import options (profile section "Import"); the defaults are those of a
// profile that holds none.
struct ImportOptions {
    bool normalize = true;      // every value: tabs to blanks, runs collapsed, trimmed
    bool removeMarkUp = false;  // as normalize, and every brace dropped
    bool removeCRLF = true;     // the abstract on one line
    bool convertComma = true;   // keywords: commas to semicolons
    bool convertAnd = true;     // authors and editors: the word "and" to "; "
    bool addDKWIfNone = true;   // no keywords: the default keyword
    bool addDKWToAll = false;   // the default keyword after every reference's own
    bool allToTree = true;      // each keyword filed in the keyword tree
    bool dkwToTree = false;     // only the default keyword filed (before allToTree)
    std::string defaultKW = "Need to review";
};

using RefTexts = std::array<std::string, kRefFieldCount>;

// Indexes into RefTexts of the fields the import treats apart.
inline constexpr int kTypeText = 0, kKeyText = 1, kTitleText = 2, kAuthorText = 3, kYearText = 4,
                     kLanguageText = 6, kKeywordsText = 7, kAbstractText = 8, kNotesText = 9, kEditorText = 14, kJournalText = 15,
                     kReportTypeText = 17;

// The entry's texts. False when its type is none the import knows (the type
// text is then kept as written). A field with no reference field of its own
// is kept as a line "name = {value}" at the end of the notes; so are a date
// or journal title that the year or journal do not hold as written, and the
// type or report type of a thesis (whose report type names the thesis).
// What the mapping changes for good is added to `changes`, one text each: an
// entry type merged into another, the key field over the citation key, an
// earlier field that a later one of the same reference field replaced,
// commas in the keywords.
bool FillTexts(const Entry& entry, const ImportOptions& options, RefTexts& texts,
               std::vector<std::string>* changes = nullptr);

// The keywords with the default keyword as the options ask.
std::string WithDefaultKeyword(const std::string& keywords, const ImportOptions& options);

// The bytes the record codec stores for these texts; they fit a record of
// length L when the size plus 13 is at most L and the size at most 7563.
size_t EncodedSize(const RefTexts& texts);
bool FitsRecord(const RefTexts& texts, size_t recordLength);
// Makes the texts fit by dropping the fields kept at the end of the notes,
// the last first, as few as needed; their names (in file order) go to
// `dropped`. False, with the texts unchanged and nothing dropped, when they
// do not fit without any of those fields.
bool FitByDroppingKept(RefTexts& texts, size_t recordLength, std::vector<std::string>& dropped);

// The cleaning operations.
std::string CollapseBlanksIn(std::string_view text);        // every white space, trimmed
std::string CollapseTabsAndBlanks(std::string_view text);   // line breaks kept, trimmed
std::string RemoveBraces(std::string_view text);            // as above without "{" and "}"
std::string AndsToSemicolons(std::string_view text);        // " and " outside braces, any case
std::string CommasToSemicolons(std::string_view text);      // then trimmed

}  // namespace tzbib
