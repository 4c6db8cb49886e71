#include "TzRefTable.h"

#include <strings.h>

#include "TzIList.h"
#include "tz/kb/TzRList.h"

namespace tzref {

void MakeTableRow(const RefRecord& ref, int refNo, TableRow& row) {
    row.image = ref.deleted ? kIconDeleted : kIconReference;
    row.stateImage = ref.selected == 1 ? kStateMarked : kStateUnmarked;
    if (ref.refNo != refNo) {
        row.texts.fill(std::string());
        return;
    }
    for (size_t c = 0; c < kTableColumns.size(); ++c) {
        const int field = kTableColumns[c].field;
        row.texts[c] = field == 0 ? std::to_string(refNo) : ref.texts[size_t(field - 1)];
    }
}

bool TableTextLess(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

namespace {

template <typename List>
std::vector<uint32_t> CollectAll(List& list, const std::string& text) {
    list.ResetSearch();
    std::vector<uint32_t> numbers;
    for (uint32_t n = list.FindNextNumber(text); n != 0; n = list.FindNextNumber(text)) numbers.push_back(n);
    return numbers;
}

}  // namespace

std::vector<uint32_t> FindAllNumbers(CTzIList& list, const std::string& text) { return CollectAll(list, text); }
std::vector<uint32_t> FindAllNumbers(CTzRList& list, const std::string& text) { return CollectAll(list, text); }

}  // namespace tzref
