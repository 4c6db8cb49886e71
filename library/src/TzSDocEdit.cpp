// Editing the nodes of a topic document: new nodes from the node template
// (after the current node or inside it), a node's text replaced in memory and
// written back into its lines, copy, cut and paste of whole nodes guarded by
// the knowledge-base state record's busy mark, text appended to a node, a
// report written into a work topic, and the whole file replaced.
#include <string_view>
#include <vector>

#include "SDocSupport.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/core/TzUser.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

using tz::EqualNoCaseToNul;

namespace {

constexpr const char* kTemplateText = "Replace this with new item source.";
constexpr const char* kWorkAreaTopic = "WorkArea.htx";
constexpr const char* kCrLf = "\r\n";

// The lines of a text: CR LF, a lone CR and a lone LF each end a line, and
// the text after the last line end is a last line of its own.
std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(begin, i - begin));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    if (begin < text.size()) lines.emplace_back(text.substr(begin));
    return lines;
}

bool IsTextLine(std::string_view line) { return line.empty() || line[0] != ';'; }

}  // namespace

// ---------------------------------------------------------------- new nodes

bool CTzSDoc::InsertNode(const std::string& name) {
    if (TzIsOpt(TZOPT_TEST)) TzLog("DIS152 Start CTzSDoc InsertNode.", 52);
    if (!GetUser()) {
        if (CTzApp* app = TzGetApp()) app->LogEventFailure(100 | (152u << 16), 2, 0);
        return false;
    }
    if (name.empty() || !IsCurrentNodeLocked()) return false;
    // After the current node's range, or after the range of the outermost
    // node it lies in; an empty file gets the node as its first lines.
    TzLinePos after = 0;
    if (!m_lines.empty() && (after = FindNodeEnd()) == 0) return false;
    return InsertTemplate(name, after, 0);
}

bool CTzSDoc::InsertEmbeddedNode(const std::string& name, int textLine) {
    if (TzIsOpt(TZOPT_TEST)) TzLog("DIS167 Start CTzSDoc InsertNode.", 52);
    if (!GetUser()) {
        if (CTzApp* app = TzGetApp()) app->LogEventFailure(100 | (152u << 16), 2, 0);
        return false;
    }
    if (name.empty() || !IsCurrentNodeLocked()) return false;
    const TzLinePos before = FindEmbedPosition(textLine);
    if (!before) return false;
    return InsertTemplate(name, 0, before);
}

bool CTzSDoc::InsertTemplate(const std::string& name, TzLinePos after, TzLinePos before) {
    if ((after && !m_lines.Contains(after)) || (before && !m_lines.Contains(before))) return false;
    CTzUser* user = GetUser();
    CTzApp* app = TzGetApp();
    const std::string today = app ? app->GetDateText() : std::string();
    // The first node's object keeps describing the file: the new node goes
    // into the current-node object.
    const bool locked = m_node && m_node->IsLocked();
    CTzNode& node = m_node == m_firstNode.get() ? *GetCNodePointer() : *m_node;
    m_node = &node;
    node.Reset();
    node.SetLocked(locked);
    node.SetFileName(m_fileName);

    TzLinePos last = 0;
    auto put = [&](const std::string& text) {
        last = last     ? m_lines.InsertAfter(last, text)
               : before ? m_lines.InsertBefore(before, text)
                        : m_lines.InsertAfter(after, text);
        return last;
    };
    node.m_name = name;
    node.SetLinePos(TzNodeLine::Start, put(";start(" + name + ")"));
    node.m_cDate = today;
    node.SetLinePos(TzNodeLine::CDate, put(tz::RenderCDate(today)));
    if (user && user->TestNDocOpt(TZNDOC_AUTHOR_CONTEXT)) {
        node.m_author = user->GetName();
        node.SetLinePos(TzNodeLine::Author, put(tz::RenderAuthor(node.m_author)));
    }
    node.m_bDate = today;
    node.SetLinePos(TzNodeLine::BDate, put(tz::RenderBDate(today)));
    node.m_text.AppendText(std::string(kTemplateText) + kCrLf);
    node.SetLinePos(TzNodeLine::LastText, put(kTemplateText));
    node.SetLinePos(TzNodeLine::End, put(";end(" + name + ")"));
    m_scanPos = put(tz::sdoc::kSeparatorLine);
    node.m_started = node.m_ended = node.m_complete = node.m_textSeen = true;
    SetModified(true);
    return true;
}

// ---------------------------------------------------------------- text

bool CTzSDoc::ReplaceNode(const std::string& name, const std::string& text) {
    m_messages = "DAX108 Node not found";
    if (!m_node || !EqualNoCaseToNul(name, m_node->GetNodeName()) || !m_node->GetLinePos(TzNodeLine::Start) ||
        !m_node->GetLinePos(TzNodeLine::End))
        return false;
    if (text.empty()) {
        m_messages = "DAX108 Node is empty";
        return false;
    }
    m_messages.clear();
    if (!IsCurrentNodeLocked()) {
        m_messages = "DAX108 File NOT Locked";
        return false;
    }
    TzLog("DIP508 Replace Node " + m_node->GetNodeName() + " with " + std::to_string(text.size()) + " characters.", 7);
    CTzNode& node = *m_node;
    node.m_text.Clear();
    node.m_text.AppendText(text);
    if (CTzUser* user = GetUser()) node.m_text.SetOptions(0, user->GetNDocOpt());
    node.SetFlags(0, TZNODE_CHG_TEXT);
    return true;
}

bool CTzSDoc::ReplaceNodeLines() {
    CTzNode& node = *m_node;
    m_messages = "DAX108 Node not found";
    const TzLinePos start = node.GetLinePos(TzNodeLine::Start);
    const TzLinePos end = node.GetLinePos(TzNodeLine::End);
    if (!start || !end) return false;
    if (node.m_text.empty()) {
        m_messages = "DAX108 Node is empty";
        return false;
    }
    m_messages.clear();
    std::vector<std::string> lines;
    std::string line;
    for (int pos = 0; pos < node.GetTextLength();) {
        node.m_text.ReadLine(pos, line);
        lines.push_back(line);
    }
    if (!IsCurrentNodeLocked()) {
        AddMessage("DAX108 File NOT Locked");
        return false;
    }
    TzLog("DIP508 Replace Node " + node.GetNodeName() + " with " + std::to_string(lines.size()) + " lines.", 7);

    // The node's text as the file holds it: every text line of its range,
    // those of inner nodes included, as the parser read them.
    std::vector<TzLinePos> old;
    TzLinePos p = start;
    for (; p && p != end; p = m_lines.Next(p))
        if (IsTextLine(m_lines.At(p))) old.push_back(p);
    if (!p) return false;  // the lines ran out before the end line

    // Only the lines between the unchanged head and the unchanged tail are
    // replaced, where they stand, so that text after a statement line or in
    // an inner node stays where it is and nothing is written twice.
    size_t head = 0;
    while (head < old.size() && head < lines.size() && m_lines.At(old[head]) == lines[head]) ++head;
    size_t tail = 0;
    while (tail < old.size() - head && tail < lines.size() - head &&
           m_lines.At(old[old.size() - 1 - tail]) == lines[lines.size() - 1 - tail])
        ++tail;
    TzLinePos before = 0;
    TzLinePos after = 0;
    if (head < old.size() - tail) before = old[head];
    else if (head > 0) after = old[head - 1];
    else if (tail > 0) before = old[old.size() - tail];
    else before = end;
    TzLinePos lastNew = 0;
    for (size_t i = head; i < lines.size() - tail; ++i)
        lastNew = after ? (after = m_lines.InsertAfter(after, lines[i])) : m_lines.InsertBefore(before, lines[i]);
    for (size_t i = head; i < old.size() - tail; ++i) m_lines.Remove(old[i]);
    node.SetLinePos(TzNodeLine::LastText, tail > 0 ? old.back() : lastNew ? lastNew : head > 0 ? old[head - 1] : 0);
    return true;
}

bool CTzSDoc::AppendToNode(const std::string& name, const std::string& text) {
    if (!m_node) {
        TzLog("DIS169 Missing pNode [Logic error].", 2);
        return false;
    }
    if (!EqualNoCaseToNul(name, m_node->GetNodeName()) || !LockForEdit(name)) return false;
    m_node->m_text.AppendText(text);
    m_node->SetFlags(0, TZNODE_CHG_TEXT);
    if (SaveFile(true)) {
        TzLog("DIS169 Text Appended to " + m_fileName + " " + name + ".", 3);
        return true;
    }
    UnLockThisFile(name);
    TzLog("DIS169 AppendToNode Unable to Save changes for " + m_fileName + " " + name + ".", 10);
    return false;
}

bool CTzSDoc::LockForEdit(const std::string& name) {
    if (!LockThisFile(name)) return false;
    // Taking the lock reads the file again: the node must still be there.
    if (m_node && m_node->IsStarted() && EqualNoCaseToNul(name, m_node->GetNodeName())) return true;
    UnLockThisFile(name);
    return false;
}

// ---------------------------------------------------------------- copy, cut and paste

bool CTzSDoc::IsCurrentCompleteNode(const std::string& name) const {
    return m_node && EqualNoCaseToNul(name, m_node->GetNodeName()) && m_node->IsStarted() &&
           m_node->GetLinePos(TzNodeLine::Start) && m_node->IsComplete();
}

bool CTzSDoc::CopyNode(const std::string& name, std::string& text, std::string& source) {
    if (!IsCurrentCompleteNode(name)) return false;
    if (!ReleaseTzB()) {
        m_messageBuffer = "DAE194 Node Buffer is not available for '" + name + "'.";
        TzLog(m_messageBuffer, 10);
        AddMessage(m_messageBuffer);
        return false;
    }
    const TzLinePos end = m_node->GetLinePos(TzNodeLine::End);
    text.clear();
    source.clear();
    TzLinePos p = m_node->GetLinePos(TzNodeLine::Start);
    for (; p && p != end; p = m_lines.Next(p)) {
        const std::string_view line = m_lines.At(p);
        source.append(line).append(kCrLf);
        if (IsTextLine(line)) text.append(line).append(kCrLf);
    }
    if (!p) {
        TzLog("DAE194 Copy Node failed for " + name + ".", 2);
        AddMessage("DAE194 File DAMAGED - manually refresh now!");
        return false;
    }
    source.append(m_lines.At(end)).append(kCrLf);
    const TzLinePos last = GetNodeEndPos();
    if (last && last != end) source.append(m_lines.At(last)).append(kCrLf);
    if (CTzBSelf* state = tz::sdoc::StateRecord()) state->SetName(name);
    return true;
}

bool CTzSDoc::CutNode(const std::string& name, std::string& source) {
    if (!IsCurrentCompleteNode(name) || !ReleaseTzB() || !IsCurrentNodeLocked()) return false;
    const TzLinePos start = m_node->GetLinePos(TzNodeLine::Start);
    const TzLinePos end = m_node->GetLinePos(TzNodeLine::End);
    // Nothing is removed unless the end line follows the start line.
    TzLinePos p = start;
    while (p && p != end) p = m_lines.Next(p);
    if (!p) {
        m_messageBuffer = "DAE147 Cut Node failed for " + name + ".";
        TzLog(m_messageBuffer, 2);
        m_messageBuffer += "\nFile DAMAGED - manually refresh now!";
        if (CanShowMessages()) TzMessageBox(m_messageBuffer, MB_OK);
        UnLockThisFile(name);
        return false;
    }
    m_node->m_complete = false;
    const TzLinePos last = GetNodeEndPos();
    source.clear();
    for (p = start; p != end; p = m_lines.Remove(p)) source.append(m_lines.At(p)).append(kCrLf);
    source.append(m_lines.At(end)).append(kCrLf);
    m_lines.Remove(end);
    if (last != end) {
        source.append(m_lines.At(last)).append(kCrLf);
        m_lines.Remove(last);
    }
    if (CTzBSelf* state = tz::sdoc::StateRecord()) {
        state->SetName(name);
        state->SetBusy();
    }
    m_node->Reset();
    SetModified(true);
    return true;
}

bool CTzSDoc::PasteNode(const std::string& name, const std::string& text) {
    if (!m_node || !EqualNoCaseToNul(name, m_node->GetNodeName()) || !m_node->IsComplete() || !GetNodeEndPos() ||
        text.empty() || !LockForEdit(name))
        return false;
    // The lock may have read the file again: the place is taken afterwards.
    const TzLinePos after = GetNodeEndPos();
    if (!m_node->IsComplete() || !after) {
        UnLockThisFile(name);
        return false;
    }
    m_node->m_complete = false;
    m_node->SetLinePos(TzNodeLine::Start, after);
    TzLog("DIP150 Paste Node with " + std::to_string(text.size()) + " characters.", 7);
    PasteLines(text, after);
    m_node->m_name = name;
    SetModified(true);
    if (SaveFile(true)) {
        if (CTzBSelf* state = tz::sdoc::StateRecord()) state->ClearBusy();
        return true;
    }
    UnLockThisFile(m_node->GetNodeName());
    return false;
}

void CTzSDoc::PasteLines(const std::string& text, TzLinePos after) {
    for (const std::string& line : SplitTextLines(text)) {
        after = m_lines.InsertAfter(after, line);
        m_node->SetLineNumber(m_lineIndex);
        m_node->ParseLine(line, after, tz::TZPTR_ALL_MASK);
    }
}

bool CTzSDoc::CopyNodeSource(const std::string& name) {
    if (!IsTzBAvailable() || !m_node || !m_node->HasPointer() || !EqualNoCaseToNul(name, m_node->GetNodeName()) ||
        !m_node->GetLinePos(TzNodeLine::Start) || !m_node->GetLinePos(TzNodeLine::Pointer))
        return false;
    const TzLinePos end = m_node->GetLinePos(TzNodeLine::End);
    m_workText.clear();
    TzLinePos p = m_node->GetLinePos(TzNodeLine::Start);
    for (; p && p != end; p = m_lines.Next(p)) m_workText.append(m_lines.At(p)).append(kCrLf);
    if (!p) return false;
    m_workText.append(m_lines.At(end)).append(kCrLf);
    const TzLinePos last = GetNodeEndPos();
    if (last && last != end) m_workText.append(m_lines.At(last)).append(kCrLf);
    return true;
}

// ---------------------------------------------------------------- reports and whole files

bool CTzSDoc::WriteToWorkArea(const std::string& node, const std::string& text, const std::string& topic) {
    // An empty name would locate the topic's first node and overwrite it; a
    // name holding a line end or a NUL would split its start line.
    if (!GetCNode() || node.empty() || node.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return false;
    // A report the node could not hand out again (GetNodeText) is not
    // written: its text with CR LF line ends, the start and end lines and
    // room for the date and author statements must fit the node limit.
    size_t lines = 0;
    for (const std::string& line : SplitTextLines(text)) lines += line.size() + 2;
    constexpr size_t kStatementRoom = 128;
    if (lines + 2 * (node.size() + 9) + kStatementRoom > tz::sdoc::kNodeTextLimit) {
        m_messageBuffer = "DIS189 Node length exceeds maximum supported.";
        TzLog(m_messageBuffer + " (" + node + ")", 2);
        AddMessage(m_messageBuffer);
        return false;
    }
    std::string file = topic;
    if (!ChangeFileNode(file, {})) {
        file = kWorkAreaTopic;
        if (!ChangeFileNode(file, {})) return false;
    }
    const std::string first = m_node->GetNodeName();
    if (LocateNode(node) == 0) {
        const std::string firstNode;
        FindNode(&firstNode);
        if (!LockThisFile(node)) return false;
        if (!InsertNode(node)) {
            UnLockThisFile(node);
            return false;
        }
    }
    if (!LockThisFile(node)) return false;
    if (!ReplaceNode(node, text)) {
        UnLockThisFile(node);
        return false;
    }
    m_node->SetCDateNow(node);
    if (!SaveFile(true)) {
        UnLockThisFile(node);
        return false;
    }
    // The topic's first node links to the report node.
    if (!ChangeFileNode(file, first)) return true;
    std::string links;
    CTzEList marked;
    m_node->GetTextLinks(links, marked);
    if (!marked.Lookup(node)) AppendToNode(first, " -^" + node + "^");
    return true;
}

bool CTzSDoc::ReplaceFile(const std::string& file, const std::string& text) {
    m_messages.clear();
    if (file != m_fileName) {
        m_messages = "DAX179 File name Mismatch";
        return false;
    }
    if (text.empty()) {
        m_messages = "DAX179 Zero length File invalid";
        return false;
    }
    if (!IsLockedForUpdate()) {
        m_messages = "DAX179 File NOT Locked";
        return false;
    }
    TzLog("DIP179 Replace File " + m_fileName + " with " + std::to_string(text.size()) + " characters.", 6);
    m_lines.Assign(SplitTextLines(text));
    const std::string name = m_node ? m_node->GetNodeName() : std::string();
    if (FindNode(&name) == 0) {
        m_messages = "DAX179 Node name NOT found";
        return false;
    }
    return true;
}
