// The thinking worker's phrase pass over the builders' generated base of
// 1,000 and 10,000 topics, its tables built first as the table builder's
// worker builds them. The phrase "Topic 001" names 100 topics' first nodes
// at either size.
//
// BM_ThinkSearch: the search alone (the node list and the pointer list of
// the phrase), set against grep -rFil for the same phrase over the same
// folder ("ratio"). BM_ThinkPass: a whole pass, the report, the pointers and
// the report node written into the reference topic. The rows of the two
// sizes give the growth from 1,000 to 10,000 topics.
//
// BM_NodeThinking: a node pass over a node of 10 or 50 keywords.
//
// The pass writes into the base, so it runs on a working copy: the topics
// hard-linked (never written), the tables and path files copied, and the
// subject "Thk"/"Abt" of the reference topics added to the path table.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchBuild.h"
#include "TzKbTestApp.h"
#include "TzNullFrame.h"
#include "TzTablesWorkers.h"
#include "TzThinkCore.h"
#include "TzWorker.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PathMap.h"

// The table build starts the index build through the plug-in's export when
// the structure changed; it is not part of this bench.
extern "C" int BuildTzBIndex(void*) { return 4; }

namespace {

namespace fs = std::filesystem;

constexpr const char* kPhrase = "Topic 001";

class ThinkBenchApp : public CTzKbUserApp {
public:
    explicit ThinkBenchApp(std::string firstPage) : m_firstPage(std::move(firstPage)) {
        WriteProfileString("StartUp", "AutoSave", "FALSE");
        m_options = TZOPT_LAB;
        m_ann.SetNDocOpt(0xFFFFFFFF, 0x1000000 | 0x2000000);
        SetMainFrame(&m_frame);
    }
    ~ThinkBenchApp() override { SetMainFrame(nullptr); }
    std::string GetFirstPagePath() override { return m_firstPage; }
    bool PostAppCommand(unsigned, intptr_t) override { return true; }
    void GetDateTimeText(std::string& text) override { text = "12/15/26 06:00"; }

private:
    std::string m_firstPage;
    CTzNullMFrame m_frame;
};

// The working copy of the generated base: topic files hard-linked, every
// other file copied, "Thk\HTX\Abt\" appended to the path table.
fs::path WorkingCopy(int topics) {
    const fs::path source = bench::GeneratedBuildersBase(topics) / "KB1";
    const fs::path root = bench::CacheDir() / ("think-t" + std::to_string(topics));
    fs::remove_all(root);
    // The files at the top of KB1 may come before any of its folders.
    fs::create_directories(root / "KB1");
    for (const auto& e : fs::recursive_directory_iterator(source)) {
        const fs::path target = root / "KB1" / fs::relative(e.path(), source);
        if (e.is_directory()) {
            fs::create_directories(target);
        } else if (e.path().extension() == ".htx" || e.path().extension() == ".top") {
            fs::create_hard_link(e.path(), target);
        } else {
            fs::copy_file(e.path(), target);
        }
    }
    fs::create_directories(root / "KB1" / "Thk" / "HTX" / "Abt");
    std::ofstream(root / "KB1" / "TzB.PTH", std::ios::binary | std::ios::app) << "C:\\KB1\\Thk\\HTX\\Abt\\\r\n";
    return root;
}

struct Base {
    explicit Base(int topics) : root(WorkingCopy(topics)), previous(tz::DriveMapping('C')) {
        tz::SetDriveMapping('C', root.string());
        std::string group;
        for (const auto& e : fs::directory_iterator(root / "KB1"))
            if (e.is_directory() && fs::exists(e.path() / "HTX" / e.path().filename() / "Home.top"))
                group = e.path().filename().string();
        app = std::make_unique<ThinkBenchApp>("C:\\KB1\\" + group + "\\HTX\\" + group + "\\Home.top");
        app->LoadTables();
        app->MakeLinkTable();
        app->MakePointerList();
        TzWorkerBlock block;
        block.Claim();
        TzWork work(block);
        built = BldAllTables(work) == 0;
        block.Release();
        app->m_options = 0;
    }
    ~Base() {
        app.reset();
        tz::SetDriveMapping('C', previous);
        fs::remove_all(root);
    }
    TzThinkCriteria Criteria() const {
        TzThinkCriteria c;
        c.securityLevel = 1;
        c.scope = 1;
        c.phrase = kPhrase;
        c.reference = "Thk00001";
        return c;
    }

    fs::path root;
    std::string previous;
    std::unique_ptr<ThinkBenchApp> app;
    bool built = false;
};

void BM_ThinkSearch(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    Base base(topics);
    if (!base.built) {
        state.SkipWithError("the table build did not complete");
        return;
    }
    const double grep = bench::ProgramMedianSeconds({"grep", "-rFil", "--", kPhrase, (base.root / "KB1").string()}, 5);
    size_t nodes = 0, pointers = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CTzNetMsg request;
        request.m_nType = NETMSG_EXTENDED | (1u << 16) | (1u << 24);
        request.m_strText = kPhrase;
        request.m_List2 = {"", "", ""};
        CTzStatPak counters;
        base.app->GetLinkTable()->GetNodeList(&request, &counters);
        nodes = request.m_List1.size();
        TzSortListLines(request.m_List1);
        request.m_List1.clear();
        base.app->m_plist->GetPointerList(&request, &counters);
        pointers = request.m_List1.size();
        TzSortListLines(request.m_List1);
        seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
    }
    bench::ReportAgainstGrep(state, seconds, grep);
    state.counters["topics"] = topics;
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["pointers"] = static_cast<double>(pointers);
}
BENCHMARK(BM_ThinkSearch)->Arg(1000)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ThinkPass(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    Base base(topics);
    if (!base.built || !TzPrepareReference(*base.app, "Thk00001", true)) {
        state.SkipWithError("the base or the reference topic could not be made");
        return;
    }
    TzThinker thinker(base.app.get());
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        thinker.ClearBuffers();
        thinker.ThinkAbout(base.Criteria(), nullptr);
        state.SetIterationTime(bench::Seconds(start));
    }
    state.counters["topics"] = topics;
    state.counters["report_kb"] = static_cast<double>(thinker.Report().size()) / 1024;
    state.counters["rss_kb"] = static_cast<double>(bench::PeakRssKb());
}
BENCHMARK(BM_ThinkPass)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Node thinking: a node of K distinct keywords (none of them a stop word),
// each thought about and weighed in turn; the time per keyword should stay
// flat as K grows ("per_keyword_ms").
void BM_NodeThinking(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    const int keywords = static_cast<int>(state.range(1));
    Base base(topics);
    if (!base.built || !TzPrepareReference(*base.app, "Thk00001", true)) {
        state.SkipWithError("the base or the reference topic could not be made");
        return;
    }
    TzThinkCriteria c = base.Criteria();
    c.flags = THINK_NODE_MODE;
    c.nodeName = "Bench node";
    for (int k = 0; k < keywords; ++k) {
        std::string word = "kw";
        for (int n = k; n >= 0; n = n / 26 - 1) word += char('a' + n % 26);
        c.nodeText += word + (k % 8 == 7 ? "\r\n" : " ");
    }
    c.nodeText += "\r\n";
    TzThinker thinker(base.app.get());
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        thinker.ClearBuffers();
        thinker.Thinking(c, nullptr);
        seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
    }
    state.counters["topics"] = topics;
    state.counters["keywords"] = keywords;
    state.counters["per_keyword_ms"] = seconds * 1000 / keywords;
}
BENCHMARK(BM_NodeThinking)
    ->Args({1000, 10})
    ->Args({1000, 50})
    ->Args({10000, 10})
    ->Args({10000, 50})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
