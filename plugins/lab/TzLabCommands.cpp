#include "TzLabCommands.h"

#include <algorithm>
#include <array>

#include "tz/platform/StringTable.h"

namespace {
// Sorted. The analysis, display, file and link tools, map, move, scan, log
// and node-index commands.
constexpr std::array kPending = {
    33135u, 33150u, 33151u, 33152u, 33158u,
    33159u, 33177u, 33186u, 33277u,
};
static_assert(std::is_sorted(kPending.begin(), kPending.end()));
}  // namespace

bool TzIsPendingLabCommand(unsigned id) { return std::binary_search(kPending.begin(), kPending.end(), id); }
