// Process Action List of the lab view (the main list "AList.dbf") with
// "MoveNode" records on knowledge bases of 1,000 and 10,000 topics made for
// this bench (kept below the build folder), offscreen, every box answered
// OK. Record i moves the first node of topic i into topic i + topics / 2;
// the pointers of the topics that point to the node follow it. Each run
// works on a fresh copy of the base, its pointer list built before the
// timing starts.
// Arguments: topics, records. "touched" is the number of topics the records
// touch (source, target and each topic pointing to the node), "per_record_us"
// and "per_touch_us" the time per record and per touched topic, and
// "cpu_per_record_us" the process's processor time per record (the wall time
// also holds the waits of the topics' durable saves). Against the run before
// it:
// - at 10,000 topics and 100 records, "base_growth" is the time per record
//   over that at 1,000 topics (1 when the run does not grow with the base);
// - at 10,000 topics and 1,000 records, "growth" is the time over the time
//   of 100 records (10 when linear in the records) and "per_record_growth"
//   the same per record (1 when linear).
// "done" counts the records stamped done, "processed" is the run's own count.
// "rss_kb" is the bench's peak resident size.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LabBench.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzOptions.h"

namespace {

using namespace labbench;

// Raised whenever the made base changes.
constexpr int kLabBaseVersion = 1;

// The untouched base of this many topics (holding KB1/), made when missing.
fs::path PristineBase(int topics) {
    return CachedBase("lab-actions-v" + std::to_string(kLabBaseVersion) + "-t" + std::to_string(topics),
                      [topics](const fs::path& partial) {
                          int subjects = 0;
                          WriteFile(partial / "KB1" / "TzB.PTH", WriteLabTopics(partial, topics, subjects));
                      });
}

LabKb& Kb() {
    static auto* kb = new LabKb(PristineBase);  // left to the process's end, with Qt's objects
    return *kb;
}

// OK for every box; the last text is kept.
class KeepLastBox : public TzMessageBoxHandler {
public:
    KeepLastBox() { m_previous = TzSetMessageBoxHandler(this); }
    ~KeepLastBox() override { TzSetMessageBoxHandler(m_previous); }
    int Show(const std::string& text, const std::string&, unsigned) override {
        last = text;
        return IDOK;
    }
    std::string last;

private:
    TzMessageBoxHandler* m_previous = nullptr;
};

// A copy of the base with its tables, opened with a built pointer list and
// an empty main action list. The first use builds the base's tables in the
// untouched base.
bool OpenFreshCopy(int topics) {
    const fs::path pristine = PristineBase(topics);
    if (!fs::exists(pristine / "KB1" / "TzF.FL1") || !fs::exists(pristine / "KB1" / "TzL.LL1")) {
        if (!Kb().Open(pristine, topics)) return false;
    }
    Kb().Close();
    const fs::path work = bench::CacheDir() / ("lab-actions-work-t" + std::to_string(topics));
    fs::remove_all(work);
    fs::copy(pristine, work, fs::copy_options::recursive);
    fs::remove(work / "KB1" / "AList.dbf");
    if (!Kb().Open(work, topics)) return false;
    LabBenchApp& app = Kb().App();
    app.m_baseDir = "C:\\KB1\\";
    app.m_options |= TZOPT_LAB;
    app.m_actions = std::make_unique<CTzAList>();
    return Kb().PointerList().BuildList(false);
}

// The pointer-list entries of a name: the topics pointing to that node.
int Referrers(const std::string& name) {
    int entries = 0;
    CTzEList::Position pos;
    for (CTzItem* entry = Kb().PointerList().FindNearest(name, pos); entry && entry->m_strKey == name;
         entry = pos ? Kb().PointerList().GetNext(pos) : nullptr)
        ++entries;
    return entries;
}

// Records stamped done ("1") in the list's table.
int DoneRecords(CTzAList& list) {
    int done = 0;
    size_t offset = 0;
    CTzDBFile& table = list.GetTable();
    while (const std::string* line = table.GetNextLine(offset)) {
        if (line->rfind("1<>", 0) == 0) ++done;
        if (offset == 0) break;
    }
    return done;
}

// The process's processor time in seconds, every thread's.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::map<std::pair<int64_t, int64_t>, double> g_perRecord;  // (topics, records) -> time per record
std::map<std::pair<int64_t, int64_t>, double> g_time;

void BM_ProcessMoveNodes(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    const int records = static_cast<int>(state.range(1));
    std::vector<double> times, cpuTimes;
    int touched = 0, done = 0;
    double processed = -1;
    for (auto _ : state) {
        if (!OpenFreshCopy(topics)) {
            state.SkipWithError("the lab view did not start");
            return;
        }
        CTzAList& list = *Kb().App().m_actions;
        touched = 0;
        for (int i = 0; i < records; ++i) {
            const std::string node = NodeName(i, 0);
            touched += 2 + Referrers(node);
            if (!list.AddAction("MoveNode", node, TopicName(i), TopicName(i + topics / 2))) {
                state.SkipWithError("a record was refused");
                return;
            }
        }
        KeepLastBox boxes;
        const double cpuStart = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        Kb().Lab().RunCommand(33136);
        const double seconds = bench::Seconds(start);
        cpuTimes.push_back(ProcessCpuSeconds() - cpuStart);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        done = DoneRecords(list);
        // "KTS120 %d entries processed."
        processed = boxes.last.rfind("KTS120 ", 0) == 0 ? std::atof(boxes.last.c_str() + 7) : -1;
    }
    Kb().Close();
    const double time = Median(times);
    const double perRecord = time / records;
    g_time[{topics, records}] = time;
    g_perRecord[{topics, records}] = perRecord;
    state.counters["touched"] = touched;
    state.counters["done"] = done;
    state.counters["processed"] = processed;
    state.counters["per_record_us"] = perRecord * 1e6;
    state.counters["per_touch_us"] = touched > 0 ? time / touched * 1e6 : 0;
    state.counters["cpu_per_record_us"] = Median(cpuTimes) / records * 1e6;
    if (topics == 10000 && records == 100 && g_perRecord.count({1000, 100}) && g_perRecord[{1000, 100}] > 0)
        state.counters["base_growth"] = perRecord / g_perRecord[{1000, 100}];
    if (topics == 10000 && records == 1000 && g_time.count({10000, 100}) && g_time[{10000, 100}] > 0) {
        state.counters["growth"] = time / g_time[{10000, 100}];
        state.counters["per_record_growth"] = perRecord / g_perRecord[{10000, 100}];
    }
    state.counters["rss_kb"] = double(bench::PeakRssKb());
}
BENCHMARK(BM_ProcessMoveNodes)
    ->Args({1000, 100})
    ->Args({10000, 100})
    ->Args({10000, 1000})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
