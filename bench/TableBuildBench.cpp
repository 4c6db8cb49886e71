// The table build (file, link and pointer tables, saved) and the index build
// (index topic and subject index topics) of the table builder, run as its
// workers run them without a dialog, over the builders' generated base of
// 1,000 and 10,000 topics. The table build is set against grep counting the
// node starts of the same topic files in the same run ("ratio"); "rss_kb" is
// the bench's peak resident size beside "tables_kb", the saved tables' size,
// and "text_kb", the topics' size; "faults" counts the pages the build
// touched first (each a fault, dear on some machines).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchBuild.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzTablesWorkers.h"
#include "TzWorker.h"
#include "tz/core/TzBSelf.h"
#include "tz/platform/PathMap.h"

// The table build starts the index build through the plug-in's export when
// the structure changed; here the index build is measured on its own.
extern "C" int BuildTzBIndex(void*) { return 4; }

namespace {

namespace fs = std::filesystem;

long MinorFaults() {
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : 0;
}

// The program's side: the first page of the generated base, the pointer
// list and a main window.
class BuildBenchApp : public CTzKbUserApp {
public:
    explicit BuildBenchApp(std::string firstPage) : m_firstPage(std::move(firstPage)) {
        WriteProfileString("StartUp", "AutoSave", "FALSE");
        m_options = TZOPT_LAB;
        m_ann.SetNDocOpt(0xFFFFFFFF, 0x1000000 | 0x2000000);
        SetMainFrame(&m_frame);
    }
    ~BuildBenchApp() override { SetMainFrame(nullptr); }
    std::string GetFirstPagePath() override { return m_firstPage; }
    bool PostAppCommand(unsigned, intptr_t) override { return true; }

private:
    std::string m_firstPage;
    CTzNullMFrame m_frame;
};

// A base of this size mapped as drive C:, with its application.
struct Base {
    explicit Base(int topics) : root(bench::GeneratedBuildersBase(topics)), previous(tz::DriveMapping('C')) {
        tz::SetDriveMapping('C', root.string());
        app = std::make_unique<BuildBenchApp>(bench::BuildersFirstPage(root));
        app->LoadTables();
        app->MakeLinkTable();
        app->MakePointerList();
    }
    ~Base() {
        app.reset();
        tz::SetDriveMapping('C', previous);
    }
    int Run(int (*worker)(TzWork&)) {
        TzWorkerBlock block;
        block.Claim();
        TzWork work(block);
        const int result = worker(work);
        block.Release();
        return result;
    }
    double KiB(std::initializer_list<const char*> names) const {
        uintmax_t bytes = 0;
        std::error_code error;
        for (const char* name : names) bytes += fs::file_size(root / "KB1" / name, error);
        return static_cast<double>(bytes) / 1024;
    }
    double TextKiB() const {
        uintmax_t bytes = 0;
        for (const auto& e : fs::recursive_directory_iterator(root / "KB1"))
            if (e.is_regular_file() && (e.path().extension() == ".htx" || e.path().extension() == ".top"))
                bytes += e.file_size();
        return static_cast<double>(bytes) / 1024;
    }
    std::vector<std::string> Grep() const {
        return {"grep", "-rcF", "--include=*.htx", "--include=*.top", "--", ";start(", (root / "KB1").string()};
    }

    fs::path root;
    std::string previous;
    std::unique_ptr<BuildBenchApp> app;
};

void BM_TableBuild(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    Base base(topics);
    const double grep = bench::ProgramMedianSeconds(base.Grep(), 5);
    double seconds = 0;
    long faults = 0;
    for (auto _ : state) {
        const long faultsBefore = MinorFaults();
        const auto start = std::chrono::steady_clock::now();
        if (base.Run(&BldAllTables) != 0) {
            state.SkipWithError("the table build did not complete");
            return;
        }
        seconds = bench::Seconds(start);
        faults = MinorFaults() - faultsBefore;
        state.SetIterationTime(seconds);
    }
    state.counters["faults"] = static_cast<double>(faults);
    bench::ReportAgainstGrep(state, seconds, grep);
    state.counters["topics"] = topics;
    state.counters["files"] = base.app->m_files->GetCount();
    state.counters["tables_kb"] = base.KiB({"TzF.FL1", "TzL.LL1", "TzB.PL1"});
    state.counters["text_kb"] = base.TextKiB();
}
BENCHMARK(BM_TableBuild)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IndexBuild(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    Base base(topics);
    if (base.Run(&BldAllTables) != 0) {
        state.SkipWithError("the table build did not complete");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (base.Run(&BuildAllIndex) != 0) {
            state.SkipWithError("the index build did not complete");
            return;
        }
        state.SetIterationTime(bench::Seconds(start));
    }
    state.counters["topics"] = topics;
    state.counters["rss_kb"] = static_cast<double>(bench::PeakRssKb());
}
BENCHMARK(BM_IndexBuild)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
