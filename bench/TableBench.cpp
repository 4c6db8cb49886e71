// File and link tables at 1x, 2x and 4x sizes up to 10,000 files and 100,000
// links: loading the archive form, finding every entry by name and id,
// storing, and building a table by adding entries in random order; adding
// links one at a time from 25,000 to 400,000 links.
// Compared side by side in one run: the link table load at 182,000 links
// against one read() of the same file into a buffer allocated beforehand
// ("ratio"), and the heap the loaded link and file tables hold against the
// sizes of their files ("mem_ratio").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchMeasure.h"
#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzPList.h"
#include "tz/platform/PathMap.h"

namespace {

// A knowledge-base folder in a temporary folder, with the application object
// and its path and file tables, and a link table beside them, for the whole
// run.
class BenchKb {
public:
    BenchKb()
        : m_kb(std::filesystem::temp_directory_path() / ("tablebench-" + std::to_string(::getpid()))),
          folder(m_kb.AddSubject("Garden", "Roses")) {
        m_app = std::make_unique<CTzKbTestApp>();
        m_app->WriteProfileString("StartUp", "AutoSave", "FALSE");
        paths = &m_app->MakePathTable();
        paths->LoadPathTable();
        files = &m_app->MakeFileTable();
        links = std::make_unique<CTzL>();
    }
    ~BenchKb() {
        files->SetModified(false);
        links->SetModified(false);
        links.reset();
        m_app.reset();
    }

    CTzD* paths = nullptr;
    CTzF* files = nullptr;
    std::unique_ptr<CTzL> links;

    // Writes a topic into the subject folder; its path in the program's form.
    std::string WriteTopic(const std::string& name, const std::string& bytes) const {
        return m_kb.WriteTopic(folder, name, bytes);
    }

private:
    TzKbBuilder m_kb;

public:
    const std::string folder;  // the one subject folder, drive form

private:
    std::unique_ptr<CTzKbTestApp> m_app;
};

BenchKb& Kb() {
    static BenchKb kb;
    return kb;
}

// n distinct names in a fixed random order.
std::vector<std::string> Names(size_t n, const char* suffix) {
    std::vector<std::string> names;
    names.reserve(n);
    for (size_t i = 0; i < n; ++i) names.push_back("Topic" + std::to_string(i * 7919 % 1000003) + suffix);
    std::shuffle(names.begin(), names.end(), std::mt19937(42));
    return names;
}

void FillFiles(const std::vector<std::string>& names) {
    CTzF& files = *Kb().files;
    files.RemoveAll();
    for (size_t i = 0; i < names.size(); ++i) {
        CTzFLE e;
        e.m_strName = names[i];
        e.m_nDID = uint16_t(i % 40 + 1);
        e.m_cFlag = '3';
        files.AddFile(e);
    }
}

void FillLinks(const std::vector<std::string>& names, size_t fileCount) {
    CTzL& links = *Kb().links;
    links.RemoveAll();
    for (size_t i = 0; i < names.size(); ++i) {
        CTzLLE e;
        e.m_strName = names[i];
        e.m_nFID = uint16_t(i % fileCount + 1);
        links.AddLink(e);
    }
}

constexpr int kFiles = 10000;
constexpr int kLinks = 100000;

void FileSizes(benchmark::internal::Benchmark* b) {
    b->Arg(kFiles / 4)->Arg(kFiles / 2)->Arg(kFiles)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
}
void LinkSizes(benchmark::internal::Benchmark* b) {
    b->Arg(kLinks / 4)->Arg(kLinks / 2)->Arg(kLinks)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
}

void BM_FileBuild(benchmark::State& state) {
    const auto names = Names(size_t(state.range(0)), ".htx");
    for (auto _ : state) FillFiles(names);
    state.SetComplexityN(state.range(0));
}

void BM_FileStore(benchmark::State& state) {
    FillFiles(Names(size_t(state.range(0)), ".htx"));
    for (auto _ : state) benchmark::DoNotOptimize(Kb().files->StoreFileList());
    state.SetComplexityN(state.range(0));
}

void BM_FileLoad(benchmark::State& state) {
    FillFiles(Names(size_t(state.range(0)), ".htx"));
    Kb().files->StoreFileList();
    for (auto _ : state) {
        Kb().files->RemoveAll();
        benchmark::DoNotOptimize(Kb().files->LoadFileList());
    }
    state.SetComplexityN(state.range(0));
}

void BM_FileFind(benchmark::State& state) {
    const auto names = Names(size_t(state.range(0)), ".htx");
    FillFiles(names);
    CTzF& files = *Kb().files;
    for (auto _ : state) {
        for (size_t i = 0; i < names.size(); ++i) {
            CTzF::Position pos;
            benchmark::DoNotOptimize(files.FindByName(names[i], pos));
            benchmark::DoNotOptimize(files.FindById(uint16_t(i + 1)));
            benchmark::DoNotOptimize(files.GetDirId(names[i]));
        }
    }
    state.SetComplexityN(state.range(0));
}

void BM_LinkBuild(benchmark::State& state) {
    const auto names = Names(size_t(state.range(0)), "");
    for (auto _ : state) FillLinks(names, kFiles);
    state.SetComplexityN(state.range(0));
}

// Each round adds n links one at a time in random order to an emptied
// table and then finds one by name, the first read after the adds, so that
// what the adds leave to be done later is timed too. "per_link" is the
// round's time over n: it stays level from 25,000 to 400,000 links when
// adding grows linearly.
void BM_LinkAddOneByOne(benchmark::State& state) {
    const auto names = Names(size_t(state.range(0)), "");
    CTzL& links = *Kb().links;
    for (auto _ : state) {
        FillLinks(names, kFiles);
        CTzL::Position pos;
        benchmark::DoNotOptimize(links.FindByName(names.front(), pos));
    }
    if (links.GetCount() != state.range(0)) state.SkipWithError("links missing");
    state.counters["per_link"] = benchmark::Counter(double(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.SetComplexityN(state.range(0));
    links.RemoveAll();
}

void BM_LinkStore(benchmark::State& state) {
    FillLinks(Names(size_t(state.range(0)), ""), kFiles);
    for (auto _ : state) benchmark::DoNotOptimize(Kb().links->StoreLinkList());
    state.SetComplexityN(state.range(0));
}

void BM_LinkLoad(benchmark::State& state) {
    FillLinks(Names(size_t(state.range(0)), ""), kFiles);
    Kb().links->StoreLinkList();
    for (auto _ : state) {
        Kb().links->RemoveAll();
        benchmark::DoNotOptimize(Kb().links->LoadLinkList());
    }
    state.SetComplexityN(state.range(0));
}

void BM_LinkFind(benchmark::State& state) {
    const auto names = Names(size_t(state.range(0)), "");
    FillLinks(names, kFiles);
    CTzL& links = *Kb().links;
    for (auto _ : state) {
        for (size_t i = 0; i < names.size(); ++i) {
            CTzL::Position pos;
            benchmark::DoNotOptimize(links.FindByName(names[i], pos));
            benchmark::DoNotOptimize(links.FindById(uint32_t(i + 1)));
        }
    }
    state.SetComplexityN(state.range(0));
}

// The whole file through read() into a new buffer of its size; the byte
// count.
size_t ReadFileBytes(const std::string& native, std::string& buffer) {
    buffer = std::string();
    const int fd = ::open(native.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    struct stat st {};
    ::fstat(fd, &st);
    buffer.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (got <= 0) break;
        done += size_t(got);
    }
    ::close(fd);
    return done;
}

constexpr int kLargeLinks = 182000;

std::string BasePath(const char* name) { return tz::NativePath(TzGetApp()->GetTzBaseDir() + name); }

// Stores a link table of kLargeLinks entries and a file table of kFiles
// once.
void StoreLargeTables() {
    static bool stored = false;
    if (stored) return;
    FillLinks(Names(kLargeLinks, ""), kFiles);
    Kb().links->StoreLinkList();
    FillFiles(Names(kFiles, ".htx"));
    Kb().files->StoreFileList();
    stored = true;
}

// Each round empties the table (not timed) and loads "TzL.LL1" of 182,000
// links; "ratio" is the mean load over one read() of the same file into a
// buffer of its size allocated once before (bench::FileReader), both timed
// in this run.
void BM_LinkLoadLarge(benchmark::State& state) {
    StoreLargeTables();
    const bench::FileReader reader(BasePath("TzL.LL1"));
    bench::MeasureRatioPrepared(
        state, [] { Kb().links->RemoveAll(); }, [] { benchmark::DoNotOptimize(Kb().links->LoadLinkList()); },
        [&] { benchmark::DoNotOptimize(reader.Read()); });
    state.counters["links"] = double(Kb().links->GetCount());
    state.counters["file_kb"] = double(reader.Size()) / 1024;
}

// The heap that the loaded link table (182,000 links) and file table
// (10,000 files) hold, each over the size of its file ("mem_ratio" for
// both together, "link_ratio" and "file_ratio" apart).
void BM_TableMemory(benchmark::State& state) {
    StoreLargeTables();
    const double linkFile = double(std::filesystem::file_size(BasePath("TzL.LL1")));
    const double fileFile = double(std::filesystem::file_size(BasePath("TzF.FL1")));
    double linkHeld = 0, fileHeld = 0;
    for (auto _ : state) {
        // Tables of their own, so that no room kept from before is counted.
        const double before = bench::HeapAndMappedInUse();
        auto links = std::make_unique<CTzL>();
        links->LoadLinkList();
        const double between = bench::HeapAndMappedInUse();
        auto files = std::make_unique<CTzF>();
        files->LoadFileList();
        linkHeld = between - before;
        fileHeld = bench::HeapAndMappedInUse() - between;
        if (links->GetCount() != kLargeLinks || files->GetCount() != kFiles) state.SkipWithError("tables not loaded");
    }
    state.counters["link_ratio"] = linkHeld / linkFile;
    state.counters["file_ratio"] = fileHeld / fileFile;
    state.counters["mem_ratio"] = (linkHeld + fileHeld) / (linkFile + fileFile);
}

// ---------------------------------------------------------------- pointer list

// A topic of 20 nodes, each with a title and two text lines; every other
// node points to a node of another topic.
std::string PointerTopic(size_t topic, size_t topics) {
    std::string text;
    for (size_t node = 0; node < 20; ++node) {
        const std::string name = "T" + std::to_string(topic) + "N" + std::to_string(node);
        text += ";start(" + name + ")\r\n;title() Node " + name + "\r\n";
        text += "Some text of the node, with a link to ^" + name + "^ itself.\r\nA second line of text.\r\n";
        if (node % 2 == 0)
            text += ";file() P" + std::to_string((topic + 1) % topics) + ".htx T" + std::to_string((topic + 1) % topics) +
                    "N" + std::to_string(node) + "\r\n";
        text += ";end(" + name + ")\r\n";
    }
    return text;
}

// Writes the topics "P0.htx" ... once and puts them into the file table; the
// native paths of the files.
const std::vector<std::string>& PointerTopics(size_t topics) {
    static std::vector<std::string> natives;
    if (natives.size() == topics) return natives;
    natives.clear();
    CTzF& files = *Kb().files;
    files.RemoveAll();
    const uint16_t dir = uint16_t(Kb().paths->FindDirIndex(Kb().folder));
    for (size_t n = 0; n < topics; ++n) {
        const std::string name = "P" + std::to_string(n) + ".htx";
        natives.push_back(tz::NativePath(Kb().WriteTopic(name, PointerTopic(n, topics))));
        CTzFLE e;
        e.m_strName = name;
        e.m_nDID = dir;
        e.m_cFlag = '3';
        files.AddFile(e);
    }
    return natives;
}

// The lines of the files, each read whole with read() into a new buffer.
size_t CountLines(const std::vector<std::string>& natives) {
    size_t lines = 0;
    std::string buffer;
    for (const std::string& native : natives) {
        ReadFileBytes(native, buffer);
        lines += size_t(std::count(buffer.begin(), buffer.end(), '\n'));
    }
    return lines;
}

// Each round builds the pointer list from the topics and counts their lines;
// the time is the build's, "x_count" the build over the count.
void BM_PointerListBuild(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const auto& natives = PointerTopics(size_t(state.range(0)));
    CTzPList list;
    Clock::duration building{}, counting{};
    size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto start = Clock::now();
        lines = CountLines(natives);
        counting += Clock::now() - start;
        state.ResumeTiming();
        const auto buildStart = Clock::now();
        benchmark::DoNotOptimize(list.BuildList(false));
        building += Clock::now() - buildStart;
    }
    state.counters["pointers"] = double(list.GetCount());
    state.counters["lines"] = double(lines);
    state.counters["x_count"] = double(building.count()) / double(std::max<Clock::rep>(counting.count(), 1));
    list.SetModified(false);
}

BENCHMARK(BM_FileBuild)->Apply(FileSizes);
BENCHMARK(BM_FileStore)->Apply(FileSizes);
BENCHMARK(BM_FileLoad)->Apply(FileSizes);
BENCHMARK(BM_FileFind)->Apply(FileSizes);
BENCHMARK(BM_LinkBuild)->Apply(LinkSizes);
BENCHMARK(BM_LinkAddOneByOne)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(400000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkStore)->Apply(LinkSizes);
BENCHMARK(BM_LinkLoad)->Apply(LinkSizes);
BENCHMARK(BM_LinkFind)->Apply(LinkSizes);
BENCHMARK(BM_LinkLoadLarge)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableMemory)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointerListBuild)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
