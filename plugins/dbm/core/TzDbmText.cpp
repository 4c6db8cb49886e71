#include "TzDbmText.h"

#include <cctype>
#include <cerrno>
#include <filesystem>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzLineRule.h"
#include "tz/kb/TzString.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

namespace tz::dbm {

namespace {

constexpr std::string_view kFieldSep = "<>";

int CountFields(std::string_view line) {
    int n = 0;
    for (std::size_t pos = line.find(kFieldSep); pos != std::string_view::npos; pos = line.find(kFieldSep, pos + 2))
        ++n;
    return n;
}

}  // namespace

std::string LimitBreach(std::string_view text, const TextLimits& limits) {
    if (text.size() > limits.maxBytes)
        return "longer than " + std::to_string(limits.maxBytes) + " bytes";
    int line = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const LineBounds bounds = LineAt(text, pos);
        if (++line > limits.maxLines) return "more than " + std::to_string(limits.maxLines) + " lines";
        const std::string_view piece = text.substr(bounds.begin, bounds.end - bounds.begin);
        if (piece.size() > limits.maxLineBytes)
            return "line " + std::to_string(line) + " longer than " + std::to_string(limits.maxLineBytes) + " bytes";
        if (CountFields(piece) > limits.maxFields)
            return "line " + std::to_string(line) + " holds more than " + std::to_string(limits.maxFields) +
                   " fields";
        if (bounds.next <= pos) break;
        pos = bounds.next;
    }
    return {};
}

std::string FieldOf(std::string_view line, int n) {
    if (n < 1) return {};
    std::size_t begin = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t sep = line.find(kFieldSep, begin);
        if (sep == std::string_view::npos) return {};
        begin = sep + kFieldSep.size();
    }
    if (begin > line.size()) return {};
    std::size_t end = line.find(kFieldSep, begin);
    if (end == std::string_view::npos) end = line.size();
    return tz::Trimmed(std::string(line.substr(begin, end - begin)));
}

int LeadingDecimal(std::string_view text, bool* over) {
    if (over) *over = false;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long value = 0;
    int digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (++digits > kMaxNumberDigits) {
            if (over) *over = true;
            return 0;
        }
        value = value * 10 + (text[i] - '0');
    }
    return static_cast<int>(negative ? -value : value);
}

CTzCtrlRecords::CTzCtrlRecords(std::string_view text) {
    for (const std::string& line : SplitTextLines(text)) {
        if (FieldOf(line, 1) != "0") continue;
        m_records.push_back({FieldOf(line, 6), FieldOf(line, 7), FieldOf(line, 8)});
    }
}

const std::string* CTzCtrlRecords::Find(std::string_view section, std::string_view key) const {
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if (tz::EqualNoCase(it->section, section) && tz::EqualNoCase(it->key, key)) return &it->value;
    return nullptr;
}

std::vector<std::string> CTzCtrlRecords::Values(std::string_view section) const {
    std::vector<std::string> values;
    for (const CtrlRecord& record : m_records)
        if (tz::EqualNoCase(record.section, section)) values.push_back(record.value);
    return values;
}

ReadResult ReadFileWhole(const std::string& path, const TextLimits& limits, std::string& bytes, std::string& why) {
    bytes.clear();
    why.clear();
    TzFile file;
    if (!file.Open(path, TzFile::modeRead)) {
        if (file.Error() == ENOENT) {
            // A file that is not there reads as empty, as long as its folder is.
            const std::string native = tz::NativePath(path);
            std::error_code ec;
            if (!native.empty() && std::filesystem::is_directory(std::filesystem::path(native).parent_path(), ec))
                return ReadResult::missing;
        }
        why = file.ErrorText();
        return ReadResult::failed;
    }
    const int64_t size = file.Size();
    if (size < 0) {
        why = file.ErrorText();
        return ReadResult::failed;
    }
    if (static_cast<uint64_t>(size) > limits.maxBytes) {
        why = "longer than " + std::to_string(limits.maxBytes) + " bytes";
        return ReadResult::overLimit;
    }
    if (!file.ReadAll(bytes)) {
        why = file.ErrorText();
        bytes.clear();
        return ReadResult::failed;
    }
    why = LimitBreach(bytes, limits);
    if (!why.empty()) {
        bytes.clear();
        return ReadResult::overLimit;
    }
    return ReadResult::read;
}

void Report(const std::string& text) {
    TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
    TzLog(text, 2);
}

std::string RefusedText(const std::string& code, const std::string& path, const std::string& why) {
    return code + " " + path + " refused: " + why + ".";
}

bool AcceptFileName(const std::string& name) {
    if (name.size() <= kMaxNameLength && tz::IsPlainName(name)) return true;
    Report("KHE136 Name '" + name + "' refused: not a plain file name.");
    return false;
}

void LogTo(CTzApp* app, const std::string& text, int level) {
    if (app) app->LogMsg(text, level);
}

std::string PathExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string PathTitle(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

}  // namespace tz::dbm
