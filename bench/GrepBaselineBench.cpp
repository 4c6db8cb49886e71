// The baseline of the builders' benches: grep counting the node starts
// (";start(") in every file of a builders' base of 1,000 and 10,000 topics,
// warm, the median of five runs. Its time is the iteration time; the
// counters give the topics, the bench's peak resident size and (ratio 1)
// the baseline itself.
#include <benchmark/benchmark.h>

#include "BenchBuild.h"

namespace {

void BM_GrepStartLines(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    const bench::fs::path kb = bench::GeneratedBuildersBase(topics) / "KB1";
    const auto args = bench::GrepCount(";start(", kb);
    double grep = 0;
    for (auto _ : state) {
        grep = bench::ProgramMedianSeconds(args, 5);
        if (grep < 0) {
            state.SkipWithError("grep did not run");
            return;
        }
        state.SetIterationTime(grep);
    }
    bench::ReportAgainstGrep(state, grep, grep);
    state.counters["topics"] = topics;
}
BENCHMARK(BM_GrepStartLines)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
