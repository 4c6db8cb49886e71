// The servers under crowds at full scale: each row of the crowd table
// (net/tests/TzCrowdKit.h) with the program's default limits where the row
// says so, once, and its figures as counters: the share of right logons
// from new addresses accepted and their median, the median of those from
// the known address, the median echo of a discussion line, the heap's peak
// above idle beside the budget, the times of "Stop RSO" and of the end of
// all servers, and the attack's own faults. "met" is 1 when every target
// holds:
//   right logons from a new address: 9 in 10 at least, median under 2 s
//     (under the token-check flood none refused, median under 5 s);
//   from the known address: median under 2 s;
//   a discussion echo: median under 0.5 s;
//   the heap: within the budget (and the clients' own buffers);
//   "Stop RSO" within 15 s and the end of all servers within 20 s, no
//     server late; no fault of the row's attack.
// With TZ_BENCH_SHORT set, only the silent connections' row runs, at the
// test's counts. The program's profile and folders are below a temporary
// home of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "BenchHome.h"
#include "TzCrowdKit.h"

namespace {

// The clients' own memory in the process beside the servers'.
constexpr double kClientsMiB = 32;

bool Met(const TzCrowdRow& row, const TzCrowdFigures& f) {
    const bool logons = row.noneRefused ? f.newLogons.ok == f.newLogons.tried && f.newLogons.Median() < 5000
                                        : f.newLogons.Share() >= 0.9 && f.newLogons.Median() < 2000;
    return logons && f.knownLogons.Median() < 2000 && f.echoes.Median() < 500 &&
           f.heapGrowthMiB <= f.budgetMiB + kClientsMiB && f.stopNodeMs >= 0 && f.stopNodeMs < 15000 &&
           f.exitMs < 20000 && f.lateStops == 0 && f.faults == 0;
}

void RunRow(benchmark::State& state, const TzCrowdRow& row, const TzCrowdRow::Scale& scale) {
    TzCrowdFigures f;
    for (auto _ : state) {
        std::string error;
        if (!TzRunCrowdRow(row, scale, f, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["new_ok"] = f.newLogons.Share();
    state.counters["new_p50_s"] = f.newLogons.Median() / 1000;
    state.counters["known_ok"] = f.knownLogons.Share();
    state.counters["known_p50_s"] = f.knownLogons.Median() / 1000;
    state.counters["echo_ok"] = f.echoes.Share();
    state.counters["echo_p50_s"] = f.echoes.Median() / 1000;
    state.counters["heap_MiB"] = f.heapGrowthMiB;
    state.counters["budget_MiB"] = f.budgetMiB;
    state.counters["stop_rso_s"] = f.stopNodeMs / 1000;
    state.counters["exit_s"] = f.exitMs / 1000;
    state.counters["late_stops"] = double(f.lateStops);
    state.counters["refusals"] = double(f.refusals);
    state.counters["threads_left"] = double(f.threadsLeft);
    state.counters["sent"] = double(f.sent);
    state.counters["faults"] = double(f.faults);
    state.counters["log_KiB"] = double(f.logBytes) / 1024;
    state.counters["longest_error"] = double(f.longestError);
    state.counters["met"] = Met(row, f) ? 1 : 0;
    state.SetLabel(TzCrowdReport(row, f));
}

void RegisterRows() {
    const bool shortRun = std::getenv("TZ_BENCH_SHORT") != nullptr;
    for (const TzCrowdRow& row : TzCrowdRows()) {
        if (shortRun && std::string(row.name) != "SilentConnections") continue;
        TzCrowdRow::Scale scale = shortRun ? row.test : row.full;
        if (shortRun) scale.seconds = 1;
        benchmark::RegisterBenchmark((std::string("ServerCrowd/") + row.name).c_str(),
                                     [&row, scale](benchmark::State& state) { RunRow(state, row, scale); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const BenchHome home("tzcrowd");
    if (!home.Made()) return 2;
    benchmark::Initialize(&argc, argv);
    RegisterRows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
