// The topic contents report: the nodes, links and pointers of the lab view's
// topic, classified by where they lead, the rules they break, the counts and
// the Topic IQ; with LABOPT_APPLY, unused pointers are deleted. The compact
// form (ShowTopicSummary) is Scan Topic's.
#include <strings.h>

#include <QApplication>
#include <string>
#include <unordered_map>

#include "TzLabV.h"
#include "TzTopicOps.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzRACF.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/platform/Text.h"

namespace {

int PerNode(int value, int nodes) { return nodes > 0 ? value / nodes : 0; }

// The place of a topic file: its directory, subject, group and share level.
struct Place {
    uint16_t dir = 0;
    std::string subject;
    std::string group;
    const CTzSLE* entry = nullptr;
};

Place PlaceOf(CTzD* paths, CTzF* files, const std::string& file) {
    Place place;
    if (!paths || !files) return place;
    place.dir = files->GetDirId(file);
    paths->GetDirParts(place.dir, place.subject, place.group);
    place.entry = paths->FindSubject(place.subject);
    return place;
}

// The counters of one report.
struct Counts {
    int textLength = 0, nodes = 0, pointers = 0, links = 0;
    int topic = 0, subject = 0, group = 0, external = 0, invalid = 0, other = 0, none = 0;
    int web = 0, run = 0, alias = 0, badAlias = 0, unused = 0, rule3 = 0, deleted = 0;
};

class ContentsReport {
public:
    ContentsReport(CTzLabV& view, CTzSDoc& doc, bool compact, CTzRACF* racf)
        : m_view(view), m_doc(doc), m_compact(compact), m_racf(racf) {
        CTzApp* app = TzGetApp();
        m_paths = app ? app->GetPathTable() : nullptr;
        m_files = app ? app->GetFileTable() : nullptr;
        m_file = doc.GetFileName();
        m_own = PlaceOf(m_paths, m_files, m_file);
        m_level = m_own.entry ? m_own.entry->m_nShareLevel : 0;
    }

    void Run(bool row, bool full, bool mapLines, CTzStatPak* stats);
    const Counts& GetCounts() const { return m_counts; }
    const std::string& FileName() const { return m_file; }

private:
    void Write(const std::string& line) { m_view.WriteLine(line); }
    char Classify(const std::string& target);
    void CollectStatements();
    void ListNodeLinks(bool lines);
    void ListPointers(bool lines);
    void WriteRuleLines();
    void WriteStatistics();
    void WriteLegend();
    void DeleteUnused();
    void WriteRow(CTzStatPak* stats);

    CTzLabV& m_view;
    CTzSDoc& m_doc;
    bool m_compact;
    CTzRACF* m_racf;
    CTzD* m_paths = nullptr;
    CTzF* m_files = nullptr;
    std::string m_file;
    Place m_own;
    int8_t m_level = 0;
    CTzEList m_nodes;
    CTzEList m_pointers;
    CTzEList m_linked;
    // The link name of each file pointer, by lower-case pointer name.
    std::unordered_map<std::string, std::string> m_linkNames;
    Counts m_counts;
};

char ContentsReport::Classify(const std::string& target) {
    if (tz::EqualNoCase(target, m_file)) return 'A';
    const Place to = PlaceOf(m_paths, m_files, target);
    char letter = 'E';
    if (!m_own.group.empty() && tz::EqualNoCase(to.group, m_own.group)) letter = 'G';
    if (!m_own.subject.empty() && tz::EqualNoCase(to.subject, m_own.subject)) {
        letter = 'S';
    } else if (m_compact) {
        if (to.entry && m_level >= to.entry->m_nShareLevel && m_level != 1 && to.entry->m_nShareLevel != 127)
            letter = 'I';
    } else if (m_racf && !m_racf->CanAccessSubject(static_cast<uint8_t>(m_level), m_own.dir, to.dir)) {
        letter = 'I';
    }
    return letter;
}

// Pass 1: the node list and the classified pointer list.
void ContentsReport::CollectStatements() {
    TzLinePos position = 0;
    for (;;) {
        int kind = 0;
        const std::string* found = m_doc.ScanStatements(position, kind, tz::TZPTR_ALL_MASK);
        if (!found || found->empty()) break;
        if (kind == SDOC_KIND_NO_END) continue;
        const std::string name = *found;
        const int pointerKind = kind & tz::TZPTR_KINDS;
        if (pointerKind == 0) {
            m_nodes.AddKeyNext(name, 0);
            continue;
        }
        char letter = '?';
        if (pointerKind == tz::TZPTR_FILE) {
            const CTzNode* node = m_doc.GetCurrentNode();
            letter = Classify(node->GetPointerFile());
            m_linkNames[tz::Lowered(name)] = node->GetPointerNode();
            std::string status;
            if (!node->GetStatus(status) || !tz::EqualNoCase(status, "special")) m_linkNames[tz::Lowered(name)] += '\n';
        } else if (pointerKind == tz::TZPTR_HTM) {
            letter = 'W';
            ++m_counts.web;
        } else if (pointerKind == tz::TZPTR_RUN) {
            letter = 'R';
            ++m_counts.run;
        }
        m_pointers.AddKeyNext(name, static_cast<uint8_t>(letter));
    }
    m_counts.nodes = static_cast<int>(m_nodes.GetCount());
    m_counts.pointers = static_cast<int>(m_pointers.GetCount());
}

// Pass 2: every link of every node, by the list its target is in.
void ContentsReport::ListNodeLinks(bool lines) {
    TzLinePos position = 0;
    int number = 0;
    for (;;) {
        int kind = 0;
        const std::string* found = m_doc.ScanStatements(position, kind, SDOC_SCAN_TEXT);
        if (!found || found->empty()) break;
        if (kind != SDOC_SCAN_TEXT) continue;
        ++number;
        if (lines) Write(TzFormat("     N%.3d = %s", number, found->c_str()));
        std::string text;
        CTzEList links;
        m_doc.GetCurrentNode()->GetTextLinks(text, links);
        m_counts.textLength += static_cast<int>(text.size());
        CTzEList::Position pos;
        for (CTzItem* link = links.GetNext(pos); link; link = pos ? links.GetNext(pos) : nullptr) {
            ++m_counts.links;
            char letter = '?';
            uint32_t found_number = 0;
            if (const CTzItem* node = m_nodes.Lookup(link->m_strKey)) {
                letter = 'N';
                found_number = node->m_nValue;
                ++m_counts.topic;
            } else if (const CTzItem* pointer = m_pointers.Lookup(link->m_strKey)) {
                letter = static_cast<char>(pointer->m_cFlag);
                found_number = pointer->m_nValue;
                switch (letter) {
                case 'A': case 'F': case 'R': case 'W': ++m_counts.topic; break;
                case 'S': ++m_counts.subject; break;
                case 'G': ++m_counts.group; break;
                case 'E': ++m_counts.external; break;
                case 'I': ++m_counts.invalid; break;
                default: ++m_counts.other; break;
                }
            } else {
                ++m_counts.none;
            }
            if (lines)
                Write(TzFormat("%c%.3d  L%.3d = %s", letter, static_cast<int>(found_number),
                               static_cast<int>(link->m_nValue), link->m_strKey.c_str()));
            m_linked.AddKeyNext(link->m_strKey, 0);
        }
    }
}

// Pass 3: unused pointers and, in the full form, pointers to other topics
// that carry a link name outside a "special" node (rule 3).
void ContentsReport::ListPointers(bool lines) {
    TzLinePos position = 0;
    for (;;) {
        int kind = 0;
        const std::string* found = m_doc.ScanStatements(position, kind, tz::TZPTR_KINDS);
        if (!found || found->empty()) break;
        CTzItem* pointer = m_pointers.Lookup(*found);
        if (!pointer || (kind & tz::TZPTR_KINDS) == 0) continue;
        const char letter = static_cast<char>(pointer->m_cFlag);
        if (!m_linked.Lookup(pointer->m_strKey) && (m_compact || letter != 'A')) {
            pointer->m_cFlag = 'U';
            ++m_counts.unused;
        }
        if (letter == 'A' && !m_compact) ++m_counts.alias;
        if (lines) Write(TzFormat("%c    P%.3d = %s", pointer->m_cFlag, static_cast<int>(pointer->m_nValue),
                                  found->c_str()));
        if (m_compact || letter == 'A' || (kind & tz::TZPTR_KINDS) != tz::TZPTR_FILE) continue;
        const std::string& link = m_linkNames[tz::Lowered(*found)];
        // A trailing LF marks a node whose status is not "special".
        if (link.size() > 1 && link.back() == '\n') {
            ++m_counts.rule3;
            pointer->m_cFlag = 'X';
        }
    }
}

void ContentsReport::WriteRuleLines() {
    Write("");
    CTzEList::Position pos;
    for (CTzItem* p = m_pointers.GetNext(pos); p; p = pos ? m_pointers.GetNext(pos) : nullptr) {
        const char* name = p->m_strKey.c_str();
        if (p->m_cFlag == 'A') {
            std::string link = m_linkNames[tz::Lowered(p->m_strKey)];
            if (!link.empty() && link.back() == '\n') link.pop_back();
            if (!m_nodes.Lookup(link)) {
                ++m_counts.badAlias;
                Write(TzFormat("[Rule 2] Alias Pointer '%s' is invalid.", name));
            }
        } else if (p->m_cFlag == 'I') {
            Write(TzFormat("[Rule 1] TzB   Pointer '%s' is invalid.", name));
        } else if (p->m_cFlag == 'X') {
            Write(TzFormat("[Rule 3] TzB   Pointer '%s' is invalid.", name));
        }
    }
}

void ContentsReport::WriteStatistics() {
    const Counts& c = m_counts;
    const int n = c.nodes;
    const int inGroup = c.topic + c.subject + c.group;
    const int invalidPointers = m_compact ? c.invalid : c.rule3 + c.badAlias + c.invalid;
    Write("");
    auto line = [this](const char* label, int value) { Write(TzFormat("%s: %7d", label, value)); };
    line("Total Text Length ..", c.textLength);
    line("Node count .........", n);
    line(" Char per Node .....", PerNode(c.textLength, n));
    line(" Links per Node ....", PerNode(c.links, n));
    line("Unique Link count ..", static_cast<int>(m_linked.GetCount()));
    line("Total Link count ...", c.links);
    line(" Links in Topic ....", c.topic);
    line(" Links in Subject ..", c.topic + c.subject);
    line(" Links in Group ....", inGroup);
    line(" Links to External .", c.external);
    line(" Links to Other ....", c.other);
    line(" Links to Invalid ..", c.invalid);
    line(" Links to None .....", c.none);
    line("Pointer count ......", c.pointers);
    line(" Pointers per Node .", PerNode(c.pointers, n));
    if (!m_compact) {
        line(" Alias Pointers ....", c.alias);
        line(" Bad Alias Pointers ", c.badAlias);
    }
    line(" Unused Pointers ...", c.unused);
    line(" Invalid Pointers ..", invalidPointers);
    line(" Web Pointers ......", c.web);
    line(" Run Pointers ......", c.run);
    if (c.links != inGroup + c.invalid + c.none + c.other + c.external) {
        if (!m_compact) Write("");
        Write("Some Pointer Type is missing");
    }
    if (m_compact) return;
    Write("");
    Write(TzFormat(" Topic IQ ..........: %7.1f", tz::topicops::TopicIQ(n, c.pointers)));
}

void ContentsReport::WriteLegend() {
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    if (user && !user->TestNDocOpt(0x10000000)) return;
    Write("");
    for (const char* text : {"Legend:", "? - Link to Unknown", "A - Alias Pointer", "E - External File",
                             "F - Same File", "G - Same Group", "I - Invalid Pointer", "L - Link", "N - Node",
                             "P - Pointer", "R - Run Pointer", "S - Same Subject", "U - Unused Pointer",
                             "W - Web Pointer", "X - Invalid Pointer"})
        Write(text);
}

void ContentsReport::DeleteUnused() {
    std::vector<std::string> unused;
    CTzEList::Position pos;
    for (CTzItem* p = m_pointers.GetNext(pos); p; p = pos ? m_pointers.GetNext(pos) : nullptr)
        if (p->m_cFlag == 'U') unused.push_back(p->m_strKey);
    for (const std::string& name : unused) {
        if (m_doc.FindPointer(name, true) == 0) continue;
        if (m_view.HasOtherTopicReferences()) continue;
        if (m_doc.FindPointer(name, true) != 0 && m_doc.DeletePointer(name)) ++m_counts.deleted;
    }
}

void ContentsReport::WriteRow(CTzStatPak* stats) {
    const Counts& c = m_counts;
    const int badPointers = m_compact ? c.invalid : c.rule3 + c.badAlias + c.invalid;
    const int values[8] = {c.textLength, c.nodes, c.topic, c.pointers, c.none, c.external, c.external + c.group,
                           badPointers};
    if (!m_compact && stats) {
        const char* keys[8] = {"TextLen", "#Nodes", "#Links", "#Pts", "Missing", "non Grp", "non Sub", "Bad Ptr"};
        for (int i = 0; i < 8; ++i) stats->AddCount(keys[i], static_cast<uint32_t>(values[i]));
    }
    if (!m_compact && m_view.TestLabOption(LABOPT_EXCEPTIONS) && c.none + badPointers == 0) return;
    std::string row = TzFormat("%-12s %7d %7d %7d %7d %7d %7d %7d %7d", m_file.c_str(), values[0], values[1],
                               values[2], values[3], values[4], values[5], values[6], values[7]);
    if (!m_compact && stats) row += TzFormat(" %7.1f", tz::topicops::TopicIQ(c.nodes, c.pointers));
    Write(row);
}

void ContentsReport::Run(bool row, bool full, bool mapLines, CTzStatPak* stats) {
    const bool apply = !m_compact && m_view.TestLabOption(LABOPT_APPLY);
    if (full) {
        Write("VAS229 Display Topic contents for " + m_file);
        Write("");
    }
    CWaitCursor wait;
    CollectStatements();
    ListNodeLinks(mapLines);
    if (mapLines) Write("");
    ListPointers(mapLines);
    if (full && !m_compact) WriteRuleLines();
    if (full) WriteStatistics();
    if (full && !m_compact) WriteLegend();
    if (apply) DeleteUnused();
    if (row) WriteRow(stats);
    if (apply) {
        const std::string text =
            TzFormat("VAS229 %d Unused Pointer(s) Deleted from '%s'.", m_counts.deleted, m_file.c_str());
        if (CTzApp* app = TzGetApp()) app->LogMsg(text, 3);
        if (!m_view.TestLabOption(LABOPT_QUIET)) Write(text);
    }
}

}  // namespace

void CTzLabV::DisplayTopicContents(bool row, bool full, CTzStatPak* stats) {
    CTzSDoc* doc = DocAtNamedNode();
    if (!doc) return;
    const std::string* current = doc->GetNodeName();
    CTzApp* app = TzGetApp();
    auto* racf = app ? dynamic_cast<CTzRACF*>(app->GetComponent("TzRacf")) : nullptr;
    if (!racf) return;
    const std::string start = *current;
    ContentsReport report(*this, *doc, false, racf);
    report.Run(row, full, full, stats);
    if (full) {
        m_strNodeName = "*";
        if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
    }
    if (doc->LocateNode(start) == 0) doc->FindNode(&start);
}

void CTzLabV::ShowTopicSummary(bool row, bool full) {
    if (CTzApp* app = TzGetApp())
        SetLabOptions(~0u & ~LABOPT_INTERNAL,
                      static_cast<uint32_t>(app->GetProfileInt("Options", "LabOpt", static_cast<int>(m_nLabOpt))) &
                          ~LABOPT_INTERNAL);
    CTzSDoc* doc = DocAtNamedNode();
    if (!doc) return;
    const std::string* current = doc->GetNodeName();
    const std::string start = *current;
    ContentsReport report(*this, *doc, true, nullptr);
    report.Run(row, full, full && TestLabOption(LABOPT_MAP), nullptr);
    if (full) {
        m_strNodeName = "*";
        if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
    }
    if (doc->LocateNode(start) == 0) doc->FindNode(&start);
}
