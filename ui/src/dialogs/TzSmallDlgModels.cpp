#include "tz/ui/dialogs/TzSmallDlgModels.h"

#include <strings.h>

#include <algorithm>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzEntries.h"
#include "tz/ui/dialogs/TzPlaceLists.h"

namespace tz::dlg {

namespace smalldlg {
bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }
}  // namespace smalldlg

std::string IndexListLine(const CTzIndxf& entry) {
    return entry.m_strIndexFile + '\t' + entry.m_strIndexNode + '\t' + entry.m_strSrcFile + '\t' + entry.m_strSrcNode;
}

IndexList IndexListLines(const std::vector<std::unique_ptr<CTzIndxf>>& entries, const std::string& key,
                         const std::string& value) {
    IndexList out;
    std::string match;
    bool matched = false;
    out.lines.reserve(entries.size());
    for (const auto& entry : entries) {
        out.lines.push_back(IndexListLine(*entry));
        if (!matched && smalldlg::SameText(entry->m_strIndexFile, key) &&
            smalldlg::SameText(entry->m_strIndexNode, value)) {
            match = out.lines.back();
            matched = true;
        }
    }
    SortLikeListBox(out.lines);
    if (matched) {
        for (size_t n = 0; n < out.lines.size(); ++n) {
            if (out.lines[n] == match) {
                out.selected = int(n);
                break;
            }
        }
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
