#include "tz/ui/dialogs/models/TzSmallDlgModels.h"

#include <strings.h>

#include <algorithm>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzEntries.h"
#include "tz/ui/dialogs/models/TzPlaceLists.h"
#include "tz/platform/Text.h"

namespace tz::dlg {

bool ListBoxBefore(const std::string& a, const std::string& b) {
    if (const int order = tz::CompareNoCase(a, b)) return order < 0;
    return a < b;
}

std::string IndexListLine(const CTzIndxf& entry) {
    std::string line;
    line.reserve(entry.m_strIndexFile.size() + entry.m_strIndexNode.size() + entry.m_strSrcFile.size() +
                 entry.m_strSrcNode.size() + 3);
    line.append(entry.m_strIndexFile).append(1, '\t').append(entry.m_strIndexNode).append(1, '\t');
    line.append(entry.m_strSrcFile).append(1, '\t').append(entry.m_strSrcNode);
    return line;
}

IndexList IndexListLines(const std::vector<std::unique_ptr<CTzIndxf>>& entries, const std::string& key,
                         const std::string& value) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    size_t match = entries.size();
    for (size_t n = 0; n < entries.size(); ++n) {
        const CTzIndxf& entry = *entries[n];
        lines.push_back(IndexListLine(entry));
        if (match == entries.size() && tz::EqualNoCase(entry.m_strIndexFile, key) &&
            tz::EqualNoCase(entry.m_strIndexNode, value))
            match = n;
    }
    // The list box's order, through a permutation so that the matching
    // entry's line is known without searching for it.
    std::vector<uint32_t> order(lines.size());
    for (size_t n = 0; n < order.size(); ++n) order[n] = uint32_t(n);
    std::stable_sort(order.begin(), order.end(),
                     [&lines](uint32_t a, uint32_t b) { return ListBoxBefore(lines[a], lines[b]); });
    IndexList out;
    out.lines.reserve(lines.size());
    for (size_t n = 0; n < order.size(); ++n) {
        if (order[n] == match) out.selected = int(n);
        out.lines.push_back(std::move(lines[order[n]]));
    }
    return out;
}

std::pair<std::string, std::string> SplitIndexLine(const std::string& line) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return {line, {}};
    const size_t next = line.find('\t', tab + 1);
    return {line.substr(0, tab), line.substr(tab + 1, next == std::string::npos ? std::string::npos : next - tab - 1)};
}

NameChoice ChooseName(std::vector<std::string> names, const std::string& preset) {
    NameChoice out;
    SortLikeListBox(names);
    out.items = std::move(names);
    out.shown = out.items.empty() ? preset : out.items.front();
    return out;
}

ContextControls ContextControlStates(const ContextInput& in) {
    ContextControls out;
    const int level = in.shareLevel != 0 ? in.shareLevel : in.defaultShareLevel;
    if (level == kShareLevelPrivate || level == kShareLevelShare || level == kShareLevelPublic)
        out.checkedShareLevel = level;
    if (!in.buildDate.empty()) {
        out.buildDateReadOnly = true;
        out.addBuildDateEnabled = false;
    }
    if (!in.changeDate.empty()) {
        out.changeDateReadOnly = true;
        out.addChangeDateEnabled = false;
    }
    if (!in.modifyAllowed) {
        out.buildDateReadOnly = out.changeDateReadOnly = true;
        out.addBuildDateEnabled = out.addChangeDateEnabled = false;
        out.titleReadOnly = true;
        out.changeTitleEnabled = false;
    }
    return out;
}

std::string ShownPerson(const std::string& name) { return name.empty() ? std::string(kUnspecified) : name; }

std::vector<SubjectItem> MapSubjects(CTzD& paths) {
    std::vector<SubjectItem> out;
    for (int n = 1;; ++n) {
        const CTzSLE* subject = paths.GetSubjectAt(n);
        if (!subject) break;
        out.push_back({subject->m_strSubject, subject->m_nDID});
    }
    std::stable_sort(out.begin(), out.end(), [](const SubjectItem& a, const SubjectItem& b) {
        const int c = strcasecmp(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return out;
}

std::vector<std::string> MapFiles(CTzF& files, uint16_t dirId) {
    std::vector<std::string> out;
    // Sized once for the whole table: growing a large list step by step
    // costs more than the walk.
    out.reserve(size_t(std::max(files.GetCount(), 0)));
    CTzF::Position pos = files.GetPositionAt(0);
    while (pos) {
        const CTzFLE* entry = files.GetNext(pos);
        if (!entry) break;
        if (entry->m_nDID == dirId) out.push_back(entry->m_strName);
    }
    SortLikeListBox(out);
    return out;
}

}  // namespace tz::dlg
