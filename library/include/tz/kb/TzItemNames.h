// The checks for names a user types for a knowledge item, applied wherever
// such a name enters a topic file, a table or a path.
//
// Node, alias and pointer names (IsItemName): not empty, at most
// kMaxItemNameLength bytes, no control byte (below 0x20, or 0x7F: CR and LF
// would split the statement line) and no '^' or '~' (the link marks of node
// text). Blanks and bytes above 127 are allowed.
//
// Group, subject and topic names (IsPlaceName): not empty, at most the given
// length, letters, digits and '_' only. Such a name is always a plain name
// (tz/platform/PlainName.h): it names one entry of one folder.
//
// A topic text (IsTopicText) is a place name, optionally followed by '.' and
// an extension of letters and digits ("Ideas.htx").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tz {

inline constexpr std::size_t kMaxItemNameLength = 60;
inline constexpr std::size_t kMaxGroupNameLength = 8;
inline constexpr std::size_t kMaxSubjectNameLength = 8;
inline constexpr std::size_t kMaxTopicNameLength = 13;
// A group or subject that names a folder already in the knowledge base (as
// the Item and Locate dialogs choose them): the folders of a path table may
// be longer than the 8 characters of a new group or subject ("Vegetables").
inline constexpr std::size_t kMaxFolderNameLength = 64;

bool IsItemName(std::string_view name);
bool IsPlaceName(std::string_view name, std::size_t maxLength);
bool IsTopicText(std::string_view text);

// "<code> <what> Name = '<name>' is Invalid.": the refusal of a place name.
std::string InvalidNameText(const std::string& code, const std::string& what, const std::string& name);

}  // namespace tz
