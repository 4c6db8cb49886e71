// Finding in a topic document: the file scan for one named node, following
// pointer nodes to other nodes, files and workstations, locating nodes and
// pointer statements, moving the document to another topic file, and the
// lists, counts and line readers over the file.
#include <cstdio>
#include <set>

#include "SDocSupport.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/core/TzMFrame.h"
#include "tz/kb/TzSDoc.h"
#include "tz/core/TzUser.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

using tz::EqualNoCaseToNul;
using tz::sdoc::kNodeTextLimit;

namespace {

// Node-document option: the focus follows the node found.
constexpr uint32_t kFocusFollowsNode = 0x400000;

bool FindOption() { return TzIsOpt(TZOPT_SUPPORT); }

std::string Hex(unsigned value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*X", width, value);
    return buffer;
}

}  // namespace

// ---------------------------------------------------------------- one named node

void CTzSDoc::FindFNode(const std::string& name) {
    if (IsTraceOn()) TzLog("DIS135 S TzSDoc::FindFNode.", 27);
    m_node = GetNodePointer(name, tz::TZPTR_ALL_MASK);
    CTzNode& node = *m_node;
    node.SetFileName(m_fileName);
    node.m_secLevel = GetFirstNodePointer()->GetSecLevel();
    node.m_cursor = -1;
    node.SetLinePos(TzNodeLine::Cursor, 0);
    node.m_ended = false;
    m_messages.clear();
    m_wantedName = name;
    ScanForNode(node, m_wantedName, true);
    node.SetLocked(IsCurrentNodeLocked());
    if (IsTraceOn()) TzLog("DIS135 E TzSDoc::FindFNode.", 27);
}

TzLinePos CTzSDoc::LocateNode(const std::string& name) {
    m_searchName = name;
    FindFNode(name);
    CTzNode& node = *m_node;
    if (node.IsComplete()) node.m_pointerKind = tz::TZPTR_HAS_TEXT;
    if (node.IsStarted() && (node.IsComplete() || node.HasPointer())) return node.GetLinePos(TzNodeLine::Start);
    return 0;
}

TzLinePos CTzSDoc::FindPointer(const std::string& name, bool report) {
    m_searchName = name;
    FindFNode(name);
    CTzNode& node = *m_node;
    if (!node.HasPointer()) {
        if (report) TzLog("DIX124 Knowledge Pointer '" + name + "' not found in '" + m_fileName + "'.", 10);
        return 0;
    }
    TzLog("DIP124 Pointer: " + node.GetNodeName() + " Found.", 7);
    return node.GetLinePos(TzNodeLine::Pointer);
}

// ---------------------------------------------------------------- following pointers

TzLinePos CTzSDoc::FindNode(const std::string* name) {
    if (IsTraceOn()) TzLog("DIS170 S TzSDoc::FindNode.", 27);
    const std::string asked = name ? *name : std::string();
    TzLinePos result = 0;
    bool ended = false;  // the chain ended at a node, found or not
    if (!name) {
        TzLog("DIS170 TzSDoc::FindNode [Not found condition].", 10);
    } else {
        m_searchName = *name;
        if (FindOption()) TzLog("DIS170 FindNode " + m_fileName + " '" + m_searchName + "'.", 27);
        if (!GetUser()) {
            if (CTzApp* app = TzGetApp()) app->LogEventFailure(100 | (123u << 16), 2, 0);
            name = nullptr;
        }
    }
    // Every node of the chain once: a pointer that leads back to a node
    // already passed would otherwise be followed for ever.
    std::set<std::string> passed;
    for (int hops = 0; name;) {
        if (m_fileName.empty() || !m_node || !m_node->IsNodeAvailable()) break;
        if (!passed.insert(tz::Lowered(m_fileName) + '\n' + tz::Lowered(m_searchName)).second) {
            m_messageBuffer = "DIX170 Knowledge Pointer loop at '" + m_searchName + "' in '" + m_fileName + "'.";
            AddMessage(m_messageBuffer);
            TzLog(m_messageBuffer, 10);
            break;
        }
        FindFNode(m_searchName);
        CTzNode& node = *m_node;
        if (!node.IsEnded()) break;
        if (node.IsComplete()) {
            node.m_pointerKind = tz::TZPTR_HAS_TEXT;
            CollectIndexEntry();
            ended = true;
            break;
        }
        if (node.IsProgramPointer() || node.IsWebPointer() || node.IsTablePointer()) break;
        if (!node.HasPointer()) {
            ended = true;
            break;
        }
        if (!node.GetRemoteSystem().empty()) {
            if (TestMode(SDOC_MODE_QUIET)) {
                ended = true;
            } else {
                OpenRemotePointer(node);
            }
            break;
        }
        if (!node.GetPointerNode().empty()) {
            m_searchName = node.GetPointerNode();
        } else if (EqualNoCaseToNul(node.GetPointerFile(), m_fileName)) {
            m_messageBuffer =
                "DIX170 Knowledge Pointer '" + m_searchName + "' Invalid in '" + node.GetPointerFile() + "'.";
            AddMessage(m_messageBuffer);
            TzLog(m_messageBuffer, 10);
            break;
        }
        const std::string file = node.GetPointerFile();
        if (ChangeFile(file, m_searchName)) {
            TzLog("DIS170 E FindNode " + m_fileName + " '" + m_searchName + "' Cnt:" + std::to_string(hops), 27);
            ++hops;
            continue;
        }
        if (IsRemote() && m_node->TestFlags(TZNODE_WAIT_SERVER)) {
            TzLog("DIX170 RSO Wait for '" + asked + "' in '" + m_fileName + "'.", 21);
            break;
        }
        m_node->m_started = false;
        ended = true;
        break;
    }
    if (ended) {
        CTzNode& node = *m_node;
        if (!node.IsStarted()) {
            TzLog("DIX170 Knowledge Node '" + asked + "' not found in '" + m_fileName + "'.", 10);
        } else {
            if (!TestMode(SDOC_MODE_QUIET) && node.IsNodeAvailable())
                TzLog("DIP170 Node : '" + node.GetNodeName() + "' Found.", 7);
            CTzUser* user = GetUser();
            if (TestMode(SDOC_MODE_LOGGING) && m_focusSubject != m_subject && user &&
                user->TestNDocOpt(kFocusFollowsNode))
                SetFocusArea(node.GetNodeName());
            result = node.GetLinePos(TzNodeLine::Start);
        }
    }
    if (IsTraceOn()) TzLog("DIS170 E TzSDoc::FindNode.", 27);
    return result;
}

void CTzSDoc::OpenRemotePointer(CTzNode& node) {
    std::string address;
    if (!GetSiteAddress(address, node.GetRemoteSystem())) {
        std::string system = node.GetRemoteSystem();
        if (system.size() >= 4 && EqualNoCaseToNul(system.substr(0, 4), "rso:")) system.erase(0, 4);
        ShowMessage("DIX170 '" + system + "' not found in System Name Table.", 0, true);
        return;
    }
    CTzApp* app = TzGetApp();
    CTzMFrame* frame = app ? app->GetMainFrame() : nullptr;
    const std::string& target = node.GetPointerNode().empty() ? m_searchName : node.GetPointerNode();
    if (!frame || !frame->OpenRSOView(address, node.GetRemoteSystem(), node.GetPointerFile(), target)) {
        m_messageBuffer = "DIX170 Unable to access remote TzB.";
        if (TestMode(SDOC_MODE_UPDATE_VIEW) && CanShowMessages()) TzMessageBox(m_messageBuffer, MB_ICONEXCLAMATION);
    }
    node.m_pointerKind = tz::TZPTR_REMOTE;
}

CTzNode* CTzSDoc::FindRNode(const std::string& file, const std::string& node, uint8_t kind, int& result) {
    Timing("S", "TzSDoc::FindRNode", 27, 0x20);
    if (FindOption())
        TzLog("DIS151 S FindRNode " + file + " '" + node + "' Type:" + Hex(kind, 2) + " Result:" + Hex(result, 2) + ".",
              27);
    result = 0;
    const bool sameFile = EqualNoCaseToNul(file, m_fileName);
    if (sameFile) {
        if (!m_node) TzLog("DIS151 Missing pNode [Logic error].", 2);
        if (m_node && EqualNoCaseToNul(m_node->GetNodeName(), node) && m_node->GetPointerType() == kind) {
            result = m_node->GetPointerType();
        } else {
            FindNode(&node);
            result = m_node ? m_node->GetPointerType() : 0;
        }
    }
    if (FindOption() && m_node)
        TzLog("DIS151 E FindRNode " + m_fileName + " '" + node + "' Type:" + Hex(kind, 2) + " Result:" +
                  Hex(static_cast<unsigned>(result), 2) + ".",
              27);
    Timing("E", "TzSDoc::FindRNode", 27, 0x20);
    return sameFile ? m_node : nullptr;
}

// ---------------------------------------------------------------- other files

bool CTzSDoc::ChangeFile(const std::string& file, const std::string& node) {
    Timing("S", "TzSDoc::ChangeFile", 48, 0x20);
    if (IsTraceOn()) TzLog("DIS123 S CTzSDoc::ChangeFile.", 26);
    if (FindOption()) TzLog("DIS123 ChangeFile to " + file + ", " + node, 26);
    m_messages.clear();
    bool changed = false;
    if (file.empty()) {
        m_messages = "DIX123 No File Name";
    } else if (EqualNoCaseToNul(file, m_fileName)) {
        changed = true;
    } else if (IsFileLocked()) {
        m_messages = "DIX123 File Locked";
        TzLog("DIW123 ChangeFile failed for Locked " + m_path + ".", 3);
    } else if (IsRemote()) {
        changed = RequestNetFile(file, node);
    } else if (!OnOpenDocument(file)) {
        TzLog("DIX115 File read failed for " + file + ".", 13);
        m_messages = "DIX123 File read failed for " + file + ".";
    } else {
        changed = true;
        if (!TestMode(SDOC_MODE_QUIET)) TzLog("DIP520 File : " + m_path, 26);
    }
    if (IsTraceOn()) TzLog("DIS123 E CTzSDoc::ChangeFile.", 26);
    Timing("E", "TzSDoc::ChangeFile", 48, 0x20);
    return changed;
}

bool CTzSDoc::ChangeFileNode(const std::string& file, const std::string& node) {
    const bool banner = TzIsSupOpt(0x10);
    if (banner) TzLog("DIS161 ------- S ChangeFileNode --------", 16);
    Timing("S", "CTzSDoc::ChangeFileNode", 48, 0x10);
    if (IsTraceOn()) TzLog("DIS161 S CTzSDoc::ChangeFileNode.", 26);
    bool found = false;
    m_searchName = node;
    if (ChangeFile(file, node) && m_node && !m_node->TestFlags(TZNODE_WAIT_SERVER) && !m_fileName.empty()) {
        const std::string name = node == "*" || node == "@" || node == "&" ? std::string() : node;
        found = FindNode(&name) != 0;
    }
    if (IsTraceOn()) TzLog("DIS161 E CTzSDoc::ChangeFileNode.", 26);
    Timing("E", "CTzSDoc::ChangeFileNode", 48, 0x10);
    if (banner) TzLog("DIS161 ------- E ChangeFileNode --------", 16);
    return found;
}

// ---------------------------------------------------------------- lists and counts

const std::string* CTzSDoc::GetNextNodeName(TzLinePos& position) {
    int kind = 0;
    const std::string* name = ScanStatements(position, kind, SDOC_SCAN_TEXT);
    return kind != 0 ? name : nullptr;
}

bool CTzSDoc::GetNodeNames(CTzEList& list) {
    CTzEList excluded;
    for (const char* name : {"Alias List", "NodeIndex", "TOC", "Bad Nodes"}) excluded.AddKey(name, 0);
    const std::string title = m_title;
    if (!title.empty() && FindNode(&title) != 0) excluded.AddKey(title, 0);
    list.RemoveAll();
    uint32_t ordinal = 0;
    TzLinePos position = 0;
    do {
        int kind = 0;
        const std::string* name = ScanStatements(position, kind, tz::TZPTR_ALL_MASK);
        if (!name || kind == 0) break;
        if (kind == SDOC_SCAN_TEXT && !excluded.Lookup(*name) && list.AddKeyValue(*name, ordinal + 1, 0)) ++ordinal;
    } while (position != 0);
    return true;
}

int CTzSDoc::CountStatements(unsigned mask, int wanted) {
    const std::string current = m_node ? m_node->GetNodeName() : std::string();
    SetMode8(false);
    int count = 0;
    TzLinePos position = 0;
    do {
        int kind = 0;
        if (!ScanStatements(position, kind, mask) || kind == 0) break;
        if (kind == wanted) ++count;
    } while (position != 0);
    FindNode(&current);
    SetMode8(true);
    return count;
}

int CTzSDoc::CountNodes() { return CountStatements(SDOC_SCAN_TEXT, SDOC_SCAN_TEXT); }
int CTzSDoc::CountPointers() { return CountStatements(tz::TZPTR_FILE, tz::TZPTR_FILE); }

// ---------------------------------------------------------------- lines and text

void CTzSDoc::GetEditorList(std::string& text) {
    if (!m_node) return;
    for (const std::string& entry : m_node->GetEditorHistory()) text += entry + "\n";
}

bool CTzSDoc::GetNextLine(std::string& text, TzLinePos& position) {
    if (m_lines.empty()) return false;
    if (position == 0) position = m_lines.First();
    text = m_lines.At(position);
    position = m_lines.Next(position);
    return true;
}

bool CTzSDoc::GetNextNodeLine(std::string& text, TzLinePos& position) {
    if (m_lines.empty()) return false;
    if (position == 0 && m_node) position = m_node->GetLinePos(TzNodeLine::Start);
    const TzLinePos line = position;
    text = m_lines.At(line);
    position = m_node && line == m_node->GetLinePos(TzNodeLine::End) ? 0 : m_lines.Next(line);
    return true;
}

bool CTzSDoc::GetNodeText(const std::string& name, std::string& text) {
    if (!m_node || name != m_node->GetNodeName()) return false;
    const TzLinePos start = m_node->GetLinePos(TzNodeLine::Start);
    const TzLinePos end = m_node->GetLinePos(TzNodeLine::End);
    if (!start || !end) return false;
    text.clear();
    for (TzLinePos p = start; p; p = m_lines.Next(p)) {
        text += m_lines.At(p);
        text += "\r\n";
        if (p == end) break;
    }
    if (text.size() <= kNodeTextLimit) return true;
    text.clear();
    m_messageBuffer = "DIS189 Node length exceeds maximum supported.";
    if (TestMode(SDOC_MODE_UPDATE_VIEW) && CanShowMessages()) TzMessageBox(m_messageBuffer, MB_ICONEXCLAMATION);
    AddMessage(m_messageBuffer);
    return false;
}
