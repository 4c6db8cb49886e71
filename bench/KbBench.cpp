// The knowledge base's tables and topics on generated bases of 1,000 and
// 10,000 topics (tzkbgen, see BenchGen.h), each step with the ratio of its
// time to a baseline run in the same process over the same bytes:
// - the path and subject table load ("TzB.PTH" with "TzBSub.acf"), also at
//   2,200 folders and on a base of 50,000 topics, against reading both files;
// - opening a topic and finding its last node, against reading the topic;
//   "mem_ratio" is the heap the open topic holds over the file's size;
// - the rebuild of the file and link tables from the topics, also on the
//   base of 50,000 topics, against grep -rc ';start(' over the same files;
// - the pointer-list build, against counting the lines of the same files;
// - the file- and link-table loads (the file table's also at 50,000 topics),
//   against reading "TzF.FL1" and "TzL.LL1".
// Arguments: topics, folders. Times are of the measured step alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchGen.h"

namespace {

using bench::GeneratedKb;

GeneratedKb& Kb() {
    static GeneratedKb kb;
    return kb;
}

bool Use(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    const int folders = static_cast<int>(state.range(1));
    if (Kb().Use(topics, folders)) return true;
    state.SkipWithError("the generated base cannot be loaded");
    return false;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"topics", "folders"});
    b->Args({1000, TzKbGenFolders(1000)})->Args({10000, TzKbGenFolders(10000)});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

void PathTableLoad(benchmark::State& state) {
    if (!Use(state)) return;
    const std::string pth = Kb().Kb("TzB.PTH").string(), sub = Kb().Kb("TzBSub.acf").string();
    bench::MeasureRatio(
        state, [&] { benchmark::DoNotOptimize(Kb().Paths().LoadPathTable()); },
        [&] { benchmark::DoNotOptimize(bench::ReadWhole(pth) + bench::ReadWhole(sub)); });
    state.counters["dirs"] = Kb().Paths().GetDirCount();
}

void OpenTopicFindLast(benchmark::State& state) {
    if (!Use(state)) return;
    const int last = Kb().Topics() - 1;
    const auto location = Kb().Paths().LocateTopic(TzKbGenTopicFile(last));
    if (!location) {
        state.SkipWithError("topic not found");
        return;
    }
    const std::string node = TzKbGenLastNode(last);
    const std::string native = tz::NativePath(location->fullPath);
    bench::MeasureRatio(
        state,
        [&] {
            CTzSDoc doc;
            doc.SetMode(0, SDOC_MODE_QUIET);
            if (!doc.OnOpenDocument(location->fullPath) || doc.LocateNode(node) == 0)
                state.SkipWithError("last node not found");
        },
        [&] { benchmark::DoNotOptimize(bench::ReadWhole(native)); });
    const double before = bench::HeapInUse();
    {
        CTzSDoc doc;
        doc.SetMode(0, SDOC_MODE_QUIET);
        doc.OnOpenDocument(location->fullPath);
        const double held = bench::HeapInUse() - before;
        state.counters["mem_ratio"] = held / static_cast<double>(std::filesystem::file_size(native));
    }
}

void TableRebuild(benchmark::State& state) {
    if (!Use(state)) return;
    std::vector<std::string> grep = {"grep", "-rc", "--include=*.htx", "--include=*.top", ";start("};
    for (const std::string& folder : Kb().Folders()) grep.push_back(folder);
    bench::MeasureRatio(
        state,
        [&] {
            if (!bench::RebuildTables(Kb().Paths(), Kb().Files(), Kb().Links())) state.SkipWithError("rebuild failed");
        },
        [&] {
            if (bench::RunQuietly(grep) != 0) state.SkipWithError("grep failed");
        });
    state.counters["files"] = Kb().Files().GetCount();
    state.counters["links"] = Kb().Links().GetCount();
}

void PointerListBuild(benchmark::State& state) {
    if (!Use(state)) return;
    const std::vector<std::string> topics = Kb().TopicPaths();
    bench::MeasureRatio(
        state,
        [&] {
            if (!Kb().PointerList().BuildList(false)) state.SkipWithError("build failed");
        },
        [&] {
            size_t lines = 0;
            for (const std::string& topic : topics) lines += bench::CountLines(topic);
            benchmark::DoNotOptimize(lines);
        });
    state.counters["pointers"] = static_cast<double>(Kb().PointerList().GetCount());
    Kb().PointerList().SaveModified();
}

// A table's load from its archive form, each load after emptying it (not
// timed), against reading the archive's bytes.
template <class Table>
void TableLoad(benchmark::State& state, Table& table, const char* archive, bool (Table::*load)()) {
    const std::string native = Kb().Kb(archive).string();
    double total = 0;
    for (auto _ : state) {
        table.RemoveAll();  // not timed
        const auto start = std::chrono::steady_clock::now();
        if (!(table.*load)()) state.SkipWithError("load failed");
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double baseline = bench::MeanSeconds([&] { benchmark::DoNotOptimize(bench::ReadWhole(native)); },
                                               static_cast<int>(state.iterations()));
    state.counters["ratio"] = total / static_cast<double>(std::max<int64_t>(state.iterations(), 1)) / baseline;
    state.counters["base_ms"] = baseline * 1e3;
    state.counters["entries"] = table.GetCount();
}

void FileTableLoad(benchmark::State& state) {
    if (Use(state)) TableLoad(state, Kb().Files(), "TzF.FL1", &CTzF::LoadFileList);
}

void LinkTableLoad(benchmark::State& state) {
    if (Use(state)) TableLoad(state, Kb().Links(), "TzL.LL1", &CTzL::LoadLinkList);
}

}  // namespace

BENCHMARK(PathTableLoad)->Apply(Sizes)->Args({1000, 2200})->Args({50000, 5500});
BENCHMARK(OpenTopicFindLast)->Apply(Sizes);
BENCHMARK(TableRebuild)->Apply(Sizes)->Args({50000, 5500});
BENCHMARK(PointerListBuild)->Apply(Sizes);
BENCHMARK(FileTableLoad)->Apply(Sizes)->Args({50000, 5500});
BENCHMARK(LinkTableLoad)->Apply(Sizes);
