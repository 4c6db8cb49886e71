#include "TzSelLinkName.h"

namespace {
// Cuts `text` at the first `c`; true when it held one.
bool CutAt(std::string& text, char c) {
    const std::string::size_type at = text.find(c);
    if (at == std::string::npos) return false;
    text.erase(at);
    return true;
}
}  // namespace

bool TzSelLinkName(const std::string& selection, std::string& name) {
    if (selection.empty()) return false;
    bool marked = selection.front() == '^';
    name = marked ? selection.substr(1) : selection;
    marked = CutAt(name, '^') || marked;
    marked = CutAt(name, '~') || marked;
    if (marked) CutAt(name, ';');
    return !name.empty();
}
