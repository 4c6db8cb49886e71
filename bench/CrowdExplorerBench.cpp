// The crowd explorer at full scale (net/tests/TzCrowdExplorer.h): the mix
// of each seed run once against both servers with the program's default
// limits, each invariant's figure as a counter, "met" 1 when every one
// holds, and the broken ones named in the label. A closing summary gives,
// for each invariant, its figures over the seeds (least, median, most) and
// the seeds that broke it. Nothing fails: the figures are the report.
//
//   TZ_EXPLORER_SEEDS   how many seeds (default 50), from
//   TZ_EXPLORER_FIRST   the first seed (default 1)
// With TZ_BENCH_SHORT set, one seed runs at small scale, briefly. The
// program's profile and folders are below a temporary home of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "TzCrowdExplorer.h"

namespace {

struct Outcome {
    unsigned seed;
    TzCrowdFigures figures;
};

std::vector<Outcome>& Outcomes() {
    static std::vector<Outcome> outcomes;
    return outcomes;
}

unsigned EnvNumber(const char* name, unsigned otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? unsigned(std::strtoul(value, nullptr, 10)) : otherwise;
}

void RunSeed(benchmark::State& state, const TzCrowdMix& mix, double seconds) {
    TzCrowdRun run = mix.Run();
    if (seconds > 0) run.seconds = seconds;
    TzCrowdFigures f;
    for (auto _ : state) {
        std::string error;
        if (!TzRunCrowd(run, f, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    std::string broken;
    for (const TzCrowdInvariant& inv : TzCrowdInvariants()) {
        state.counters[inv.name] = inv.figure(f);
        if (!inv.holds(f)) broken += std::string(broken.empty() ? "" : ",") + inv.name;
    }
    state.counters["met"] = broken.empty() ? 1 : 0;
    state.counters["sent"] = double(f.sent);
    state.SetLabel((broken.empty() ? "met" : "broke " + broken) + " | " + mix.Describe());
    Outcomes().push_back({mix.seed, f});
}

void PrintSummary() {
    const std::vector<Outcome>& outcomes = Outcomes();
    if (outcomes.empty()) return;
    std::printf("\nCrowd explorer over %zu seeds:\n", outcomes.size());
    std::size_t allMet = 0;
    for (const Outcome& o : outcomes) {
        const auto& invs = TzCrowdInvariants();
        allMet += std::all_of(invs.begin(), invs.end(), [&](const TzCrowdInvariant& inv) { return inv.holds(o.figures); });
    }
    std::printf("  every invariant held in %zu of %zu\n", allMet, outcomes.size());
    for (const TzCrowdInvariant& inv : TzCrowdInvariants()) {
        std::vector<double> figures;
        std::string seeds;
        for (const Outcome& o : outcomes) {
            figures.push_back(inv.figure(o.figures));
            if (!inv.holds(o.figures)) seeds += " " + std::to_string(o.seed);
        }
        std::sort(figures.begin(), figures.end());
        std::printf("  %-18s least %9.1f  median %9.1f  most %9.1f %-5s broken by %zu%s%s\n", inv.name, figures.front(),
                    figures[figures.size() / 2], figures.back(), inv.unit,
                    std::size_t(std::count(seeds.begin(), seeds.end(), ' ')), seeds.empty() ? "" : ": seeds",
                    seeds.c_str());
    }
}

void RegisterSeeds() {
    const bool shortRun = std::getenv("TZ_BENCH_SHORT") != nullptr;
    const unsigned first = EnvNumber("TZ_EXPLORER_FIRST", 1);
    const unsigned count = shortRun ? 1 : EnvNumber("TZ_EXPLORER_SEEDS", 50);
    for (unsigned seed = first; seed < first + count; ++seed) {
        const TzCrowdMix mix = TzMakeCrowdMix(seed, !shortRun);
        benchmark::RegisterBenchmark(("CrowdExplorer/seed:" + std::to_string(seed)).c_str(),
                                     [mix, shortRun](benchmark::State& state) { RunSeed(state, mix, shortRun ? 1 : 0); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const BenchHome home("tzexplorer");
    if (!home.Made()) return 2;
    benchmark::Initialize(&argc, argv);
    RegisterSeeds();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
