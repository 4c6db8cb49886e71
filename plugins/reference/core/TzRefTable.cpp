#include "TzRefTable.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "TzRefCore.h"

#include "TzIList.h"
#include "tz/kb/TzRList.h"
#include "tz/platform/Text.h"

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

void MakeTableRow(const char* record, uint32_t recordLength, int refNo, TableRow& row) {
    auto u32 = [record](size_t at) {
        return uint32_t(uint8_t(record[at])) | uint32_t(uint8_t(record[at + 1])) << 8 |
               uint32_t(uint8_t(record[at + 2])) << 16 | uint32_t(uint8_t(record[at + 3])) << 24;
    };
    const int32_t storedNo = int32_t(u32(0));
    row.image = int32_t(u32(4)) ? kIconDeleted : kIconReference;
    row.stateImage = int32_t(u32(8)) == 1 ? kStateMarked : kStateUnmarked;
    if (storedNo != refNo) {
        row.texts.fill(std::string());
        return;
    }
    // The text ends at its NUL, or at the record's last byte (as DecodeRef).
    const size_t area = recordLength > kNumbersLength ? std::min<size_t>(recordLength - kNumbersLength, kTextArea) : 0;
    const char* text = record + kNumbersLength;
    const std::string_view joined(text, strnlen(text, area));
    // Fields 1 to 8 in one pass; the last field needs no separator.
    std::array<std::string_view, 8> fields{};
    SplitFields(joined, fields.data(), fields.size());
    for (size_t c = 0; c < kTableColumns.size(); ++c) {
        const int field = kTableColumns[c].field;
        if (field == 0)
            row.texts[c] = std::to_string(refNo);
        else
            row.texts[c].assign(fields[size_t(field - 1)]);
    }
}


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
