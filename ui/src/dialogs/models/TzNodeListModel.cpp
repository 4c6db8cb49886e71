#include "tz/ui/dialogs/models/TzNodeListModel.h"

#include <algorithm>

#include "tz/ui/dialogs/models/TzPlaceLists.h"

namespace tz::dlg {

std::vector<std::string> NodeListLines(const std::vector<std::string>& answer) {
    std::vector<std::string> lines(answer.begin(), answer.begin() + std::min(answer.size(), kMaxNodeListLines));
    SortLikeListBox(lines);
    return lines;
}

}  // namespace tz::dlg
