// Helpers shared by the topic document's source files.
#pragma once

#include <string>

class CTzBSelf;
class CTzD;
class CTzF;
class CTzUser;

namespace tz::sdoc {

// The knowledge-base state record (component "TzBMgr"); null when missing.
CTzBSelf* StateRecord();
// The application's path and file tables; null without them.
CTzD* PathTable();
CTzF* FileTable();

// The user's author right and group membership as the update rule needs them.
bool UserMayAuthor(const CTzUser& user);
bool UserInGroup(CTzUser& user, const std::string& group);

// The separator line written after a node.
inline constexpr const char* kSeparatorLine = ";===========================";
// The longest node text that is handed out whole, line ends included.
inline constexpr size_t kNodeTextLimit = 60000;

}  // namespace tz::sdoc
