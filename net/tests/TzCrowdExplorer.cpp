#include "TzCrowdExplorer.h"

#include <algorithm>
#include <cstdint>

namespace {

// A small generator of its own, so that a seed draws the same mix with
// every standard library (splitmix64).
class Draw {
public:
    explicit Draw(unsigned seed) : m_state(seed) {}
    int Below(int n) {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return int(z % uint64_t(n));
    }
    template <class T, std::size_t N>
    T From(const T (&choices)[N]) {
        return choices[Below(int(N))];
    }

private:
    uint64_t m_state;
};

TzAttacker DrawAttacker(Draw& draw, int k, bool full) {
    using A = TzAttacker;
    A a;
    a.from = A::From(draw.Below(3));
    a.proof = A::Proof(draw.Below(4));
    a.act = A::Act(draw.Below(6));
    // A tokenless logon is the discussion's, a public session the node's.
    a.atDiscussion = a.proof == A::Proof::TokenlessDiscussion ||
                     (a.proof != A::Proof::PublicSession && draw.Below(2) == 1);
    static const int fullClients[] = {5, 20, 50};
    static const int smallClients[] = {1, 2, 4};
    a.clients = full ? draw.From(fullClients) : draw.From(smallClients);
    static const int pauses[] = {0, 20, 200, 1000};
    a.pauseMs = draw.From(pauses);
    a.range = 10 + k;
    a.full = full;
    // The administration port takes no discussion logon and no public
    // session.
    using P = A::Proof;
    a.atAdministration = (a.proof == P::None || a.proof == P::WrongToken) && draw.Below(3) == 0;
    return a;
}

bool WithinMiB(double grown, const TzCrowdFigures& f) { return grown <= f.budgetMiB + kCrowdClientsMiB; }

// The honest user's logons from new addresses of its block not accepted
// within 5 s.
double NewLogonsLate(const TzCrowdFigures& f) {
    const auto inTime = std::count_if(f.newLogons.millis.begin(), f.newLogons.millis.end(),
                                      [](double ms) { return ms <= 5000; });
    return double(f.newLogons.tried - int(inTime));
}

}  // namespace

TzCrowdMix TzMakeCrowdMix(unsigned seed, bool full) {
    TzCrowdMix mix;
    mix.seed = seed;
    mix.full = full;
    Draw draw(seed);
    const int count = 1 + draw.Below(3);
    for (int k = 0; k < count; ++k) mix.attackers.push_back(DrawAttacker(draw, k, full));
    return mix;
}

std::string TzCrowdMix::Describe() const {
    std::string text = "seed " + std::to_string(seed) + ":";
    for (const TzAttacker& a : attackers) text += " [" + a.Describe() + "]";
    return text;
}

TzCrowdRun TzCrowdMix::Run() const {
    TzCrowdRun run;
    run.name = "mix-" + std::to_string(seed);
    run.attack = [attackers = attackers] {
        std::vector<std::unique_ptr<TzCrowdAttack>> attacks;
        for (const TzAttacker& a : attackers) attacks.push_back(TzMakeAttack(a));
        return TzJoinAttacks(std::move(attacks));
    };
    run.newInProvedBlock = true;
    run.settle = true;
    for (const TzAttacker& a : attackers) {
        if (a.proof == TzAttacker::Proof::PublicSession) run.limits.publicAccess = true;
        if (a.atAdministration) run.limits.administration = true;
    }
    if (full) {
        run.seconds = 15;
        run.idleWatch = std::chrono::seconds(10);
    } else {
        // A small budget, so that a few clients reach it, and short stops;
        // the idle watch is long enough, and its bar high enough, for a
        // loaded sanitizer build (a server thread left busy uses a core).
        run.seconds = 2;
        run.idleWatch = std::chrono::seconds(30);
        run.idleShare = 0.25;
        run.limits.maxServerMemoryMiB = 16;
        run.limits.shutdownMs = 1000;
        run.limits.orderlyStopMs = 20000;
    }
    return run;
}

const std::vector<TzCrowdInvariant>& TzCrowdInvariants() {
    using F = const TzCrowdFigures&;
    static const std::vector<TzCrowdInvariant> invariants = {
        {"known_refused", [](F f) { return f.knownLogons.ok == f.knownLogons.tried; },
         [](F f) { return double(f.knownLogons.tried - f.knownLogons.ok); }, ""},
        {"known_p50", [](F f) { return f.knownLogons.Median() < 2000; }, [](F f) { return f.knownLogons.Median(); },
         "ms"},
        {"new_in_block_late", [](F f) { return NewLogonsLate(f) == 0; }, NewLogonsLate, ""},
        {"echo_lost", [](F f) { return f.echoes.ok == f.echoes.tried; },
         [](F f) { return double(f.echoes.tried - f.echoes.ok); }, ""},
        {"echo_p50", [](F f) { return f.echoes.Median() < 500; }, [](F f) { return f.echoes.Median(); }, "ms"},
        {"heap", [](F f) { return WithinMiB(f.heapGrowthMiB, f); }, [](F f) { return f.heapGrowthMiB; }, "MiB"},
        {"process_memory", [](F f) { return WithinMiB(f.rssGrowthMiB, f); }, [](F f) { return f.rssGrowthMiB; },
         "MiB"},
        {"cpu_idle", [](F f) { return f.cpuIdleMs >= 0 && f.cpuIdleMs <= 2000; }, [](F f) { return f.cpuIdleMs; },
         "ms"},
        {"stop_rso", [](F f) { return f.stopNodeMs >= 0 && f.stopNodeMs <= 15000; }, [](F f) { return f.stopNodeMs; },
         "ms"},
        {"exit", [](F f) { return f.exitMs <= 20000 && f.lateStops == 0; }, [](F f) { return f.exitMs; }, "ms"},
        {"log_per_min", [](F f) { return f.LogMiBPerMinute() < 1; }, [](F f) { return f.LogMiBPerMinute(); },
         "MiB"},
        {"error_line", [](F f) { return f.longestError <= 300; }, [](F f) { return double(f.longestError); },
         "chars"},
        // No record holding the administrator's token reaches a connection
        // that proved nothing, and the administered side always gets the
        // console's logon.
        {"secret_leaked", [](F f) { return f.secrets == 0; }, [](F f) { return double(f.secrets); }, ""},
        {"administered_missed", [](F f) { return f.administered.ok == f.administered.tried; },
         [](F f) { return double(f.administered.tried - f.administered.ok); }, ""},
    };
    return invariants;
}
