// The statement scan of a topic's bytes without a topic document: the nodes
// that CTzSDoc::ScanStatements gives with the full pointer mask
// (tz::TZPTR_ALL_MASK), their names as the start lines spell them, their
// kinds and their first pointer's file, for work that needs only names and
// pointers (such as rebuilding the file and link tables).
//
// The bytes are split into lines by the topic file's own line rule (see
// tz::ReadTopicLines) and start and end lines are told as the document's line
// list tells them, so that the scan gives what the document's scan gives,
// node for node, on any bytes: names with bytes outside ASCII or with NULs,
// nested nodes, lone carriage returns, a Ctrl-Z line, nodes that never end.
//
//   tz::TopicScan scan;
//   scan.Reset(bytes);  // the bytes must outlive the scan's use
//   uint32_t position = 0;
//   tz::TopicScanNode node;
//   while (scan.Next(position, node) && node.kind != 0) {
//       ... node.name, node.kind, scan.PointerFile(node) ...
//       if (position == 0) break;
//   }
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzPList.h"

namespace tz {

// Kinds besides the pointer kinds, the same values as the topic document's
// SDOC_SCAN_TEXT and SDOC_KIND_NO_END.
inline constexpr int kTopicScanText = 0x40;   // a node with text and no pointer
inline constexpr int kTopicScanNoEnd = 0x41;  // the node's own end line did not come

// A node the scan found.
struct TopicScanNode {
    std::string_view name;  // as its start line spells it: a view into the bytes
    // As the document's scan gives it: 0 when no node was found; the first
    // pointer's kind (TZPTR_FILE ... TZPTR_SHOW), with TZPTR_HAS_TEXT when the
    // node also has text; kTopicScanText for text alone; kTopicScanNoEnd when
    // the node's end line is missing.
    int kind = 0;
    uint32_t pointerLine = 0;  // the first pointer's line + 1; 0 without one
    uint8_t pointerKind = 0;   // that pointer's kind
};

class TopicScan {
public:
    TopicScan() = default;
    // Splits the bytes into lines; the bytes are viewed, not copied.
    explicit TopicScan(std::string_view bytes) { Reset(bytes); }
    void Reset(std::string_view bytes);

    // Whether the bytes hold no line (the document's scan then gives none).
    bool Empty() const { return m_lines.empty(); }
    size_t LineCount() const { return m_lines.size(); }

    // The next node from position on (0: from the first line), as
    // CTzSDoc::ScanStatements(position, kind, mask) finds it: a node is taken
    // when its own end line comes and it has what the mask asks for (text
    // with kTopicScanText, a pointer of a kind the mask enables); nodes
    // nested in it are passed over. Position becomes the line after the
    // start line of the last named node started (0 when there is none or the
    // scan ran out), so that the next call finds the nodes nested in the one
    // returned. False when the bytes hold no line.
    bool Next(uint32_t& position, TopicScanNode& node, unsigned mask = TZPTR_ALL_MASK) const;

    // The file the node's first pointer names, as CTzNode::GetPointerFile
    // gives it (its first word; a program pointer's program; a remote file
    // pointer's file; the dated notes topic for the notes node's pointer to
    // "NotesDir.htx"). Empty without a pointer. With remote, *remote tells
    // whether the pointer names another system, as a non-empty
    // CTzNode::GetRemoteSystem does.
    std::string PointerFile(const TopicScanNode& node, bool* remote = nullptr) const;

    // PointerFile for a pointer line of the given kind in the named node.
    static std::string PointerFileOf(std::string_view line, uint8_t pointerKind, std::string_view nodeName,
                                     bool* remote = nullptr);

private:
    enum Mark : uint8_t { kNone = 0, kStart = 1, kEnd = 2 };
    struct Line {
        size_t offset;
        size_t length;
        Mark mark;
    };
    std::string_view Text(const Line& line) const { return m_bytes.substr(line.offset, line.length); }

    std::string_view m_bytes;
    std::vector<Line> m_lines;
};

// A node as two scans give it: Next with the full mask (kind, pointer) and
// Next with the file-pointer mask alone (fileKind, fileLine).
struct TopicWalkNode {
    std::string_view name;
    int kind = 0;                   // as the full scan gives it
    uint8_t pointerKind = 0;        // its first pointer's kind, 0 without one
    std::string_view pointerLine;   // that pointer's line
    int fileKind = 0;               // as the file-pointer scan gives it; 0 when that scan passes it over
    uint8_t filePointerKind = 0;
    std::string_view fileLine;
};

// One pass over a topic's bytes, no record kept per line, that gives what the
// full statement scan and the file-pointer scan of TopicScan give (nodes in
// the order of their start lines; a node neither scan returns, or one never
// ended, has both kinds 0) and feeds the pointer list's key walk
// (CTzPList::KeyScan) the statement lines CTzPList::ScanText finds. Run is
// false when the spans of two nodes cross (one ends inside another that
// began after it, or never ends): the scans then read lines the walk does
// not, and the caller uses TopicScan. KeysTaken is false when the line rules
// of the two walks may part (a carriage return within a line, a line that
// starts with white space before a ';', a Ctrl-Z line): the keys fed are then
// not the text scan's, and the caller scans the text for them.
class TopicWalk {
public:
    bool Run(std::string_view bytes, CTzPList::KeyScan* keys);
    const std::vector<TopicWalkNode>& Nodes() const { return m_nodes; }
    bool KeysTaken() const { return m_keysTaken; }

private:
    // A node started and not yet ended: its place in m_nodes, its start
    // line's number, whether it has its first pointers yet.
    struct Open {
        size_t slot;
        size_t startLine;
        bool pointer = false;
        bool filePointer = false;
    };
    std::vector<TopicWalkNode> m_nodes;
    std::vector<Open> m_open;
    bool m_keysTaken = true;
};

}  // namespace tz
