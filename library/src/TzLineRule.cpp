#include "tz/kb/TzLineRule.h"

#include <cstring>

namespace tz {

LineBounds LineAt(std::string_view text, std::size_t begin) {
    const std::size_t size = text.size();
    const std::size_t from = begin < size ? begin : size;
    // The first LF, then a CR before it: two block searches instead of a
    // test of every byte.
    const char* data = text.data();
    const void* lf = from < size ? std::memchr(data + from, '\n', size - from) : nullptr;
    std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
    if (const void* cr = end > from ? std::memchr(data + from, '\r', end - from) : nullptr)
        end = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
    std::size_t next = end;
    if (next < size) {
        if (text[next] == '\r' && next + 1 < size && text[next + 1] == '\n') ++next;
        ++next;
    }
    return {begin, end, next};
}

bool EndsWithLineBreak(std::string_view text) {
    return !text.empty() && (text.back() == '\r' || text.back() == '\n');
}

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const LineBounds line = LineAt(text, at);
        lines.emplace_back(text.substr(line.begin, line.end - line.begin));
        at = line.next;
    }
    return lines;
}

void SpliceLines(std::string& text, std::size_t at, std::size_t count, std::string piece) {
    const std::size_t after = at + count;
    const bool crBefore = at > 0 && text[at - 1] == '\r';
    const bool lfAfter = after < text.size() && text[after] == '\n';
    if (crBefore && (piece.empty() ? lfAfter : piece.front() == '\n')) piece.insert(piece.begin(), '\n');
    if (!piece.empty() && piece.back() == '\r' && lfAfter) piece += '\n';
    text.replace(at, count, piece);
}

}  // namespace tz
