#include "tz/kb/TzPath.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "TzWholeFile.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzPath, CObject)

namespace {

std::string ProfileString(const char* section, const char* key, const char* def) {
    CTzApp* app = TzGetApp();
    return app ? app->GetProfileString(section, key, def) : std::string(def);
}

// Removes the last backslash-separated folder of text and returns it; with no
// backslash left the text is unchanged and the result is empty.
std::string TakeLastFolder(std::string& text) {
    const auto slash = text.rfind('\\');
    if (slash == std::string::npos) return {};
    std::string folder = text.substr(slash + 1);
    text.erase(slash);
    return folder;
}

}  // namespace

void CTzPath::SetDefaults() {
    if (m_drive.empty()) m_drive = ProfileString("Configuration", "DefaultDrive", "C:");
    if (m_base.empty()) m_base = ProfileString("TzBase", "TzBaseName", "KB1");
}

bool CTzPath::MakeFile(const std::string& path) {
    return MakeDirectories(path) && tz::detail::CreateFileIfMissing(path);
}

bool CTzPath::MakeDirectories(const std::string& path) {
    SetFilePath(path);
    if (m_directory.empty()) return false;
    std::string rest = m_directory;
    std::string folder = "\\";
    if (rest.find(':') != std::string::npos) {
        folder = m_drive + "\\";
        rest.erase(0, m_drive.size());
    }
    if (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
    for (auto end = rest.find('\\'); end != std::string::npos; end = rest.find('\\')) {
        folder += rest.substr(0, end + 1);
        rest.erase(0, end + 1);
        std::error_code ec;
        std::filesystem::create_directory(tz::NativePath(folder), ec);
    }
    return true;
}

bool CTzPath::IsComplete() const {
    return !m_drive.empty() && !m_base.empty() && !m_group.empty() && !m_subject.empty();
}

std::string CTzPath::BuildFilePath() {
    m_path = m_drive + (m_subject.empty() ? std::string("\\") : m_subject) + m_title;
    if (!m_title.empty() && !m_extension.empty()) m_path += "." + m_extension;
    if (m_path == "\\") m_path.clear();
    return m_path;
}

std::string CTzPath::BuildTzBPath() {
    m_path = m_drive + "\\";
    if (!m_prefix.empty()) m_path += m_prefix + "\\";
    m_path += m_base + "\\" + m_group + "\\HTX\\" + m_subject + "\\";
    m_directory = m_path;
    if (m_title.empty()) {
        m_path += m_fileName;
        return m_path;
    }
    m_extension = tz::EqualNoCase(m_title, m_group) ? "top" : "htx";
    m_fileName = m_title + "." + m_extension;
    m_path += m_fileName;
    return m_path;
}

void CTzPath::SplitFileName() {
    const auto slash = m_path.rfind('\\');
    if (slash == std::string::npos) {
        m_directory.clear();
        m_fileName = m_path;
    } else {
        m_directory = m_path.substr(0, slash + 1);
        m_fileName = m_path.substr(slash + 1);
    }
    const auto dot = m_fileName.find('.');
    m_title = m_fileName.substr(0, dot);
    m_extension = dot == std::string::npos ? std::string() : m_fileName.substr(dot + 1);
}

void CTzPath::ParseTzBPath() {
    for (std::string* part : {&m_directory, &m_drive, &m_prefix, &m_base, &m_group, &m_htx, &m_subject,
                              &m_fileName, &m_title, &m_extension})
        part->clear();
    if (m_path.empty() || m_path.front() == ';') return;
    SplitFileName();
    const auto colon = m_directory.find(':');
    if (colon == std::string::npos) return;
    m_drive = m_directory.substr(0, colon + 1);
    std::string folders = m_directory.substr(colon + 1);
    if (const auto last = folders.rfind('\\'); last != std::string::npos) folders.erase(last, 1);
    for (std::string* part : {&m_subject, &m_htx, &m_group, &m_base}) *part = TakeLastFolder(folders);
    if (!folders.empty() && folders.front() == '\\') folders.erase(0, 1);
    m_prefix = folders;
}

void CTzPath::SplitFilePath() {
    for (std::string* part : {&m_directory, &m_drive, &m_fileName, &m_title, &m_extension, &m_subject,
                              &m_parentFolder, &m_folderName})
        part->clear();
    SplitFileName();
    const auto colon = m_directory.rfind(':');
    if (colon == std::string::npos) return;
    m_drive = m_directory.substr(0, colon + 1);
    m_subject = m_directory.substr(colon + 1);
    std::string folders = m_subject;
    if (!folders.empty() && folders.back() == '\\') folders.pop_back();
    const auto slash = folders.rfind('\\');
    m_folderName = slash == std::string::npos ? folders : folders.substr(slash + 1);
    m_parentFolder = slash == std::string::npos ? std::string() : folders.substr(0, slash + 1);
}

std::string CTzPath::GetPathWithExtension(const std::string& extension) const {
    return m_directory + m_title + "." + extension;
}

std::string CTzPath::ExtractTitle(const std::string& name) const {
    const auto slash = name.rfind('\\');
    std::string title = slash == std::string::npos ? name : name.substr(slash + 1);
    const auto dot = title.find('.');
    if (dot != std::string::npos && dot != 0) title.erase(dot);
    return title;
}

void CTzPath::SetFilePath(const std::string& path) {
    m_path = path;
    SplitFilePath();
}

void CTzPath::SetTzBPath(const std::string& path) {
    m_path = path;
    ParseTzBPath();
}

void CTzPath::SetPrefix(const std::string& text) {
    const auto colon = text.find(':');
    std::string prefix = colon == std::string::npos ? text : text.substr(colon + 1);
    if (!prefix.empty() && prefix.front() == '\\') prefix.erase(0, 1);
    if (!prefix.empty() && prefix.back() == '\\') prefix.pop_back();
    m_prefix = prefix;
}
