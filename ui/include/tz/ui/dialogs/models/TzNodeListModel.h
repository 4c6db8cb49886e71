// The lines of the "Select Node for Link" list, without widgets: the first
// kMaxLines lines of the node-list answer ("file<TAB>node"), sorted as the
// list box keeps them. An empty list cancels the dialog; otherwise the first
// line is selected.
#pragma once

#include <string>
#include <vector>

namespace tz::dlg {

inline constexpr size_t kMaxNodeListLines = 100;

std::vector<std::string> NodeListLines(const std::vector<std::string>& answer);

}  // namespace tz::dlg
