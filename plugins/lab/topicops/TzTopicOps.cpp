#include "TzTopicOps.h"

#include <strings.h>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzRACF.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/Text.h"

namespace tz::topicops {
namespace {


// A title that ends in a date of the form mm/dd/yy.
bool TitleHasDate(const std::string& title) {
    const std::string tail = title.size() > 8 ? title.substr(title.size() - 8) : title;
    return tail.size() > 5 && tail[2] == '/' && tail[5] == '/';
}

// The rules of a node (a statement without pointer); the failing rule's
// message, or empty.
std::string NodeRuleMessage(const CTzNode& node) {
    if (TitleHasDate(node.GetTitle())) return "Title has date field";
    if (node.GetBDate().empty()) return "Node has no Build Date";
    if (tz::EqualNoCase(node.GetTitle(), node.GetNodeName())) return "Node has redundant Title";
    // A node without a ";seclvl(" line of its own takes its parent's level.
    int8_t parent = 0;
    int8_t own = 0;
    node.GetAccessLevels(parent, own);
    if (node.GetLinePos(TzNodeLine::SecLvl) != 0 && parent != own) return "Node has incorrect security level";
    return {};
}

// The share-level rule of a file pointer to `target`.
void CheckTargetLevel(CTzSDoc& doc, const std::string& target, std::string& message, uint32_t& result) {
    result = TZRULE_INCOMPLETE;
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    auto* racf = app ? dynamic_cast<CTzRACF*>(app->GetComponent("TzRacf")) : nullptr;
    if (!paths || !files || !racf) return;
    std::string subject;
    std::string group;
    paths->GetDirParts(doc.GetDirId(), subject, group);
    const CTzSLE* entry = paths->FindSubject(subject);
    const uint16_t targetDir = files->GetDirId(target);
    if (!entry || targetDir == 0) return;
    result = 0;
    if (!racf->CanAccessSubject(static_cast<uint8_t>(entry->m_nShareLevel), doc.GetDirId(), targetDir)) {
        result |= TZRULE_SECURITY;
        message = "Node has incorrect security level";
    }
}

// The alias rules of a file pointer.
// The node's texts are copied first: the alias rule moves the current node.
void CheckPointer(CTzSDoc& doc, const CTzNode& node, std::string& message, uint32_t& result, uint32_t options) {
    std::string target;
    std::string linkName;
    uint8_t kind = 0;
    node.GetPointer(target, linkName, kind);
    const std::string self = node.GetNodeName();
    if (options & TZRULE_OPT_SECURITY) CheckTargetLevel(doc, target, message, result);
    const bool alias = tz::EqualNoCase(target, doc.GetFileName());
    if ((options & TZRULE_OPT_ALIAS1) && alias) {
        if (linkName.empty()) {
            result |= TZRULE_ALIAS1;
            message = "Type 1 Alias: Pointer Link Name Is Empty";
        } else {
            if (doc.LocateNode(linkName) == 0) {
                result |= TZRULE_ALIAS1;
                message = "Type 1 Alias: Pointer Link Name Node is not present";
            }
            if (doc.LocateNode(self) == 0) result |= TZRULE_INCOMPLETE;
        }
    }
    if ((options & TZRULE_OPT_ALIAS2) && !alias && !linkName.empty()) {
        result |= TZRULE_ALIAS2;
        message = "Type 2 Alias: has invalid Pointer Link Name";
    }
}

}  // namespace

bool CheckNodeRules(CTzSDoc& doc, std::string& message, uint32_t& result, uint32_t options) {
    result = 0;
    message.clear();
    const CTzNode* node = doc.GetCurrentNode();
    if (!node || node->GetNodeName().empty()) return false;
    const uint8_t pointerKind = node->GetPointerType() & TZPTR_KINDS;
    const bool isNode = pointerKind == 0;
    const bool isFilePointer = pointerKind == TZPTR_FILE;
    if (options & TZRULE_OPT_EXTENSION) {
        if (isNode && node->GetNodeName().find(";;") != std::string::npos) {
            message = "NodeName has extension";
            return false;
        }
        if (isFilePointer && node->GetPointerNode().find(";;") != std::string::npos) {
            message = "PtrLinkName has extension";
            return false;
        }
    }
    if (isNode) {
        message = NodeRuleMessage(*node);
        if (!message.empty()) return false;
    } else if (isFilePointer) {
        CheckPointer(doc, *node, message, result, options);
    }
    if (result == 0 && isNode && !doc.IsScanBalanced()) {
        result = TZRULE_ALIAS2;
        message = "Node is not moveable";
    }
    return result == 0;
}

bool ScanTopicNodes(CTzSDoc& doc, std::string& report) {
    report.clear();
    bool ok = true;
    const bool logging = doc.TestMode(SDOC_MODE_LOGGING);
    doc.SetMode8(false);
    const std::string* current = doc.GetNodeName();
    const std::string start = current ? *current : std::string();
    TzLinePos position = 0;
    for (;;) {
        int kind = 0;
        const std::string* name = doc.ScanStatements(position, kind, TZPTR_ALL_MASK);
        if (!name) break;
        if (kind == SDOC_KIND_NO_END) {
            report += TzFormat("DIS214 File %-12s has invalid Node = '%s'.\r\n", doc.GetFileName().c_str(), name->c_str());
            ok = false;
            continue;
        }
        if (name->empty()) break;
        std::string message;
        uint32_t result = 0;
        if (!CheckNodeRules(doc, message, result, 0)) {
            report += "DIS214 '" + *name + "' " + message + "\r\n";
            ok = false;
        }
    }
    // Located, not found: a pointer that was current stays current instead of
    // being followed.
    if (!start.empty() && doc.LocateNode(start) == 0) doc.FindNode(&start);
    doc.SetMode8(logging);
    return ok;
}

double TopicIQ(int nodes, int pointers) {
    if (nodes <= 0) return 0.0;
    const double n = nodes;
    return (n + pointers) / n * (-0.00515 * n * n + 5.35 * n + 4.65515);
}

void ForEachPointingTopic(CTzPList& plist, CTzF& files, CTzSDoc& other, const std::string& node,
                          const std::string& file, const std::function<void(const std::string&, uint8_t)>& found,
                          bool* unreadable) {
    CTzEList::Position pos;
    for (CTzItem* entry = plist.FindNearest(node, pos); entry && tz::EqualNoCase(entry->m_strKey, node);
         entry = pos ? plist.GetNext(pos) : nullptr) {
        if (entry->m_cFlag != 1) continue;
        std::string owner;
        files.GetFileName(static_cast<uint16_t>(entry->m_nValue & 0xFFFF), owner);
        if (owner.empty() || tz::EqualNoCase(owner, file)) continue;
        if (!other.ChangeFile(owner, std::string())) {
            if (unreadable) *unreadable = true;
            continue;
        }
        if (other.LocateNode(node) == 0 || !other.GetCurrentNode()) continue;
        std::string target, targetNode;
        uint8_t kind = 0;
        other.GetCurrentNode()->GetPointer(target, targetNode, kind);
        if (tz::EqualNoCase(target, file)) found(owner, kind);
    }
}

}  // namespace tz::topicops
