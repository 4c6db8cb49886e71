// Lines of the browse view's typed pointer listings ("Show TzB / DBF / Web /
// Run Pointers in Topic").
#pragma once

#include <string>

inline constexpr const char* kPointerListingColumns =
    "No. Pointer Value                                FileName     Subject  Group   ";
inline constexpr const char* kPointerListingDashes =
    "--- -------------------------------------------- ------------ -------- --------";

// One entry of the listing, before its number: the statement cut to 43
// characters between "^" marks and padded to 43 columns, one blank more for
// each character from the first ";" of the cut statement to its end (the
// screen does not show a name's extension), "*" when the statement was cut
// (a blank otherwise), then the target file (12 columns), subject and group
// (8 columns each), blank-separated.
std::string TzPointerListingEntry(const std::string& statement, const std::string& file, const std::string& subject,
                                  const std::string& group);
