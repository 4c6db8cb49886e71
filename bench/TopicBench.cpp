// The topic document on generated topics of 5,000 and 10,000 nodes: opening
// the topic and finding its last node, saving after a change, and, for
// comparison, reading the same bytes from disk. Each reports its time per
// topic size with the complexity fitted as O(n); the ratio of opening or
// saving to reading is the quotient of their times at the same size.
#include <benchmark/benchmark.h>
#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "TzTestApp.h"
#include "tz/TzBSelf.h"
#include "tz/TzD.h"
#include "tz/TzF.h"
#include "tz/TzSDoc.h"
#include "tz/TzUser.h"
#include "tz/platform/PathMap.h"

namespace {

class BenchApp : public CTzTestApp {
public:
    BenchApp() {
        m_baseDir = "C:\\KB1\\";
        m_user = &m_ann;
        m_ann.SetName("ann");
    }
    ~BenchApp() override {
        m_files.reset();
        m_paths.reset();
    }
    CObject* GetComponent(const std::string& name) override {
        return strcasecmp(name.c_str(), "TzBMgr") == 0 ? m_state.get() : nullptr;
    }
    CTzD* GetPathTable() override { return m_paths.get(); }
    CTzF* GetFileTable() override { return m_files.get(); }

    CTzUser m_ann;
    std::unique_ptr<CTzBSelf> m_state;
    std::unique_ptr<CTzF> m_files;
    std::unique_ptr<CTzD> m_paths;
};

// A knowledge base in a temporary folder with one subject folder, for the
// whole run.
class BenchKb {
public:
    BenchKb() {
        m_root = std::filesystem::temp_directory_path() / ("topicbench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "KB1" / "Garden" / "HTX" / "Roses");
        tz::SetDriveMapping('C', m_root.string());
        std::ofstream(m_root / "KB1" / "TzB.PTH", std::ios::binary) << "C:\\KB1\\Garden\\HTX\\Roses\\\r\n";
        m_app = std::make_unique<BenchApp>();
        m_app->WriteProfileString("StartUp", "AutoSave", "FALSE");
        m_app->m_state = std::make_unique<CTzBSelf>();
        m_app->m_files = std::make_unique<CTzF>();
        m_app->m_paths = std::make_unique<CTzD>();
        m_app->m_paths->LoadPathTable();
    }
    ~BenchKb() {
        m_app.reset();
        std::filesystem::remove_all(m_root);
    }

    // A topic of n nodes, each with a title, a date, two text lines and the
    // separator; the file's name tells its size.
    std::string MakeTopic(int n) {
        const std::string name = "Topic" + std::to_string(n) + ".htx";
        std::ofstream out(m_root / "KB1" / "Garden" / "HTX" / "Roses" / name, std::ios::binary);
        for (int i = 0; i < n; ++i) {
            const std::string node = "Node" + std::to_string(i);
            out << ";start(" << node << ")\r\n;title() Title of " << node << "\r\n;cdate:03/05/24\r\n"
                << "The first line of the text of " << node << ".\r\nA second line with ^Node" << (i + 1) % n
                << "^ in it.\r\n;end(" << node << ")\r\n;===========================\r\n";
        }
        return "C:\\KB1\\Garden\\HTX\\Roses\\" + name;
    }
    std::string Native(const std::string& path) const { return tz::NativePath(path); }

private:
    std::filesystem::path m_root;
    std::unique_ptr<BenchApp> m_app;
};

BenchKb& Kb() {
    static BenchKb kb;
    return kb;
}

void OpenAndFindLast(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeTopic(n);
    const std::string last = "Node" + std::to_string(n - 1);
    for (auto _ : state) {
        CTzSDoc doc;
        doc.SetMode(0, SDOC_MODE_QUIET);
        if (!doc.OnOpenDocument(path) || doc.LocateNode(last) == 0) state.SkipWithError("last node not found");
        benchmark::DoNotOptimize(doc.GetCurrentNode());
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
        std::ifstream in(native, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        benchmark::DoNotOptimize(bytes);
    }
    state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(ReadSameBytes)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenAndFindLast)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveAfterChange)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
