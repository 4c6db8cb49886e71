// The lab menu's command ids that the lab view routes but whose reports are
// not built yet.
#pragma once

#include <string>

// True for a lab command that the view routes to its "not available" rule.
bool TzIsPendingLabCommand(unsigned id);

