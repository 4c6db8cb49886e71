// The reference table's work on generated reference files of 10,000 and
// 100,000 references (record length 1,024, made by tzrefgen's generator and
// kept below the build folder), each set against reading the file's bytes
// in the same process ("ratio"):
// - listing: every row's column texts filled into the table model of the
//   report list view (records read in chunks, the row made from each);
// - sorting: the model's rows by "Year" and by "Title", stable, without
//   regard to case;
// - searching: the index build over every record, then Find All for a word
//   on the title list and on the author list.
// The run at 100,000 also reports its time over the time at 10,000
// ("x_10k", of the medians, and "x_10k_min", of the fastest runs), the same
// for the baseline ("base_x_10k") and the bench's peak resident size
// ("rss_kb").
// Both sizes are measured with the file in the page cache: the file is read
// once before the baseline is timed and before each timed step. The baseline
// reads the file in chunks into one kept buffer, so that it times the copy
// of the bytes and not the first touch of a new buffer of the file's size.
// Each step and its baseline run seven times; the ratio is of the medians.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchGen.h"
#include "BenchMeasure.h"
#include "TzReadInParts.h"
#include "TzRefCore.h"
#include "TzRefGen.h"
#include "TzRefIndexes.h"
#include "TzRefTable.h"
#include "tz/ui/lists/TzListViewEx.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRefGenVersion = 1;

// The generated file of n references, made when missing (into a file of its
// own, renamed when complete).
std::string RefFile(int n) {
    const fs::path file = bench::CacheDir() / ("ref-v" + std::to_string(kRefGenVersion) + "-n" + std::to_string(n) + "-s" +
                                               std::to_string(bench::kSeed) + ".Ref");
    if (fs::exists(file)) return file.string();
    fs::create_directories(file.parent_path());
    const fs::path partial = file.string() + ".part-" + std::to_string(::getpid());
    if (!TzRefGenerate({.records = n, .seed = bench::kSeed, .recordLength = 1024}, partial.string())) return {};
    fs::rename(partial, file);
    return file.string();
}

long PeakRssKb() {
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}

// The open file, read-only, for a whole benchmark.
struct OpenRefs {
    explicit OpenRefs(int n) : path(RefFile(n)) {
        ok = !path.empty() && file.Open(path, 1024, [](uint32_t) { return static_cast<const char*>(nullptr); }, false);
    }
    std::string path;
    tzref::CTzRefFile file;
    bool ok = false;
};

// The table model as the reference table keeps it: one row per reference,
// inserted unfilled and filled from the records in chunks.
class BenchTable : public CListViewEx {
public:
    explicit BenchTable(tzref::CTzRefFile& file) : m_file(file) {
        for (const auto& column : tzref::kTableColumns) InsertColumn(GetColumnCount(), column.heading, 0, column.width);
    }
    void Load() {
        DeleteAllItems();
        const int first = m_file.Extra().firstRefNo;
        std::vector<TzListItem> items(m_file.Header().count);
        for (size_t i = 0; i < items.size(); ++i) {
            items[i].data = first + int(i);
            items[i].filled = false;
        }
        InsertItems(0, std::move(items));
    }
    void FillItems(int from, int count) override {
        auto read = [this](uint32_t at, uint32_t n, char* buffer) { return m_file.ReadRecords(at, n, buffer); };
        tzref::RecordChunks<decltype(read)> chunks(read, m_file.Header().recordLength, m_file.Header().count);
        const int first = m_file.Extra().firstRefNo;
        tzref::TableRow row;
        for (int r = from; r < from + count && r < GetItemCount(); ++r) {
            TzListItem& item = RawItem(r);
            if (item.filled) continue;
            const int refNo = int(item.data);
            if (const char* record = chunks.Record(uint32_t(refNo - first)))
                tzref::MakeTableRow(record, m_file.Header().recordLength, refNo, row);
            item.image = row.image;
            item.state = TzStateImageBits(row.stateImage);
            item.texts.assign(std::make_move_iterator(row.texts.begin()), std::make_move_iterator(row.texts.end()));
            item.filled = true;
        }
    }

private:
    tzref::CTzRefFile& m_file;
};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double Minimum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

long MinorFaults() {
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : 0;
}

// Timed runs of each step and of its baseline at each size.
constexpr int kRuns = 7;

// Memory a run frees stays with the process for the next run, as in a
// program that has been running a while: without this the allocator hands
// back to the system what a run of 100,000 rows freed (but not what a run of
// 10,000 freed, which stays below its threshold), and the next run touches
// those pages anew, which on a virtual machine can cost tens of microseconds
// a page and more than the step itself. The first run of each step still
// pays for its pages ("first_ms"); the medians are of runs that reuse them.
const bool g_keepsFreedMemory = [] {
    ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}();

// Runs the step kRuns times in the benchmark loop (manual time: only the step
// counts), with `prepare` and a read of the whole file before each step
// outside the timing; then the baseline kRuns times, with the file read once
// first. Sets "ratio" (median step time over median baseline time),
// "step_ms" and "base_ms" (medians), "step_min_ms" and "base_min_ms"
// (fastest runs), "first_ms" (the first run) and "faults" (the median count
// of pages first touched by a step).
template <class Prepare, class Step>
void MeasureWarm(benchmark::State& state, const std::string& path, Prepare prepare, Step step) {
    std::vector<double> steps, faults;
    for (auto _ : state) {
        prepare();
        bench::ReadStreamed(path);
        const long faultsBefore = MinorFaults();
        const auto start = std::chrono::steady_clock::now();
        step();
        const double seconds = bench::Seconds(start);
        faults.push_back(double(MinorFaults() - faultsBefore));
        state.SetIterationTime(seconds);
        steps.push_back(seconds);
    }
    bench::ReadStreamed(path);
    std::vector<double> bases;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        bench::ReadStreamed(path);
        bases.push_back(bench::Seconds(start));
    }
    const double stepMedian = Median(steps);
    const double baseMedian = Median(bases);
    state.counters["ratio"] = baseMedian > 0 ? stepMedian / baseMedian : 0;
    state.counters["step_ms"] = stepMedian * 1e3;
    state.counters["base_ms"] = baseMedian * 1e3;
    state.counters["step_min_ms"] = Minimum(steps) * 1e3;
    state.counters["base_min_ms"] = Minimum(bases) * 1e3;
    state.counters["faults"] = Median(faults);
    state.counters["first_ms"] = steps.empty() ? 0 : steps.front() * 1e3;
}

// Median and fastest step and baseline times by benchmark name and size, for
// the growth counters.
struct Times {
    double step = 0, stepMin = 0, base = 0, baseMin = 0;
};
std::map<std::string, std::map<int64_t, Times>> g_times;

double Counter(benchmark::State& state, const char* name) {
    return state.counters.count(name) ? state.counters[name] / 1e3 : 0;
}

// At 100,000 the growth from 10,000: "x_10k" of the median step,
// "x_10k_min" of the fastest step and "base_x_10k" of the median baseline
// (reading ten times the bytes); and the bench's peak resident size.
void Report(benchmark::State& state, const std::string& name) {
    const int64_t n = state.range(0);
    const Times now{Counter(state, "step_ms"), Counter(state, "step_min_ms"), Counter(state, "base_ms"),
                    Counter(state, "base_min_ms")};
    g_times[name][n] = now;
    if (n == 100000 && g_times[name].count(10000)) {
        const Times& small = g_times[name][10000];
        if (small.step > 0) state.counters["x_10k"] = now.step / small.step;
        if (small.stepMin > 0) state.counters["x_10k_min"] = now.stepMin / small.stepMin;
        if (small.base > 0) state.counters["base_x_10k"] = now.base / small.base;
    }
    state.counters["rss_kb"] = double(PeakRssKb());
}

void BM_RefListing(benchmark::State& state) {
    OpenRefs refs(int(state.range(0)));
    if (!refs.ok) {
        state.SkipWithError("no reference file");
        return;
    }
    BenchTable table(refs.file);
    MeasureWarm(state, refs.path, [&] { table.Load(); }, [&] { table.FillAllItems(); });
    benchmark::DoNotOptimize(table.GetItemText(table.GetItemCount() - 1, 3));
    Report(state, "listing");
}
BENCHMARK(BM_RefListing)->Arg(10000)->Arg(100000)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

// The rows are in the order of the "Ref ID" texts before each timed sort.
void SortBy(benchmark::State& state, int column, const std::string& name) {
    OpenRefs refs(int(state.range(0)));
    if (!refs.ok) {
        state.SkipWithError("no reference file");
        return;
    }
    BenchTable table(refs.file);
    table.Load();
    table.FillAllItems();
    MeasureWarm(state, refs.path, [&] { table.SortItemsByColumn(0); }, [&] { table.SortItemsByColumn(column); });
    Report(state, name);
}

void BM_RefSortYear(benchmark::State& state) { SortBy(state, 5, "sort year"); }
void BM_RefSortTitle(benchmark::State& state) { SortBy(state, 3, "sort title"); }
BENCHMARK(BM_RefSortYear)->Arg(10000)->Arg(100000)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefSortTitle)->Arg(10000)->Arg(100000)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

// The run the document's index build reads at a time.
constexpr uint32_t kBuildRunBytes = 1u << 20;

void BM_RefSearch(benchmark::State& state) {
    OpenRefs refs(int(state.range(0)));
    if (!refs.ok) {
        state.SkipWithError("no reference file");
        return;
    }
    size_t found = 0;
    MeasureWarm(
        state, refs.path, [] {},
        [&] {
            const uint32_t count = refs.file.Header().count;
            const int first = refs.file.Extra().firstRefNo;
            // The records read as the document's build reads them: in parts
            // of a run, a few parts at once, each filed as it is read.
            const uint32_t length = refs.file.Header().recordLength;
            const uint32_t perRun = kBuildRunBytes / length;
            TzRefIndexes indexes;
            indexes.Start(int(count), tzref::PartCount(0, count, perRun));
            tzref::ReadRecordsInParts(
                0, count, length, perRun, tzref::PartThreads(),
                [&](uint32_t at, uint32_t want, char* bytes) {
                    const uint32_t whole = refs.file.ReadRecords(at, want, bytes);
                    return tzref::RecordRun{whole, at + whole + (whole < want ? 1u : 0u)};
                },
                [&](std::size_t part, uint32_t at, const char* bytes, tzref::RecordRun run) {
                    for (uint32_t i = 0; i < run.records; ++i)
                        indexes.AddRecord(bytes + size_t(i) * length, length, uint32_t(first) + at + i, part);
                });
            indexes.Finish();
            found = tzref::FindAllNumbers(*indexes.Titles(), kTzRefGenTitleWord).size() +
                    tzref::FindAllNumbers(*indexes.Authors(), kTzRefGenAuthorWord).size();
        });
    state.counters["found"] = double(found);
    Report(state, "search");
}
BENCHMARK(BM_RefSearch)->Arg(10000)->Arg(100000)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
