// What the builders' benches share: the generated base with the builders'
// additions (TzKbGenOptions::builders), made once a size and kept like the
// other generated bases (TZ_BENCH_KB names the folder, see BenchGen.h), and
// their baseline: grep over the same folder, started from an argument vector
// (no shell), timed warm as the median of several runs, and the bench's
// peak resident size. (grep's own peak is not reported: Linux counts a
// spawned child's size before its exec as the parent's, so the figure
// would show the bench, not grep.)
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchGen.h"
#include "BenchMeasure.h"
#include "TzKbGen.h"

namespace bench {

// Raised whenever the builders' additions change.
constexpr int kBuildersGenVersion = 1;

// The folder of the builders' base of this size (holding KB1/), generated
// when missing: into a folder of its own, renamed when complete.
inline fs::path GeneratedBuildersBase(int topics, uint64_t seed = kSeed) {
    const fs::path root = CacheDir() / ("kb-b" + std::to_string(kBuildersGenVersion) + "-t" + std::to_string(topics) +
                                        "-s" + std::to_string(seed));
    if (fs::exists(root / "KB1" / "TzB.PTH")) return root;
    const fs::path partial = root.string() + ".part-" + std::to_string(::getpid());
    fs::remove_all(partial);
    TzKbGenerate({.topics = topics, .seed = seed, .builders = true}, partial);
    fs::remove_all(root);
    fs::rename(partial, root);
    return root;
}

// The first page of a builders' base at root, as the program names it with
// the base mapped as drive C: the home topic of the group that has one.
inline std::string BuildersFirstPage(const fs::path& root) {
    std::string group;
    for (const auto& e : fs::directory_iterator(root / "KB1"))
        if (e.is_directory() && fs::exists(e.path() / "HTX" / e.path().filename() / "Home.top"))
            group = e.path().filename().string();
    return "C:\\KB1\\" + group + "\\HTX\\" + group + "\\Home.top";
}

// The peak resident size of this process in KiB.
inline long PeakRssKb() {
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

// The median time of the program over `runs` runs after one warming run
// (the files in the page cache); a negative time when it did not start or
// failed (grep's 1, "nothing found", counts as run).
inline double ProgramMedianSeconds(const std::vector<std::string>& args, int runs) {
    if (RunQuietly(args) < 0) return -1;
    std::vector<double> times;
    for (int i = 0; i < std::max(runs, 1); ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int status = RunQuietly(args);
        times.push_back(Seconds(start));
        if (status < 0 || status > 1) return -1;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// grep's count of a fixed text in every file below the folder.
inline std::vector<std::string> GrepCount(const std::string& text, const fs::path& folder) {
    return {"grep", "-rcF", "--", text, folder.string()};
}

// The counters of a step against its grep baseline: "ratio" (step over
// grep), "grep_ms", and the bench's peak resident size "rss_kb".
inline void ReportAgainstGrep(benchmark::State& state, double stepSeconds, double grepSeconds) {
    state.counters["ratio"] = grepSeconds > 0 ? stepSeconds / grepSeconds : 0;
    state.counters["grep_ms"] = grepSeconds * 1e3;
    state.counters["rss_kb"] = static_cast<double>(PeakRssKb());
}

}  // namespace bench
