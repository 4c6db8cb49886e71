#include "TzHelpData.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "tz/kb/TzApp.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"

namespace fs = std::filesystem;

namespace {

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The name of a ";start(name)" or ";end(name)" line; nullopt for others.
std::optional<std::string> StatementName(const std::string& line, const char* keyword) {
    const std::string head = std::string(";") + keyword + "(";
    if (line.size() < head.size() || !EqualNoCase(line.substr(0, head.size()), head)) return std::nullopt;
    const std::size_t close = line.find(')', head.size());
    if (close == std::string::npos) return std::nullopt;
    return line.substr(head.size(), close - head.size());
}

}  // namespace

// The application folder's "Prp\" where the help was installed; else the
// "Prp" folder that the build fills, beside the program's own folder.
std::string TzHelpFolder() {
    CTzApp* app = TzGetApp();
    if (!app) return {};
    const std::string installed = app->GetAppFolder() + "Prp\\";
    std::error_code ec;
    if (fs::exists(tz::NativePath(installed + kTzHelpTable), ec)) return installed;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return installed;
    const fs::path built = program.parent_path().parent_path() / "Prp";
    return fs::exists(built / kTzHelpTable, ec) ? built.string() + "/" : installed;
}

std::string TzHelpFilter(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        if (c == '~') continue;
        shown += c == '^' ? ' ' : c;
    }
    return Trim(shown);
}

bool TzHelpTopic::Load(const std::string& folder, const std::string& name) {
    m_lines.clear();
    m_name = name;
    m_loaded = false;
    if (folder.empty() || !tz::IsPlainName(name)) return false;
    CTzKBFile file;
    if (!file.LoadFile(folder + name, false)) return false;
    std::size_t offset = 0;
    while (const std::string* line = file.GetNextLine(offset)) m_lines.push_back(*line);
    m_loaded = true;
    return true;
}

std::vector<std::string> TzHelpTopic::NodeNames() const {
    std::vector<std::string> names;
    int depth = 0;
    for (const std::string& line : m_lines) {
        if (auto start = StatementName(line, "start")) {
            if (depth++ == 0) names.push_back(*start);
        } else if (StatementName(line, "end") && depth > 0) {
            --depth;
        }
    }
    return names;
}

std::optional<std::string> TzHelpTopic::NodeText(const std::string& node) const {
    std::optional<std::string> text;
    int depth = 0;
    for (const std::string& line : m_lines) {
        if (auto start = StatementName(line, "start")) {
            if (depth++ == 0 && !text && EqualNoCase(*start, node)) text.emplace();
            continue;
        }
        if (StatementName(line, "end") && depth > 0) {
            if (--depth == 0 && text) return text;
            continue;
        }
        if (!text || depth != 1 || (!line.empty() && line[0] == ';')) continue;
        if (!text->empty()) *text += "\r\n";
        *text += line;
    }
    return text;
}

std::string TzHelpTopic::FirstNode() const {
    const std::vector<std::string> names = NodeNames();
    return names.empty() ? std::string() : names.front();
}

bool TzHelpTable::Load(const std::string& path) { return m_file.LoadTzStr(path, true); }

std::optional<std::vector<std::string>> TzHelpTable::Used(int record) {
    if (record < 1 || record > m_file.CountLines() || !m_file.GetLine(record)) return std::nullopt;
    std::vector<std::string> fields;
    for (int n = 1; n <= 10; ++n) {
        const std::string* field = m_file.GetField(n);
        fields.push_back(field ? *field : std::string());
    }
    if (fields[0] != "0" || fields[1] != "0" || !EqualNoCase(fields[5], "Hlp")) return std::nullopt;
    return fields;
}

std::vector<TzHelpEntry> TzHelpTable::Chapters() {
    std::vector<TzHelpEntry> roots;
    std::optional<std::string> previous;
    const int count = m_file.CountLines();
    for (int n = 1; n <= count; ++n) {
        auto fields = Used(n);
        if (!fields) continue;
        const std::string& chapter = (*fields)[6];
        if (!previous || !EqualNoCase(*previous, chapter)) roots.push_back({chapter, n});
        previous = chapter;
    }
    return roots;
}

std::vector<TzHelpEntry> TzHelpTable::Entries(const std::string& chapter) {
    std::vector<TzHelpEntry> entries;
    const int count = m_file.CountLines();
    for (int n = 1; n <= count; ++n) {
        auto fields = Used(n);
        if (fields && EqualNoCase((*fields)[6], chapter)) entries.push_back({(*fields)[7], n});
    }
    return entries;
}

std::optional<std::pair<std::string, std::string>> TzHelpTable::Target(int record) {
    auto fields = Used(record);
    if (!fields) return std::nullopt;
    return std::make_pair((*fields)[8], (*fields)[9]);
}
