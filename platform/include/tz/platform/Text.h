// The small text routines every layer uses: comparing without regard to the
// case of ASCII letters, lowering and trimming. Texts are 8-bit and compared
// over their whole length (a NUL is a byte like any other); only 'A'..'Z'
// fold, every other byte compares as an unsigned value, whatever the locale.
// This is the order of the key lists and the key order (TzKeyCompare).
#pragma once

#include <string>
#include <string_view>

namespace tz {

// An ASCII capital in lower case; every other byte as it is.
constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Negative, 0 or positive as a is before, equal to or after b; a text that
// is the start of another comes first.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualNoCase(std::string_view a, std::string_view b);
// EqualNoCase for names that end at their first NUL, as strcasecmp reads C
// strings: node and pointer names of topic files compare this way.
bool EqualNoCaseToNul(std::string_view a, std::string_view b);
inline bool LessNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) < 0; }
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// The text with its ASCII capitals lowered.
std::string Lowered(std::string_view text);
void Lower(std::string& text);

// Blanks, TAB, CR, LF, vertical tab and form feed.
inline constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// The text without the bytes of `chars` at its ends (at its start, at its end).
std::string Trimmed(std::string_view text, std::string_view chars = kWhiteSpace);
std::string TrimmedLeft(std::string_view text, std::string_view chars = kWhiteSpace);
std::string TrimmedRight(std::string_view text, std::string_view chars = kWhiteSpace);

// The text for HTML or XML: '&', '<', '>', '"' and '\'' as entities.
std::string MarkupEscaped(std::string_view text);

}  // namespace tz
