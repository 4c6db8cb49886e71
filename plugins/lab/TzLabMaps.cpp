// The lab view's link map and the commands built on it: Map Links in Node
// draws the walk from the current node as a tree and lists the cluster it
// would relocate; Weigh Nodes and Weigh Linked Nodes weigh nodes by the
// clusters their walks reach; Check Reference Count counts the nodes that
// link to the current node; Explore KeyWords counts the words of the link
// table's entry names.
//
// The walks read each topic once (tz::topicops::TzTopicLinks); a command
// that walks many nodes keeps the topics it read in a small cache.
#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "TzActionList.h"
#include "TzTopicOps.h"
#include "TzLabV.h"
#include "TzLinkWalk.h"
#include "tz/core/TzAList.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzL.h"
#include "tz/core/TzF.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzLocateDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/platform/Text.h"

namespace {

using tz::topicops::TzTopicCache;
using tz::topicops::TzTopicLinks;
using tz::topicops::TzWalkCounts;
using tz::topicops::TzWalkEvents;
using tz::topicops::TzWalkLine;
using tz::topicops::TzWeighed;

constexpr const char* kTargetTopic = "Target.htx";
constexpr size_t kNodeCandidateLimit = 10;
constexpr size_t kLinkDisplayLimit = 99;

// Generated index and service nodes: never weighed.
bool IsServiceNode(const std::string& name) {
    for (const char* excluded : {"Alias List", "NodeIndex", "TOC", "Bad Nodes"})
        if (tz::EqualNoCase(name, excluded)) return true;
    return false;
}

std::string Now() {
    std::string text;
    if (CTzApp* app = TzGetApp()) app->GetDateTimeText(text);
    return text;
}

// Words of an entry name: blanks separate them; a word that starts with a
// double quote runs to the next one and keeps its quotes.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        size_t end;
        if (line[at] == '"') {
            end = line.find('"', at + 1);
            end = end == std::string::npos ? line.size() : end + 1;
        } else {
            end = line.find(' ', at);
            if (end == std::string::npos) end = line.size();
        }
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The topics one command walks, for as long as the command runs.
class WalkTopics {
public:
    WalkTopics(tz::topicops::TzTopicCache*& slot) : m_slot(slot) { m_slot = &m_cache; }
    ~WalkTopics() { m_slot = nullptr; }

private:
    tz::topicops::TzTopicCache*& m_slot;
    TzTopicCache m_cache;
};

}  // namespace

// ---------------------------------------------------------------- the walk

void CTzLabV::WriteTreeLine(const std::string& label, size_t depth, const std::string& text) {
    WriteLine(label + std::string(depth, '=') + text);
}

void CTzLabV::WriteTreeLineColumn(const std::string& label, size_t depth, const std::string& text,
                                  const std::string& column) {
    WriteLine(TzFormat("%-40.40s ", column.c_str()) + label + std::string(depth, '=') + text);
}

void CTzLabV::MapNodeLinks(bool row, bool tree) { RunLinkMap(row, tree, false); }

int CTzLabV::MapNodeLinksEx(bool row, bool tree) { return RunLinkMap(row, tree, true); }

void CTzLabV::OfferPlan(const char* action, const std::string& first) {
    if (!m_pActionList) return;
    if (!m_pOffered || m_pOfferedList != m_pActionList) {
        m_pOffered = std::make_shared<std::unordered_set<std::string>>();
        m_pOfferedList = m_pActionList;
    }
    // A first argument this list took before is still pending: the list
    // would refuse it again.
    if (!m_pOffered->insert(tz::Lowered(first)).second) return;
    m_pActionList->AddAction(action, first, m_strRelocSource, m_strRelocTarget);
}

int CTzLabV::RunLinkMap(bool row, bool tree, bool extended) {
    CTzSDoc* doc = DocAtNamedNode();
    if (!doc) return 0;
    const std::string* current = doc->GetNodeName();
    const std::string start = *current;
    if (m_bRelocate) {
        if (!m_pActionList) RelocationList();
        if (m_strRelocTarget.empty()) {
            const std::string text = "VAS243 No Target File provided.";
            if (CTzApp* app = TzGetApp()) app->LogMsg(text, 2);
            TzMessageBox(text, MB_OK, "Map Node Links");
            return 0;
        }
    }
    const std::string file = doc->GetFileName();
    const std::string title = doc->GetTitle();
    m_strRelocSource = file;
    CWaitCursor wait;
    TzTopicLinks own;
    const TzTopicLinks* topic = &own;
    if (m_pWalkTopics)
        topic = &m_pWalkTopics->Get(*doc);
    else
        own.Load(*doc);
    doc->FindNode(&start);

    const size_t number = topic->NodeNumber(start);
    const std::string label = number ? TzFormat("     N%.3zu ", number) : std::string();
    int plans = 0;
    TzWalkEvents events;
    events.onEnter = [&](const std::string& node, size_t) {
        if (!m_bRelocate || tz::EqualNoCase(node, title)) return;
        OfferPlan("MoveNode", node);
        ++plans;
    };
    events.onLine = [&](const TzWalkLine& line) {
        if (line.letter == 'P' && m_bRelocate) OfferPlan("CopyPointer", line.name);
        if (!tree) return;
        std::string text(1, line.letter);
        if (TestLabOption(LABOPT_ENDPOINT_NAME)) text += " " + line.name;
        if (extended)
            WriteTreeLineColumn(label, line.depth, text, start);
        else
            WriteTreeLine(label, line.depth, text);
    };
    const TzWalkCounts counts = tz::topicops::WalkLinks(*topic, start, events);

    if (tree) {
        WriteLine("");
        WriteLine(TzFormat("Node '%s' has a maximum depth/width of %zu/%zu ", start.c_str(), counts.depth, counts.lines));
    }
    if (m_bRelocate) OfferPlan("NormalizeTopic", m_strRelocSource);
    if (row)
        WriteLine(TzFormat("%-12s %7zu %7zu %7zu %7zu %7zu %7zu %7zu %7zu", file.c_str(), topic->Nodes().size(),
                           topic->PointerCount(), counts.depth, counts.lines, counts.leaves, counts.pointerLinks,
                           counts.repeats, counts.missing));
    if (extended && TestLabOption(LABOPT_REFERENCES)) {
        WriteLine(TzFormat("Node '%s' has cluster of %d Nodes", start.c_str(), plans));
        WriteLine("");
        if (m_pActionList) {
            size_t offset = 0;
            for (const std::string* entry = tz::topicops::GetNextEntry(*m_pActionList, offset);
                 entry && !entry->empty(); entry = tz::topicops::GetNextEntry(*m_pActionList, offset)) {
                std::string line = *entry;
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
                WriteLine(line);
                if (offset == 0) break;
            }
        }
        WriteLine("");
        // The topic's node order (the numbers sort as numbers past 999).
        for (size_t i = 0; i < topic->Nodes().size(); ++i)
            WriteLine(TzFormat("N%.3zu '%s'", i + 1, topic->Nodes()[i].c_str()));
    }
    if (extended && tree) WriteLine("VAS243 MapNodeLinksEx is complete.");
    doc->FindNode(&start);
    m_strNodeName = "*";
    return extended ? plans : 0;
}

// ---------------------------------------------------------------- planning state

CTzAList* CTzLabV::BeginScratchPlanning() {
    CTzAList* previous = m_pActionList;
    SetRelocation(true, kTargetTopic);
    if (!m_pMapList) m_pMapList = std::make_shared<CTzAList>(uint8_t(2));
    m_pActionList = m_pMapList.get();
    tz::topicops::ClearEntries(*m_pMapList);
    m_pOffered.reset();
    return previous;
}

void CTzLabV::EndScratchPlanning(CTzAList* previous) {
    m_pActionList = previous;
    m_bRelocate = false;
}

// ---------------------------------------------------------------- Map Links in Node

void CTzLabV::OnMapLinksInNode() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    CTzAList* previous = BeginScratchPlanning();
    SetLabOptions(0, LABOPT_REFERENCES);
    doc->SetMode8(false);
    BeginReport();
    MapNodeLinksEx(false, true);
    UpdateLabViews();
    doc->SetMode8(true);
    EndScratchPlanning(previous);
}

// ---------------------------------------------------------------- weighing

void CTzLabV::OnWeighNodes() {
    CTzApp* app = TzGetApp();
    if (app) app->LogTiming("S", "WeighNodes", 3);
    WeighNodes();
    if (app) app->LogTiming("E", "WeighNodes", 3);
}

void CTzLabV::OnWeighLinkedNodes() {
    CTzApp* app = TzGetApp();
    if (app) app->LogTiming("S", "WeighLinkedNodes", 3);
    WeighLinkedNodes();
    if (app) app->LogTiming("E", "WeighLinkedNodes", 3);
}

void CTzLabV::WeighNodes() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    CTzAList* previous = BeginScratchPlanning();
    WalkTopics topics(m_pWalkTopics);
    doc->SetMode8(false);
    BeginReport();
    const std::string* current = doc->GetNodeName();
    const std::string start = current ? *current : std::string();
    SetLabOptions(LABOPT_REFERENCES, 0);

    const TzTopicLinks& topic = m_pWalkTopics->Get(*doc);
    CTzEList candidates;
    const bool titleIsNode = topic.NodeNumber(doc->GetTitle()) != 0;
    for (const std::string& name : topic.Nodes())
        if (!IsServiceNode(name) && !(titleIsNode && tz::EqualNoCase(name, doc->GetTitle())))
            candidates.AddKeyNext(name, 0);
    std::vector<TzWeighed> weighed;
    CTzEList::Position pos;
    for (CTzItem* item = candidates.GetNext(pos); item; item = pos ? candidates.GetNext(pos) : nullptr) {
        const std::string name = item->m_strKey;
        doc->FindNode(&name);
        weighed.push_back({name, size_t(MapNodeLinksEx(false, false))});
    }
    if (!start.empty()) doc->FindNode(&start);

    WriteLine(TzFormat("Canidate List for SubTasks is limithed to %zu entries", kNodeCandidateLimit));
    WriteLine("Add these names to the TOC entries");
    WriteLine("");
    WriteLine(" Cnt  Node Name");
    WriteLine("");
    for (const std::string& line : tz::topicops::HeaviestWeightLines(weighed, kNodeCandidateLimit)) WriteLine(line);
    WriteLine("");
    WriteLine(TzFormat("WeightNodes run for %s at %s", doc->GetFileName().c_str(), Now().c_str()));
    UpdateLabViews();
    doc->SetMode8(true);
    EndScratchPlanning(previous);
}

void CTzLabV::WeighLinkedNodes() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    CTzAList* previous = BeginScratchPlanning();
    WalkTopics topics(m_pWalkTopics);
    doc->SetMode8(false);
    const std::string file = doc->GetFileName();
    const std::string* current = doc->GetNodeName();
    const std::string start = current ? *current : std::string();
    SetLabOptions(LABOPT_REFERENCES, 0);
    BeginReport();
    WriteLine(TzFormat("WeighLinkedNodes for %s starting at %s", start.c_str(), Now().c_str()));

    CTzEList links;
    std::string text;
    if (doc->ChangeFileNode(file, start) && doc->LocateNode(start) != 0 && doc->GetCurrentNode()) {
        doc->GetCurrentNode()->GetTextLinks(text, links);
        std::vector<TzWeighed> weighed;
        size_t total = 0;
        CTzEList::Position pos;
        for (CTzItem* item = links.GetNext(pos); item; item = pos ? links.GetNext(pos) : nullptr) {
            // A link that is not weighed shows its place in the collection.
            TzWeighed entry{item->m_strKey, item->m_nValue};
            if (!entry.name.empty()) {
                if (!doc->ChangeFileNode(file, start)) break;
                std::string targetFile;
                std::string targetNode;
                uint8_t kind = 0;
                if (doc->FindPointer(entry.name, true) != 0 && doc->GetCurrentNode()) {
                    doc->GetCurrentNode()->GetPointer(targetFile, targetNode, kind);
                    if ((kind & 0x1F) == 1 && doc->ChangeFileNode(targetFile, targetNode)) {
                        entry.weight = size_t(MapNodeLinksEx(false, false));
                        total += entry.weight;
                    }
                }
            }
            weighed.push_back(entry);
        }
        doc->FindNode(&start);
        WriteLine(TzFormat("Display of Links is limithed to %zu entries", kLinkDisplayLimit));
        WriteLine("");
        WriteLine(" Cnt  Node Name");
        WriteLine("");
        for (const std::string& line : tz::topicops::HeaviestWeightLines(weighed, kLinkDisplayLimit)) WriteLine(line);
        doc->ChangeFileNode(file, start);
        const std::string* node = doc->GetNodeName();
        WriteLine("");
        WriteLine(TzFormat("Total ClusterNode count for %s is %zu", (node ? *node : start).c_str(), total));
        WriteLine("");
        WriteLine(TzFormat("WeightLinkedNodes run for %s %s at %s", file.c_str(), start.c_str(), Now().c_str()));
    }
    UpdateLabViews();
    doc->SetMode8(true);
    EndScratchPlanning(previous);
}

// ---------------------------------------------------------------- Check Reference Count

void CTzLabV::OnCheckReferenceCount() { CheckReferenceCount(); }

void CTzLabV::CheckReferenceCount() {
    CTzSDoc* doc = GetSDoc();
    if (!doc) return;
    const std::string file = doc->GetFileName();
    const std::string* current = doc->GetNodeName();
    if (!current || current->empty()) {
        QApplication::beep();
        return;
    }
    const std::string node = *current;
    CTzSDoc other;
    other.SetMode8(false);
    if (!other.GetCNodePointer()) return;
    doc->SetMode8(false);
    BeginReport();
    CWaitCursor wait;
    SetLabOptions(0, LABOPT_REFERENCES);

    const int own = CountTopicReferences(file, node);
    WriteLine("");
    WriteLine(TzFormat("There are %d references to '%s' from '%s'.", own, node.c_str(), file.c_str()));
    WriteLine("");

    CTzApp* app = TzGetApp();
    auto* plist = app ? dynamic_cast<CTzPList*>(app->GetComponent("TzPList")) : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (plist && files) {
        // Every topic whose file pointer of that name leads to this node's
        // topic: its nodes that link to the pointer.
        int others = 0;
        tz::topicops::ForEachPointingTopic(*plist, *files, other, node, file,
                                           [&](const std::string& owner, uint8_t kind) {
                                               if ((kind & 0x1F) == 1) others += CountTopicReferences(owner, node);
                                           });
        WriteLine("");
        WriteLine(TzFormat("There are %d references to '%s' from other Topics.", others, node.c_str()));
    }
    doc->ChangeFile(file, node);
    doc->FindNode(&node);
    doc->SetMode8(true);
    m_strNodeName = "*";
    UpdateLabViews();
}

// ---------------------------------------------------------------- Explore KeyWords

void CTzLabV::OnExploreKeywords() {
    CTzApp* app = TzGetApp();
    auto* state = app ? dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr")) : nullptr;
    CTzEList* stopWords = state ? state->GetStopWords() : nullptr;
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    CTzSDoc* doc = GetSDoc();
    if (!stopWords || !links || !doc) return;
    if (links->GetCount() == 0) {
        TzMessageBox("Link List One is empty.", MB_OK, "Explore Keywords");
        return;
    }
    CTzLocateDlg dlg;
    dlg.m_strFind.clear();
    dlg.m_strTopic = doc->GetTitle();
    dlg.m_strGroup = doc->GetGroup();
    dlg.m_strSubject = doc->GetSubject();
    dlg.m_strRef = TzLocateModel::DefaultReference(app->GetUser());
    if (dlg.DoModal() != IDOK) return;
    // The report lands in a topic of the reference's name: a plain topic
    // name only, never a path.
    if (!tz::IsPlaceName(dlg.m_strRef, tz::kMaxTopicNameLength)) {
        app->LogMsg("VAS243 Explore Keywords: Reference '" + dlg.m_strRef + "' is no topic name.", 2);
        return;
    }
    const std::string output = dlg.m_strRef + ".htx";

    CTzNetMsg request;
    request.m_nType = NETMSG_EXTENDED | (uint32_t(dlg.m_nSecLevel) << 16) | (uint32_t(dlg.m_nScope) << 24);
    request.m_strText = dlg.m_strFind;
    request.m_List2 = {dlg.m_strGroup, dlg.m_strSubject, doc->GetFileName()};
    CWaitCursor wait;
    links->GetFilteredList(&request);

    CTzEList keywords;
    size_t entries = 0;
    size_t total = 0;
    size_t added = 0;
    for (const std::string& line : request.m_List1) {
        ++entries;
        for (const std::string& word : SplitWords(line)) {
            ++total;
            if (word.size() < 2 || stopWords->Lookup(word)) continue;
            ++added;
            keywords.AddKey(word, 0);
        }
    }
    const size_t unique = keywords.GetCount();
    std::vector<std::string>& list = m_screen.ReportList();
    list.clear();
    CTzEList::Position pos;
    for (CTzItem* item = keywords.GetNext(pos); item; item = pos ? keywords.GetNext(pos) : nullptr)
        if (item->m_nValue > 5) list.push_back(TzFormat("%6u %s", unsigned(item->m_nValue), item->m_strKey.c_str()));
    SortLines(1, 6);

    BeginReport();
    const char* const heading = "Count  Keyword";
    const char* const rule = "------ ------------------------------------------";
    WriteLine("Explore TzL Keywords at " + Now());
    WriteLine("");
    WriteLine(heading);
    WriteLine(rule);
    for (const std::string& line : list) WriteLine(line);
    WriteLine(rule);
    WriteLine(heading);
    WriteLine("");
    WriteLine(TzFormat("%zu unique Keywords from %zu total in %zu entries: %zu added.", unique, total, entries, added));
    WriteLine(TzFormat("Keywords excluded ..........: %zu", total - added));
    // No keyword or no entry: the averages are 0.
    WriteLine(TzFormat("Average Keyword occurance ..: %zu", unique ? added / unique : 0));
    WriteLine(TzFormat("Keywords per TzL entry .....: %zu", entries ? added / entries : 0));

    CTzSDoc store;
    store.WriteToWorkArea("Keyword List", ScreenText(), output);
    UpdateLabViews();
}
