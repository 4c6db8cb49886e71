// The topic document's scanners: the first node, the node-by-node statement
// scan, nesting counts and the positions at which a node ends or an inner
// node is inserted.
#include "SDocSupport.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzD.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Text.h"

using tz::EqualNoCaseToNul;

namespace {

constexpr int kNodeTextReserve = 64000;

}  // namespace

// ---------------------------------------------------------------- node objects

CTzNode* CTzSDoc::GetFirstNodePointer() {
    if (!m_firstNode) {
        m_firstNode = std::make_unique<CTzNode>(m_task);
        m_firstNode->SetDoc(this);
    }
    return m_firstNode.get();
}

CTzNode* CTzSDoc::GetCNodePointer() {
    Timing("S", "TzSDoc::GetCNodePointer", 48, 0x400);
    if (m_cNode) {
        m_cNode->Reset();
    } else {
        m_cNode = std::make_unique<CTzNode>(m_task);
        m_cNode->SetDoc(this);
        m_cNode->m_text.GetBuffer(kNodeTextReserve);
    }
    m_cNode->SetParent(GetFirstNodePointer());
    Timing("E", "TzSDoc::GetCNodePointer", 48, 0x400);
    return m_cNode.get();
}

CTzNode* CTzSDoc::GetNodePointer(const std::string& name, unsigned kinds) {
    Timing("S", "TzSDoc::GetNodePointer", 52, 0x20);
    CTzNode* node = nullptr;
    if (!m_firstNode) {
        node = GetFirstNodePointer();
    } else if (EqualNoCaseToNul(m_firstNode->GetNodeName(), name) && m_firstNode->GetPointerType() == kinds) {
        node = m_firstNode.get();
    } else if (!m_cNode) {
        node = GetCNodePointer();
    } else if (EqualNoCaseToNul(m_cNode->GetNodeName(), name) && m_cNode->GetPointerType() == kinds) {
        node = m_cNode.get();
    } else {
        m_cNode->Reset();
        m_cNode->SetParent(m_firstNode.get());
        node = m_cNode.get();
    }
    Timing("E", "TzSDoc::GetNodePointer", 52, 0x20);
    return node;
}

// ---------------------------------------------------------------- scan state

void CTzSDoc::ResetScan() {
    m_scanPos = 0;
    m_linePos = 0;
    m_topStartPos = 0;
    m_startCount = 0;
    m_firstStartLevel = 0;
    m_endCount = 0;
    m_topStartCount = 0;
}

std::string_view CTzSDoc::TakeScanLine(TzLinePos pos) {
    m_linePos = pos;
    m_scanPos = m_lines.Next(pos);
    return m_lines.At(pos);
}

const std::string& CTzSDoc::GetStatementArgument() {
    m_statementArgument.clear();
    const std::string_view line = m_lines.At(m_linePos);
    size_t open = line.find('(');
    size_t close = line.rfind(')');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open + 1)
        m_statementArgument = line.substr(open + 1, close - open - 1);
    return m_statementArgument;
}

void CTzSDoc::CountLevelTo(TzLinePos position) {
    m_startCount = m_endCount = m_topStartCount;
    m_scanPos = m_topStartPos;
    for (TzLinePos p = m_topStartPos; p && p != position; p = m_lines.Next(p)) {
        const TzLineMark mark = m_lines.Mark(p);
        if (mark == TzLineMark::Start) ++m_startCount;
        else if (mark == TzLineMark::End) ++m_endCount;
    }
}

// ---------------------------------------------------------------- the first node

TzLinePos CTzSDoc::ScanToNodeStart(CTzNode& node, std::string& wanted) {
    // Outside the node only start and end lines count: the lines between
    // them are passed over at once. The counts are kept in locals while the
    // marked lines go by and stored once at the end.
    int lineIndex = m_lineIndex;
    int startCount = m_startCount;
    int endCount = m_endCount;
    int firstStartLevel = m_firstStartLevel;
    TzLinePos linePos = m_linePos;
    int after = 0;
    TzLinePos last = 0;
    // A named node: the start lines that cannot name it are passed at a glance.
    const bool named = !wanted.empty() && wanted != "*" && wanted.find('\0') == std::string::npos;
    const TzLinePos start = m_lines.VisitMarked(
        m_lines.First(), after, last, [&](TzLinePos pos, TzLineMark mark, int passed, auto text) {
            lineIndex += passed;
            linePos = pos;
            if (mark == TzLineMark::Start) {
                ++startCount;
                if (firstStartLevel == 0) firstStartLevel = startCount;
                node.SetLineNumber(lineIndex);
                const std::string_view line = text();
                if (!named || CTzNode::StartLineMayName(line, wanted)) node.ParseStart(line, pos, wanted);
            } else {
                ++endCount;
                if (endCount == startCount) firstStartLevel = 0;
            }
            ++lineIndex;
            return !node.IsStarted();
        });
    m_startCount = startCount;
    m_endCount = endCount;
    m_firstStartLevel = firstStartLevel;
    m_linePos = linePos;
    if (start) {
        m_lineIndex = lineIndex;
        return m_scanPos = m_lines.Next(start);
    }
    m_lineIndex = lineIndex + after;
    if (last) m_linePos = last;
    return 0;
}

void CTzSDoc::ScanForNode(CTzNode& node, std::string& wanted, bool markLateStatements) {
    ResetScan();
    m_lineIndex = 0;
    const TzLinePos first = node.IsStarted() ? m_lines.First() : ScanToNodeStart(node, wanted);
    for (TzLinePos pos = first; pos; pos = m_scanPos) {
        const TzLineMark mark = m_lines.Mark(pos);
        const std::string_view line = TakeScanLine(pos);
        bool stop = false;
        if (mark == TzLineMark::Start) {
            ++m_startCount;
            if (m_firstStartLevel == 0) m_firstStartLevel = m_startCount;
            if (!node.IsStarted()) {
                node.SetLineNumber(m_lineIndex);
                node.ParseStart(line, pos, wanted);
            } else if (markLateStatements) {
                node.m_stmtAfterText = true;
            }
        } else if (mark == TzLineMark::End) {
            ++m_endCount;
            if (!node.IsStarted() && m_endCount == m_startCount) m_firstStartLevel = 0;
            if (node.IsStarted()) {
                stop = node.ParseEnd(line, pos);
                if (markLateStatements && !stop && node.HasTextSeen()) node.m_stmtAfterText = true;
            }
        } else if (node.IsStarted()) {
            node.SetLineNumber(m_lineIndex);
            node.ParseLine(line, pos, tz::TZPTR_ALL_MASK);
        }
        ++m_lineIndex;
        if (stop) break;
    }
    if (!node.IsStarted()) node.SetLinePos(TzNodeLine::End, m_linePos);
}

void CTzSDoc::ScanFirstNode() {
    Timing("S", "TzSDoc::ScanFirstNode", 52, 0x20);
    m_node = GetFirstNodePointer();
    CTzNode& node = *m_node;
    node.Reset();
    node.SetFileName(m_fileName);
    m_messages.clear();
    m_wantedName.clear();
    std::string wanted;  // the first node, whatever its name
    ScanForNode(node, wanted, false);
    // The first node keeps only its statements.
    node.m_text.Clear();
    if (node.GetSecLevel() == 0 && !IsRemote()) {
        CTzApp* app = TzGetApp();
        CTzD* table = app ? app->GetPathTable() : nullptr;
        if (CTzSLE* subject = table ? table->FindSubject(m_subject) : nullptr) node.m_secLevel = subject->m_nShareLevel;
    }
    Timing("E", "TzSDoc::ScanFirstNode", 52, 0x20);
}

// ---------------------------------------------------------------- the statement scan

const std::string* CTzSDoc::ScanStatements(TzLinePos& position, int& kind, unsigned mask) {
    kind = 0;
    if (m_lines.empty()) return nullptr;
    m_node = GetCNodePointer();
    CTzNode& node = *m_node;
    node.SetFileName(m_fileName);
    node.m_secLevel = m_firstNode->GetSecLevel();
    m_wantedName.clear();

    TzLinePos pos;
    if (position != 0) {
        CountLevelTo(position);
        pos = position;
    } else {
        ResetScan();
        m_lineIndex = 0;
        pos = m_lines.First();
    }
    TzLinePos result = 0;
    bool found = false;
    for (; pos; pos = m_scanPos) {
        const std::string_view line = TakeScanLine(pos);
        const TzLineMark mark = m_lines.Mark(pos);
        const int index = m_lineIndex++;
        if (line.empty()) continue;
        if (mark == TzLineMark::Start) {
            if (m_startCount == m_endCount) {
                m_firstStartLevel = 0;
                m_topStartCount = m_startCount;
                m_topStartPos = pos;
            }
            ++m_startCount;
            if (m_firstStartLevel == 0) m_firstStartLevel = m_startCount;
            if (node.IsStarted()) {
                if (mask & SDOC_SCAN_STOP_INNER) break;
                node.m_stmtAfterText = true;
                continue;
            }
            node.SetLineNumber(index);
            node.ParseStart(line, pos, m_wantedName);
            // The next scan goes on after this start line, also for a node
            // without a name, so that a caller's scan loop always moves on.
            result = m_lines.Next(pos);
            if (node.GetNodeName().empty() && (mask & SDOC_SCAN_STOP_INNER)) {
                node.m_started = true;
                break;
            }
        } else if (mark == TzLineMark::End) {
            ++m_endCount;
            if (!node.IsStarted()) continue;
            m_wantedName = GetStatementArgument();
            if (!EqualNoCaseToNul(m_wantedName, node.GetNodeName())) continue;  // an inner node ends
            const bool wanted = ((mask & SDOC_SCAN_TEXT) && node.HasTextSeen()) ||
                                ((mask & tz::TZPTR_KINDS) && node.HasPointer());
            if (wanted) {
                node.ParseEnd(line, pos);
                found = true;
                break;
            }
            node.m_started = false;
            node.m_name.clear();
            m_wantedName.clear();
            node.m_textSeen = false;
            node.m_pointerPresent = false;
            node.m_pointerKind = 0;
        } else if (node.IsStarted()) {
            node.SetLineNumber(index);
            node.ParseLine(line, pos, mask);
        }
    }

    position = result;
    if (!node.IsStarted()) {
        ResetScan();
        position = 0;
        return &node.GetNodeName();
    }
    kind = static_cast<int8_t>(node.m_pointerKind);
    if (node.HasTextSeen()) {
        node.m_pointerKind |= tz::TZPTR_HAS_TEXT;
        kind = static_cast<int8_t>(node.m_pointerKind);
    } else if (!node.HasPointer()) {
        kind = SDOC_SCAN_TEXT;
    }
    if (!found) kind = SDOC_KIND_NO_END;
    return &node.GetNodeName();
}

const std::string* CTzSDoc::GetNextStatement(TzLinePos& position, unsigned mask) {
    int kind = 0;
    const std::string* name = ScanStatements(position, kind, mask);
    return kind != 0 ? name : nullptr;
}

bool CTzSDoc::FindStatement(const std::string& text, std::string& name, TzLinePos& position, unsigned mask) {
    while (const std::string* found = GetNextStatement(position, mask)) {
        if (found->empty()) return false;
        if (EqualNoCaseToNul(*found, text) || EqualNoCaseToNul(m_node->GetPointerNode(), text)) {
            name = *found;
            return true;
        }
        // A node whose start line gave no place to go on from would be found
        // again and again.
        if (position == 0) return false;
    }
    return false;
}

// ---------------------------------------------------------------- ends and embedding

TzLinePos CTzSDoc::GetNodeEndPos() {
    if (m_lines.empty() || !m_node) return 0;
    TzLinePos end = m_node->GetLinePos(TzNodeLine::End);
    if (!end) return 0;
    m_linePos = end;
    TzLinePos next = m_lines.Next(end);
    if (next && tz::IsSeparatorLine(m_lines.At(next))) {
        m_linePos = next;
        return next;
    }
    return end;
}

TzLinePos CTzSDoc::FindNodeEnd() {
    TzLinePos last = GetNodeEndPos();
    if (!last) return 0;
    for (TzLinePos p = m_lines.Next(last); p && m_startCount != m_endCount; p = m_lines.Next(p)) {
        const TzLineMark mark = m_lines.Mark(p);
        if (mark == TzLineMark::Start) {
            ++m_startCount;
        } else if (mark == TzLineMark::End) {
            ++m_endCount;
            m_node->SetLinePos(TzNodeLine::End, p);
        }
    }
    return GetNodeEndPos();
}

TzLinePos CTzSDoc::FindEmbedPosition(int count) {
    if (!m_node) {
        TzLog("DIS173 Missing pNode [Logic error].", 2);
        return 0;
    }
    const TzLinePos start = m_node->GetLinePos(TzNodeLine::Start);
    if (!start || !m_lines.Contains(start)) return 0;
    if (m_lines.Mark(start) != TzLineMark::Start) return m_lines.Next(start);
    int starts = 1;
    int ends = 0;
    TzLinePos p = m_lines.Next(start);
    for (int passed = 0; passed < count; p = m_lines.Next(p)) {
        if (!p) return 0;
        const std::string_view line = m_lines.At(p);
        const TzLineMark mark = m_lines.Mark(p);
        if (line.empty() || line[0] != ';') ++passed;
        else if (mark == TzLineMark::Start) ++starts;
        else if (mark == TzLineMark::End) ++ends;
    }
    for (; p; p = m_lines.Next(p)) {
        const TzLineMark mark = m_lines.Mark(p);
        if (mark == TzLineMark::Start) return p;
        if (mark == TzLineMark::End && ++ends == starts) break;
    }
    if (!p) return m_lines.Last();
    std::string name;
    CTzNode::GetStartEndName(m_lines.At(p), name);
    if (!EqualNoCaseToNul(name, m_node->GetNodeName())) {
        TzLinePos next = m_lines.Next(p);
        return next ? m_lines.Next(next) : 0;
    }
    return p;
}

// ---------------------------------------------------------------- index entries

bool CTzSDoc::CollectIndexEntry() {
    if (!m_node || m_node->GetIndexKey().empty() || m_node->GetIndexValue().empty()) return false;
    for (const auto& entry : m_indexEntries) {
        if (EqualNoCaseToNul(entry->m_strIndexFile, m_node->GetIndexKey()) &&
            EqualNoCaseToNul(entry->m_strIndexNode, m_node->GetIndexValue()))
            return true;
    }
    auto entry = std::make_unique<CTzIndxf>();
    entry->m_strSrcFile = m_fileName;
    entry->m_strSrcNode = m_node->GetNodeName();
    entry->m_strIndexFile = m_node->GetIndexKey();
    entry->m_strIndexNode = m_node->GetIndexValue();
    m_indexEntries.push_back(std::move(entry));
    return true;
}

size_t CTzSDoc::CollectTopicIndexEntries() {
    m_indexEntries.clear();
    if (m_lines.empty() || !m_node) return 0;
    const std::string current = m_node->GetNodeName();
    TzLinePos position = 0;
    while (const std::string* name = GetNextStatement(position, tz::TZPTR_ALL_MASK)) {
        if (name->empty()) break;
        CollectIndexEntry();
        if (position == 0) break;
    }
    FindNode(&current);
    return m_indexEntries.size();
}
