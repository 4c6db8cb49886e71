// Who may open system administration, and in which mode.
#pragma once

#include <string>
#include <vector>

class CTzString;
class CTzUser;

// The ids of the active groups of the user text whose owner (field 9) is the
// user id.
std::vector<std::string> TzOwnedGroups(CTzString& userText, const std::string& userId);

// Configuration and system control (modes 1 and 4) need the
// system-administrator right, or, while no user table exists yet, the
// knowledge-base owner; group control (mode 2) needs a group the user owns.
// Any other mode is refused.
bool TzMayAdminister(int mode, const CTzUser& user, bool userTableExists, const std::vector<std::string>& ownedGroups);

// The refusal: information box and log line "KJS143 Not permitted: %s." with
// the sheet's title. Always false.
bool TzRefuseAdmin(const std::string& title);
