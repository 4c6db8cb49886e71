#include "tz/ui/dialogs/models/TzPlaceLists.h"

#include <strings.h>

#include <algorithm>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzEntries.h"
#include "tz/platform/Text.h"

namespace tz::dlg {

namespace {

// The title of a topic file name; empty when the name is no topic.
std::string TitleOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return name.substr(0, dot);
}

// Calls `fn` with each entry of the directory until it returns false.
template <class Fn>
void ForEachDirFile(CTzF& files, uint16_t dirId, Fn fn) {
    CTzF::Position pos = files.GetPositionAt(0);
    while (pos) {
        const CTzFLE* entry = files.GetNext(pos);
        if (!entry) break;
        if (entry->m_nDID == dirId && !fn(*entry)) break;
    }
}
}  // namespace

std::vector<std::string> GroupNames(CTzD& paths) {
    std::vector<std::string> out;
    const int count = paths.GetGroupCount();
    for (int n = 1; n <= count; ++n) {
        if (const std::string* group = paths.GetGroupAt(n)) out.push_back(*group);
    }
    return out;
}

std::vector<std::string> SubjectNames(CTzD& paths, const std::string& group) {
    std::vector<std::string> out;
    for (int n = 1;; ++n) {
        const CTzSLE* subject = paths.GetSubjectAt(n);
        if (!subject) break;
        if (tz::EqualNoCase(subject->m_strGroup, group)) out.push_back(subject->m_strSubject);
    }
    return out;
}

uint16_t SubjectDirId(CTzD& paths, const std::string& subject) {
    const CTzSLE* entry = paths.FindSubject(subject);
    return entry ? entry->m_nDID : 0;
}

std::vector<std::string> TopicTitles(CTzF& files, uint16_t dirId) {
    std::vector<std::string> out;
    ForEachDirFile(files, dirId, [&](const CTzFLE& entry) {
        std::string title = TitleOf(entry.m_strName);
        if (!title.empty()) out.push_back(std::move(title));
        return true;
    });
    return out;
}

std::string FindTopicFile(CTzF& files, uint16_t dirId, const std::string& topic) {
    std::string found;
    ForEachDirFile(files, dirId, [&](const CTzFLE& entry) {
        const std::string title = TitleOf(entry.m_strName);
        if (title.empty() || !tz::EqualNoCase(title, topic)) return true;
        found = entry.m_strName;
        return false;
    });
    return found;
}

void SortLikeListBox(std::vector<std::string>& items) {
    const auto before = [](const std::string& a, const std::string& b) {
        const int c = strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    };
    // The file table keeps its names in this order already.
    if (!std::is_sorted(items.begin(), items.end(), before)) std::stable_sort(items.begin(), items.end(), before);
}

int PresetIndex(const std::vector<std::string>& items, const std::string& preset) {
    if (items.empty()) return -1;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].size() >= preset.size() && strncasecmp(items[i].c_str(), preset.c_str(), preset.size()) == 0)
            return int(i);
    }
    return 0;
}

int IndexOf(const std::vector<std::string>& items, const std::string& text) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (tz::EqualNoCase(items[i], text)) return int(i);
    }
    return -1;
}

}  // namespace tz::dlg
