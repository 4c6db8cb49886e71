#include "TzDailyFile.h"

#include "tz/kb/TzApp.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

CTzDailyFile::CTzDailyFile(std::string pattern) : m_pattern(std::move(pattern)) {}

CTzDailyFile::~CTzDailyFile() { Close(); }

bool CTzDailyFile::Open(bool emptyLine) {
    std::lock_guard lock(m_mutex);
    if (m_file) return true;
    CTzApp* app = TzGetApp();
    std::string folder = app ? app->GetTzBaseDir() : std::string();
    const std::string name = tz::FormatNow(m_pattern.c_str());
    if (!folder.empty()) {
        const std::string native = tz::NativePath(folder + name);
        if (!native.empty()) m_file = std::fopen(native.c_str(), "a");
    }
    if (!m_file) {
        TzMessageBox("Error opening file " + folder + name, MB_OK | MB_ICONSTOP);
        return false;
    }
    if (emptyLine) std::fputc('\n', m_file);
    return true;
}

void CTzDailyFile::Close() {
    std::lock_guard lock(m_mutex);
    if (!m_file) return;
    std::fclose(m_file);
    m_file = nullptr;
}

bool CTzDailyFile::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_file != nullptr;
}

void CTzDailyFile::Write(const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (m_file) std::fwrite(text.data(), 1, text.size(), m_file);
}

void CTzDailyFile::Flush() {
    std::lock_guard lock(m_mutex);
    if (m_file) std::fflush(m_file);
}
