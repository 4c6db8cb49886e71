// Saving a topic document: the changed statements of a node are written into
// the lines in a fixed order (replacing their recorded lines, or inserting
// new ones after an anchor line), the node's text replaces its old text
// lines, pointer nodes are appended or removed (TzSDocPointer.cpp), and the
// whole file is stored.
#include "SDocSupport.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Text.h"

using tz::EqualNoCaseToNul;

bool CTzSDoc::SaveFile(bool unlock) {
    if (!IsCurrentNodeLocked()) {
        const std::string text = "DIE122 File save failed - Lock not held.";
        TzLog(text, 2);
        AddMessage(text);
        return false;
    }
    // The first node is written too when it has changes of its own (its title,
    // update rule or security level), so that they are not lost.
    CTzNode* first = m_firstNode.get();
    const bool firstPending = first && first != m_node && first->TestFlags(TZNODE_CHG_MASK);
    const bool nodePending = m_node->TestFlags(TZNODE_CHG_MASK);
    if (firstPending || nodePending) SetModified(true);
    if (!IsModified()) {
        if (unlock) UnLockThisFile();
        return true;
    }
    if (firstPending) {
        if (!WriteNode(*first)) return false;
        const TzLinePos start = first->GetLinePos(TzNodeLine::Start);
        if (nodePending && start != 0 && start == m_node->GetLinePos(TzNodeLine::Start)) RefreshLinePositions(*m_node);
    }
    if (nodePending && !WriteNode(*m_node)) return false;
    if (IsRemote()) return SendReplaceFile();
    if (!StoreFile(SavePath())) {
        const std::string text = "DIE122 File save failed for '" + m_fileName + "'.";
        TzLog(text, 2);
        AddMessage(text);
        return false;
    }
    if (unlock) UnLockThisFile();
    m_node->SetFlags(TZNODE_CHG_MASK, 0);
    if (firstPending) first->SetFlags(TZNODE_CHG_MASK, 0);
    return true;
}

bool CTzSDoc::WriteNode(CTzNode& node) {
    if (node.TestFlags(TZNODE_CHG_POINTER) && !WritePointer(node)) return false;
    if (node.TestFlags(TZNODE_CHG_TEXT)) {
        CTzNode* current = m_node;
        m_node = &node;
        const bool replaced = ReplaceNodeLines();
        m_node = current;
        if (!replaced) {
            const std::string text = "DIE122 Node Text Replacement failed for '" + m_fileName + "'.";
            TzLog(text, 2);
            AddMessage(text);
        }
    }
    WriteStatements(node);
    return true;
}

// ---------------------------------------------------------------- pointer

bool CTzSDoc::WritePointer(CTzNode& node) {
    if (node.GetPointerFile().empty()) return RemovePointerLine(node);
    const TzLinePos start = node.GetLinePos(TzNodeLine::Start);
    if (start == 0) {
        CTzNode* current = m_node;
        m_node = &node;
        const bool inserted = InsertPointer();
        m_node = current;
        return inserted;
    }
    const TzLinePos pointer = node.GetLinePos(TzNodeLine::Pointer);
    if (m_lines.Contains(pointer))
        m_lines.Replace(pointer, tz::RenderPointer(node.GetPointerType(), node.GetPointerFile(), node.GetPointerNode()));
    return true;
}

bool CTzSDoc::RemovePointerLine(CTzNode& node) {
    const TzLinePos start = node.GetLinePos(TzNodeLine::Start);
    const TzLinePos pointer = node.GetLinePos(TzNodeLine::Pointer);
    if (!node.HasPointer() || !start || !node.GetLinePos(TzNodeLine::End) || !pointer || !IsCurrentNodeLocked())
        return false;
    if (node.HasTextSeen()) {
        // A node with text keeps its text and its other statements: only the
        // pointer statement goes.
        m_lines.Remove(pointer);
        node.SetLinePos(TzNodeLine::Pointer, 0);
        node.m_pointerPresent = false;
        node.m_pointerKind &= static_cast<uint8_t>(~tz::TZPTR_KINDS);
        return true;
    }
    CTzNode* current = m_node;
    m_node = &node;
    const bool removed = RemovePointer();
    m_node = current;
    return removed;
}

// ---------------------------------------------------------------- text

bool CTzSDoc::RemoveNodeText(const std::string& name) {
    if (!m_node || !EqualNoCaseToNul(name, m_node->GetNodeName())) return false;
    CTzNode& node = *m_node;
    const TzLinePos start = node.GetLinePos(TzNodeLine::Start);
    if (!m_lines.Contains(start)) return false;
    const TzLinePos end = node.GetLinePos(TzNodeLine::End);
    bool removed = false;
    TzLinePos p = start;
    while (p && p != end) {
        const std::string_view line = m_lines.At(p);
        if (line.empty() || line[0] != ';') {
            p = m_lines.Remove(p);
            removed = true;
            continue;
        }
        if (removed) break;
        p = m_lines.Next(p);
    }
    node.SetLinePos(TzNodeLine::LastText, p);
    return true;
}

// ---------------------------------------------------------------- statements

void CTzSDoc::PutLine(CTzNode& node, TzNodeLine which, const std::string& text, TzLinePos anchor) {
    if (m_lines.Replace(node.GetLinePos(which), text)) return;
    if (!m_lines.Contains(anchor)) return;
    node.SetLinePos(which, m_lines.InsertAfter(anchor, text));
}

void CTzSDoc::DropLine(CTzNode& node, TzNodeLine which) {
    m_lines.Remove(node.GetLinePos(which));
    node.SetLinePos(which, 0);
}

void CTzSDoc::WriteStatements(CTzNode& node) {
    const TzLinePos start = node.GetLinePos(TzNodeLine::Start);
    if (!m_lines.Contains(start)) return;
    auto has = [&](TzNodeLine which) { return m_lines.Contains(node.GetLinePos(which)); };
    auto changed = [&](uint32_t bit) { return node.TestFlags(bit); };
    // Put the line, or take it away when the value became empty.
    auto putOrDrop = [&](TzNodeLine which, bool empty, const std::string& text) {
        if (empty) DropLine(node, which);
        else PutLine(node, which, text, start);
    };

    if (changed(TZNODE_CHG_STATUS)) putOrDrop(TzNodeLine::Status, node.m_status.empty(), tz::RenderStatus(node.m_status));
    if (changed(TZNODE_CHG_INDXF))
        putOrDrop(TzNodeLine::Indxf, node.m_indexText.empty(), tz::RenderIndxf(node.m_indexText));
    if (changed(TZNODE_CHG_BDATE) && !has(TzNodeLine::BDate)) {
        const TzLinePos anchor = has(TzNodeLine::CDate)   ? node.GetLinePos(TzNodeLine::CDate)
                                 : has(TzNodeLine::Title) ? node.GetLinePos(TzNodeLine::Title)
                                                          : start;
        PutLine(node, TzNodeLine::BDate, tz::RenderBDate(node.m_bDate), anchor);
    }
    if (changed(TZNODE_CHG_TITLE)) {
        putOrDrop(TzNodeLine::Title, node.m_title.empty(), tz::RenderTitle(node.m_title));
        if (EqualNoCaseToNul(node.GetNodeName(), GetFirstNodePointer()->GetNodeName()))
            if (CTzBSelf* state = tz::sdoc::StateRecord()) state->SetFlags(0, TZB_DESCRIPTION_MODIFIED);
    }
    if (changed(TZNODE_CHG_COPYRIGHT) && !node.m_copyright.empty() && !has(TzNodeLine::Copyright))
        PutLine(node, TzNodeLine::Copyright, tz::RenderCopyright(node.m_copyright), start);
    if (changed(TZNODE_CHG_AUTHOR)) PutLine(node, TzNodeLine::Author, tz::RenderAuthor(node.m_author), start);
    if (changed(TZNODE_CHG_ACCESS)) {
        const TzLinePos anchor = has(TzNodeLine::Author) ? node.GetLinePos(TzNodeLine::Author) : 0;
        PutLine(node, TzNodeLine::Access, tz::RenderAccess(node.m_updateRule), anchor);
    }
    if (changed(TZNODE_CHG_SECLVL)) putOrDrop(TzNodeLine::SecLvl, node.m_secLevel == 0, tz::RenderSecLvl(node.m_secLevel));
    if (changed(TZNODE_CHG_EDITOR)) {
        node.m_editorLast = tz::FormatNow("%x %H:%M");
        node.AddEditorEntry(node.m_editor, node.m_editorSince, node.m_editorLast);
        PutLine(node, TzNodeLine::Editor, tz::RenderEditor(node.m_editor, node.m_editorSince, node.m_editorLast),
                start);
    }
    if (changed(TZNODE_CHG_CDATE)) {
        const TzLinePos anchor = has(TzNodeLine::Title) ? node.GetLinePos(TzNodeLine::Title) : start;
        PutLine(node, TzNodeLine::CDate, tz::RenderCDate(node.m_cDate), anchor);
    }
    if (changed(TZNODE_CHG_CURSOR)) putOrDrop(TzNodeLine::Cursor, node.m_cursor == -1, tz::RenderCursor(node.m_cursor));
    if (changed(TZNODE_CHG_AUTOWRAP))
        putOrDrop(TzNodeLine::Win, tz::NormalAutoWrap(node.m_autoWrap) == ' ', tz::RenderWin(node.m_autoWrap));
}

// The line positions of a node again from the lines, when another node object
// of the same node has just inserted or removed statement lines.
void CTzSDoc::RefreshLinePositions(CTzNode& node) {
    CTzNode scratch(m_task);
    scratch.SetDoc(this);
    scratch.SetFileName(m_fileName);
    const TzLinePos start = node.GetLinePos(TzNodeLine::Start);
    std::string wanted = node.GetNodeName();
    if (!scratch.ParseStart(m_lines.At(start), start, wanted)) return;
    for (TzLinePos p = m_lines.Next(start); p; p = m_lines.Next(p)) {
        const std::string_view line = m_lines.At(p);
        const TzLineMark mark = m_lines.Mark(p);
        if (mark == TzLineMark::Start) continue;
        if (mark == TzLineMark::End) {
            if (scratch.ParseEnd(line, p)) break;
            continue;
        }
        scratch.ParseLine(line, p, tz::TZPTR_ALL_MASK);
    }
    for (int i = 0; i < static_cast<int>(TzNodeLine::Count); ++i) node.m_linePos[i] = scratch.m_linePos[i];
}
