// BibTeX entries as reference texts.
#include "TzBibRecord.h"

#include <cstring>

#include "TzBibWriter.h"
#include <string_view>

#include "tz/platform/Text.h"

namespace tzbib {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Blanks (and with lineBreaks, CR and LF too) collapse to one blank; braces
// dropped with dropBraces; trimmed.
std::string Collapse(std::string_view s, bool lineBreaks, bool dropBraces) {
    std::string out;
    for (char c : s) {
        if (dropBraces && (c == '{' || c == '}')) continue;
        const bool blank = c == ' ' || c == '\t' || c == '\f' || c == '\v' || (lineBreaks && (c == '\r' || c == '\n'));
        if (!blank) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return tz::Trimmed(out);
}

struct TypeMap {
    const char* bib;
    const char* ref;
};
constexpr TypeMap kTypes[] = {
    {"article", "Article"},     {"book", "Book"},           {"inbook", "Book"},          {"booklet", "Booklet"},
    {"manual", "Manual"},       {"paper", "Paper"},         {"incollection", "Paper"},   {"inproceedings", "Paper"},
    {"proceedings", "Paper"},   {"conference", "Paper"},    {"techrpt", "TechRpt"},      {"report", "TechRpt"},
    {"techreport", "TechRpt"},  {"unpub", "UnPub"},         {"unpublished", "UnPub"},    {"misc", "UnPub"},
};

struct FieldMap {
    const char* bib;
    int index;
};
constexpr FieldMap kFields[] = {
    {"title", 2},         {"author", 3},         {"publisher", 13},    {"howpublished", 13}, {"address", 12},
    {"year", 4},          {"journal", 15},       {"volume", 19},       {"pages", 18},        {"month", 5},
    {"booktitle", 16},    {"language", 6},       {"keywords", 7},      {"abstract", 8},      {"notes", 9},
    {"note", 9},          {"contents", 9},       {"refersto", 10},     {"referencedby", 11}, {"editor", 14},
    {"reporttype", 17},   {"series", 20},        {"number", 21},       {"isbn", 21},         {"edition", 22},
    {"chapter", 23},      {"organization", 24},  {"institution", 25},  {"school", 26},       {"location", 27},
    {"callnumber", 28},   {"annote", 9},         {"crossref", 10},     {"type", 17},         {"key", 1},
    {"email", 29},        {"url", 30},
};

int FieldIndex(const std::string& lowerName) {
    for (const FieldMap& f : kFields)
        if (lowerName == f.bib) return f.index;
    return -1;
}

// The reference type; false when the type is not known.
bool SetType(const Entry& entry, RefTexts& texts) {
    const std::string type = tz::Lowered(entry.type);
    if (type == "phdthesis" || type == "mastersthesis") {
        texts[kTypeText] = "TechRpt";
        texts[kReportTypeText] = entry.type;
        return true;
    }
    if (type == "comment") {
        texts[kTypeText] = entry.type;
        texts[kTitleText] = texts[kKeyText];
        return true;
    }
    for (const TypeMap& t : kTypes) {
        if (type == t.bib) {
            texts[kTypeText] = t.ref;
            return true;
        }
    }
    texts[kTypeText] = entry.type;
    return false;
}

// The cleaning every value gets, and then the field's own.
std::string Clean(std::string value, int index, const ImportOptions& options) {
    if (options.removeMarkUp) value = RemoveBraces(value);
    else if (options.normalize) value = CollapseTabsAndBlanks(value);
    switch (index) {
        case kTitleText:
            return CollapseBlanksIn(value);
        case kAuthorText:
        case kEditorText:
            value = CollapseBlanksIn(value);
            return options.convertAnd ? AndsToSemicolons(value) : value;
        case kKeywordsText:
            return options.convertComma ? CommasToSemicolons(value) : value;
        case kAbstractText:
            return options.removeCRLF ? CollapseBlanksIn(value) : value;
        default:
            return value;
    }
}

// The year of a date "2004-05-12" (or the date as written when it does not
// start with four digits).
std::string YearOf(const std::string& date) {
    if (date.size() >= 4 && std::strspn(date.c_str(), "0123456789") >= 4) return date.substr(0, 4);
    return date;
}

bool IsThesis(const std::string& lowerType) { return lowerType == "phdthesis" || lowerType == "mastersthesis"; }

// A field kept at the end of the notes, as the writer gives it back.
std::string KeptLine(const std::string& name, const std::string& value) { return name + " = {" + value + "}"; }

}  // namespace

bool FillTexts(const Entry& entry, const ImportOptions& options, RefTexts& texts, std::vector<std::string>* changes) {
    std::vector<std::string> none;
    std::vector<std::string>& changed = changes ? *changes : none;
    for (std::string& text : texts) text.clear();
    texts[kKeyText] = CollapseBlanksIn(entry.key);
    const bool known = SetType(entry, texts);
    const std::string type = tz::Lowered(entry.type);
    const bool thesis = IsThesis(type);
    if (known && !thesis && type != "comment" && type != tz::Lowered(EntryType(texts)))
        changed.push_back("type " + entry.type + " stored as " + texts[kTypeText]);
    std::vector<std::string> extra;  // fields without a reference field of their own
    std::array<const Field*, kRefFieldCount> from{};  // the field that filled each text
    const Field* journalTitle = nullptr;
    const Field* date = nullptr;
    for (const Field& field : entry.fields) {
        const std::string name = tz::Lowered(field.name);
        const int index = FieldIndex(name);
        const std::string value = Clean(field.value, index, options);
        if (index == kReportTypeText && thesis && tz::Lowered(value) != type) {
            // The report type names the thesis; its own kind stays a field.
            extra.push_back(KeptLine(field.name, value));
        } else if (index >= 0) {
            std::string& text = texts[size_t(index)];
            if (index == kKeyText && !value.empty() && value != text)
                changed.push_back("key field " + value + " replaced the citation key " + text);
            else if (from[size_t(index)] && !text.empty() && value != text)
                changed.push_back("field " + from[size_t(index)]->name + " replaced by " + field.name);
            if (index == kKeywordsText && options.convertComma && field.value.find(',') != std::string::npos)
                changed.push_back("commas in the keywords became semicolons");
            text = value;
            from[size_t(index)] = &field;
        } else if (name == "journaltitle") {
            journalTitle = &field;
        } else if (name == "date") {
            date = &field;
        } else {
            extra.push_back(KeptLine(field.name, Clean(field.value, -1, options)));
        }
    }
    // A journal title or date that the journal or year do not hold whole is
    // kept beside them.
    if (journalTitle) {
        const std::string value = Clean(journalTitle->value, kJournalText, options);
        if (texts[kJournalText].empty()) texts[kJournalText] = value;
        else if (value != texts[kJournalText]) extra.push_back(KeptLine(journalTitle->name, value));
    }
    if (date) {
        const std::string value = Clean(date->value, kYearText, options);
        if (texts[kYearText].empty()) texts[kYearText] = YearOf(value);
        if (value != texts[kYearText]) extra.push_back(KeptLine(date->name, value));
    }
    for (const std::string& line : extra) {
        std::string& notes = texts[kNotesText];
        if (!notes.empty()) notes += "\r\n";
        notes += line;
    }
    return known;
}

std::string WithDefaultKeyword(const std::string& keywords, const ImportOptions& options) {
    if ((options.addDKWToAll || options.addDKWIfNone) && keywords.empty()) return options.defaultKW;
    if (!options.addDKWToAll) return keywords;
    std::string out = keywords;
    if (out.back() != ';') out += ';';
    return out + " " + options.defaultKW;
}

size_t EncodedSize(const RefTexts& texts) {
    size_t size = 0;
    for (const std::string& text : texts) {
        size += text.size() + 2;
        // A separator inside a text is stored with a blank in it.
        for (size_t at = text.find("<>"); at != std::string::npos; at = text.find("<>", at + 2)) ++size;
    }
    return size;
}

bool FitsRecord(const RefTexts& texts, size_t recordLength) {
    const size_t size = EncodedSize(texts);
    return size + 13 <= recordLength && size <= 7563;
}

bool FitByDroppingKept(RefTexts& texts, size_t recordLength, std::vector<std::string>& dropped) {
    dropped.clear();
    if (FitsRecord(texts, recordLength)) return true;
    std::vector<Field> kept;
    const std::string before = SplitNotes(texts[kNotesText], kept);
    RefTexts trial = texts;
    while (!kept.empty()) {
        dropped.insert(dropped.begin(), kept.back().name);
        kept.pop_back();
        std::string& notes = trial[kNotesText];
        notes = before;
        for (const Field& field : kept) {
            if (!notes.empty()) notes += "\r\n";
            notes += KeptLine(field.name, field.value);
        }
        if (FitsRecord(trial, recordLength)) {
            texts = std::move(trial);
            return true;
        }
    }
    dropped.clear();
    return false;
}

std::string CollapseBlanksIn(std::string_view text) { return Collapse(text, true, false); }
std::string CollapseTabsAndBlanks(std::string_view text) { return Collapse(text, false, false); }
std::string RemoveBraces(std::string_view text) { return Collapse(text, false, true); }

std::string AndsToSemicolons(std::string_view text) {
    const std::string s = tz::Trimmed(text);
    std::string out;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '{') ++depth;
        if (c == '}' && depth > 0) --depth;
        if (depth == 0 && IsSpace(c) && i + 4 < s.size() && tz::Lowered(s.substr(i + 1, 3)) == "and" && IsSpace(s[i + 4])) {
            out += "; ";
            i += 4;
            while (i + 1 < s.size() && IsSpace(s[i + 1])) ++i;
            continue;
        }
        out += c;
    }
    return out;
}

std::string CommasToSemicolons(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == ',') c = ';';
    return tz::Trimmed(out);
}

}  // namespace tzbib
