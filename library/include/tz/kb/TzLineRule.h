// The line rule of every text record and text table: CR LF, a lone CR and a
// lone LF each end exactly one line. Counting, reading, walking and editing
// lines all go through these functions, so a line number names the same line
// for each of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tz {

// One line of a text: its characters are [begin, end); the next line starts
// at `next`, past the line's ending (next == end for a last line without one).
struct LineBounds {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

// The line that starts at `begin` (at most text.size()).
LineBounds LineAt(std::string_view text, std::size_t begin);

// True when the text ends with a line ending (CR LF, CR or LF).
bool EndsWithLineBreak(std::string_view text);

// The lines of a text without their endings. A final ending adds no empty
// line; an empty text has none.
std::vector<std::string> SplitTextLines(std::string_view text);

// Replaces text[at, at + count) by `piece` without joining two line endings
// into one: a lone CR left just before the piece and an LF just after it (or
// a piece ending in CR before an LF) would read as one CR LF, so the CR gets
// its own LF there. Every line outside the replaced range keeps its bytes.
void SpliceLines(std::string& text, std::size_t at, std::size_t count, std::string piece);

}  // namespace tz
