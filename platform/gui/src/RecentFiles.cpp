#include "tz/gui/RecentFiles.h"

#include <strings.h>

#include <algorithm>

#include "tz/platform/Profile.h"

namespace {
constexpr const char* kSection = "Recent File List";
std::unique_ptr<TzRecentFileList>& TheList() {
    static std::unique_ptr<TzRecentFileList> list;
    return list;
}
std::string Key(int n) { return "File" + std::to_string(n + 1); }
}  // namespace

TzRecentFileList::TzRecentFileList(int size) : m_size(std::max(0, size)) {
    for (int n = 0; n < m_size; ++n) {
        std::string path = TzProfile().GetString(kSection, Key(n), "");
        if (!path.empty()) m_entries.push_back(std::move(path));
    }
}

void TzRecentFileList::Add(const std::string& path) {
    if (path.empty() || m_size == 0) return;
    auto same = [&](const std::string& e) { return strcasecmp(e.c_str(), path.c_str()) == 0; };
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), same), m_entries.end());
    m_entries.insert(m_entries.begin(), path);
    if (static_cast<int>(m_entries.size()) > m_size) m_entries.resize(static_cast<size_t>(m_size));
    Write();
}

void TzRecentFileList::Remove(int n) {
    if (n < 0 || n >= static_cast<int>(m_entries.size())) return;
    m_entries.erase(m_entries.begin() + n);
    Write();
}

void TzRecentFileList::Write() const {
    for (int n = 0; n < m_size; ++n)
        TzProfile().WriteString(kSection, Key(n), n < static_cast<int>(m_entries.size()) ? m_entries[n] : "");
}

TzRecentFileList* AfxGetRecentFileList() { return TheList().get(); }
void AfxSetRecentFileList(std::unique_ptr<TzRecentFileList> list) { TheList() = std::move(list); }
