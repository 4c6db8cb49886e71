// The one check for names that come from files, tables and the profile and
// become part of a path: a folder or file name, a user, group or subject id,
// a word-list name. Whatever passes names one entry of one folder and can
// never reach another folder, however the path is later mapped.
//
// A plain name is refused when it
// - is empty, or longer than kMaxPlainNameLength bytes;
// - is "." or "..";
// - holds a separator ('\\' or '/') or a ':' (a drive, "C:x", or a stream);
// - holds a control character: a byte below 0x20 (NUL, tab, CR, LF, ...) or
//   0x7F.
// Every other byte is allowed, bytes above 127 included (names are 8-bit
// text, kept as they are); blanks and dots inside a name are allowed ("a..b").
//
// A drive part is exactly one ASCII letter and a colon: "C:", "d:".
#pragma once

#include <cstddef>
#include <string_view>

namespace tz {

// The longest plain name in bytes: the longest file name of the native file
// systems.
inline constexpr std::size_t kMaxPlainNameLength = 255;

bool IsPlainName(std::string_view name);

bool IsDrivePart(std::string_view drive);

}  // namespace tz
