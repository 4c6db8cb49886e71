// The structure plug-in's whole-base scans over the builders' generated base
// of 1,000 and 10,000 topics, as their workers run them without a dialog:
// the topic scan with the main window's option word 0x4080604 (its
// creation-date report written), the pointer scan for the first page, and
// the topic analysis with the callers' 0x1484. The file table is built
// first, as the program has it when a scan runs. "ratio" sets each against
// grep counting the node starts of the same topic files; "rss_kb" is the
// bench's peak resident size, and at 10,000 topics "x1000" is the time over
// the time at 1,000 (each should stay within 13 times, and within 10 s).
#include <benchmark/benchmark.h>

#include <strings.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "BenchBuild.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzScans.h"
#include "TzTablesWorkers.h"
#include "TzWorker.h"
#include "tz/core/TzAList.h"
#include "tz/platform/PathMap.h"

// The table build would start an index build through the plug-in's export.
extern "C" int BuildTzBIndex(void*) { return 4; }

namespace {

namespace fs = std::filesystem;

// The program's side: the first page, a main window and the pending-action
// list, which keeps what the analysis queues in memory (mode 2: never
// written into the generated base).
class ScanBenchApp : public CTzKbUserApp {
public:
    explicit ScanBenchApp(std::string firstPage) : m_firstPage(std::move(firstPage)) { SetMainFrame(&m_frame); }
    ~ScanBenchApp() override {
        m_actions.reset();
        SetMainFrame(nullptr);
    }
    std::string GetFirstPagePath() override { return m_firstPage; }
    bool PostAppCommand(unsigned, intptr_t) override { return true; }
    CObject* GetComponent(const std::string& name) override {
        if (strcasecmp(name.c_str(), "TzAList") != 0) return CTzKbUserApp::GetComponent(name);
        if (!m_actions) {
            m_actions = std::make_unique<CTzAList>();
            m_actions->SetMode(2);
        }
        return m_actions.get();
    }

private:
    std::string m_firstPage;
    CTzNullMFrame m_frame;
    std::unique_ptr<CTzAList> m_actions;
};

// A base of this size mapped as drive C:, with its application and tables.
struct Base {
    explicit Base(int topics) : root(bench::GeneratedBuildersBase(topics)), previous(tz::DriveMapping('C')) {
        tz::SetDriveMapping('C', root.string());
        std::string group;
        for (const auto& e : fs::directory_iterator(root / "KB1"))
            if (e.is_directory() && fs::exists(e.path() / "HTX" / e.path().filename() / "Home.top")) {
                group = e.path().filename().string();
                start = "Home.top";
            }
        app = std::make_unique<ScanBenchApp>("C:\\KB1\\" + group + "\\HTX\\" + group + "\\Home.top");
        app->WriteProfileString("StartUp", "AutoSave", "FALSE");
        app->LoadTables();
        app->MakeLinkTable();
        TzWorkerBlock block;
        block.Claim();
        TzWork work(block);
        tablesBuilt = BldAllTables(work) == 0;
        block.Release();
    }
    ~Base() {
        app.reset();
        tz::SetDriveMapping('C', previous);
    }
    std::vector<std::string> Grep() const {
        return {"grep", "-rcF", "--include=*.htx", "--include=*.top", "--", ";start(", (root / "KB1").string()};
    }

    fs::path root;
    std::string previous;
    std::string start;
    bool tablesBuilt = false;
    std::unique_ptr<ScanBenchApp> app;
};

std::map<std::string, double> g_secondsAt1000;

// Runs one scan over the base of the benchmark's size; the scan returns
// 0 when it read the whole table.
template <class Scan>
void Measure(benchmark::State& state, const char* name, Scan scan) {
    const int topics = static_cast<int>(state.range(0));
    Base base(topics);
    if (base.start.empty() || !base.tablesBuilt) {
        state.SkipWithError("the generated base has no first page or no tables");
        return;
    }
    const double grep = bench::ProgramMedianSeconds(base.Grep(), 5);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (scan(base) != 0) {
            state.SkipWithError("the scan did not complete");
            return;
        }
        seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
    }
    bench::ReportAgainstGrep(state, seconds, grep);
    if (topics == 1000) g_secondsAt1000[name] = seconds;
    if (topics == 10000 && g_secondsAt1000[name] > 0) state.counters["x1000"] = seconds / g_secondsAt1000[name];
    state.counters["topics"] = topics;
}

void BM_TopicScan(benchmark::State& state) {
    Measure(state, "topics", [](Base& base) {
        TzTopicScanCounts counts;
        const int result = TzScanAllTopics(0x4080604, base.start, {}, &counts);
        return result == 0 && counts.read > 0 ? 0 : -1;
    });
}

void BM_PointerScan(benchmark::State& state) {
    Measure(state, "pointers", [](Base& base) {
        TzPointerScanCounts counts;
        const int result = TzScanAllPointers(base.start, {}, &counts);
        return result == 0 && counts.read > 0 ? 0 : -1;
    });
}

void BM_TopicAnalysis(benchmark::State& state) {
    Measure(state, "analysis", [](Base& base) {
        TzAnalysisCounts counts;
        const int result = TzAnalyzeAllTopics(0x1484, base.start, {}, {}, &counts);
        return result == 0 && counts.processed > 0 ? 0 : -1;
    });
}

BENCHMARK(BM_TopicScan)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointerScan)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TopicAnalysis)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
