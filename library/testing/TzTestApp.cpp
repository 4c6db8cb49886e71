#include "TzTestApp.h"

#include <algorithm>
#include <cctype>

#include "tz/kb/TzLog.h"
#include "tz/platform/Clock.h"

CTzTestApp::CTzTestApp() = default;

std::vector<CTzTestApp::Line> CTzTestApp::Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<std::string> CTzTestApp::Texts() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> t;
    for (const auto& l : m_lines) t.push_back(l.text);
    return t;
}

bool CTzTestApp::Logged(const std::string& text) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.text == text; });
}

bool CTzTestApp::LoggedPrefix(const std::string& prefix) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& l) { return l.text.compare(0, prefix.size(), prefix) == 0; });
}

void CTzTestApp::ClearLines() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

void CTzTestApp::LogEvent(uint32_t classFunc, int event) {
    LogMsg("TzS168 Class=" + std::to_string(classFunc & 0xFFFF) + " Func=" + std::to_string(classFunc >> 16) +
               " Event=" + std::to_string(event) + ".",
           16);
}

int CTzTestApp::LogEventFailure(uint32_t classFunc, uint32_t stepEvent, int code) {
    LogMsg("TzS167 Class=" + std::to_string(classFunc & 0xFFFF) + " Func=" + std::to_string(classFunc >> 16) +
               " Step=" + std::to_string(stepEvent & 0xFFFF) + " Event=" + std::to_string(stepEvent >> 16) + ".",
           2);
    return code;
}

int CTzTestApp::SetOpt(uint32_t clear, uint32_t set) {
    m_options = (m_options & ~clear) | set;
    return 1;
}

bool CTzTestApp::IsOpt(uint32_t bits) {
    m_isOptCount.Add();
    return (m_options & bits) != 0;
}

int CTzTestApp::SetSupOpt(uint32_t clear, uint32_t set) {
    m_supOpt = (m_supOpt & ~clear) | set;
    return 1;
}

bool CTzTestApp::IsSupOpt(uint32_t bits) {
    m_isSupCount.Add();
    return (m_supOpt & bits) != 0;
}

std::string CTzTestApp::GetDateText() { return tz::FormatNow("%x"); }
std::string CTzTestApp::GetTimeText() { return tz::FormatNow("%H:%M:%S"); }
void CTzTestApp::GetDateTimeText(std::string& text) { text = tz::FormatNow("%x %H:%M"); }

void CTzTestApp::Record(std::string text, int level) {
    std::lock_guard lock(m_mutex);
    m_lines.push_back({std::move(text), level});
}

// The real log is written outside the lines' lock: it takes its own lock and
// may call back into the application.
void CTzTestApp::LogMsg(std::string text, int level) {
    Record(text, level);
    if (m_log) m_log->Write(std::move(text), level);
}

void CTzTestApp::LogTiming(std::string first, std::string second, int level) {
    Record(first + " " + second, level);
    if (m_log) m_log->WriteTiming(first, second, level);
}

std::string CTzTestApp::Key(const std::string& section, const std::string& key) {
    std::string k = section + "\n" + key;
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return k;
}

int CTzTestApp::GetRegistryInt(const std::string& section, const std::string& key, int def) {
    std::lock_guard lock(m_mutex);
    auto it = m_profile.find(Key(section, key));
    return it == m_profile.end() ? def : std::atoi(it->second.c_str());
}

bool CTzTestApp::WriteRegistryInt(const std::string& section, const std::string& key, int value) {
    return WriteRegistryString(section, key, std::to_string(value));
}

std::string CTzTestApp::GetRegistryString(const std::string& section, const std::string& key, const std::string& def) {
    std::lock_guard lock(m_mutex);
    auto it = m_profile.find(Key(section, key));
    return it == m_profile.end() ? def : it->second;
}

void CTzTestApp::DeleteProfileValue(const std::string& section, const std::string& key) {
    std::lock_guard lock(m_mutex);
    m_profile.erase(Key(section, key));
}

bool CTzTestApp::WriteRegistryString(const std::string& section, const std::string& key, const std::string& value) {
    std::lock_guard lock(m_mutex);
    m_profile[Key(section, key)] = value;
    return true;
}
