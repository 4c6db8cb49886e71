// The lab menu's command ids that the lab view routes but whose reports are
// not built yet, and the status prompts of the lab commands.
#pragma once

#include <string>

// True for a lab command that the view routes to its "not available" rule.
bool TzIsPendingLabCommand(unsigned id);

// The status-bar prompt and tool tip of a lab command from the string table
// (the entry's text before and after "\\n"); false when it has none.
bool TzLabCommandPrompt(unsigned id, std::string& status, std::string& tip);
