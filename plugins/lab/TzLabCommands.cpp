#include "TzLabCommands.h"

#include <algorithm>
#include <array>

#include "tz/platform/StringTable.h"

namespace {
// Sorted. The analysis, display, file and link tools, map, move, scan, log
// and node-index commands.
constexpr std::array kPending = {
    33126u, 33127u, 33128u, 33143u, 33144u, 33145u, 33148u, 33149u,
    33164u, 33227u, 33271u,
};
static_assert(std::is_sorted(kPending.begin(), kPending.end()));
}  // namespace

bool TzIsPendingLabCommand(unsigned id) { return std::binary_search(kPending.begin(), kPending.end(), id); }
