// A person name split into its parts without copying them: the parts are
// views into the text given (SplitPersonName of TzString.h fills strings
// from these).
#pragma once

#include <string_view>

struct TzPersonNameParts {
    std::string_view first, middle, last, suffix;
};

// Splits "Last, First Middle", "Last, Suffix, First Middle" or
// "First Middle Last", each part trimmed; the text before the first comma
// (one or more words) is the last name. False, with every part empty, for a
// name that is empty after trimming.
bool SplitPersonName(std::string_view name, TzPersonNameParts& parts);
