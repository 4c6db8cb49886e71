// References as BibTeX entries.
#include "TzBibWriter.h"

#include <cstdint>
#include <cstring>

#include "tz/platform/Text.h"

namespace tzbib {
namespace {

// For each position of `value`, whether it is a brace without a partner.
std::vector<bool> UnbalancedBraces(std::string_view value) {
    std::vector<bool> lone(value.size(), false);
    std::vector<size_t> open;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '{') {
            open.push_back(i);
        } else if (value[i] == '}') {
            if (open.empty()) lone[i] = true;
            else open.pop_back();
        }
    }
    for (size_t i : open) lone[i] = true;
    return lone;
}

bool IsNameChar(char c) { return c > ' ' && !std::strchr("={}\",#%()'", c); }

// A run of "name = {value}" lines from `at` to the end of the notes, or false.
bool ReadKeptFields(std::string_view s, size_t at, std::vector<Field>& fields) {
    fields.clear();
    while (true) {
        size_t k = at;
        while (k < s.size() && IsNameChar(s[k])) ++k;
        if (k == at || s.substr(k, 4) != " = {") return false;
        Field field{std::string(s.substr(at, k - at)), {}};
        k += 4;
        int depth = 1;
        const size_t begin = k;
        for (; k < s.size() && depth > 0; ++k) {
            if (s[k] == '{') ++depth;
            else if (s[k] == '}') --depth;
        }
        if (depth != 0) return false;
        field.value = std::string(s.substr(begin, k - 1 - begin));
        fields.push_back(std::move(field));
        if (k == s.size()) return true;
        if (s.substr(k, 2) != "\r\n") return false;
        at = k + 2;
    }
}

struct Named {
    const char* name;
    int index;
};
// The fields after author and title, in the order written.
constexpr Named kWritten[] = {
    {"author", kAuthorText}, {"title", kTitleText},         {"year", kYearText},          {"month", 5},
    {"language", 6},         {"keywords", kKeywordsText},   {"abstract", kAbstractText},  {"notes", kNotesText},
    {"refersto", 10},        {"referencedby", 11},          {"address", 12},              {"publisher", 13},
    {"editor", kEditorText}, {"journal", kJournalText},     {"booktitle", 16},            {"reporttype", kReportTypeText},
    {"pages", 18},           {"volume", 19},                {"series", 20},               {"number", 21},
    {"edition", 22},         {"chapter", 23},               {"organization", 24},         {"institution", 25},
    {"school", 26},          {"location", 27},              {"email", 29},                {"url", 30},
    {"callnumber", 28},
};

}  // namespace

std::string EscapeValue(std::string_view value) {
    const std::vector<bool> lone = UnbalancedBraces(value);
    std::string out;
    out.reserve(value.size() + value.size() / 8);
    bool lineStart = false;  // only blanks since the last line break
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const bool atLineStart = lineStart;
        lineStart = c == '\r' || c == '\n' || (lineStart && (c == ' ' || c == '\t'));
        if (lone[i]) {
            out += c == '{' ? "\\textbraceleft{}" : "\\textbraceright{}";
        } else if (c == '\\' && i + 1 < value.size() && lone[i + 1]) {
            out += "\\textbackslash{}";  // the lone brace behind it is written as above
        } else if (c == '\\' && i + 1 < value.size()) {
            out += c;  // a command as stored
            out += value[++i];
        } else if (c == '@' && atLineStart) {
            out += "{@}";  // would start an entry of its own
        } else if (c == '$') {
            const size_t close = value.find('$', i + 1);
            if (close == std::string_view::npos) {
                out += "\\$";
            } else {
                out.append(value.substr(i, close + 1 - i));  // math as stored
                i = close;
            }
        } else if (c == '&' || c == '%' || c == '#' || c == '_') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

std::string CitationKey(std::string_view key, bool comment) {
    std::string out(key);
    for (char& c : out)
        if (comment ? std::strchr(",{}", c) != nullptr
                    : uint8_t(c) <= ' ' || c == 0x7F || std::strchr(",={}\"#%", c) != nullptr)
            c = '_';
    return out;
}

std::string CitationKey(const RefTexts& texts) {
    return CitationKey(texts[kKeyText], tz::Lowered(texts[kTypeText]) == "comment");
}

std::string EntryType(const RefTexts& texts) {
    const std::string& type = texts[kTypeText];
    const std::string lower = tz::Lowered(type);
    if (lower == "techrpt") {
        const std::string report = tz::Lowered(texts[kReportTypeText]);
        if (report == "phdthesis" || report == "mastersthesis") return texts[kReportTypeText];
        return "techreport";
    }
    if (lower == "unpub") return "unpublished";
    if (lower == "paper") return "inproceedings";
    if (lower == "article" || lower == "book" || lower == "booklet" || lower == "manual") return lower;
    return type;
}

std::string JoinNames(std::string_view names) {
    std::string out;
    int depth = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const char c = names[i];
        if (c == '{') ++depth;
        if (c == '}' && depth > 0) --depth;
        if (c == ';' && depth == 0) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += " and ";
            while (i + 1 < names.size() && names[i + 1] == ' ') ++i;
            continue;
        }
        out += c;
    }
    return out;
}

std::string SplitNotes(std::string_view notes, std::vector<Field>& kept) {
    for (size_t at = 0; at < notes.size();) {
        if (ReadKeptFields(notes, at, kept)) {
            const size_t end = at >= 2 ? at - 2 : 0;  // the CR LF before the lines goes too
            return std::string(notes.substr(0, end));
        }
        const size_t next = notes.find("\r\n", at);
        if (next == std::string_view::npos) break;
        at = next + 2;
    }
    kept.clear();
    return std::string(notes);
}

std::string FormatEntry(const RefTexts& texts, const ExportOptions& options) {
    const std::string key = CitationKey(texts);
    std::string out = "@" + EntryType(texts) + "{" + key;
    bool any = false;
    auto put = [&](std::string_view name, std::string_view value) {
        if (value.empty()) return;
        out += ",\r\n";
        out += name;
        out += "={";
        out += EscapeValue(value);
        out += "}";
        any = true;
    };
    std::vector<Field> kept;
    for (const Named& field : kWritten) {
        const std::string& value = texts[size_t(field.index)];
        switch (field.index) {
            case kAuthorText:
            case kEditorText:
                put(field.name, JoinNames(value));
                break;
            case 6:
                if (tz::Lowered(value) != "english") put(field.name, value);
                break;
            case kAbstractText:
                if (options.abstract) put(field.name, value);
                break;
            case kNotesText:
                if (options.notes) put(field.name, SplitNotes(value, kept));
                break;
            default:
                put(field.name, value);
        }
    }
    for (const Field& field : kept) put(field.name, field.value);
    if (key != texts[kKeyText]) put("key", texts[kKeyText]);  // the import takes the key from it
    if (!any) out += ",";
    out += "}\r\n\r\n";
    return out;
}

}  // namespace tzbib
