#include "TzDailyFile.h"

#include <sys/stat.h>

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
    struct stat info {};
    m_bytes = fstat(fileno(m_file), &info) == 0 ? uint64_t(info.st_size) : 0;
    m_name = name;
    if (emptyLine && std::fputc('\n', m_file) != EOF) ++m_bytes;
    return true;
}

void CTzDailyFile::Close() {
    std::lock_guard lock(m_mutex);
    if (!m_file) return;
    std::fclose(m_file);
    m_file = nullptr;
    m_bytes = 0;
}

bool CTzDailyFile::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_file != nullptr;
}

void CTzDailyFile::Write(const std::string& text) {
    std::lock_guard lock(m_mutex);
    if (m_file) m_bytes += std::fwrite(text.data(), 1, text.size(), m_file);
}

uint64_t CTzDailyFile::Bytes() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::string CTzDailyFile::Name() const {
    std::lock_guard lock(m_mutex);
    return m_name;
}

void CTzDailyFile::Flush() {
    std::lock_guard lock(m_mutex);
    if (m_file) std::fflush(m_file);
}
