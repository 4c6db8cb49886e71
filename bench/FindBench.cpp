// Finding nodes in a topic document: a node by name in topics of up to 5,000
// nodes, and a node at the end of a chain of up to 100 pointers, each into
// the next topic file. Both report their time per size with the complexity
// fitted as O(n): a find walks the file once, and a chain opens each topic of
// the chain once.
#include <benchmark/benchmark.h>
#include <strings.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

namespace fs = std::filesystem;

constexpr const char* kSeparator = ";===========================\r\n";

class BenchApp : public CTzTestApp {
public:
    BenchApp() {
        m_baseDir = "C:\\KB1\\";
        m_user = &m_ann;
        m_ann.SetName("ann");
    }
    ~BenchApp() override {
        m_paths.reset();
        m_files.reset();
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

// A knowledge base with one subject folder in a temporary folder mapped as
// drive C:, for the whole run.
class FindKb {
public:
    FindKb() : m_root(fs::temp_directory_path() / ("findbench-" + std::to_string(::getpid()))) {
        fs::create_directories(Folder());
        tz::SetDriveMapping('C', m_root.string());
        std::ofstream(m_root / "KB1" / "TzB.PTH", std::ios::binary) << "C:\\KB1\\Garden\\HTX\\Roses\\\r\n";
        m_app = std::make_unique<BenchApp>();
        m_app->WriteProfileString("StartUp", "AutoSave", "FALSE");
        m_app->m_state = std::make_unique<CTzBSelf>();
        m_app->m_files = std::make_unique<CTzF>();
        m_app->m_paths = std::make_unique<CTzD>();
        m_app->m_paths->LoadPathTable();
    }
    ~FindKb() {
        m_app.reset();
        fs::remove_all(m_root);
    }

    // A topic of n nodes with a title and two text lines each.
    std::string MakeTopic(int n) {
        const std::string name = "Find" + std::to_string(n) + ".htx";
        std::ofstream out(Folder() / name, std::ios::binary);
        for (int i = 0; i < n; ++i) {
            const std::string node = "Node" + std::to_string(i);
            out << ";start(" << node << ")\r\n;title() Title of " << node << "\r\nThe text of " << node
                << ".\r\nA second line.\r\n;end(" << node << ")\r\n" << kSeparator;
        }
        return Path(name);
    }

    // n topics whose node "Hop" points at "Hop" of the next topic; the last
    // one's "Hop" has text. Returns the first topic's path.
    std::string MakeChain(int n) {
        for (int i = 0; i < n; ++i) {
            std::ofstream out(Folder() / ChainName(n, i), std::ios::binary);
            out << ";start(Chain)\r\n;title() Chain\r\n;end(Chain)\r\n" << kSeparator << ";start(Hop)\r\n";
            if (i + 1 < n) out << ";file() " << ChainName(n, i + 1) << " Hop\r\n";
            else out << "The end of the chain.\r\n";
            out << ";end(Hop)\r\n" << kSeparator;
        }
        return Path(ChainName(n, 0));
    }

private:
    fs::path Folder() const { return m_root / "KB1" / "Garden" / "HTX" / "Roses"; }
    static std::string Path(const std::string& name) { return "C:\\KB1\\Garden\\HTX\\Roses\\" + name; }
    static std::string ChainName(int n, int i) {
        return "Chain" + std::to_string(n) + "-" + std::to_string(i) + ".htx";
    }

    fs::path m_root;
    std::unique_ptr<BenchApp> m_app;
};

FindKb& Kb() {
    static FindKb kb;
    return kb;
}

void FindNodeByName(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = Kb().MakeTopic(n);
    const std::string last = "node" + std::to_string(n - 1);  // other capitals
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    if (!doc.OnOpenDocument(path)) {
        state.SkipWithError("topic cannot be opened");
        return;
    }
    for (auto _ : state) {
        if (doc.FindNode(&last) == 0) state.SkipWithError("last node not found");
    }
    state.SetComplexityN(n);
}

void FindNodeAcrossAChain(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string first = Kb().MakeChain(n);
    const std::string hop = "Hop";
    CTzSDoc doc;
    doc.SetMode(0, SDOC_MODE_QUIET);
    for (auto _ : state) {
        if (!doc.OnOpenDocument(first) || doc.FindNode(&hop) == 0) state.SkipWithError("end of chain not found");
    }
    state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(FindNodeByName)->Arg(1250)->Arg(2500)->Arg(5000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(FindNodeAcrossAChain)->Arg(25)->Arg(50)->Arg(100)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
