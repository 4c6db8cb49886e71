// The check of a node source that the node clipboard commands paste: the
// text must be exactly one complete node - a ";start(" line first, every
// inner node closed by its own ";end(" line, the first node's ";end(" line
// last, followed by nothing but separator (";=") and empty lines. Names are
// compared without regard to case and must be item names.
#pragma once

#include <string>
#include <vector>

namespace tz::dlg {

// The names of the node and of its inner nodes, the node's own first; empty
// when the text is not one complete node.
std::vector<std::string> NodeSourceNames(const std::string& text);

}  // namespace tz::dlg
