// The node view's statistics of the knowledge base: nodes per directory from
// the link table, the topic IQ per subject directory and per topic of one
// subject, and the most frequent words of the link names. Three of them keep
// their report as a node of a topic.
#include <QApplication>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "nodeview/TzReportFormat.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzLocateDlg.h"
#include "tz/ui/nodeview/TzNView.h"

namespace tzstats {
using tzreport::Printf;
constexpr const char* kWorkArea = "WorkArea.htx";
const std::string kLongHeader = "Group    Subject  #Nodes  #Pts    Min IQ  Max IQ  Avg IQ ";
const std::string kLongRule = tzreport::Rule({8, 8, 7, 7, 7, 7, 7}, true);
const std::string kShortHeader = "Topic    #Nodes  #Pts    IQ ";
const std::string kShortRule = tzreport::Rule({8, 7, 7, 7}, true);

// Node, pointer and topic sums of one subject with its smallest and largest topic IQ.
struct SubjectSums {
    int nodes = 0, pointers = 0, topics = 0;
    double minIQ = 0, maxIQ = 0;
    void Add(int n, int p) {
        const double iq = TopicIQ(n, p);
        minIQ = topics == 0 ? iq : std::min(minIQ, iq);
        maxIQ = topics == 0 ? iq : std::max(maxIQ, iq);
        nodes += n;
        pointers += p;
        ++topics;
    }
    // The IQ of the average topic, with whole-number averages; 0 without topics.
    double AverageIQ() const { return topics == 0 ? 0.0 : TopicIQ(nodes / topics, pointers / topics); }
    std::string Line(const std::string& group, const std::string& subject) const {
        return Printf("%-8s %-8s %7d %7d %7.1f %7.1f %7.1f", group.c_str(), subject.c_str(), nodes, pointers, minIQ, maxIQ,
                      AverageIQ());
    }
};

// The next file-table entry; null at the end (the table's own walk would
// start again from its head).
CTzFLE* NextFile(CTzF& files, CTzF::Position& pos) { return pos ? files.GetNext(pos) : nullptr; }

// The topic files of each directory id, in file-table order, from one walk.
std::map<uint16_t, std::vector<std::string>> FilesByDirectory(CTzF& files) {
    std::map<uint16_t, std::vector<std::string>> byDir;
    CTzF::Position pos = files.GetPositionAt(0);
    while (const CTzFLE* file = NextFile(files, pos)) byDir[file->m_nDID].push_back(file->m_strName);
    return byDir;
}

void WriteNotes(CTzNView& view) {
    view.WriteReportLine("NOTE: For a Topic with a single pointer, the IQ range is about 10 to 1394 ");
    view.WriteReportLine("and the maximum IQ occurs at about 521 nodes.");
}
}  // namespace tzstats

// Reads one topic into the sums: true when it opened and has a node. The
// view's topic document stays on the file.
namespace tzstats {
bool CountTopic(CTzNView& view, CTzSDoc& sdoc, const std::string& file, int& nodes, int& pointers) {
    view.m_strFileName = file;
    if (!sdoc.ChangeFile(file, {})) return false;
    nodes = sdoc.CountNodes();
    pointers = sdoc.CountPointers();
    return nodes > 0;
}
}  // namespace tzstats

// ---- nodes by directory --------------------------------------------------------------------

bool CTzNView::BeginNodesByDirectory(CTzL*& links, CTzF*& files, CTzD*& paths) {
    links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    if (!links || !files || !paths) return false;
    m_strCaption = "Count Nodes By Directory";
    if (links->GetCount() == 0) {
        TzMessageBox("VBS162 Link List One is empty.", MB_OK, m_strCaption);
        return false;
    }
    BeginScreenReport();
    ClearReportScreen();
    m_strPrintTitle = m_strCaption;
    return true;
}

void CTzNView::OnCountNodesByDirectory() {
    using tzreport::Printf;
    CTzL* links = nullptr;
    CTzF* files = nullptr;
    CTzD* paths = nullptr;
    if (!BeginNodesByDirectory(links, files, paths)) return;
    CWaitCursor wait;

    // One counter per directory of the path table (and for any higher id a link's file names).
    std::vector<int> counts(static_cast<size_t>(std::max(paths->GetDirCount(), 0)) + 1, 0);
    int invalid = 0;
    const int total = links->GetCount();
    CTzL::Position pos;
    links->GetPositionAt(0, pos);
    for (int i = 0; i < total; ++i) {
        const CTzLLE* link = links->GetNext(pos);
        if (!link) break;
        const CTzFLE* file = files->FindById(link->m_nFID);
        if (!file) {
            ++invalid;
            LogMsg(Printf("Invalid LId = %5d, FId = %5d", static_cast<int>(link->m_nLID), link->m_nFID), 4);
            continue;
        }
        if (file->m_nDID >= counts.size()) counts.resize(file->m_nDID + 1u, 0);
        ++counts[file->m_nDID];
    }

    struct DirLine {
        int count;
        std::string text;
    };
    std::vector<DirLine> lines;
    int counted = 0;
    paths->TzLock();
    const int dirs = paths->GetDirCount();
    for (int d = 1; d <= dirs; ++d) {
        const std::string* dir = paths->GetDirAt(d);
        const int count = counts[static_cast<size_t>(d)];
        lines.push_back({count, Printf("Nodes in directory[%2d] = %5d path = %s", d, count, dir ? dir->c_str() : "")});
        LogMsg(lines.back().text, 4);
        counted += count;
    }
    paths->TzUnLock();
    // By the whole count, whatever the width of the directory number.
    std::stable_sort(lines.begin(), lines.end(), [](const DirLine& a, const DirLine& b) { return a.count < b.count; });

    const std::string rule = tzreport::Rule({24, 5, 48}, true);
    WriteLine(Printf("CountNodeksByDirectory complete at %s", ReportNow().c_str()));
    WriteLine("");
    WriteLine(rule);
    for (const DirLine& line : lines) WriteLine(line.text);
    WriteLine(rule);
    WriteLine("");
    for (const std::string& line : {Printf("Total nodes counted ......: %5d", counted),
                                    Printf("Number of Invalid nodes ..: %5d", invalid),
                                    Printf("Number of DID=0 nodes ....: %5d", counts[0]),
                                    Printf("Total number of nodes ....: %5d", total)}) {
        WriteLine(line);
        LogMsg(line, 4);
    }
    SaveReportNode("CountNodesByDirectory", tzstats::kWorkArea);
    WriteReportEnd();
    RefreshReportViews();
}

// ---- evaluation of the whole base -----------------------------------------------------------

void CTzNView::OnEvaluateTzB() {
    using namespace tzstats;
    m_strCaption = "Evaluate TzB";
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    CTzSDoc* sdoc = GetSDoc();
    if (TzMessageBox("VBS272 Starting to read all files in TzB: ENTER to Continue", MB_OKCANCEL, m_strCaption) != IDOK)
        return;
    if (!files || !paths || !sdoc) return;
    CWaitCursor wait;
    BeginScreenReport();
    ClearReportScreen();
    m_strPrintTitle = m_strCaption;
    WriteLine(kLongHeader);
    WriteLine(kLongRule);

    const auto byDir = FilesByDirectory(*files);
    std::vector<std::string>& list = m_screen.ReportList();
    list.clear();
    const int dirs = paths->GetDirCount();
    for (int d = 1; d <= dirs; ++d) {
        std::string subject, group;
        paths->GetDirParts(static_cast<uint16_t>(d), subject, group);
        if (subject.empty()) break;
        const auto found = byDir.find(static_cast<uint16_t>(d));
        if (found == byDir.end()) continue;
        SubjectSums sums;
        for (const std::string& file : found->second) {
            int n = 0, p = 0;
            if (CountTopic(*this, *sdoc, file, n, p)) sums.Add(n, p);
        }
        if (sums.topics > 0) list.push_back(sums.Line(group, subject));
    }
    SortLines(50, 7);
    for (const std::string& line : list) WriteLine(line);
    WriteLine(kLongRule);
    WriteLine(kLongHeader);
    WriteLine("");
    WriteNotes(*this);
    SaveReportNode("EvaluateTzB", kWorkArea);
    WriteReportEnd();
    RefreshReportViews();
}

// ---- examination of one subject ----------------------------------------------------------------

void CTzNView::OnExamineSubject() {
    using namespace tzstats;
    m_strCaption = "Examine Subject";
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    CTzSDoc* sdoc = GetSDoc();
    if (!files || !paths || !sdoc) return;
    const uint16_t dir = files->GetDirId(m_strFileName);
    std::string subject, group;
    if (dir != 0) paths->GetDirParts(dir, subject, group);
    if (TzMessageBox(Printf("VBS273 Starting to read all files in Subject %s: ENTER to Continue", subject.c_str()),
                     MB_OKCANCEL, m_strCaption) != IDOK)
        return;
    CWaitCursor wait;
    BeginScreenReport();
    ClearReportScreen();
    m_strPrintTitle = m_strCaption;
    WriteLine(Printf("Examine Subject: %s ", subject.c_str()));
    WriteLine("");
    WriteLine(kShortHeader);
    WriteLine(kShortRule);

    SubjectSums sums;
    if (!subject.empty()) {
        std::vector<std::string> topics;
        CTzF::Position pos = files->GetPositionAt(0);
        while (const CTzFLE* file = NextFile(*files, pos))
            if (file->m_nDID == dir) topics.push_back(file->m_strName);
        for (const std::string& file : topics) {
            int n = 0, p = 0;
            if (!CountTopic(*this, *sdoc, file, n, p)) continue;
            sums.Add(n, p);
            WriteLine(Printf("%-8s%7d %7d %7.1f", sdoc->GetTitle().c_str(), n, p, TopicIQ(n, p)));
        }
    }
    WriteLine(kShortRule);
    if (sums.topics > 0) {
        WriteLine(kShortHeader);
        WriteLine("");
        WriteLine(kLongHeader);
        WriteLine(kLongRule);
        WriteLine(sums.Line(group, subject));
        WriteLine(kLongRule);
    }
    WriteLine("");
    WriteNotes(*this);
    WriteReportEnd();
    RefreshReportViews();
}

// ---- keywords of the link names ------------------------------------------------------------

void CTzNView::OnExploreKeywords() {
    using tzreport::Printf;
    const std::string caption = "Explore Keywords";
    auto* manager = m_pApp ? dynamic_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr")) : nullptr;
    CTzEList* stopWords = manager ? manager->GetStopWords() : nullptr;
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    CTzSDoc* sdoc = GetSDoc();
    if (!stopWords || !links || !sdoc) return;
    if (links->GetCount() == 0) {
        TzMessageBox("Link List One is empty.", MB_OK, caption);
        return;
    }
    CTzLocateDlg dlg;
    dlg.m_strFind.clear();
    dlg.m_strGroup = sdoc->GetGroup();
    dlg.m_strSubject = sdoc->GetSubject();
    dlg.m_strTopic = sdoc->GetTitle();
    dlg.m_strTopicFile = sdoc->GetFileName();
    if (dlg.DoModal() != IDOK) return;
    // The report goes only into a hub topic of a proper name.
    if (!tz::IsPlaceName(dlg.m_strRef, tz::kMaxTopicNameLength)) {
        TzMessageBox("CSS121 Reference Name = '" + dlg.m_strRef + "' is Invalid.", MB_OK | MB_ICONEXCLAMATION, caption);
        return;
    }
    const std::string hub = dlg.m_strRef + ".htx";

    CWaitCursor wait;
    CTzNetMsg msg;
    msg.m_nType = 0x1000u | (static_cast<uint32_t>(dlg.m_nScope * 256 + dlg.m_nSecLevel) << 16);
    msg.m_strText = dlg.m_strFind;
    msg.m_List2 = {dlg.m_strGroup, dlg.m_strSubject, dlg.m_strTopicFile};
    links->GetFilteredList(&msg);

    CTzEList keywords;
    int total = 0, added = 0;
    const int entries = static_cast<int>(msg.m_List1.size());
    for (const std::string& name : msg.m_List1) {
        std::string rest = name;
        while (true) {
            std::string word, after;
            SplitCommandLine(rest, word, after);
            if (word.empty()) break;
            ++total;
            if (word.size() >= 2 && !stopWords->Lookup(word)) {
                keywords.AddKey(word, 0);
                ++added;
            }
            rest = after;
        }
    }
    std::vector<std::string>& list = m_screen.ReportList();
    list.clear();
    CTzEList::Position pos;
    keywords.GetHeadPosition(pos);
    // The walk would start again from the head after the last item.
    for (const CTzItem* item = keywords.GetNext(pos); item; item = pos ? keywords.GetNext(pos) : nullptr)
        if (item->m_nValue > 5) list.push_back(Printf("%6d %s", static_cast<int>(item->m_nValue), item->m_strKey.c_str()));
    SortLines(1, 6);

    ClearReportScreen();
    const std::string header = "Count  Keyword";
    const std::string rule = tzreport::Rule({6, 42});
    WriteLine(Printf("Explore TzL Keywords at %s", ReportNow().c_str()));
    WriteLine("");
    WriteLine(header);
    WriteLine(rule);
    for (const std::string& line : list) WriteLine(line);
    WriteLine(rule);
    WriteLine(header);
    WriteLine("");
    const int unique = static_cast<int>(keywords.GetCount());
    WriteLine(Printf("%d unique Keywords from %d total in %d entries: %d added.", unique, total, entries, added));
    WriteLine(Printf("Keywords excluded ..........: %d", total - added));
    // Averages over nothing show 0.
    WriteLine(Printf("Average Keyword occurance ..: %d", unique == 0 ? 0 : added / unique));
    WriteLine(Printf("Keywords per TzL entry .....: %d", entries == 0 ? 0 : added / entries));
    SaveReportNode("Keyword List", hub);
    // The node name is not "*" here: a document update would show the node
    // again over the report, so only this view is refreshed.
    UpdateSizes();
    if (QWidget* viewport = GetViewport()) viewport->update();
}
