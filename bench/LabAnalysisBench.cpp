// The lab's analysis and map reports on knowledge bases of 1,000 and 10,000
// topics made for this bench (kept below the build folder), on the lab view
// offscreen, as its commands run them (every confirmation answered OK):
// - Analyze Public: every subject of the base is public, so every topic is
//   read and gets its contents row;
// - Map TzB: the pointer blocks of the largest subject, which holds a tenth
//   of the topics.
// "files" is the number of files read, "per_file_us" the time per file; at
// 10,000 "growth" is the time over the time at 1,000 (10 when linear in the
// files in scope) and "per_file_growth" the same per file (1 when linear).
// "rss_kb" is the bench's peak resident size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "LabBench.h"

namespace {

using namespace labbench;

// Raised whenever the made base changes.
constexpr int kLabBaseVersion = 1;  // of this bench's own bases

// The group "Lab" and its subjects S000.., every one public (level 127).
std::string SubjectTable(int subjects) {
    std::string table = "0<>0<>001<>05/01/24<>09:00:00<>Group<>Lab<>The bench group<>Lab<>127<>\r\n";
    for (int s = 0; s < subjects; ++s) {
        char line[160];
        std::snprintf(line, sizeof line, "0<>0<>%03d<>05/01/24<>09:00:00<>Subject<>S%03d<>A bench subject<>Lab<>127<>\r\n",
                      s + 2, s);
        table += line;
    }
    return table;
}

// The base of this many topics (holding KB1/), made when missing, with a
// subject table.
fs::path LabBase(int topics) {
    return CachedBase("lab-analysis-v" + std::to_string(kLabBaseVersion) + "-t" + std::to_string(topics),
                      [topics](const fs::path& partial) {
                          int subjects = 0;
                          const std::string pathTable = WriteLabTopics(partial, topics, subjects);
                          WriteFile(partial / "KB1" / "TzB.PTH", pathTable);
                          WriteFile(partial / "KB1" / "TzBSub.acf", SubjectTable(subjects));
                      });
}

LabKb& Kb() {
    static auto* kb = new LabKb(LabBase);  // left to the process's end, with Qt's objects
    return *kb;
}

// The number in a count line "... %d Files scanned|analyzed of ...".
double FilesRead(const std::string& screen) {
    for (const char* tag : {"VAS234 ", "VAS231 "}) {
        const std::string key = std::string("\r\n") + tag;
        size_t at = screen.rfind(key);
        if (at != std::string::npos && screen.find(" Files ", at) != std::string::npos)
            return std::atof(screen.c_str() + at + key.size());
    }
    return -1;
}

std::map<std::string, std::map<int64_t, std::pair<double, double>>> g_times;  // command -> topics -> (time, files)

void RunReport(benchmark::State& state, const char* name, unsigned id, const std::string& startTopic) {
    const int topics = static_cast<int>(state.range(0));
    if (!Kb().Use(topics)) {
        state.SkipWithError("the lab view did not start");
        return;
    }
    AnswerOk ok;
    std::vector<double> times;
    double files = 0;
    for (auto _ : state) {
        Kb().Doc().ChangeFile(startTopic, std::string());
        const std::string first;
        Kb().Doc().FindNode(&first);
        const auto start = std::chrono::steady_clock::now();
        Kb().Lab().RunCommand(id);
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        files = FilesRead(Kb().Lab().ScreenText());
    }
    const double time = Median(times);
    g_times[name][topics] = {time, files};
    state.counters["files"] = files;
    state.counters["per_file_us"] = files > 0 ? time / files * 1e6 : 0;
    if (topics == 10000 && g_times[name].count(1000)) {
        const auto [small, smallFiles] = g_times[name][1000];
        if (small > 0) state.counters["growth"] = time / small;
        if (small > 0 && files > 0 && smallFiles > 0)
            state.counters["per_file_growth"] = (time / files) / (small / smallFiles);
    }
    state.counters["rss_kb"] = double(bench::PeakRssKb());
}

void BM_AnalyzePublic(benchmark::State& state) { RunReport(state, "AnalyzePublic", 33145, TopicName(0)); }
BENCHMARK(BM_AnalyzePublic)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MapTzB(benchmark::State& state) { RunReport(state, "MapTzB", 33164, TopicName(0)); }
BENCHMARK(BM_MapTzB)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
