// Helpers shared by the topic document's source files.
#pragma once

#include <string>

class CTzBSelf;
class CTzUser;

namespace tz::sdoc {

bool EqualNoCase(const std::string& a, const std::string& b);

// The knowledge-base state record (component "TzBMgr"); null when missing.
CTzBSelf* StateRecord();

// A file name without any folder part: not empty, no slash or backslash, not
// "." or "..". Names that come from outside pass here before they are joined
// to a knowledge-base folder.
bool IsPlainFileName(const std::string& name);

// The user's author right and group membership as the update rule needs them.
bool UserMayAuthor(const CTzUser& user);
bool UserInGroup(CTzUser& user, const std::string& group);

// The separator line written after a node.
inline constexpr const char* kSeparatorLine = ";===========================";
// The longest node text that is handed out whole, line ends included.
inline constexpr size_t kNodeTextLimit = 60000;

}  // namespace tz::sdoc
