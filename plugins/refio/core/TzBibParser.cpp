// The BibTeX reader: entries, fields, values, macros and crossref parents.
#include "TzBibParser.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "tz/platform/Text.h"

namespace tzbib {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Characters of type names, field names, keys' neighbours and macro names.
bool IsNameChar(char c) { return !IsBlank(c) && !std::strchr("=,{}()\"#@%", c) && c != '\0'; }

// Blanks, tabs and line breaks collapsed to one blank, trimmed.
std::string Collapse(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (IsBlank(c)) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Why an entry is not read; the position where reading goes on.
struct Failure {
    std::string reason;
    size_t resume;
};

class Reader {
public:
    Reader(std::string text, const Limits& limits) : m_text(std::move(text)), m_limits(limits) {
        IndexLines();
        static constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                                   "July",    "August",   "September", "October", "November", "December"};
        static constexpr const char* kNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
        for (int m = 0; m < 12; ++m) m_macros[kNames[m]] = kMonths[m];
    }

    void Run(Result& result) {
        size_t pos = 0;
        while ((pos = m_text.find('@', pos)) != std::string::npos) pos = ReadItem(pos, result);
    }

private:
    // ---- positions ----------------------------------------------------------
    void IndexLines() {
        m_lineStarts.push_back(0);
        for (size_t i = 0; i < m_text.size(); ++i) {
            if (m_text[i] == '\n' || (m_text[i] == '\r' && (i + 1 >= m_text.size() || m_text[i + 1] != '\n')))
                m_lineStarts.push_back(i + 1);
        }
    }
    int LineOf(size_t pos) const {
        return int(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), pos) - m_lineStarts.begin());
    }
    char At(size_t pos) const { return pos < m_text.size() ? m_text[pos] : '\0'; }
    size_t SkipBlanks(size_t pos) const {
        while (pos < m_text.size() && IsBlank(m_text[pos])) ++pos;
        return pos;
    }
    size_t NameEnd(size_t pos) const {
        while (pos < m_text.size() && IsNameChar(m_text[pos])) ++pos;
        return pos;
    }
    // "@name{" or "@name(" at pos: the position of the opening delimiter.
    std::optional<size_t> EntryOpen(size_t at) const {
        const size_t nameStart = SkipBlanks(at + 1);
        const size_t nameEnd = NameEnd(nameStart);
        if (nameEnd == nameStart) return std::nullopt;
        const size_t open = SkipBlanks(nameEnd);
        if (At(open) != '{' && At(open) != '(') return std::nullopt;
        return open;
    }
    // An "@" that starts a line (after blanks) and an entry.
    bool StartsLineEntry(size_t pos) const {
        size_t k = pos;
        while (k > 0 && (m_text[k - 1] == ' ' || m_text[k - 1] == '\t')) --k;
        return (k == 0 || m_text[k - 1] == '\n' || m_text[k - 1] == '\r') && EntryOpen(pos);
    }
    // Where reading goes on after a broken entry: the next entry that starts
    // a line, or the end.
    size_t NextLineEntry(size_t from) const {
        for (size_t pos = m_text.find('@', from); pos != std::string::npos; pos = m_text.find('@', pos + 1))
            if (StartsLineEntry(pos)) return pos;
        return m_text.size();
    }

    // ---- items --------------------------------------------------------------
    size_t ReadItem(size_t at, Result& result) {
        const std::optional<size_t> open = EntryOpen(at);
        if (!open) return at + 1;  // an "@" in the text between entries
        result.anyEntry = true;
        const size_t nameStart = SkipBlanks(at + 1);
        const std::string type = m_text.substr(nameStart, NameEnd(nameStart) - nameStart);
        const std::string kind = tz::Lowered(type);
        const char close = At(*open) == '{' ? '}' : ')';
        Entry entry;
        entry.line = LineOf(at);
        entry.type = type;
        size_t end = at + 1;
        std::optional<Failure> failure;
        if (kind == "comment" || kind == "preamble")
            failure = ReadComment(*open, close, kind == "comment" ? &entry : nullptr, end);
        else if (kind == "string")
            failure = ReadMacro(*open + 1, close, entry, end);
        else
            failure = ReadEntry(*open + 1, close, entry, result, end);
        if (!failure && end - at > m_limits.entryBytes)
            failure = Failure{"entry larger than " + std::to_string(m_limits.entryBytes) + " bytes", end};
        std::vector<Problem> warnings = std::move(m_warnings);
        m_warnings.clear();
        if (failure) {
            result.problems.push_back({entry.line, entry.key, failure->reason, false});
            return std::max(failure->resume, at + 1);
        }
        for (Problem& warning : warnings) {
            warning.key = entry.key;
            result.problems.push_back(std::move(warning));
        }
        if (kind == "comment" && !entry.key.empty()) result.entries.push_back(std::move(entry));
        if (kind != "comment" && kind != "preamble" && kind != "string") result.entries.push_back(std::move(entry));
        return end;
    }

    // A comment or preamble: its balanced text skipped. A comment with a
    // comma is kept with the text before the comma as its key.
    std::optional<Failure> ReadComment(size_t open, char close, Entry* entry, size_t& end) {
        std::string text;
        if (auto failure = ReadDelimited(open, close, text, end)) return failure;
        if (entry) {
            const size_t comma = text.find(',');
            if (comma != std::string::npos) entry->key = Collapse(text.substr(0, comma));
        }
        return std::nullopt;
    }

    // "@string{name = value}".
    std::optional<Failure> ReadMacro(size_t pos, char close, Entry& entry, size_t& end) {
        Field field;
        pos = SkipBlanks(pos);
        if (auto failure = ReadField(pos, close, field, pos)) return failure;
        entry.key = field.name;
        pos = SkipBlanks(pos);
        if (At(pos) == ',') pos = SkipBlanks(pos + 1);
        if (At(pos) != close) return Failure{"no closing " + std::string(1, close) + " after the macro", NextLineEntry(pos)};
        end = pos + 1;
        const std::string name = tz::Lowered(field.name);
        if (!m_macros.count(name) && m_userMacros >= m_limits.macroCount)
            return Failure{"more than " + std::to_string(m_limits.macroCount) + " macros", end};
        if (!m_macros.count(name)) ++m_userMacros;
        m_macros[name] = std::move(field.value);
        return std::nullopt;
    }

    std::optional<Failure> ReadEntry(size_t pos, char close, Entry& entry, Result& result, size_t& end) {
        pos = SkipBlanks(pos);
        const size_t keyEnd = [&] {
            size_t k = pos;
            while (k < m_text.size() && m_text[k] != ',' && m_text[k] != close && !IsBlank(m_text[k]) &&
                   !std::strchr("={}\"", m_text[k]))
                ++k;
            return k;
        }();
        entry.key = m_text.substr(pos, keyEnd - pos);
        pos = SkipBlanks(keyEnd);
        if (At(pos) == close) {
            end = pos + 1;
            return std::nullopt;
        }
        if (At(pos) != ',') return Failure{"no comma after the citation key", NextLineEntry(pos)};
        ++pos;
        std::map<std::string, size_t> seen;  // lower-case name -> index in fields
        for (;;) {
            pos = SkipBlanks(pos);
            while (At(pos) == ',') pos = SkipBlanks(pos + 1);  // "} ," and ",,"
            if (At(pos) == close) {
                end = pos + 1;
                return std::nullopt;
            }
            if (pos >= m_text.size()) return Failure{"unbalanced braces", m_text.size()};
            Field field;
            if (auto failure = ReadField(pos, close, field, pos)) return failure;
            const std::string name = tz::Lowered(field.name);
            if (auto it = seen.find(name); it != seen.end()) {
                result.problems.push_back({LineOf(pos), entry.key, "field " + field.name + " given twice; the later value kept", true});
                entry.fields[it->second].value = std::move(field.value);
            } else {
                seen[name] = entry.fields.size();
                entry.fields.push_back(std::move(field));
            }
            // After a value: a comma, the close, or (a comma missing) the next name.
            pos = SkipBlanks(pos);
            if (At(pos) != ',' && At(pos) != close && !IsNameChar(At(pos)))
                return Failure{"unexpected " + std::string(1, At(pos)) + " after field " + entry.fields.back().name,
                               NextLineEntry(pos)};
        }
    }

    // "name = value" at pos; pos then is just past the value.
    std::optional<Failure> ReadField(size_t pos, char close, Field& field, size_t& after) {
        const size_t nameEnd = NameEnd(pos);
        if (nameEnd == pos) {
            if (pos >= m_text.size()) return Failure{"unbalanced braces", m_text.size()};
            return Failure{"unexpected " + std::string(1, At(pos)) + " where a field name belongs", NextLineEntry(pos)};
        }
        field.name = m_text.substr(pos, nameEnd - pos);
        pos = SkipBlanks(nameEnd);
        if (At(pos) != '=') return Failure{"no = after field " + field.name, NextLineEntry(pos)};
        std::string raw;
        for (;;) {
            pos = SkipBlanks(pos + 1);
            if (auto failure = ReadPart(pos, close, field.name, raw, pos)) return failure;
            if (raw.size() > m_limits.valueBytes)
                return Failure{"value of " + field.name + " longer than " + std::to_string(m_limits.valueBytes) +
                                   " bytes",
                               NextLineEntry(pos)};
            const size_t next = SkipBlanks(pos);
            if (At(next) != '#') break;
            pos = next;
        }
        field.value = DecodeLatex(raw);
        after = pos;
        return std::nullopt;
    }

    // One part of a value: braced, quoted, a number or a macro name.
    std::optional<Failure> ReadPart(size_t pos, char close, const std::string& fieldName, std::string& raw,
                                    size_t& after) {
        const char c = At(pos);
        if (c == '{') {
            std::string text;
            if (auto failure = ReadDelimited(pos, '}', text, after)) return failure;
            raw += text;
            return std::nullopt;
        }
        if (c == '"') {
            std::string text;
            if (auto failure = ReadDelimited(pos, '"', text, after)) return failure;
            raw += text;
            return std::nullopt;
        }
        const size_t end = NameEnd(pos);
        if (end == pos || c == close) return Failure{"no value for field " + fieldName, NextLineEntry(pos)};
        const std::string word = m_text.substr(pos, end - pos);
        auto it = m_macros.find(tz::Lowered(word));
        raw += it != m_macros.end() ? it->second : word;
        if (it == m_macros.end() && word.find_first_not_of("0123456789") != std::string::npos)
            m_warnings.push_back(
                {LineOf(pos), {}, "undefined macro " + word + " in field " + fieldName + "; stored as its name", true});
        after = end;
        return std::nullopt;
    }

    // The text between the delimiter at open and its closing one: braces
    // nest, and a quote closes only outside them. A line that starts an entry
    // before the close means the braces do not balance.
    std::optional<Failure> ReadDelimited(size_t open, char close, std::string& text, size_t& after) {
        const char opening = m_text[open];
        int depth = 0;
        for (size_t k = open + 1; k < m_text.size(); ++k) {
            const char c = m_text[k];
            if (c == '{') {
                if (++depth + (opening == '{') > m_limits.braceDepth)
                    return Failure{"braces nested deeper than " + std::to_string(m_limits.braceDepth), NextLineEntry(k)};
            } else if (c == '}' && depth > 0) {
                --depth;
            } else if (c == close && depth == 0) {
                text = m_text.substr(open + 1, k - open - 1);
                after = k + 1;
                return std::nullopt;
            } else if (c == '}') {
                return Failure{"unbalanced braces", NextLineEntry(k)};
            } else if (c == '@' && StartsLineEntry(k)) {
                return Failure{"unbalanced braces", k};
            }
            if (k - open > m_limits.entryBytes)
                return Failure{"entry larger than " + std::to_string(m_limits.entryBytes) + " bytes", NextLineEntry(k)};
        }
        return Failure{"unbalanced braces", m_text.size()};
    }

    std::string m_text;
    const Limits& m_limits;
    std::vector<size_t> m_lineStarts;
    std::map<std::string, std::string> m_macros;
    size_t m_userMacros = 0;
    std::vector<Problem> m_warnings;  // of the item being read, kept when it is read whole
};

// Keys that occur twice are reported (the later entry is still stored).
void ReportDuplicateKeys(Result& result) {
    std::map<std::string, int> lines;
    for (const Entry& entry : result.entries) {
        if (tz::EqualNoCase(entry.type, "comment") || entry.key.empty()) continue;
        auto [it, added] = lines.emplace(tz::Lowered(entry.key), entry.line);
        if (!added)
            result.problems.push_back(
                {entry.line, entry.key, "duplicate key; the earlier one at line " + std::to_string(it->second), true});
    }
}

// Fields a child lacks come from its crossref parent in the same file; the
// parent's title fills an empty booktitle.
void ResolveCrossrefs(Result& result) {
    std::map<std::string, const Entry*> byKey;
    for (const Entry& entry : result.entries) byKey.emplace(tz::Lowered(entry.key), &entry);
    std::vector<std::pair<Entry*, std::vector<Field>>> additions;
    for (Entry& entry : result.entries) {
        const std::string* parentKey = entry.Find("crossref");
        if (!parentKey) continue;
        auto it = byKey.find(tz::Lowered(Collapse(*parentKey)));
        if (it == byKey.end() || it->second == &entry) {
            result.problems.push_back({entry.line, entry.key, "crossref parent " + *parentKey + " not found", true});
            continue;
        }
        const Entry& parent = *it->second;
        std::vector<Field> add;
        const std::string* booktitle = entry.Find("booktitle");
        if (!booktitle || booktitle->empty()) {
            const std::string* from = parent.Find("booktitle");
            if (!from) from = parent.Find("title");
            if (from) add.push_back({"booktitle", *from});
        }
        for (const Field& field : parent.fields) {
            const std::string name = tz::Lowered(field.name);
            if (name == "title" || name == "booktitle" || name == "crossref" || name == "key") continue;
            if (!entry.Find(name)) add.push_back(field);
        }
        additions.emplace_back(&entry, std::move(add));
    }
    // Added after the walk, so that a parent lends only its own fields.
    for (auto& [entry, add] : additions) {
        for (Field& field : add) {
            auto own = std::find_if(entry->fields.begin(), entry->fields.end(),
                                    [&](const Field& f) { return tz::EqualNoCase(f.name, field.name); });
            if (own != entry->fields.end()) own->value = std::move(field.value);
            else entry->fields.push_back(std::move(field));
        }
    }
}

}  // namespace

const std::string* Entry::Find(std::string_view name) const {
    for (const Field& field : fields)
        if (tz::EqualNoCase(field.name, name)) return &field.value;
    return nullptr;
}

Result Parse(std::string_view bytes, const Limits& limits) {
    Result result;
    if (bytes.size() > limits.fileBytes) {
        result.fileTooLarge = true;
        return result;
    }
    Reader(ToUtf8(bytes), limits).Run(result);
    ReportDuplicateKeys(result);
    ResolveCrossrefs(result);
    std::stable_sort(result.problems.begin(), result.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return result;
}

std::string FormatProblem(const Problem& problem) {
    std::string text = "line " + std::to_string(problem.line);
    if (!problem.key.empty()) text += ", " + problem.key;
    return text + ": " + problem.reason;
}

}  // namespace tzbib
