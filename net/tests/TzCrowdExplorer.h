// The crowd explorer: beside the crowd table (TzCrowdKit.h), mixes of the
// kit's attackers (TzAttacker) drawn from a seed, each run against the
// node and discussion servers (and the administration's, when an attacker
// is drawn there) and checked for the same invariants whatever the mix: no
// record holding the administrator's token reaches an attacker and the
// administered side always gets the console's logon, the honest
// user's right logons from its proved address never refused and quick, one
// from a new address of its proved block within 5 s, a member's echo
// quick, the heap and the process's memory within the budget, the servers'
// threads idle soon after the crowd has gone, the stops in their time, and
// a log that does not grow with the crowd. The test runs a few seeds at
// small scale and checks counts; the benchmark runs many at full scale and
// reports each invariant's figures and the seeds that broke one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "TzCrowdKit.h"

// One mix: one to three attackers at once.
struct TzCrowdMix {
    unsigned seed = 0;
    bool full = false;
    std::vector<TzAttacker> attackers;

    std::string Describe() const;
    // The run of its attackers together, with the servers' limits of its
    // scale (public access when an attacker opens public sessions), the
    // honest user's new addresses in its proved block, settling after the
    // crowd.
    TzCrowdRun Run() const;
};

// The same seed gives the same mix on every machine.
TzCrowdMix TzMakeCrowdMix(unsigned seed, bool full);

// An invariant every mix keeps at full scale, and its figure for the report.
struct TzCrowdInvariant {
    const char* name;
    std::function<bool(const TzCrowdFigures&)> holds;
    std::function<double(const TzCrowdFigures&)> figure;
    const char* unit;
};
const std::vector<TzCrowdInvariant>& TzCrowdInvariants();

// What the clients of the process hold beside the servers (their buffers
// and payloads made after the idle measure), allowed above the budget.
inline constexpr double kCrowdClientsMiB = 32;
