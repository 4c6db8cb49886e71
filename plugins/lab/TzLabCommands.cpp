#include "TzLabCommands.h"

#include <algorithm>
#include <array>

#include "tz/platform/StringTable.h"

namespace {
// Sorted. The analysis, display, file and link tools, map, move, scan, log
// and node-index commands.
constexpr std::array kPending = {
    32836u, 32837u, 32839u, 32841u, 32851u, 32906u, 32917u, 32921u, 33126u, 33127u, 33128u, 33135u, 33136u,
    33140u, 33142u, 33143u, 33144u, 33145u, 33148u, 33149u, 33150u, 33151u, 33152u, 33157u, 33158u,
    33159u, 33161u, 33164u, 33177u, 33186u, 33227u, 33230u, 33270u, 33271u, 33277u, 33278u, 33279u, 33282u,
    33287u, 33288u,
    33291u, 33294u,
};
static_assert(std::is_sorted(kPending.begin(), kPending.end()));
}  // namespace

bool TzIsPendingLabCommand(unsigned id) { return std::binary_search(kPending.begin(), kPending.end(), id); }
