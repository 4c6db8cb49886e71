#include "TzNodeRefs.h"
#include "TzTopicOps.h"

#include <QApplication>

#include <strings.h>

#include <cctype>
#include <vector>

#include "TzActionList.h"
#include "TzLinkWalk.h"
#include "tz/core/TzAList.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"
#include "tz/kb/TzString.h"

namespace {

constexpr const char* kTargetTopic = "Target.htx";
constexpr unsigned kNodeStatements = 0x40;

bool IsReservedNode(const std::string& name) {
    for (const char* reserved : {"Alias List", "Index", "TOC", "Bad Nodes"})
        if (tz::EqualNoCase(name, reserved)) return true;
    return false;
}

// Field `n` (1-based) of an action record ("field<>field<>...").
std::string Field(const std::string& record, int n) {
    size_t length = 0;
    const std::ptrdiff_t at = CTzString::FindSegment(record, n, "<>", length);
    return at < 0 ? std::string() : record.substr(size_t(at), length);
}

}  // namespace

TzNodeReferences::TzNodeReferences() = default;
TzNodeReferences::~TzNodeReferences() = default;

int TzNodeReferences::CountInTopic(CTzSDoc& doc, const std::string& file, const std::string& node) {
    std::vector<std::string> names;
    TzLinePos position = 0;
    for (;;) {
        int kind = 0;
        const std::string* name = doc.ScanStatements(position, kind, kNodeStatements);
        if (!name || kind == 0 || name->empty()) break;
        if (!IsReservedNode(*name)) names.push_back(*name);
        if (position == 0) break;
    }
    int count = 0;
    for (const std::string& name : names) {
        if (doc.LocateNode(name) == 0 || !doc.GetCurrentNode()) continue;
        std::string text;
        CTzEList links;
        doc.GetCurrentNode()->GetTextLinks(text, links);
        if (!links.Lookup(node)) continue;
        ++count;
        Line(TzFormat("'%s' is referenced by '%-12s' '%s'", node.c_str(), file.c_str(), name.c_str()));
    }
    return count;
}

bool TzNodeReferences::Count(const std::string& file, const std::string& node) {
    m_report.clear();
    if (node.empty()) {
        if (QApplication::instance()) QApplication::beep();
        return false;
    }
    m_doc.SetMode8(false);
    if (!m_doc.ChangeFileNode(file, node)) return false;
    const int own = CountInTopic(m_doc, file, node);
    Line("");
    Line(TzFormat("There are %d references to '%s' from '%s'.", own, node.c_str(), file.c_str()));
    Line(std::string(51, '-'));
    Line("");

    int others = 0;
    CTzApp* app = TzGetApp();
    auto* plist = app ? dynamic_cast<CTzPList*>(app->GetComponent("TzPList")) : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (plist && files) {
        CTzSDoc other;
        other.SetMode(8, 0);
        tz::topicops::ForEachPointingTopic(*plist, *files, other, node, file,
                                           [&](const std::string& owner, uint8_t kind) {
                                               if ((kind & 0x1F) == 1) others += CountInTopic(other, owner, node);
                                           });
    }
    Line("");
    Line(TzFormat("There are %d references to '%s' from other Topics.", others, node.c_str()));
    m_doc.ChangeFileNode(file, node);
    return true;
}

void TzNodeReferences::Plan(const char* action, const std::string& first, const std::string& source) {
    if (!m_pending.insert(tz::Lowered(first)).second) return;  // pending already: the list would refuse it
    m_list->AddAction(action, first, source, kTargetTopic);
}

void TzNodeReferences::Map(const std::string& file, const std::string& node) {
    if (!m_list) {
        m_list = std::make_unique<CTzAList>(uint8_t(1));
        // What the file holds pending, once; later plans keep the index.
        size_t offset = 0;
        while (const std::string* record = tz::topicops::GetNextEntry(*m_list, offset)) {
            if (Field(*record, 1) == "0") m_pending.insert(tz::Lowered(Field(*record, 7)));
            if (offset == 0) break;
        }
    }
    Line("");
    m_doc.SetMode8(false);
    if (!m_doc.ChangeFileNode(file, node) || node.empty()) {
        if (QApplication::instance()) QApplication::beep();
        return;
    }
    const std::string title = m_doc.GetTitle();
    tz::topicops::TzTopicLinks topic;
    topic.Load(m_doc);
    m_doc.FindNode(&node);

    const std::string label = TzFormat("N%.3zu ", topic.NodeNumber(node));
    int moves = 0;
    tz::topicops::TzWalkEvents events;
    events.onEnter = [&](const std::string& entered, size_t) {
        if (tz::EqualNoCase(entered, title)) return;
        Plan("MoveNode", entered, file);
        ++moves;
    };
    events.onLine = [&](const tz::topicops::TzWalkLine& line) {
        if (line.letter == 'P') Plan("CopyPointer", line.name, file);
        Line(label + std::string(line.depth, '=') + line.letter);
    };
    const tz::topicops::TzWalkCounts counts = tz::topicops::WalkLinks(topic, node, events);
    Line("");
    Line(TzFormat("Node '%s' has a maximum depth/width of %zu/%zu ", node.c_str(), counts.depth, counts.lines));
    Plan("NormalizeTopic", file, file);
    Line(TzFormat("Node '%s' has cluster of %d Nodes", node.c_str(), moves));
    Line("");
    size_t offset = 0;
    while (const std::string* record = tz::topicops::GetNextEntry(*m_list, offset)) {
        std::string line = *record;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        Line(line);
        if (offset == 0) break;
    }
    Line("");
    Line("VAS243 MapNodeLinksEx is complete.");
    m_list->SaveModified();
    m_doc.ChangeFileNode(file, node);
}
