// Reference counts of a node: inside one topic, and from the other topics
// whose pointers lead to it.
#include "TzLabRefs.h"
#include "TzTopicOps.h"

#include <strings.h>

#include <string>

#include "TzLabV.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/Text.h"

namespace {


// Generated index and service nodes: never counted.
bool IsExcluded(const std::string& name) {
    for (const char* excluded : {"Alias List", "NodeIndex", "TOC", "Bad Nodes"})
        if (tz::EqualNoCase(name, excluded)) return true;
    return false;
}

struct PointerListSeen {
    const CTzPList* list = nullptr;
    std::string builtText;
};

PointerListSeen& Seen() {
    static PointerListSeen seen;
    return seen;
}

}  // namespace

void TzLabNotePointerList(const CTzPList* list) {
    PointerListSeen& seen = Seen();
    if (!list || seen.list == list) return;
    seen.list = list;
    seen.builtText = list->GetBuiltText();
}

bool TzLabIsPointerListCurrent(const CTzPList& list) {
    const PointerListSeen& seen = Seen();
    return seen.list == &list && !list.GetBuiltText().empty() && list.GetBuiltText() != seen.builtText;
}

int CTzLabV::CountTopicReferences(const std::string& file, const std::string& node) {
    CTzSDoc* doc = GetSDoc();
    if (!doc || !doc->ChangeFile(file, std::string())) return 0;
    CTzEList candidates;
    TzLinePos position = 0;
    for (;;) {
        int kind = 0;
        const std::string* name = doc->ScanStatements(position, kind, SDOC_SCAN_TEXT);
        if (!name || name->empty()) break;
        if (!IsExcluded(*name)) candidates.AddKeyNext(*name, 0);
    }
    int count = 0;
    CTzEList::Position pos;
    for (CTzItem* item = candidates.GetNext(pos); item; item = pos ? candidates.GetNext(pos) : nullptr) {
        if (doc->LocateNode(item->m_strKey) == 0) continue;
        std::string text;
        CTzEList links;
        doc->GetCurrentNode()->GetTextLinks(text, links);
        if (!links.Lookup(node)) continue;
        ++count;
        if (TestLabOption(LABOPT_REFERENCES))
            WriteLine(TzFormat("'%s' is referenced by '%-12s' '%s'", node.c_str(), file.c_str(), item->m_strKey.c_str()));
    }
    return count;
}

bool CTzLabV::HasOtherTopicReferences() {
    CTzSDoc* doc = GetSDoc();
    const std::string* current = doc ? doc->GetNodeName() : nullptr;
    if (!current) return true;
    const std::string node = *current;
    const std::string file = doc->GetFileName();
    CTzSDoc other;
    other.SetMode8(false);
    if (!other.GetCNodePointer()) return true;
    CTzApp* app = TzGetApp();
    auto* plist = app ? dynamic_cast<CTzPList*>(app->GetComponent("TzPList")) : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!plist || !files || !TzLabIsPointerListCurrent(*plist)) return true;

    int references = 0;
    bool uncertain = false;
    tz::topicops::ForEachPointingTopic(
        *plist, *files, other, node, file,
        [&](const std::string& owner, uint8_t kind) {
            if (kind == 1) references += CountTopicReferences(owner, node);
        },
        &uncertain);
    if (TestLabOption(LABOPT_DETAIL))
        WriteLine(TzFormat("There are %d references to '%s' from other Topics.", references, node.c_str()));
    doc->ChangeFile(file, node);
    if (doc->LocateNode(node) == 0) doc->FindNode(&node);
    return uncertain || references > 0;
}
