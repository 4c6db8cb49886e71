// The topic document on generated topics of 5,000 and 10,000 nodes: opening
// the topic and finding its last node, opening it by its topic name (the
// path table resolves the name once), saving after a change, and, for
// comparison, reading the same bytes from disk with a plain read() loop.
// Each reports its time per topic size with the complexity fitted as O(n).
//
// On the generator's big topics of 1,000, 5,000 and 20,000 nodes (tzkbgen,
// TzKbGen.h): opening the topic and finding its last node with its "ratio"
// to one read() of the same file into a buffer of its size allocated before
// the timing (bench::FileReader), both timed in the same run, and the heap an
// open topic holds with its "mem_ratio" to the file's size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchKb.h"
#include "BenchMeasure.h"
#include "TzKbGen.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"

namespace {

class TopicKb : public BenchKb {
public:
    TopicKb() : BenchKb("topicbench") {}

    // A topic of n nodes, each with a title, a date, two text lines and the
    // separator; the file's name tells its size.
    std::string MakeTopic(int n) {
        TzTopicText text;
        for (int i = 0; i < n; ++i) {
            const std::string node = "Node" + std::to_string(i);
            text.Node(node, {TzTopicText::Title("Title of " + node), ";cdate:03/05/24",
                             "The first line of the text of " + node + ".",
                             "A second line with " + TzTopicText::Link("Node" + std::to_string((i + 1) % n)) +
                                 " in it."});
        }
        return WriteTopic("Topic" + std::to_string(n) + ".htx", text);
    }
    // The generator's topic of n nodes "Node0" to "Node<n-1>".
    std::string MakeBigTopic(int n) {
        return WriteTopicBytes("Big" + std::to_string(n) + ".htx", TzKbGenBigTopic(n, 1));
    }
    std::string Native(const std::string& path) const { return tz::NativePath(path); }
};

TopicKb& Kb() {
    static TopicKb kb;
    return kb;
}

// ---- opening a topic and finding its last node, against a plain read of
// the same bytes

// The bytes of a file with one open, its size from fstat, and a read() loop
// into a buffer of that size: the floor of any open.
size_t ReadIntoSizedBuffer(const std::string& native) {
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st {};
    ::fstat(fd, &st);
    const size_t size = static_cast<size_t>(st.st_size);
    auto buffer = std::make_unique_for_overwrite<char[]>(size + 1);
    size_t done = 0;
    for (ssize_t r; (r = ::read(fd, buffer.get() + done, size + 1 - done)) > 0 && (done += r) <= size;) {}
    ::close(fd);
    benchmark::DoNotOptimize(buffer.get());
    return done;
}

size_t HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool OpenAndFind(const std::string& path, const std::string& last) {
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    return doc.OnOpenDocument(path) && doc.LocateNode(last) != 0;
}

// Seconds per call of fn, over at least `rounds` calls and 0.2 s.
template <class Fn>
double SecondsPerCall(Fn fn, int rounds) {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    int calls = 0;
    while (calls < rounds || Clock::now() - begin < std::chrono::milliseconds(200)) {
        fn();
        ++calls;
    }
    return std::chrono::duration<double>(Clock::now() - begin).count() / calls;
}

void ReadTopicBytes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string native = Kb().Native(Kb().MakeTopic(n));
    for (auto _ : state) benchmark::DoNotOptimize(ReadIntoSizedBuffer(native));
    state.SetComplexityN(n);
}

// Counters: file_bytes; x_read, the time of an open and find over the time of
// ReadIntoSizedBuffer on the same file, both taken here; heap_x_file, the heap
// an open document holds after the find over the file's size.
void OpenAndFindLast(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeTopic(n);
    const std::string native = Kb().Native(path);
    const std::string last = "Node" + std::to_string(n - 1);
    const double fileBytes = static_cast<double>(std::filesystem::file_size(native));
    {
        const size_t before = HeapInUse();
        CTzSDoc doc;
        doc.SetMode(0, SDOC_MODE_QUIET);
        if (!doc.OnOpenDocument(path) || doc.LocateNode(last) == 0) state.SkipWithError("last node not found");
        state.counters["heap_x_file"] = static_cast<double>(HeapInUse() - before) / fileBytes;
    }
    for (auto _ : state) {
        if (!OpenAndFind(path, last)) state.SkipWithError("last node not found");
    }
    const double read = SecondsPerCall([&] { ReadIntoSizedBuffer(native); }, 50);
    const double open = SecondsPerCall([&] { OpenAndFind(path, last); }, 10);
    state.counters["x_read"] = open / read;
    state.counters["file_bytes"] = fileBytes;
    state.SetComplexityN(n);
}

void OpenByTopicName(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Kb().MakeTopic(n);
    const std::string name = "Topic" + std::to_string(n) + ".htx";
    for (auto _ : state) {
        CTzSDoc doc;
        doc.SetMode(0, SDOC_MODE_QUIET);
        if (!doc.OpenTopic(name)) state.SkipWithError("topic not opened");
        benchmark::DoNotOptimize(doc.GetLineCount());
    }
    state.SetComplexityN(n);
}

void SaveAfterChange(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeTopic(n);
    const std::string last = "Node" + std::to_string(n - 1);
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    if (!doc.OnOpenDocument(path) || doc.LocateNode(last) == 0 || !doc.LockThisFile()) {
        state.SkipWithError("topic cannot be locked");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        doc.GetCurrentNode()->SetTitle(last, "Changed title " + std::to_string(++round));
        if (!doc.SaveFile(false)) state.SkipWithError("save failed");
    }
    doc.UnLockThisFile();
    state.SetComplexityN(n);
}

void ReadSameBytes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string native = Kb().Native(Kb().MakeTopic(n));
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::ReadWhole(native));
    }
    state.SetComplexityN(n);
}

void OpenBigTopicFindLast(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeBigTopic(n);
    const std::string native = Kb().Native(path);
    const std::string last = "Node" + std::to_string(n - 1);
    const bench::FileReader reader(native);
    bench::MeasureRatio(
        state,
        [&] {
            CTzSDoc doc;
            doc.SetMode(0, SDOC_MODE_QUIET);
            if (!doc.OnOpenDocument(path) || doc.LocateNode(last) == 0) state.SkipWithError("last node not found");
        },
        [&] { benchmark::DoNotOptimize(reader.Read()); });
    state.SetComplexityN(n);
}

void OpenTopicMemory(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeBigTopic(n);
    const double size = static_cast<double>(std::filesystem::file_size(Kb().Native(path)));
    double held = 0;
    for (auto _ : state) {
        const double before = bench::HeapInUse();
        CTzSDoc doc;
        doc.SetMode(0, SDOC_MODE_QUIET);
        if (!doc.OnOpenDocument(path)) state.SkipWithError("topic not opened");
        held = bench::HeapInUse() - before;
    }
    state.counters["mem_ratio"] = held / size;
    state.counters["file_kb"] = size / 1024;
}

}  // namespace

BENCHMARK(OpenBigTopicFindLast)->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpenTopicMemory)->Arg(1000)->Arg(5000)->Arg(20000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadSameBytes)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadTopicBytes)->Arg(1000)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAndFindLast)->Arg(1000)->Arg(5000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenByTopicName)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAfterChange)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
