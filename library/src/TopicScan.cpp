#include "tz/kb/TopicScan.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "TopicLineSplit.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/Clock.h"
#include "tz/platform/Text.h"

static_assert(tz::kTopicScanText == static_cast<int>(SDOC_SCAN_TEXT));
static_assert(tz::kTopicScanNoEnd == SDOC_KIND_NO_END);

namespace tz {
namespace {

// Up to the first NUL, as strcasecmp sees a string.
std::string_view UpToNul(std::string_view text) {
    if (text.empty()) return text;  // an empty view may hold no buffer at all
    const void* nul = std::memchr(text.data(), '\0', text.size());
    return nul ? text.substr(0, static_cast<const char*>(nul) - text.data()) : text;
}

// Names compared as the document compares them (strcasecmp).
bool SameName(std::string_view a, std::string_view b) {
    // Most often an end line spells its node's name as the start line does.
    if (a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0)) return true;
    a = UpToNul(a);
    b = UpToNul(b);
    return a.size() == b.size() && (a.empty() || strncasecmp(a.data(), b.data(), a.size()) == 0);
}

// The name of a start line: from the keyword up to the last ")"; false
// without one, as CTzNode::ParseStart refuses the line.
bool StartName(std::string_view line, std::string_view& name) {
    const size_t close = line.rfind(')');
    if (close == std::string_view::npos || close < 7) return false;
    name = line.substr(7, close - 7);
    return true;
}

// The argument of an end line as the document's scan takes it: between the
// first "(" and the last ")", empty when there is nothing between them.
std::string_view EndArgument(std::string_view line) {
    const size_t open = line.find('(');
    const size_t close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open + 1) return {};
    return line.substr(open + 1, close - open - 1);
}

}  // namespace

void TopicScan::Reset(std::string_view bytes) {
    m_bytes = bytes;
    m_lines.clear();
    detail::TopicLineSplitter split(bytes);
    detail::TopicLineSpan spans[detail::TopicLineSplitter::kBatch + 1];
    while (const size_t count = split.Next(spans)) {
        for (size_t k = 0; k < count; ++k) {
            const std::string_view text = bytes.substr(spans[k].offset, spans[k].length);
            const auto mark = static_cast<Mark>(detail::TopicLineMarkOf(text));
            m_lines.push_back({spans[k].offset, spans[k].length, mark});
        }
    }
}

bool TopicScan::Next(uint32_t& position, TopicScanNode& node, unsigned mask) const {
    node = TopicScanNode{};
    if (m_lines.empty()) return false;
    const size_t count = m_lines.size();
    bool started = false, found = false, text = false;
    uint32_t result = 0;
    size_t i = position != 0 ? position - 1 : 0;
    for (; i < count; ++i) {
        const Line& line = m_lines[i];
        if (line.length == 0) continue;
        const std::string_view view = Text(line);
        if (line.mark == kStart) {
            // A start line inside the node begins a nested node: passed over.
            if (started || !StartName(view, node.name)) continue;
            started = true;
            text = false;
            node.pointerLine = 0;
            node.pointerKind = 0;
            // The next scan goes on after this start line, also for a node
            // without a name, so that scans always move forward.
            result = i + 1 < count ? static_cast<uint32_t>(i + 2) : 0;
        } else if (line.mark == kEnd) {
            if (!started || !SameName(EndArgument(view), node.name)) continue;  // not the node's own end
            if (((mask & kTopicScanText) && text) || ((mask & TZPTR_KINDS) && node.pointerLine != 0)) {
                found = true;
                break;
            }
            // A node with nothing the mask asks for is not wanted.
            started = false;
            node.name = {};
        } else if (started) {
            if (view[0] != ';') {
                text = true;
            } else if (node.pointerLine == 0) {
                const TopicKeyword* k = MatchStatement(view, mask);
                if (k && k->pointerKind != 0) {
                    node.pointerLine = static_cast<uint32_t>(i + 1);
                    node.pointerKind = k->pointerKind;
                }
            }
        }
    }
    position = result;
    if (!started) {
        position = 0;
        node = TopicScanNode{};
        return true;
    }
    if (text) node.kind = node.pointerKind | TZPTR_HAS_TEXT;
    else if (node.pointerLine == 0) node.kind = kTopicScanText;
    else node.kind = node.pointerKind;
    if (!found) node.kind = kTopicScanNoEnd;
    return true;
}

std::string TopicScan::PointerFile(const TopicScanNode& node, bool* remote) const {
    if (remote) *remote = false;
    if (node.pointerLine == 0 || node.pointerLine > m_lines.size()) return {};
    return PointerFileOf(Text(m_lines[node.pointerLine - 1]), node.pointerKind, node.name, remote);
}

std::string TopicScan::PointerFileOf(std::string_view line, uint8_t pointerKind, std::string_view nodeName,
                                     bool* remote) {
    if (remote) *remote = false;
    size_t offset = 0;
    for (const TopicKeyword& k : TopicKeywords())
        if (k.pointerKind == pointerKind) offset = k.offset;
    std::string arg = offset < line.size() ? std::string(line.substr(offset)) : std::string();
    std::string first, second;
    if (pointerKind == TZPTR_RUN) {
        SplitCommandLine(arg, first, second);
    } else {
        if (pointerKind == TZPTR_FILE && arg.find(':') != std::string::npos && strncasecmp(arg.c_str(), "rso:", 4) == 0) {
            const size_t blank = arg.find(' ');
            if (blank != std::string::npos) {
                if (remote) *remote = true;
                arg = tz::TrimmedLeft(arg.substr(blank + 1));
            }
        }
        first = arg.substr(0, arg.find(' '));
    }
    // Compared as C texts: a name can equal the notes node's only with its
    // length, or with a NUL right after that many bytes.
    const size_t notes = kNotesNodeName.size();
    const bool maybeNotes = nodeName.size() == notes || (nodeName.size() > notes && nodeName[notes] == '\0');
    if (maybeNotes && strcasecmp(std::string(nodeName).c_str(), std::string(kNotesNodeName).c_str()) == 0 &&
        strcasecmp(first.c_str(), std::string(kNotesDirFile).c_str()) == 0)
        first = NotesFileName(Now());
    return first;
}

namespace {

// White space that can stand within a line for the key walk's line rule.
bool IsInnerWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

}  // namespace

// The scans take a node from its start line to the first end line of its own
// name; what lies between counts for it, nested nodes and all, and each
// valid start line is a node of its own. A scan passes over the nodes within
// a node it does not want; where nodes nest properly, those are nodes it
// would not want either, so every start line is looked at once. Nodes whose
// spans cross are left to the scans.
bool TopicWalk::Run(std::string_view bytes, CTzPList::KeyScan* keys) {
    m_nodes.clear();
    m_open.clear();
    m_keysTaken = keys != nullptr;
    bool crossed = false;
    size_t lineNumber = 0, lastText = 0;
    const auto close = [&](const Open& open) {
        TopicWalkNode& node = m_nodes[open.slot];
        const bool text = lastText > open.startLine;
        if (text || node.pointerKind != 0) node.kind = text ? node.pointerKind | TZPTR_HAS_TEXT : node.pointerKind;
        if (node.filePointerKind != 0)
            node.fileKind = text ? node.filePointerKind | TZPTR_HAS_TEXT : node.filePointerKind;
    };
    // One line as the topic's line rule gives it: the statement lines go to
    // the key walk, start and end lines are told as TopicScan tells them.
    const auto take = [&](size_t offset, size_t length) __attribute__((always_inline)) {
        if (length == 0) return;
        ++lineNumber;
        const std::string_view view = bytes.substr(offset, length);
        const auto first = static_cast<unsigned char>(view[0]);
        if (keys) {
            if (first == ';') {
                size_t end = length;
                while (IsInnerWhite(static_cast<unsigned char>(view[end - 1]))) --end;  // stops at the ';'
                keys->Line(view.substr(0, end));
            } else if (IsInnerWhite(first)) {
                size_t at = 1;
                while (at < length && IsInnerWhite(static_cast<unsigned char>(view[at]))) ++at;
                if (at < length && view[at] == ';') m_keysTaken = false;
            }
        }
        if (first != ';') {
            lastText = lineNumber;
            return;
        }
        const int mark = detail::TopicLineMarkOf(view);
        if (mark == 1) {
            std::string_view name;
            if (!StartName(view, name)) return;
            m_open.push_back({m_nodes.size(), lineNumber});
            m_nodes.emplace_back().name = name;
        } else if (mark == 2) {
            if (m_open.empty()) return;
            // The end line ends the open nodes of its name: they must be the
            // innermost ones, or the spans cross.
            const std::string_view argument = EndArgument(view);
            size_t kept = m_open.size();
            while (kept > 0 && SameName(argument, m_nodes[m_open[kept - 1].slot].name)) --kept;
            for (size_t k = 0; k < kept; ++k)
                if (SameName(argument, m_nodes[m_open[k].slot].name)) {
                    crossed = true;
                    return;
                }
            for (size_t k = kept; k < m_open.size(); ++k) close(m_open[k]);
            m_open.resize(kept);
        } else if (!m_open.empty() && (!m_open.back().pointer || !m_open.back().filePointer)) {
            // The nodes without their first pointer yet are the innermost
            // ones. A pointer kind the file-pointer mask does not enable is
            // no statement for that scan, which then takes none of the line.
            const TopicKeyword* k = MatchStatement(view);
            if (!k || k->pointerKind == 0) return;
            const bool file = k->pointerKind == TZPTR_FILE || k->stmt == TopicStmt::Show;
            for (size_t n = m_open.size(); n > 0; --n) {
                Open& open = m_open[n - 1];
                if (open.pointer && (open.filePointer || !file)) break;
                TopicWalkNode& node = m_nodes[open.slot];
                if (!open.pointer) {
                    open.pointer = true;
                    node.pointerKind = k->pointerKind;
                    node.pointerLine = view;
                }
                if (file && !open.filePointer) {
                    open.filePointer = true;
                    node.filePointerKind = k->pointerKind;
                    node.fileLine = view;
                }
            }
        }
    };
    // The lines, split as detail::ForEachTopicLine splits them; the carriage
    // returns are counted, to tell one that stands within a line.
    const char* data = bytes.data();
    const size_t size = bytes.size();
    size_t start = 0, returns = 0, dropped = 0;
    bool eof = false;
    const auto feedAt = [&](size_t lf) __attribute__((always_inline)) {
        const bool cr = lf > start && data[lf - 1] == '\r';
        const size_t end = cr ? lf - 1 : lf;
        if (end - start == 1 && data[start] == kTopicEof) return false;
        dropped += cr;
        take(start, end - start);
        start = lf + 1;
        return !crossed;
    };
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i carriage = _mm_set1_epi8('\r');
    for (; i + 16 <= size && !eof; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        returns += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, carriage)))));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed)));
        for (; mask != 0; mask &= mask - 1)
            if (!feedAt(i + static_cast<size_t>(__builtin_ctz(mask)))) {
                eof = true;
                break;
            }
    }
#endif
    for (; i < size && !eof; ++i) {
        returns += data[i] == '\r';
        if (data[i] == '\n' && !feedAt(i)) eof = true;
    }
    if (crossed) return false;
    // A last line without a line feed keeps all its bytes.
    if (!eof && start < size && !(size - start == 1 && data[start] == kTopicEof)) take(start, size - start);
    if (crossed) return false;
    // Past a Ctrl-Z line, or with a carriage return not directly before a
    // line feed, the text scan's lines are not these.
    if (eof || returns != dropped) m_keysTaken = false;
    return true;
}

}  // namespace tz
