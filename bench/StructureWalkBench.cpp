// The structure walk of the structure plug-in over the builders' generated
// base of 1,000 and 10,000 topics, from its first page, as the worker runs
// it without a dialog: the table written and saved. The file table is built
// first, as the program has it when the walk runs. "ratio" sets it against
// grep counting the node starts of the same topic files; "rss_kb" is the
// bench's peak resident size, "records" the table's records, and at 10,000
// topics "x1000" is its time over the time at 1,000 (the walk should stay
// within 13 times, and within 10 s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchBuild.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzStruct.h"
#include "TzTablesWorkers.h"
#include "TzWorker.h"
#include "tz/platform/PathMap.h"

// The table build would start an index build through the plug-in's export.
extern "C" int BuildTzBIndex(void*) { return 4; }

namespace {

namespace fs = std::filesystem;

double g_secondsAt1000 = 0;

// The program's side of the table build: the first page and a main window.
class WalkBenchApp : public CTzKbUserApp {
public:
    explicit WalkBenchApp(std::string firstPage) : m_firstPage(std::move(firstPage)) { SetMainFrame(&m_frame); }
    ~WalkBenchApp() override { SetMainFrame(nullptr); }
    std::string GetFirstPagePath() override { return m_firstPage; }
    bool PostAppCommand(unsigned, intptr_t) override { return true; }

private:
    std::string m_firstPage;
    CTzNullMFrame m_frame;
};

// A base of this size mapped as drive C:, with its application; the table
// goes to a folder of its own.
struct Base {
    explicit Base(int topics)
        : root(bench::GeneratedBuildersBase(topics)), previous(tz::DriveMapping('C')),
          tables(fs::temp_directory_path() / ("tzstructbench-" + std::to_string(::getpid()))) {
        tz::SetDriveMapping('C', root.string());
        std::string group;
        for (const auto& e : fs::directory_iterator(root / "KB1"))
            if (e.is_directory() && fs::exists(e.path() / "HTX" / e.path().filename() / "Home.top")) {
                group = e.path().filename().string();
                start = "Home.top";
            }
        app = std::make_unique<WalkBenchApp>("C:\\KB1\\" + group + "\\HTX\\" + group + "\\Home.top");
        app->WriteProfileString("StartUp", "AutoSave", "FALSE");
        app->LoadTables();
        app->MakeLinkTable();
        TzWorkerBlock block;
        block.Claim();
        TzWork work(block);
        tablesBuilt = BldAllTables(work) == 0;
        block.Release();
        fs::create_directories(tables);
        app->WriteProfileString(kTzStructSection, kTzStructFolderKey, tables.string());
    }
    ~Base() {
        app.reset();
        tz::SetDriveMapping('C', previous);
        fs::remove_all(tables);
    }
    std::vector<std::string> Grep() const {
        return {"grep", "-rcF", "--include=*.htx", "--include=*.top", "--", ";start(", (root / "KB1").string()};
    }

    fs::path root;
    std::string previous;
    fs::path tables;
    std::string start;
    bool tablesBuilt = false;
    std::unique_ptr<WalkBenchApp> app;
};

void BM_StructureWalk(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    Base base(topics);
    if (base.start.empty() || !base.tablesBuilt) {
        state.SkipWithError("the generated base has no first page or no tables");
        return;
    }
    const double grep = bench::ProgramMedianSeconds(base.Grep(), 5);
    double seconds = 0;
    int records = 0;
    for (auto _ : state) {
        CTzStruct table(TzStructTablePath());
        TzStructHooks hooks;
        hooks.askStartTopic = [&base](std::string& name) {
            name = base.start;
            return true;
        };
        TzStructCounts counts;
        const auto start = std::chrono::steady_clock::now();
        if (TzBuildStructure(table, hooks, &counts) != 0) {
            state.SkipWithError("the walk did not complete");
            return;
        }
        seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        records = counts.added;
    }
    bench::ReportAgainstGrep(state, seconds, grep);
    if (topics == 1000) g_secondsAt1000 = seconds;
    if (topics == 10000 && g_secondsAt1000 > 0) state.counters["x1000"] = seconds / g_secondsAt1000;
    state.counters["topics"] = topics;
    state.counters["records"] = records;
}
BENCHMARK(BM_StructureWalk)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
