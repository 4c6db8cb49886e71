#include "tz/kb/TopicScan.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "TopicLineSplit.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/Clock.h"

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
    const std::string_view line = Text(m_lines[node.pointerLine - 1]);
    size_t offset = 0;
    for (const TopicKeyword& k : TopicKeywords())
        if (k.pointerKind == node.pointerKind) offset = k.offset;
    std::string arg = offset < line.size() ? std::string(line.substr(offset)) : std::string();
    std::string first, second;
    if (node.pointerKind == TZPTR_RUN) {
        SplitCommandLine(arg, first, second);
    } else {
        if (node.pointerKind == TZPTR_FILE && arg.find(':') != std::string::npos &&
            strncasecmp(arg.c_str(), "rso:", 4) == 0) {
            const size_t blank = arg.find(' ');
            if (blank != std::string::npos) {
                if (remote) *remote = true;
                arg = TrimLeft(arg.substr(blank + 1));
            }
        }
        first = arg.substr(0, arg.find(' '));
    }
    if (strcasecmp(std::string(node.name).c_str(), std::string(kNotesNodeName).c_str()) == 0 &&
        strcasecmp(first.c_str(), std::string(kNotesDirFile).c_str()) == 0)
        first = NotesFileName(Now());
    return first;
}

}  // namespace tz
