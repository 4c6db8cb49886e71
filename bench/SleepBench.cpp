// The sleep-mode run (ScanAllFiles) as its worker runs it without a dialog,
// over a private copy of the builders' generated base of 1,000 and 10,000
// topics, with its table build, topic scan (generated nodes and pointer
// repairs), index and pointer-list rebuilds and the tables' save; the run's
// pauses are scaled to 0. "rss_kb" is the bench's peak resident size.
// BM_SleepRunAgain times a second run over the base the first one left.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "BenchBuild.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzSleepModule.h"
#include "TzSleepRun.h"
#include "TzTablesWorkers.h"
#include "TzWorker.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"

// The table build starts the index build through the plug-in's export when
// the structure changed; here the run starts it itself.
extern "C" int BuildTzBIndex(void*) { return 4; }
// The run's end closes its task; the bench runs none.
int TzStopSleepMode(void*) { return -5; }

namespace {

namespace fs = std::filesystem;

int RunWorker(int (*worker)(TzWork&)) {
    TzWorkerBlock block;
    block.Claim();
    TzWork work(block);
    const int result = worker(work);
    block.Release();
    return result;
}

// The program's side: the first page, the pointer list, a main window, and
// the table builder's exports run in place.
class SleepBenchApp : public CTzKbUserApp {
public:
    explicit SleepBenchApp(std::string firstPage) : m_firstPage(std::move(firstPage)) {
        WriteProfileString("StartUp", "AutoSave", "FALSE");
        m_options = TZOPT_LAB;
        SetMainFrame(&m_frame);
    }
    ~SleepBenchApp() override { SetMainFrame(nullptr); }
    std::string GetFirstPagePath() override { return m_firstPage; }
    bool PostAppCommand(unsigned, intptr_t) override { return true; }
    // The program writes its log to a file; the test application's in-memory
    // record of every line would be the largest thing in the measured run.
    void LogMsg(std::string, int) override {}
    int CallDll(const std::string& plugin, const std::string& name, void*) override {
        if (plugin != "TzBDLL03") return -1;
        if (name == "BuildKBTables") return RunWorker(&BldAllTables) == 0 ? 3 : -3;
        if (name == "BuildKBIndex") return RunWorker(&BuildAllIndex) == 0 ? 5 : -5;
        return -1;
    }

private:
    std::string m_firstPage;
    CTzNullMFrame m_frame;
};

// Writes the file system holding the folder to the disk.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

// A private copy of a generated base mapped as drive C:, with its application.
struct Base {
    explicit Base(int topics) : previous(tz::DriveMapping('C')) {
        root = bench::ScratchDir() / ("tz-sleepbench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::copy(bench::GeneratedBuildersBase(topics), root, fs::copy_options::recursive);
        tz::SetDriveMapping('C', root.string());
        app = std::make_unique<SleepBenchApp>(bench::BuildersFirstPage(root));
        app->LoadTables();
        app->MakeLinkTable();
        app->MakePointerList();
        RunWorker(&BldAllTables);
        if (auto* state = dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr")))
            state->SetFlags(TZB_CONTENT_MODIFIED | TZB_STRUCTURE_MODIFIED | TZB_DESCRIPTION_MODIFIED, 0);
        TzSleep().SetTimeScale(0);
        // The copy is still in the page cache, waiting to be written: the
        // run's disk syncs would wait for all of it (a tenfold base, ten
        // times as much), where a real base lies on the disk already.
        SyncFolder(root);
    }
    ~Base() {
        app.reset();
        tz::SetDriveMapping('C', previous);
        fs::remove_all(root);
    }

    fs::path root;
    std::string previous;
    std::unique_ptr<SleepBenchApp> app;
};

// Times a whole sleep run per iteration; false (the run marked failed) when
// one did not complete.
bool TimeRuns(benchmark::State& state) {
    for (auto _ : state) {
        TzSleepControl control;
        const auto start = std::chrono::steady_clock::now();
        if (ScanAllFiles(control) != 0) {
            state.SkipWithError("the sleep run did not complete");
            return false;
        }
        state.SetIterationTime(bench::Seconds(start));
    }
    return true;
}

void BM_SleepRun(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    Base base(topics);
    base.app->WriteProfileInt(kTzSleepSection, kTzSleepKey,
                              static_cast<int>(TZ_SLEEP_NORMALIZE_TZB | TZ_SLEEP_TOC | TZ_SLEEP_ALIAS_LIST |
                                               TZ_SLEEP_NODE_INDEX | TZ_SLEEP_NORMALIZE_POINTERS));
    if (!TimeRuns(state)) return;
    state.counters["topics"] = topics;
    state.counters["files"] = base.app->m_files->GetCount();
    state.counters["rss_kb"] = static_cast<double>(bench::PeakRssKb());
}
BENCHMARK(BM_SleepRun)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The topic files below the folder with their last write times.
std::map<std::string, fs::file_time_type> WriteTimes(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> times;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".htx") times[e.path().string()] = e.last_write_time();
    return times;
}

// A second run over the base the first one completed, as a nightly run
// finds it: "resaved" is the number of topics the second run wrote (an
// unchanged base needs none).
void BM_SleepRunAgain(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    Base base(topics);
    base.app->WriteProfileInt(kTzSleepSection, kTzSleepKey,
                              static_cast<int>(TZ_SLEEP_TOC | TZ_SLEEP_ALIAS_LIST | TZ_SLEEP_NODE_INDEX |
                                               TZ_SLEEP_NORMALIZE_POINTERS));
    TzSleepControl first;
    if (ScanAllFiles(first) != 0) {
        state.SkipWithError("the first sleep run did not complete");
        return;
    }
    // As after the backup a changed base needs before the next run.
    if (auto* manager = dynamic_cast<CTzBSelf*>(base.app->GetComponent("TzBMgr")))
        manager->SetFlags(TZB_CONTENT_MODIFIED | TZB_STRUCTURE_MODIFIED | TZB_DESCRIPTION_MODIFIED, 0);
    const auto before = WriteTimes(base.root);
    if (!TimeRuns(state)) return;
    int resaved = 0;
    for (const auto& [path, time] : WriteTimes(base.root)) {
        const auto it = before.find(path);
        if (it == before.end() || it->second != time) ++resaved;
    }
    state.counters["topics"] = topics;
    state.counters["resaved"] = resaved;
    state.counters["rss_kb"] = static_cast<double>(bench::PeakRssKb());
}
BENCHMARK(BM_SleepRunAgain)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
