// The lab view's whole-base passes on generated bases of 1,000 and 10,000
// topics (BenchGen.h), each set against a baseline run in the same process
// over the same files ("ratio"):
// - the phrase scan (the files and lines that hold a phrase, without regard
//   to case) against grep -rFil for the same phrase;
// - the statement counts of File Summary Report (";start(", ";file()",
//   ";title()", ";bdate:") against one grep -rcF pass with the four texts;
// - Build Index Files: every directory's nodes gathered from the file and
//   link tables, and its node index text composed and saved atomically (into
//   a folder of the bench's own, so the base stays as generated), as the
//   lab view does it: several saves at a time.
// "compose_ms" is Build Index Files without the saves.
// "growth" is the time at 10,000 topics over the time at 1,000 of the same
// row; "rss_kb" the bench's peak resident size beside "text_kb", the size of
// the topics read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchBuild.h"
#include "BenchGen.h"
#include "TzLabNodeIndex.h"
#include "TzLabScan.h"
#include "tz/platform/File.h"

namespace {

using bench::GeneratedKb;

GeneratedKb& Kb() {
    static GeneratedKb kb;
    return kb;
}

bool Use(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    if (Kb().Use(topics, TzKbGenFolders(topics))) return true;
    state.SkipWithError("the generated base cannot be loaded");
    return false;
}

// The time of each row at 1,000 topics, for the growth at 10,000.
double Growth(const std::string& row, int topics, double seconds) {
    static std::map<std::string, double> small;
    if (topics == 1000) small[row] = seconds;
    const auto it = small.find(row);
    return topics == 10000 && it != small.end() && it->second > 0 ? seconds / it->second : 0;
}

double TextKiB(const std::vector<std::string>& paths) {
    uintmax_t bytes = 0;
    std::error_code error;
    for (const std::string& p : paths) bytes += std::filesystem::file_size(p, error);
    return static_cast<double>(bytes) / 1024;
}

// A phrase of the base: ten characters of the first text line of the middle
// topic, in upper case (the scan ignores case, and so does grep -i).
std::string PickPhrase(const std::vector<std::string>& paths) {
    std::string phrase;
    TzForEachLine(paths[paths.size() / 2], [&](std::string_view line) {
        if (!phrase.empty() || line.size() < 16 || line[0] == ';') return;
        for (char c : line.substr(2, 10)) phrase += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    });
    return phrase;
}

template <class Step>
double MedianSeconds(Step&& step, int runs) {
    step();  // warm
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(bench::Seconds(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Report(benchmark::State& state, const char* row, double seconds, double grepSeconds,
            const std::vector<std::string>& paths) {
    state.SetIterationTime(seconds);
    bench::ReportAgainstGrep(state, seconds, grepSeconds);
    state.counters["growth"] = Growth(row, static_cast<int>(state.range(0)), seconds);
    state.counters["text_kb"] = TextKiB(paths);
    state.counters["topics"] = static_cast<double>(state.range(0));
}

void BM_PhraseScan(benchmark::State& state) {
    if (!Use(state)) return;
    const std::vector<std::string> paths = Kb().TopicPaths();
    const std::string phrase = PickPhrase(paths);
    if (phrase.empty()) return state.SkipWithError("no phrase");
    size_t files = 0;
    for (auto _ : state) {
        const double scan = MedianSeconds([&] { files = TzScanPhrase(paths, phrase).size(); }, 5);
        const double grep =
            bench::ProgramMedianSeconds({"grep", "-rFil", "--", phrase, Kb().Kb("").string()}, 5);
        if (grep < 0) return state.SkipWithError("grep did not run");
        Report(state, "phrase", scan, grep, paths);
    }
    state.counters["files_found"] = static_cast<double>(files);
}

void BM_FileSummaryCounts(benchmark::State& state) {
    if (!Use(state)) return;
    const std::vector<std::string> paths = Kb().TopicPaths();
    TzStatementCounts sums;
    for (auto _ : state) {
        const double scan = MedianSeconds(
            [&] {
                sums = {};
                for (const std::string& p : paths) {
                    TzStatementCounts one;  // a file's counts
                    if (TzCountStatements(p, one)) sums += one;
                }
            },
            5);
        const double grep = bench::ProgramMedianSeconds({"grep", "-rcF", "-e", ";start(", "-e", ";file()", "-e",
                                                         ";title()", "-e", ";bdate:", Kb().Kb("").string()},
                                                        5);
        if (grep < 0) return state.SkipWithError("grep did not run");
        Report(state, "summary", scan, grep, paths);
    }
    state.counters["starts"] = static_cast<double>(sums.starts);
}

void BM_BuildIndexFiles(benchmark::State& state) {
    if (!Use(state)) return;
    const std::vector<std::string> paths = Kb().TopicPaths();
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("tz-ldx-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(out);
    int written = 0;
    for (auto _ : state) {
        const double build = MedianSeconds(
            [&] {
                const TzNodeIndexSource source(Kb().Files(), Kb().Links());
                std::vector<TzNodeIndexJob> jobs;
                for (int d = 1, n = Kb().Paths().GetDirCount(); d <= n; ++d)
                    jobs.push_back({d, out.string() + "/", TzSubjectOfDir(*Kb().Paths().GetDirAt(d))});
                TzSaveNodeIndexes(jobs, source, "12/15/2026", "(c)Copyright", "1997");
                written = static_cast<int>(std::count_if(jobs.begin(), jobs.end(), [](auto& j) { return j.saved; }));
            },
            3);
        // The same without the saves: what the fsyncs of the atomic saves add.
        const double compose = MedianSeconds(
            [&] {
                const TzNodeIndexSource source(Kb().Files(), Kb().Links());
                for (int d = 1, n = Kb().Paths().GetDirCount(); d <= n; ++d)
                    benchmark::DoNotOptimize(TzNodeIndexText(TzSubjectOfDir(*Kb().Paths().GetDirAt(d)), "12/15/2026",
                                                             "(c)Copyright", "1997", source.NodesOf(d)));
            },
            3);
        const double grep = bench::ProgramMedianSeconds(bench::GrepCount(";start(", Kb().Kb("")), 3);
        Report(state, "ldx", build, grep, paths);
        state.counters["compose_ms"] = compose * 1e3;
    }
    std::filesystem::remove_all(out);
    state.counters["ldx_files"] = written;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PhraseScan)->Apply(Sizes);
BENCHMARK(BM_FileSummaryCounts)->Apply(Sizes);
BENCHMARK(BM_BuildIndexFiles)->Apply(Sizes);

}  // namespace
