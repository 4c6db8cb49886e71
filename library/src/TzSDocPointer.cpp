// Pointer nodes and index statements of a topic document: adding, pasting,
// changing and deleting pointer nodes (appended to the file, or removed with
// their separator line by the save), telling the link table and the pointer
// list about them, and adding, changing or deleting a node's index statement.
#include "SDocSupport.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzItemNames.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Text.h"

using tz::EqualNoCaseToNul;

namespace {

// The pointer kind a caller passes for an alias: a file pointer marked
// "Special".
constexpr uint8_t kAliasKind = 'A';
constexpr const char* kAliasStatus = "Special";
constexpr const char* kOwnFileStatus = "NoAutoDelete";
// Node-document option: file pointers into other topics go to the link table.
constexpr uint32_t kLinkFilePointers = 0x2000000;
// Flag of the link entries that pointer operations add.
constexpr char kPointerLinkFlag = '8';

// A name or pointer part that would split into several lines of the file.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// The pointer text: the file, then a blank and the node when there is one
// that is not the pointer node's own name.
std::string PointerText(const std::string& file, const std::string& node, const std::string& name) {
    if (node.empty() || EqualNoCaseToNul(node, name)) return file;
    return file + " " + node;
}

}  // namespace

// ---------------------------------------------------------------- adding

bool CTzSDoc::AddPointer(const std::string& name, const std::string& file, const std::string& node, uint8_t kind) {
    Timing("S", "TzSDoc::AddPointer", 48, 0x20);
    auto add = [&]() {
        if (!GetUser() || file.empty() || name.empty()) return false;
        // The name becomes a node name: no control byte, no link mark, at most 60.
        if (!tz::IsItemName(name) || HasLineBreak(file) || HasLineBreak(node)) return false;
        const bool same = EqualNoCaseToNul(file, m_fileName);
        if (same && EqualNoCaseToNul(node, name)) return false;  // a pointer to itself
        if (LocateNode(name) != 0) return false;             // the name is taken
        const bool lockHere = !IsFileLocked();
        if (lockHere && !LockThisFile(name)) return false;
        auto giveBack = [&] {
            if (lockHere) UnLockThisFile();
            return false;
        };
        const bool alias = kind == kAliasKind;
        if (alias) kind = tz::TZPTR_FILE;
        const bool locked = IsCurrentNodeLocked();
        m_node = GetCNodePointer();
        m_node->SetLocked(locked);
        m_node->SetFileName(m_fileName);
        if (!m_node->ChangePointer(name, PointerText(file, node, name), kind)) return giveBack();
        if (alias) m_node->SetStatus(name, kAliasStatus);
        if (!SaveFile(lockHere)) return giveBack();
        AddPointerLink(kind, file);
        TzLog("DIS209 Pointer '" + name + "' added to File '" + m_fileName + "'.", 3);
        return true;
    };
    const bool added = add();
    Timing("E", "TzSDoc::AddPointer", 48, 0x20);
    return added;
}

int CTzSDoc::AddPointers(const std::vector<PointerAdd>& pointers) {
    if (!IsCurrentNodeLocked() || !GetUser()) return -1;
    Timing("S", "TzSDoc::AddPointers", 48, 0x20);
    // The checks and the node of AddPointer for each pointer, its save
    // without the store: the lines grow exactly as they would one by one.
    std::vector<const PointerAdd*> added;
    for (const PointerAdd& p : pointers) {
        if (p.file.empty() || p.name.empty()) continue;
        if (!tz::IsItemName(p.name) || HasLineBreak(p.file) || HasLineBreak(p.node)) continue;
        if (EqualNoCaseToNul(p.file, m_fileName) && EqualNoCaseToNul(p.node, p.name)) continue;
        if (LocateNode(p.name) != 0) continue;
        uint8_t kind = p.kind;
        const bool alias = kind == kAliasKind;
        if (alias) kind = tz::TZPTR_FILE;
        m_node = GetCNodePointer();
        m_node->SetLocked(true);
        m_node->SetFileName(m_fileName);
        if (!m_node->ChangePointer(p.name, PointerText(p.file, p.node, p.name), kind)) continue;
        if (alias) m_node->SetStatus(p.name, kAliasStatus);
        SetModified(true);
        if (!WriteNode(*m_node)) {
            Timing("E", "TzSDoc::AddPointers", 48, 0x20);
            return -1;
        }
        m_node->SetFlags(TZNODE_CHG_MASK, 0);
        added.push_back(&p);
    }
    bool stored = true;
    if (!added.empty() && !IsRemote()) stored = StoreFile(SavePath());
    if (!added.empty() && IsRemote()) stored = SendReplaceFile();
    if (!stored) {
        const std::string text = "DIE122 File save failed for '" + m_fileName + "'.";
        TzLog(text, 2);
        AddMessage(text);
        Timing("E", "TzSDoc::AddPointers", 48, 0x20);
        return -1;
    }
    for (const PointerAdd* p : added) {
        AddPointerLink(p->kind == kAliasKind ? uint8_t(tz::TZPTR_FILE) : p->kind, p->file);
        TzLog("DIS209 Pointer '" + p->name + "' added to File '" + m_fileName + "'.", 3);
    }
    Timing("E", "TzSDoc::AddPointers", 48, 0x20);
    return static_cast<int>(added.size());
}

bool CTzSDoc::AddPointerHere(const std::string& target, const std::string& name) {
    return AddPointer(name, m_fileName, target, tz::TZPTR_FILE);
}

bool CTzSDoc::PastePointer(const std::string& name) {
    Timing("S", "TzSDoc::PastePointer", 48, 0x20);
    auto paste = [&]() {
        if (m_lines.empty() || !GetUser() || m_workText.empty() || !LockThisFile(name)) return false;
        const TzLinePos last = m_lines.Last();
        ResetScan();
        const bool locked = IsCurrentNodeLocked();
        m_node = GetCNodePointer();
        m_node->SetLocked(locked);
        m_node->SetFileName(m_fileName);
        TzLog("DIP203 Paste Pointer with " + std::to_string(m_workText.size()) + " characters.", 7);
        PasteLines(m_workText, last);
        SetModified(true);
        const bool same = EqualNoCaseToNul(m_node->GetPointerFile(), m_fileName);
        m_node->SetStatus(name, same ? kOwnFileStatus : "");
        if (!SaveFile(true)) {
            UnLockThisFile(name);
            return false;
        }
        AddPointerLink(m_node->GetPointerType(), m_node->GetPointerFile());
        return true;
    };
    const bool pasted = paste();
    Timing("E", "TzSDoc::PastePointer", 48, 0x20);
    return pasted;
}

// ---------------------------------------------------------------- changing and deleting

bool CTzSDoc::ModifyPointer(const std::string& name, const std::string& file, const std::string& node,
                            uint8_t kind) {
    const bool lockedBefore = IsFileLocked();
    if (!GetUser() || file.empty() || !m_node) return false;
    if (HasLineBreak(file) || HasLineBreak(node)) return false;
    if (EqualNoCaseToNul(file, m_fileName) && EqualNoCaseToNul(node, name)) return false;
    if (!lockedBefore && !LockThisFile(name)) return false;
    if (!m_node->SetPointer(name, PointerText(file, node, name), kind)) {
        if (!lockedBefore) UnLockThisFile(name);
        return false;
    }
    // A failed save keeps the lock, so that the change can still be saved.
    if (!SaveFile(!lockedBefore)) return false;
    AddPointerLink(kind, file);
    TzLog("DIS213 Pointer '" + name + "' Modified in '" + m_fileName + "'.", 3);
    return true;
}

bool CTzSDoc::DeletePointer(const std::string& name) {
    // A quiet caller leaves pointers inside other nodes alone.
    if (TestMode(SDOC_MODE_QUIET) && !IsScanBalanced()) return false;
    if (!LockThisFile(name)) return false;
    if (!m_node || !m_node->RemovePointer(name) || !SaveFile(true)) {
        UnLockThisFile(name);
        return false;
    }
    TzLog("DIS205 Pointer " + m_fileName + " '" + name + "' deleted.", 3);
    return true;
}

bool CTzSDoc::IsScanBalanced() const { return m_startCount == m_firstStartLevel; }

// ---------------------------------------------------------------- writing into the file

bool CTzSDoc::InsertPointer() {
    if (TzIsOpt(TZOPT_TEST)) TzLog("DIS132 Start CTzSDoc InsertPointer.", 52);
    if (!IsCurrentNodeLocked()) {
        m_messages = "DIX132 File NOT Locked";
        TzLog(m_messages, 2);
        return false;
    }
    if (m_lines.empty()) return false;
    CTzNode& node = *m_node;
    const std::string& name = node.GetNodeName();
    node.SetLinePos(TzNodeLine::Start, m_lines.Append(";start(" + name + ")"));
    node.SetLinePos(TzNodeLine::Pointer, m_lines.Append(tz::RenderPointer(node.GetPointerType(), node.GetPointerFile(),
                                                                           node.GetPointerNode())));
    node.SetLinePos(TzNodeLine::End, m_lines.Append(";end(" + name + ")"));
    m_scanPos = m_lines.Append(tz::sdoc::kSeparatorLine);

    CTzApp* app = TzGetApp();
    CObject* component = app ? app->GetComponent("TzPList") : nullptr;
    if (component && component->IsKindOf(TZ_RUNTIME_CLASS(CTzPList))) {
        const std::string& key = node.GetPointerNode().empty() ? name : node.GetPointerNode();
        static_cast<CTzPList*>(component)->AddItemLocked(key, m_fileId, node.GetPointerType());
    }
    return true;
}

bool CTzSDoc::RemovePointer() {
    CTzNode& node = *m_node;
    const TzLinePos start = node.GetLinePos(TzNodeLine::Start);
    const TzLinePos end = node.GetLinePos(TzNodeLine::End);
    if (!node.HasPointer() || !start || !end || !node.GetLinePos(TzNodeLine::Pointer) || !IsCurrentNodeLocked())
        return false;
    // The end line must follow the start line before anything is removed.
    TzLinePos p = start;
    while (p && p != end) p = m_lines.Next(p);
    if (!p) {
        TzLog("DIE133 Remove Pointer failed for " + node.GetNodeName() + ".", 2);
        AddMessage("DIE133 File DAMAGED - manually refresh now!");
        return false;
    }
    for (p = start; p != end;) p = m_lines.Remove(p);
    p = m_lines.Remove(end);
    if (p && tz::IsSeparatorLine(m_lines.At(p))) m_lines.Remove(p);
    CTzApp* app = TzGetApp();
    if (CTzL* links = app ? app->GetLinkTable() : nullptr) links->RemoveLinkOfFile(node.GetNodeName(), m_fileName);
    node.m_name.clear();
    node.m_pointerPresent = false;
    node.SetLinePos(TzNodeLine::Start, 0);
    node.SetLinePos(TzNodeLine::Pointer, 0);
    node.SetLinePos(TzNodeLine::End, 0);
    return true;
}

// ---------------------------------------------------------------- the link table

bool CTzSDoc::AddLLE(char flag) {
    m_messageBuffer = "DIS152 TzSDoc::AddLLE called.";
    TzLog(m_messageBuffer, 43);
    CTzApp* app = TzGetApp();
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (IsRemote() || !links || !m_node) return false;
    if (flag == '4' && !m_node->IsComplete()) return false;
    uint16_t fileId = m_fileId;
    if (fileId == 0) {
        CTzF* files = app->GetFileTable();
        CTzF::Position pos{};
        const CTzFLE* entry = files ? files->FindByName(m_fileName, pos) : nullptr;
        if (!entry) return false;
        fileId = entry->m_nFID;
    }
    CTzLLE entry;
    entry.m_strName = m_node->GetNodeName();
    entry.m_nFID = fileId;
    entry.m_cFlag = flag;
    return links->AddLink(entry);
}

void CTzSDoc::AddPointerLink(uint8_t kind, const std::string& file) {
    CTzUser* user = GetUser();
    const bool otherFile = !EqualNoCaseToNul(file, m_fileName);
    if ((kind & tz::TZPTR_KINDS) == tz::TZPTR_FILE && otherFile && !(user && user->TestNDocOpt(kLinkFilePointers)))
        return;
    AddLLE(kPointerLinkFlag);
}

// ---------------------------------------------------------------- index statements

bool CTzSDoc::AddIndxf(const std::string& name, const std::string& text) {
    return EditIndxf(name, text, IndxfEdit::Add);
}

bool CTzSDoc::ChangeIndxf(const std::string& name, const std::string& text) {
    return EditIndxf(name, text, IndxfEdit::Change);
}

bool CTzSDoc::DeleteIndxf(const std::string& name) { return EditIndxf(name, {}, IndxfEdit::Delete); }

bool CTzSDoc::EditIndxf(const std::string& name, const std::string& text, IndxfEdit edit) {
    if (!m_node || !EqualNoCaseToNul(name, m_node->GetNodeName()) || !m_node->GetLinePos(TzNodeLine::Start)) return false;
    const bool hasLine = m_node->GetLinePos(TzNodeLine::Indxf) != 0;
    if ((edit == IndxfEdit::Add && hasLine) || (edit == IndxfEdit::Delete && !hasLine)) return false;
    if (edit != IndxfEdit::Delete && (text.empty() || HasLineBreak(text))) return false;
    const std::string nodeName = m_node->GetNodeName();
    // Taking the lock may read the file again: the node must still be there.
    if (!LockForEdit(edit == IndxfEdit::Add ? name : nodeName)) return false;
    CTzNode& node = *m_node;
    node.m_indexText = edit == IndxfEdit::Delete ? std::string() : text;
    node.m_indexFile.clear();
    node.m_indexNode.clear();
    CTzStr(node.m_indexText).SplitFirstWord(node.m_indexFile, node.m_indexNode);
    node.SetFlags(0, TZNODE_CHG_INDXF);
    if (SaveFile(true)) return true;
    UnLockThisFile(nodeName);
    return false;
}
