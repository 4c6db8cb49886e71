// Finding a text in another without regard to the case of ASCII letters, as
// the lists' searches do it: the text looked for is lowered once, the texts
// looked through are folded byte by byte as they are read, not copied.
#pragma once

#include <cstddef>
#include <string_view>

#include "tz/platform/Text.h"

namespace tz {

// Whether `lower` (already in lower case) occurs in text with its ASCII
// capitals lowered; an empty `lower` occurs in every text.
inline bool ContainsLowered(std::string_view text, std::string_view lower) {
    if (lower.size() > text.size()) return false;
    if (lower.empty()) return true;
    const char first = lower[0];
    const std::size_t last = text.size() - lower.size();
    for (std::size_t at = 0; at <= last; ++at) {
        if (FoldAscii(text[at]) != first) continue;
        std::size_t k = 1;
        while (k < lower.size() && FoldAscii(text[at + k]) == lower[k]) ++k;
        if (k == lower.size()) return true;
    }
    return false;
}

}  // namespace tz
