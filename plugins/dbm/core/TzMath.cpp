#include "TzMath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "TzDbDict.h"
#include "TzDbmText.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzString.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzMath, CObject)

using namespace tz::dbm;

namespace tz::dbm {

double LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    double sign = 1.0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) sign = text[i++] == '-' ? -1.0 : 1.0;
    double value = 0.0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) value = value * 10 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10, digits = true)
            value += (text[i] - '0') * scale;
    }
    return digits ? sign * value : 0.0;
}

std::string FormatSum(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%3.2f", value);
    return buf;
}

}  // namespace tz::dbm

CTzMath::CTzMath(CTzApp* app) : m_app(app ? app : TzGetApp()) {}

bool CTzMath::Load(const std::string& dbType, const std::string& name) {
    if (!m_app) return false;
    if (name.empty() || !tz::IsPlainName(name) || name.size() > kMaxNameLength || !AcceptFileName(dbType)) {
        Report("KHE138 Script name '" + name + "' refused.");
        return false;
    }
    const std::string path = TypeFolder(*m_app, dbType) + name + ".mat";
    std::string bytes;
    std::string why;
    switch (ReadFileWhole(path, kDictionaryLimits, bytes, why)) {
    case ReadResult::read:
        break;
    case ReadResult::missing: {
        // Created empty without emptying anything: O_CREAT without O_TRUNC.
        const int fd = ::open(tz::NativePath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            Report("MAW101 Unable to open " + path + ".");
            return false;
        }
        ::close(fd);
        break;
    }
    case ReadResult::overLimit:
        Report(RefusedText("KHE138", path, why));
        return false;
    case ReadResult::failed:
        Report("MAW101 Unable to open " + path + ".");
        return false;
    }
    if (!Parse(bytes, why)) {
        Report(RefusedText("KHE138", path, why));
        return false;
    }
    return true;
}

bool CTzMath::Parse(std::string_view text, std::string& why) {
    why = LimitBreach(text, kDictionaryLimits);
    if (!why.empty()) return false;
    m_statements.clear();
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        begin = end + 1;
        if (FieldOf(line, 1) != "0") continue;
        const std::string phase = FieldOf(line, 6);
        Statement s{Phase::other, FieldOf(line, 7), 0, FieldOf(line, 9)};
        if (tz::EqualNoCase(phase, "MathBegin")) s.phase = Phase::begin;
        else if (tz::EqualNoCase(phase, "ForRecord")) s.phase = Phase::forRecord;
        else if (tz::EqualNoCase(phase, "MathEnd")) s.phase = Phase::end;
        else continue;
        bool over = false;
        s.field = LeadingDecimal(FieldOf(line, 8), &over);
        if (over || s.field < 0 || s.field > kMaxFieldsPerRecord) s.field = 0;
        m_statements.push_back(std::move(s));
    }
    return true;
}

std::string* CTzMath::Key(const std::string& name) {
    if (tz::EqualNoCase(name, "Str01")) return &m_keys[0];
    if (tz::EqualNoCase(name, "Str02")) return &m_keys[1];
    return nullptr;
}

double* CTzMath::Counter(const std::string& name) {
    static constexpr const char* kNames[] = {"Cnt01", "Cnt02", "Cnt03", "Cnt04"};
    for (std::size_t i = 0; i < 4; ++i)
        if (tz::EqualNoCase(name, kNames[i])) return &m_counters[i];
    return nullptr;
}

bool CTzMath::MathBegin(CTzString& record) {
    const std::string line = record.GetCurrentLine();
    for (const Statement& s : m_statements) {
        if (s.phase != Phase::begin) continue;
        if (tz::EqualNoCase(s.verb, "BuildRecord")) {
            m_strBuild = s.name;
        } else if (tz::EqualNoCase(s.verb, "AppendRecord")) {
            m_bAppend = true;
        } else if (tz::EqualNoCase(s.verb, "SaveFld")) {
            if (std::string* key = Key(s.name)) *key = FieldOf(line, s.field);
        }
    }
    return true;
}

bool CTzMath::ForRecord(CTzString& record) {
    const std::string line = record.GetCurrentLine();
    for (const Statement& s : m_statements) {
        if (s.phase != Phase::forRecord) continue;
        if (tz::EqualNoCase(s.verb, "SelectOnFld")) {
            const std::string* key = Key(s.name);
            if (!tz::EqualNoCase(FieldOf(line, s.field), key ? *key : std::string())) return false;
        } else if (tz::EqualNoCase(s.verb, "SumFld")) {
            if (double* counter = Counter(s.name)) *counter += LeadingNumber(FieldOf(line, s.field));
        }
    }
    return true;
}

bool CTzMath::MathEnd(CTzString& record) {
    std::string text;
    for (const Statement& s : m_statements) {
        if (s.phase != Phase::end || s.field < 1) continue;
        if (tz::EqualNoCase(s.verb, "SetFld")) {
            if (const double* counter = Counter(s.name)) text = FormatSum(*counter);
            else if (const std::string* key = Key(s.name)) text = *key;
            record.SetField(text, s.field);
        } else if (tz::EqualNoCase(s.verb, "SetFldValue")) {
            record.SetField(s.name, s.field);
        }
    }
    return true;
}
