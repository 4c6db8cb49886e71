#include "TzTopicEdits.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzRACF.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Text.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace tz::topicops {
namespace {


CTzPList* PointerList() {
    CTzApp* app = TzGetApp();
    CObject* component = app ? app->GetComponent("TzPList") : nullptr;
    if (!component || !component->IsKindOf(TZ_RUNTIME_CLASS(CTzPList))) return nullptr;
    // A key occurs once per pointing topic, also in a list that was neither
    // loaded nor built.
    auto* list = static_cast<CTzPList*>(component);
    list->SetAllowDuplicates(true);
    return list;
}

uint8_t Kind(const CTzNode& node) { return node.GetPointerType() & TZPTR_KINDS; }

// The document's message text becomes `text` (a switch to the file it is on
// clears the text).
void SetMessages(CTzSDoc& doc, const std::string& text) {
    if (!doc.GetFileName().empty()) doc.ChangeFile(doc.GetFileName(), {});
    doc.AddMessage(text);
}

// The file and node a document stands on, and the way back to them. A
// pointer node that was current becomes current again without being
// followed.
struct Place {
    std::string file;
    std::string node;

    explicit Place(const CTzSDoc& doc) { doc.GetFileAndNode(file, node); }

    // Back on the place; the message text is `messages`.
    void Return(CTzSDoc& doc, const std::string& messages) const {
        if (!file.empty() && doc.ChangeFile(file, node)) {
            if (node.empty() || doc.LocateNode(node) == 0) doc.FindNode(&node);
        }
        SetMessages(doc, messages);
    }
};

// Logs and shows a partial failure of a move, and keeps it for the message
// text.
void ReportPartial(const std::string& text, std::string& partial) {
    TzLog(text, 2);
    TzMessageBox(text, MB_OK, "Move Node");
    if (!partial.empty()) partial += "\n";
    partial += text;
}

// May a node of own level `own` and parent level `parent` go into a topic
// of level `topic`: an own level must equal it, else the parent's must be at
// least it.
bool LevelAllowed(int8_t parent, int8_t own, int8_t topic) {
    CTzApp* app = TzGetApp();
    auto* racf = app ? dynamic_cast<CTzRACF*>(app->GetComponent("TzRacf")) : nullptr;
    const uint8_t level = static_cast<uint8_t>(parent);
    const uint8_t required = static_cast<uint8_t>(topic);
    const uint8_t exact = static_cast<uint8_t>(own);
    if (racf) return racf->LevelAllows(level, required, exact);
    return own != 0 ? own == topic : parent >= topic;
}

// The file ids the pointer list names for `key`, each once, in list order.
std::vector<uint16_t> ReferringFiles(CTzPList& list, const std::string& key) {
    std::vector<uint16_t> ids;
    std::set<uint16_t> seen;
    list.TzLock();
    CTzEList::Position pos;
    CTzItem* item = list.FindKey(key, pos);
    while (item && TzKeyCompare(item->m_strKey, key) == 0) {
        const uint16_t id = static_cast<uint16_t>(item->m_nValue);
        if (seen.insert(id).second) ids.push_back(id);
        item = pos ? list.GetNext(pos) : nullptr;
    }
    list.TzUnLock();
    return ids;
}

// Removes the list's entries of `key` with value `id` (the others of the
// key stay).
void RemoveListEntry(CTzPList& list, const std::string& key, uint16_t id) {
    list.TzLock();
    struct Entry {
        std::string key;
        uint32_t value;
        uint8_t flag;
    };
    std::vector<Entry> keep;
    bool removed = false;
    for (;;) {
        CTzEList::Position pos;
        CTzItem* item = list.FindKey(key, pos);
        if (!item) break;
        if (item->m_nValue == id) {
            removed = true;
        } else {
            keep.push_back({item->m_strKey, item->m_nValue, item->m_cFlag});
        }
        list.RemoveKey(key, pos);
    }
    for (const Entry& entry : keep) list.AddKeyValue(entry.key, entry.value, entry.flag);
    if (removed) list.SetModified(true);
    list.TzUnLock();
}

// Rewrites the knowledge-base pointers of the current topic that lead to
// `node` of `source` so that they lead to `node` of `target`. Only pointers
// whose node part names the node (or, without a node part, whose own name
// is the node) are taken.
void RewritePointers(CTzSDoc& doc, const std::string& node, const std::string& source, const std::string& target,
                     int& found, int& updated, bool& changed) {
    // Without the lock the pointers are still counted: found and updated
    // then differ, and the difference is reported.
    const bool locked = doc.LockThisFile();
    TzLinePos position = 0;
    std::string name;
    while (doc.FindStatement(node, name, position, TZPTR_FILE)) {
        const CTzNode* item = doc.GetCurrentNode();
        if (!item || Kind(*item) != TZPTR_FILE || !tz::EqualNoCase(item->GetPointerFile(), source)) continue;
        const std::string& leadsTo = item->GetPointerNode().empty() ? name : item->GetPointerNode();
        if (!tz::EqualNoCase(leadsTo, node)) continue;
        ++found;
        if (!locked) continue;
        if (!doc.ModifyPointer(name, target, node, TZPTR_FILE)) break;
        ++updated;
        changed = true;
    }
    if (doc.IsFileLocked()) doc.UnLockThisFile();
}

// What a move learns on its way: the topics' file ids, whether the target's
// back pointer went, and the partial failures so far.
struct MoveState {
    std::string node, source, target;
    uint16_t sourceId = 0, targetId = 0;
    bool backDeleted = false;
    std::string partial;
};

// Follows the pointers that the list names for the moved node to every topic
// that holds one, and rewrites them; a difference is a partial failure.
void FollowPointers(CTzSDoc& doc, CTzPList& list, MoveState& move) {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    int found = 0;
    int updated = 0;
    std::vector<uint16_t> rewritten;
    for (uint16_t id : ReferringFiles(list, move.node)) {
        std::string file;
        if (files) files->GetFileName(id, file);
        if (file.empty() || !doc.ChangeFile(file, {})) continue;
        bool changed = false;
        RewritePointers(doc, move.node, move.source, move.target, found, updated, changed);
        if (changed) rewritten.push_back(id);
    }
    // The rewritten pointers stay in their topics: their entries stay, and
    // are made sure of.
    for (uint16_t id : rewritten) list.AddItemLocked(move.node, id, TZPTR_FILE);
    if (found != updated)
        ReportPartial(TzFormat("DIE234 %d Pointers have been updated of %d in List.", updated, found), move.partial);
}

// The steps of a move between taking the place and returning to it: the
// failure that ends the move, or empty once the node is in the target and
// gone from the source.
std::string MoveSteps(CTzSDoc& doc, CTzPList& list, MoveState& move, bool ask) {
    const std::string& N = move.node;
    // The node in the source.
    if (!doc.ChangeFile(move.source, N)) return "DIS208 No Source File.";
    move.sourceId = doc.GetFileId();
    if (doc.LocateNode(N) == 0) return "DIS208 No Source Node.";
    if (!doc.IsScanBalanced()) return TzFormat("DIS208 Node '%s' Is Not Movable.", N.c_str());
    int8_t parent = 0;
    int8_t own = 0;
    doc.GetCurrentNode()->GetAccessLevels(parent, own);
    std::string text;
    std::string source;
    if (!doc.CopyNode(N, text, source)) return TzFormat("DIS208 Unable to Copy Node '%s' from source.", N.c_str());

    // The target and its level.
    if (!doc.ChangeFile(move.target, {})) return "DIS208 Unable to Locate Target Topic.";
    move.targetId = doc.GetFileId();
    int8_t topic = 0;
    int8_t unused = 0;
    if (const CTzNode* first = doc.GetCurrentNode()) first->GetAccessLevels(topic, unused);
    if (!LevelAllowed(parent, own, topic)) {
        const std::string mismatch = TzFormat("DIS208 Node/Topic security level mismatch %d/%d", own, topic);
        if (!ask || TzMessageBox(mismatch + ", continue?", MB_YESNO | MB_ICONQUESTION, "Move Node") != IDYES)
            return mismatch;
    }

    // A pointer of the node's name back to the source gives way.
    if (doc.FindPointer(N, false) != 0) {
        const CTzNode* back = doc.GetCurrentNode();
        if (back && Kind(*back) == TZPTR_FILE && tz::EqualNoCase(back->GetPointerFile(), move.source) &&
            (back->GetPointerNode().empty() || tz::EqualNoCase(back->GetPointerNode(), N)) && doc.DeletePointer(N))
            move.backDeleted = true;
    }
    if (doc.LocateNode(N) != 0) return TzFormat("DIS208 Item '%s' already in Target Topic.", N.c_str());

    // After the target's first node.
    if (doc.LocateNode({}) == 0 || !doc.GetNodeName()) return "DIS208 Unable to add Node to Target Topic.";
    const std::string first = *doc.GetNodeName();
    if (!doc.PasteNode(first, source)) return "DIS208 Unable to add Node to Target Topic.";
    if (doc.LocateNode(N) == 0) return "DIS208 Unable to Locate Target Node.";
    TzLog(TzFormat("DIS208 Node '%s' copied to '%s'.", N.c_str(), move.target.c_str()), 3);
    doc.AddLLE('4');
    if (move.backDeleted && move.targetId != 0) RemoveListEntry(list, N, move.targetId);

    FollowPointers(doc, list, move);

    // Out of the source, with a pointer to its new place.
    if (!doc.ChangeFile(move.source, N)) return "DIS208 Unable to Locate Source Topic.";
    if (doc.LocateNode(N) == 0) return "DIS208 Unable to Locate Source Node.";
    std::string cut;
    if (!DeleteNode(doc, N, cut)) return "DIS208 Unable to Remove Source Node.";
    CTzApp* app = TzGetApp();
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (!links || !links->RemoveLinkOfFile(N, move.source))
        ReportPartial(TzFormat("DIE234 Remove LLE Failed for %s in %s File.", N.c_str(), move.source.c_str()),
                      move.partial);
    doc.LocateNode(N);
    if (doc.AddPointer(N, move.target, {}, TZPTR_FILE)) {
        if (move.sourceId != 0) list.AddItemLocked(N, move.sourceId, TZPTR_FILE);
    } else {
        ReportPartial(TzFormat("DIS208 Unable to Add Pointer '%s' to File '%s'.", N.c_str(), move.target.c_str()),
                      move.partial);
    }
    return {};
}

// The path of a file beside the document's file, as written (no search for
// another spelling of the name).
std::string NativeBeside(const std::string& directory, const std::string& name) {
    std::string folder = tz::NativePath(directory);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

// Renames without ever replacing a file that is there already.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != ENOSYS && errno != EINVAL) return false;
#endif
    // A hard link fails when the target exists.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    if (unlink(from.c_str()) != 0) {
        unlink(to.c_str());
        return false;
    }
    return true;
}

// A file name without its extension.
std::string TitleOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string PointerLine(const char* tag, const std::string& file, const std::string& item, const std::string& first,
                        const std::string& second) {
    return TzFormat("%s: in %s SN[%s] TF[%-12s] LN[%s]", tag, file.c_str(), item.c_str(), first.c_str(),
                    second.c_str());
}

// Does the document's topic hold a pointer of the mask's kinds to `file`.
bool HoldsPointerTo(CTzSDoc& doc, const std::string& file, uint32_t mask) {
    TzLinePos position = 0;
    while (const std::string* name = doc.GetNextStatement(position, mask)) {
        if (name->empty()) break;
        if (tz::EqualNoCase(doc.GetCurrentNode()->GetPointerFile(), file)) return true;
        if (position == 0) break;
    }
    return false;
}

// One pointer to rewrite: its pointer line and the new line.
struct KeyLess {
    bool operator()(const std::string& a, const std::string& b) const { return TzKeyCompare(a, b) < 0; }
};

struct Rewrite {
    TzLinePos line;
    std::string item;
    std::string text;
    std::string oldKey, newKey;  // the pointer-list keys of a file pointer; empty for another kind
};

// The pointer-list key of a file pointer: the node it names, else its own name.
const std::string& ListKey(const std::string& item, const std::string& node) { return node.empty() ? item : node; }

// The pointer list follows the rewritten file pointers of the topic with id
// `id`: a key no pointer of the topic holds any more goes, a new one comes.
void RekeyPointerList(uint16_t id, const std::vector<Rewrite>& changes, const std::set<std::string, KeyLess>& kept) {
    CTzPList* list = PointerList();
    if (!list || id == 0) return;
    for (const Rewrite& change : changes) {
        if (change.oldKey.empty() || TzKeyCompare(change.oldKey, change.newKey) == 0) continue;
        if (!kept.count(change.oldKey)) RemoveListEntry(*list, change.oldKey, id);
        list->AddItemLocked(change.newKey, id, 1);
    }
}

}  // namespace

bool MoveNode(CTzSDoc& doc, const std::string& node, const std::string& source, const std::string& target,
              bool ask) {
    if (doc.IsRemote()) return false;
    SetMessages(doc, {});
    CTzPList* list = PointerList();
    if (!list) {
        doc.AddMessage("DIS208 No Pointer List.");
        return false;
    }
    const Place back(doc);
    MoveState move{node, source, target, 0, 0, false, {}};
    const std::string failure = MoveSteps(doc, *list, move, ask);
    std::string messages = doc.GetMessages();
    auto append = [&messages](const std::string& text) {
        if (text.empty()) return;
        if (!messages.empty()) messages += "\n";
        messages += text;
    };
    if (!failure.empty()) {
        TzLog(failure, 10);
        append(failure);
    }
    append(move.partial);
    back.Return(doc, messages);
    return failure.empty();
}

bool CopyPointer(CTzSDoc& doc, const std::string& pointer, const std::string& source, const std::string& target) {
    const Place back(doc);
    std::string message;
    bool done = false;
    auto copy = [&]() -> void {
        CTzPList* list = PointerList();
        if (!list) {
            message = "DIS207 No Pointer List.";
            return;
        }
        if (!doc.ChangeFile(source, pointer)) {
            message = TzFormat("DIS207 No Source File '%s'.", source.c_str());
            return;
        }
        if (doc.FindPointer(pointer, true) == 0) {
            message = TzFormat("DIS207 Pointer '%s' was not found in '%s'.", pointer.c_str(), source.c_str());
            return;
        }
        if (!doc.IsScanBalanced()) {
            message = TzFormat("DIS207 Pointer '%s' Is Not Movable.", pointer.c_str());
            return;
        }
        const CTzNode& item = *doc.GetCurrentNode();
        const std::string file = item.GetPointerFile();
        const std::string linkName = item.GetPointerNode();
        const uint8_t kind = item.GetPointerType();
        if (!doc.CopyNodeSource(pointer)) {
            message = TzFormat("DIS207 Unable to copy Pointer '%s'.", pointer.c_str());
            return;
        }
        if (!doc.ChangeFile(target, pointer)) {
            message = TzFormat("DIS207 Unable to Locate Target Topic '%s'.", target.c_str());
            return;
        }
        if (doc.LocateNode(pointer) != 0) {
            message = TzFormat("DIS207 Item '%s' already in Target Topic.", pointer.c_str());
            const CTzNode& there = *doc.GetCurrentNode();
            const std::string file2 = there.GetPointerFile();
            const std::string link2 = there.GetPointerNode();
            const uint8_t kind2 = there.GetPointerType();
            TzLog(TzFormat("DIS207 Source: %s_%s %x", source.c_str(), pointer.c_str(), kind), 1);
            TzLog(TzFormat("DIS207 Target: %s_%s %x", file2.c_str(), link2.c_str(), kind2), 1);
            done = (kind2 == TZPTR_HAS_TEXT && kind == TZPTR_FILE && link2.empty()) ||
                   (kind2 == kind && tz::EqualNoCase(file2, file) && tz::EqualNoCase(link2, linkName));
            return;
        }
        if (!doc.PastePointer(pointer)) {
            message = TzFormat("DIS207 Unable to add Pointer '%s' to Target Topic.", pointer.c_str());
            return;
        }
        if ((kind & TZPTR_KINDS) == TZPTR_FILE && doc.GetFileId() != 0)
            list->AddItemLocked(linkName.empty() ? pointer : linkName, doc.GetFileId(), TZPTR_FILE);
        done = true;
    };
    copy();
    if (!message.empty()) TzLog(message, done ? 3 : 2);
    if (done) TzLog(TzFormat("DIS207 Pointer '%s' copied to '%s'.", pointer.c_str(), target.c_str()), 3);
    back.Return(doc, message);
    return done;
}

bool RemovePointerAction(CTzSDoc& doc, const std::string& pointer, const std::string& file) {
    const Place back(doc);
    std::string message;
    bool removed = false;
    if (!PointerList()) {
        message = "DIS150 No Pointer List.";
    } else if (!doc.ChangeFile(file, pointer)) {
        message = TzFormat("DIS150 No Source File '%s'.", file.c_str());
    } else if (doc.FindPointer(pointer, true) == 0) {
        message = TzFormat("DIS150 Pointer '%s' was not found in '%s'.", pointer.c_str(), file.c_str());
    } else if (!doc.IsScanBalanced()) {
        message = TzFormat("DIS150 Pointer '%s' Is Not Movable.", pointer.c_str());
    } else if (Kind(*doc.GetCurrentNode()) != TZPTR_FILE) {
        message = TzFormat("DIS150 Pointer '%s' Is not TzB Pointer.", pointer.c_str());
    } else {
        removed = doc.DeletePointer(pointer);
        if (!removed) message = TzFormat("DIS150 Pointer '%s' could not be deleted from '%s'.", pointer.c_str(),
                                         file.c_str());
    }
    if (!message.empty()) TzLog(message, 2);
    back.Return(doc, message);
    return removed;
}

bool DeleteNode(CTzSDoc& doc, const std::string& node, std::string& text) {
    const CTzNode* current = doc.GetCurrentNode();
    if (!current || !tz::EqualNoCase(current->GetNodeName(), node) || !current->IsComplete()) return false;
    if (current->GetPointerType() != TZPTR_HAS_TEXT) return false;
    // Found again by a scan of its own: the node must stand outside every
    // other node, and be the node that was current (not another of its name).
    const TzLinePos start = current->GetLinePos(TzNodeLine::Start);
    if (doc.LocateNode(node) != start || start == 0 || !doc.IsScanBalanced()) return false;
    if (!doc.LockThisFile(node)) return false;
    // The lock may have read the file again.
    current = doc.GetCurrentNode();
    if (!current || !tz::EqualNoCase(current->GetNodeName(), node) || !current->IsComplete() ||
        !doc.Lines().Contains(current->GetLinePos(TzNodeLine::Start))) {
        doc.UnLockThisFile(node);
        return false;
    }
    if (!doc.CutNode(node, text)) {
        if (doc.IsFileLocked()) doc.UnLockThisFile(node);
        return false;
    }
    if (!doc.SaveFile(true)) {
        doc.UnLockThisFile(node);
        doc.ReloadFile();  // the lines as the file still holds them
        return false;
    }
    doc.EndTzBWork();
    TzLog(TzFormat("DIS204 Node '%s' deleted from '%s'.", node.c_str(), doc.GetFileName().c_str()), 3);
    return true;
}

bool ChangeFileRefs(CTzSDoc& doc, const std::string& oldTitle, const std::string& newTitle) {
    if (!tz::IsItemName(newTitle)) return false;
    if (!doc.LockThisFile(oldTitle)) return false;
    const CTzNode* node = doc.LocateNode(oldTitle) != 0 ? doc.GetCurrentNode() : nullptr;
    const TzLinePos start = node ? node->GetLinePos(TzNodeLine::Start) : 0;
    const TzLinePos end = node ? node->GetLinePos(TzNodeLine::End) : 0;
    if (!node || !node->IsComplete() || start == 0 || end == 0) {
        doc.UnLockThisFile(oldTitle);
        return false;
    }
    doc.Lines().Replace(start, ";start(" + newTitle + ")");
    doc.Lines().Replace(end, ";end(" + newTitle + ")");
    doc.SetModified(true);
    if (!doc.SaveFile(true)) {
        doc.UnLockThisFile(oldTitle);
        return false;
    }
    doc.LocateNode(newTitle);
    return true;
}

bool RenameTopicFile(CTzSDoc& doc, const std::string& oldName, const std::string& newName) {
    if (doc.IsRemote()) return false;
    auto refuse = [&doc](const std::string& text) {
        SetMessages(doc, text);
        return false;
    };
    if (!tz::EqualNoCase(doc.GetFileName(), oldName)) return refuse("DAX206 Not current File");
    if (doc.IsFileLocked()) return refuse("DAX206 File is Locked");
    if (!CTzF::IsListableName(newName)) return refuse("DAX206 Invalid File Name");
    const bool caseOnly = tz::EqualNoCase(oldName, newName);
    const std::string directory = doc.GetDirectory();
    const std::string from = tz::NativePath(directory + oldName);
    const std::string to = NativeBeside(directory, newName);
    if (!caseOnly) {
        CTzApp* app = TzGetApp();
        CTzF* files = app ? app->GetFileTable() : nullptr;
        uint16_t id = 0;
        std::error_code ec;
        if ((files && files->GetFileId(id, newName)) ||
            std::filesystem::exists(tz::NativePath(directory + newName), ec))
            return refuse("DAX206 File already exist");
    }
    doc.DeleteContents();
    doc.CloseFile();
    // A change of letter case only is the same file under another spelling.
    const bool renamed = caseOnly ? std::rename(from.c_str(), to.c_str()) == 0 : RenameNoReplace(from, to);
    if (!renamed) {
        doc.OnOpenDocument(directory + oldName);
        return refuse("DAX206 Unable to rename");
    }
    if (!doc.OnOpenDocument(directory + newName)) {
        TzLog("DAX206 File read failed for " + directory + newName + ".", 10);
        return refuse("File read failed");
    }
    return true;
}

PointerRewriteCounts RewriteFilePointers(CTzSDoc& doc, const std::string& oldName, const std::string& newName,
                                         uint32_t mask, const std::function<void(const std::string&)>& report) {
    PointerRewriteCounts counts;
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!files) return counts;
    const std::string oldTitle = TitleOf(oldName);
    const std::string newTitle = TitleOf(newName);
    std::vector<std::string> names;
    CTzF::Position pos{};
    for (int n = files->GetCount(); n > 0; --n)
        if (const CTzFLE* entry = files->GetNext(pos)) names.push_back(entry->m_strName);

    for (const std::string& file : names) {
        // A topic that cannot be read is passed over (not the previous one
        // read again); one without such a pointer is not locked.
        if (!doc.ChangeFile(file, {}) || !tz::EqualNoCase(doc.GetFileName(), file)) continue;
        if (doc.LocateNode({}) == 0 || !HoldsPointerTo(doc, oldName, mask)) continue;
        const bool locked = doc.LockThisFile();
        std::vector<Rewrite> changes;
        std::set<std::string, KeyLess> kept;  // the keys of the topic's other file pointers
        TzLinePos position = 0;
        while (const std::string* name = doc.GetNextStatement(position, mask)) {
            if (name->empty()) break;
            const CTzNode* node = doc.GetCurrentNode();
            const std::string item = *name;
            const std::string first = node->GetPointerFile();
            std::string second = node->GetPointerNode();
            const uint8_t kind = node->GetPointerType() & TZPTR_KINDS;
            const TzLinePos line = node->GetLinePos(TzNodeLine::Pointer);
            if (!tz::EqualNoCase(first, oldName) && kind == TZPTR_FILE) kept.insert(ListKey(item, second));
            if (tz::EqualNoCase(first, oldName)) {
                ++counts.found;
                const std::string oldKey = kind == TZPTR_FILE ? ListKey(item, second) : std::string();
                if (counts.rewritten + static_cast<int>(changes.size()) > 0) report({});
                report(PointerLine("BC", file, item, first, second));
                if (kind == TZPTR_FILE) {
                    if (tz::EqualNoCase(second, oldTitle))
                        second = newTitle;
                    else if (tz::EqualNoCase(item, oldTitle) && second.empty())
                        second = newTitle;
                }
                // A node part spelled as the pointer's own name is not
                // written; one that changes its letter case is.
                if (second == item) second.clear();
                if (locked && line != 0) {
                    const std::string newKey = oldKey.empty() ? std::string() : ListKey(item, second);
                    changes.push_back({line, item, RenderPointer(kind, newName, second), oldKey, newKey});
                    report(PointerLine("AC", file, item, newName, second));
                }
            }
            if (position == 0) break;
        }
        if (!locked) continue;
        for (const Rewrite& change : changes) doc.Lines().Replace(change.line, change.text);
        if (!changes.empty()) doc.SetModified(true);
        if (changes.empty() || doc.SaveFile(true)) {
            counts.rewritten += static_cast<int>(changes.size());
            for (const Rewrite& change : changes)
                TzLog("DIS213 Pointer '" + change.item + "' Modified in '" + file + "'.", 3);
            uint16_t id = 0;
            if (!changes.empty() && files->GetFileId(id, file)) RekeyPointerList(id, changes, kept);
        } else {
            doc.UnLockThisFile();
            doc.ReloadFile();  // the lines as the file still holds them
        }
        if (doc.IsFileLocked()) doc.UnLockThisFile();
    }
    return counts;
}

}  // namespace tz::topicops
