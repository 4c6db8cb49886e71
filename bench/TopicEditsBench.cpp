// The reorganising topic operations.
//
// ModifyPointers: the pointer rewrite after a file rename (every topic of the
// file table read, the topics holding a pointer to the renamed file saved)
// over a copy of the builders' generated base of 1,000 and 10,000 topics,
// whose file table the table build fills first. "table_ratio" sets the
// rewrite against that table build's time in the same run; the 10,000-topic
// row's "growth" is its time over the 1,000-topic row's.
//
// MoveNode: a node that 25, 100 and 400 topics point to moved between two
// topics (back and forth, each move a row iteration); "per_referrer" is
// the time of a move over its referring topics, flat when the move is
// linear in them (wall time, in seconds: "m" for milliseconds).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchBuild.h"
#include "TzKbBuilder.h"
#include "TzKbTables.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzTablesWorkers.h"
#include "TzTopicEdits.h"
#include "TzWorker.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"

// The table build starts the index build through the plug-in's export when
// the structure changed; it is not part of these rows.
extern "C" int BuildTzBIndex(void*) { return 4; }

namespace {

namespace fs = std::filesystem;

class EditBenchApp : public CTzKbUserApp {
public:
    explicit EditBenchApp(std::string firstPage) : m_firstPage(std::move(firstPage)) {
        WriteProfileString("StartUp", "AutoSave", "FALSE");
        m_options = TZOPT_LAB;
        SetMainFrame(&m_frame);
    }
    ~EditBenchApp() override { SetMainFrame(nullptr); }
    std::string GetFirstPagePath() override { return m_firstPage; }
    bool PostAppCommand(unsigned, intptr_t) override { return true; }

private:
    std::string m_firstPage;
    CTzNullMFrame m_frame;
};

// A copy of the generated base (the rewrite changes its topics) mapped as
// drive C:, with its tables built.
struct CopiedBase {
    explicit CopiedBase(int topics)
        : root(fs::temp_directory_path() / ("topicedits-" + std::to_string(topics) + "-" + std::to_string(::getpid()))),
          previous(tz::DriveMapping('C')) {
        fs::remove_all(root);
        fs::copy(bench::GeneratedBuildersBase(topics), root, fs::copy_options::recursive);
        tz::SetDriveMapping('C', root.string());
        app = std::make_unique<EditBenchApp>(bench::BuildersFirstPage(root));
        app->LoadTables();
        app->MakeLinkTable();
        app->MakePointerList();
    }
    ~CopiedBase() {
        if (app->m_links && app->m_links->IsModified()) app->m_links->StoreLinkList();
        app.reset();
        tz::SetDriveMapping('C', previous);
        std::error_code error;
        fs::remove_all(root, error);
    }
    // The table build's time; negative when it did not complete.
    double BuildTables() {
        TzWorkerBlock block;
        block.Claim();
        TzWork work(block);
        const auto start = std::chrono::steady_clock::now();
        const int result = BldAllTables(work);
        const double seconds = bench::Seconds(start);
        block.Release();
        return result == 0 ? seconds : -1;
    }

    fs::path root;
    std::string previous;
    std::unique_ptr<EditBenchApp> app;
};

double g_rewriteSeconds1k = 0;

void BM_ModifyPointers(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    CopiedBase base(topics);
    const double table = base.BuildTables();
    if (table < 0) {
        state.SkipWithError("the table build did not complete");
        return;
    }
    const std::string oldName = TzKbGenTopicFile(1);
    const std::string newName = "R" + oldName.substr(1);
    CTzSDoc doc;
    double seconds = 0;
    tz::topicops::PointerRewriteCounts counts;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        counts = tz::topicops::RewriteFilePointers(doc, oldName, newName, 0x1F, [](const std::string&) {});
        seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
    }
    if (counts.found == 0 || counts.found != counts.rewritten) state.SkipWithError("pointers not all rewritten");
    if (topics == 1000) g_rewriteSeconds1k = seconds;
    state.counters["topics"] = topics;
    state.counters["found"] = counts.found;
    state.counters["table_ms"] = table * 1e3;
    state.counters["table_ratio"] = seconds / table;
    if (topics == 10000 && g_rewriteSeconds1k > 0) state.counters["growth"] = seconds / g_rewriteSeconds1k;
    state.counters["rss_kb"] = static_cast<double>(bench::PeakRssKb());
}
BENCHMARK(BM_ModifyPointers)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A subject folder with a source topic holding the node, a target topic and
// `referrers` topics that each point to the node.
struct MoveBase {
    explicit MoveBase(int referrers)
        : kb(fs::temp_directory_path() / ("movenode-" + std::to_string(referrers) + "-" + std::to_string(::getpid()))) {
        const std::string folder = kb.AddSubject("Garden", "Roses");
        app.WriteProfileString("StartUp", "AutoSave", "FALSE");
        const std::string separator = ";===========================\r\n";
        kb.WriteTopic(folder, "Src.htx",
                      ";start(Src)\r\n;title() Source\r\n;end(Src)\r\n" + separator +
                          ";start(Mover)\r\n;title() The node that moves\r\nIts text.\r\n;end(Mover)\r\n" + separator);
        kb.WriteTopic(folder, "Dst.htx", ";start(Dst)\r\n;title() Target\r\n;end(Dst)\r\n" + separator);
        for (int i = 0; i < referrers; ++i) {
            const std::string name = "Ref" + std::to_string(i);
            kb.WriteTopic(folder, name + ".htx",
                          ";start(" + name + ")\r\n;title() A referring topic\r\nSee ^To Mover^.\r\n;end(" + name +
                              ")\r\n" + separator + ";start(To Mover)\r\n;file() Src.htx Mover\r\n;end(To Mover)\r\n" +
                              separator);
        }
        app.LoadTables();
        CTzF& files = *app.GetFileTable();
        CTzL& links = app.MakeLinkTable();
        CTzPList& list = app.MakePointerList();
        TzAddLink(links, "Mover", TzAddFile(files, "Src.htx"));
        TzAddFile(files, "Dst.htx");
        for (int i = 0; i < referrers; ++i) TzAddFile(files, "Ref" + std::to_string(i) + ".htx");
        list.BuildList(false);
    }
    // The tables the moves changed are stored, so that no question about
    // saving them is asked when the application goes.
    ~MoveBase() {
        if (app.m_files && app.m_files->IsModified()) app.m_files->StoreFileList();
        if (app.m_links && app.m_links->IsModified()) app.m_links->StoreLinkList();
    }

    TzKbBuilder kb;
    CTzKbUserApp app;
};

void BM_MoveNode(benchmark::State& state) {
    const int referrers = static_cast<int>(state.range(0));
    MoveBase base(referrers);
    CTzSDoc doc;
    bool there = false;
    for (auto _ : state) {
        const bool moved = tz::topicops::MoveNode(doc, "Mover", there ? "Dst.htx" : "Src.htx",
                                                  there ? "Src.htx" : "Dst.htx", false);
        if (!moved) {
            state.SkipWithError(("the move failed: " + doc.GetMessages()).c_str());
            return;
        }
        there = !there;
    }
    // Every referring topic follows the node.
    const std::string expected = std::string(";file() ") + (there ? "Dst.htx" : "Src.htx") + " Mover";
    for (int i = 0; i < referrers; ++i)
        if (base.kb.Read("Garden/HTX/Roses/Ref" + std::to_string(i) + ".htx").find(expected) == std::string::npos) {
            state.SkipWithError("a referring topic was not rewritten");
            return;
        }
    state.counters["referrers"] = referrers;
    state.counters["per_referrer"] =
        benchmark::Counter(static_cast<double>(referrers), benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_MoveNode)->Arg(25)->Arg(100)->Arg(400)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
