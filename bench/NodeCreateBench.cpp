// Node creation and the Knowledge Item dialog's topic list, each with its
// "ratio" to a baseline taken in the same run:
//
//  - creating a node after the last node of a generated topic of 1,000 and
//    5,000 nodes as the node view does it (lock, insert, save with the lock
//    released), against writing the same bytes to a temporary file, fsync,
//    rename over the file and fsync of the folder (at most 2x, linear in the
//    topic's size), the two run by turns so that the machine's load falls on
//    both alike;
//  - filling the Knowledge Item model's lists for a subject of 10,000 topic
//    files, against walking the file table alone (at most 2x).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "BenchKb.h"
#include "BenchMeasure.h"
#include "TzKbGen.h"
#include "TzKbTestApp.h"
#include "TzTestFiles.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/dialogs/models/TzItemDlgModel.h"

namespace {

class NodeCreateKb : public BenchKb {
public:
    NodeCreateKb() : BenchKb("nodecreatebench") {}
    std::string MakeBigTopic(int n) {
        return WriteTopicBytes("Big" + std::to_string(n) + ".htx", TzKbGenBigTopic(n, 1));
    }
};

NodeCreateKb& Kb() {
    static NodeCreateKb kb;
    return kb;
}

// Writes the bytes as the whole file through a temporary file: write, fsync,
// rename over the file, fsync of the folder.
bool WriteAndRename(const std::string& native, const std::string& bytes) {
    const std::string temp = native + ".benchtmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temp.c_str(), native.c_str()) == 0;
    const std::string folder = native.substr(0, native.rfind('/'));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ok = ::fsync(dir) == 0 && ok;
        ::close(dir);
    }
    return ok;
}

// Runs the step and the baseline by turns, so that a shared machine's load
// falls on both alike; only the step counts as the iteration's time. `prepare`
// runs before each baseline, outside its timing.
template <class Step, class Prepare, class Base>
void MeasureRatioByTurns(benchmark::State& state, Step step, Prepare prepare, Base base) {
    double stepTotal = 0;
    double baseTotal = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        step();
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        stepTotal += seconds;
        prepare();
        start = std::chrono::steady_clock::now();
        base();
        baseTotal += bench::Seconds(start);
    }
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ratio"] = baseTotal > 0 ? stepTotal / baseTotal : 0;
    state.counters["base_ms"] = baseTotal / runs * 1e3;
}

void CreateNodeAfterTheLast(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeBigTopic(n);
    const std::string native = tz::NativePath(path);
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    if (!doc.OnOpenDocument(path)) {
        state.SkipWithError("topic not opened");
        return;
    }
    const std::string last = "Node" + std::to_string(n - 1);
    int round = 0;
    std::string bytes;  // the topic as the step left it
    MeasureRatioByTurns(
        state,
        [&] {
            const std::string name = "Fresh" + std::to_string(++round);
            const bool done = doc.LockThisFile() && doc.FindNode(&last) != 0 && doc.InsertNode(name) &&
                              doc.SaveFile(true);
            if (!done) state.SkipWithError("node not created");
        },
        [&] { bytes = TzReadFile(native); },
        [&] {
            if (!WriteAndRename(native + ".baseline", bytes)) state.SkipWithError("baseline write failed");
        });
    std::remove((native + ".baseline").c_str());
    state.SetComplexityN(n);
}

// The knowledge base's tables with a subject of `files` topic files.
class BigSubject {
public:
    explicit BigSubject(int files) {
        m_app.LoadTables();
        CTzD& paths = *m_app.GetPathTable();
        m_dir = static_cast<uint16_t>(paths.FindDirIndex(*paths.GetDirAt(1)));
        CTzF& table = *m_app.GetFileTable();
        for (int i = 0; i < files; ++i) {
            CTzFLE entry;
            char name[32];
            std::snprintf(name, sizeof name, "T%05d.htx", i);
            entry.m_strName = name;
            entry.m_nDID = m_dir;
            entry.m_cFlag = '3';
            table.AddFile(entry);
        }
    }
    CTzKbUserApp m_app;
    uint16_t m_dir = 0;
};

void FillItemTopicList(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    static BigSubject subject(files);
    CTzF& table = *subject.m_app.GetFileTable();
    CTzD& paths = *subject.m_app.GetPathTable();
    bench::MeasureRatio(
        state,
        [&] {
            CTzHeadlessItemDlg fields;
            fields.m_strGroup = "Garden";
            fields.m_strSubject = "Roses";
            fields.m_strTopic = "T05000";
            TzItemDlgModel model(fields, &paths, &table, false);
            model.Fill();
            if (model.Topics().items.size() != size_t(files)) state.SkipWithError("topics missing");
        },
        [&] {
            size_t seen = 0;
            CTzF::Position pos = table.GetPositionAt(0);
            while (pos) {
                const CTzFLE* entry = table.GetNext(pos);
                if (!entry) break;
                seen += entry->m_nDID == subject.m_dir;
            }
            benchmark::DoNotOptimize(seen);
        });
}

}  // namespace

BENCHMARK(CreateNodeAfterTheLast)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FillItemTopicList)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
