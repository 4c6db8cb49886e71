// The BibTeX import into a new reference file (record length 4,000) of
// 1,000 and 10,000 entries made by tzrefgen's generator (macros, accents,
// crossrefs and long abstracts; kept below the build folder): the whole
// import of a file, from reading it to the index lists rebuilt and the
// keyword tree saved, through the real reference document. Its baseline in
// the same process writes N records of the record length one by one and
// reads them back ("ratio": median import over median baseline). The run at
// 10,000 also reports its time over the time at 1,000 ("x_1k").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchGen.h"
#include "BenchMeasure.h"
#include "TzImport.h"
#include "TzRefDoc.h"
#include "TzRefGen.h"
#include "TzTestApp.h"
#include "tz/core/TzUser.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBibGenVersion = 1;
constexpr uint32_t kRecordLength = 4000;

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "BibImportBench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// Boxes (the closing message) are answered with their default button.
class QuietBoxes : public TzMessageBoxHandler {
public:
    int Show(const std::string&, const std::string&, unsigned style) override { return TzDefaultButton(style); }
};

// The generated file of n entries, made when missing.
std::string BibFile(int n) {
    const fs::path file = bench::CacheDir() / ("bib-v" + std::to_string(kBibGenVersion) + "-n" + std::to_string(n) +
                                               "-s" + std::to_string(bench::kSeed) + ".bib");
    if (fs::exists(file)) return file.string();
    fs::create_directories(file.parent_path());
    const fs::path partial = file.string() + ".part-" + std::to_string(::getpid());
    if (!TzRefGenerateBib({.entries = n, .seed = bench::kSeed}, partial.string())) return {};
    fs::rename(partial, file);
    return file.string();
}

// The application, user and drive C: of the import, in a folder of its own.
struct ImportWorld {
    ImportWorld() {
        App();
        root = bench::CacheDir() / ("bibimport-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "KB1");
        tz::SetDriveMapping('C', root.string());
        user.SetAuthorWord(1);
        app.m_user = &user;
        app.m_baseDir = "C:\\KB1\\";
        app.WriteProfileString("Import", "ShowOnImport", "FALSE");
        app.WriteProfileInt("Import", "MaxRecordSize", int(kRecordLength));
        previous = TzSetMessageBoxHandler(&boxes);
    }
    ~ImportWorld() {
        TzSetMessageBoxHandler(previous);
        tz::SetDriveMapping('C', {});
        fs::remove_all(root);
    }
    // A new, empty reference file and keyword tree.
    void Reset() {
        fs::remove(root / "KB1" / "Refs.Ref");
        fs::remove(root / "KB1" / "Refs.flk");
        std::ofstream(root / "KB1" / "Refs.Ref", std::ios::binary);
    }
    fs::path root;
    CTzTestApp app;
    CTzUser user;
    QuietBoxes boxes;
    TzMessageBoxHandler* previous = nullptr;
};

// Writes n records of the record length one by one, then reads each back.
void WriteAndReadRecords(const std::string& path, int n) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::vector<char> record(kRecordLength, 'r');
    for (int i = 0; i < n; ++i) {
        record[0] = char(i);
        if (::pwrite(fd, record.data(), record.size(), off_t(i) * kRecordLength) != ssize_t(record.size())) break;
    }
    for (int i = 0; i < n; ++i) {
        if (::pread(fd, record.data(), record.size(), off_t(i) * kRecordLength) != ssize_t(record.size())) break;
    }
    benchmark::DoNotOptimize(record.data());
    ::close(fd);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::map<int64_t, double> g_times;

void BM_BibImport(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string bib = BibFile(n);
    if (bib.empty()) {
        state.SkipWithError("no BibTeX file");
        return;
    }
    ImportWorld world;
    std::vector<double> steps;
    int stored = 0;
    for (auto _ : state) {
        world.Reset();
        CTzRefDocument doc;
        doc.m_bAutoDelete = false;
        doc.SetPathName("C:\\KB1\\Refs.Ref", false);
        if (!doc.OnOpenDocument("C:\\KB1\\Refs.Ref")) {
            state.SkipWithError("reference file not opened");
            return;
        }
        bench::ReadWhole(bib);
        CTzImport importer;
        const auto start = std::chrono::steady_clock::now();
        importer.ImportFile(&doc, bib);
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        steps.push_back(seconds);
        stored = doc.GetLastRefNo() - doc.GetFirstRefNo() + 1;
        doc.OnCloseDocument();
    }
    std::vector<double> bases;
    const std::string records = (world.root / "baseline.dat").string();
    for (size_t i = 0; i < std::max<size_t>(steps.size(), 5); ++i) {
        const auto start = std::chrono::steady_clock::now();
        WriteAndReadRecords(records, n);
        bases.push_back(bench::Seconds(start));
    }
    const double step = Median(std::move(steps)), base = Median(std::move(bases));
    state.counters["ratio"] = base > 0 ? step / base : 0;
    state.counters["step_ms"] = step * 1e3;
    state.counters["base_ms"] = base * 1e3;
    state.counters["stored"] = stored;
    g_times[n] = step;
    if (n == 10000 && g_times.count(1000) && g_times[1000] > 0) state.counters["x_1k"] = step / g_times[1000];
}
BENCHMARK(BM_BibImport)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
