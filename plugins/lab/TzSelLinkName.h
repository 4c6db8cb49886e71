// The link name in a selected text of a report screen.
#pragma once

#include <string>

// The selection without a leading '^'; cut at a further '^', then at a '~';
// when a '^' was seen (leading or later) or a '~' was found, also cut at the
// first ';'. False for an empty selection or an empty name.
bool TzSelLinkName(const std::string& selection, std::string& name);
