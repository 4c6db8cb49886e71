// The lab's topic checks on a knowledge base of 1,000 and 10,000 topics made
// for this bench (kept below the build folder, like the generated bases), on
// the lab view offscreen, as its commands run them:
// - contents: the contents report's summary row (DisplayTopicContents with a
//   statistics collector) for every topic of the largest subject, which
//   holds a tenth of the topics. "per_topic_us" is the time per topic; at
//   10,000 "linear" is that time over the time per topic at 1,000 (1 when
//   the report is linear in the subject's size);
// - other references: HasOtherTopicReferences for the node "Hub" of one
//   topic, which fifty other topics point to and link to, on a pointer list
//   built during the run (the time should stay within 200 ms);
// - logs: Examine Logs, phrase lines of a month of daily logs of 10 MB each
//   from its first day, against `grep -c` of the phrase over the same files
//   ("ratio" is the lab's time over grep's).
// - reference count: Check Reference Count on the hub (its own topic's
//   references and those of the fifty topics that point to it), at most
//   200 ms; at 10,000 "growth" is the time over the time at 1,000 (at most
//   13);
// - weigh linked nodes: Weigh Linked Nodes on a node of 500 links, each
//   naming a file pointer to the first node of another topic, at most 1 s;
//   "growth" as above;
// - weigh nodes: Weigh Nodes through the lab command on a generated topic of
//   1,000 and 5,000 nodes n with e = 3n links (each node links to the next
//   one and to two chosen with a fixed seed, so most nodes reach most of the
//   topic); "per_n_n_plus_e_ns" is the time over n (n + e), which stays flat
//   when the weighing grows no faster than that bound.
// "rss_kb" is the bench's peak resident size.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchBuild.h"
#include "TzKbTestApp.h"
#include "TzLabV.h"
#include "TzQtTestApp.h"
#include "tz/core/TzRACF.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/gui/View.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/TzMFrameWnd.h"

// The lab plug-in's export, built into this bench.
extern "C" int GetTzBLab(void* arg);

namespace {

namespace fs = std::filesystem;

// Raised whenever the made base changes.
constexpr int kLabBaseVersion = 2;
constexpr int kReferringTopics = 50;
constexpr int kTopicsPerSubject = 100;
const char* const kHubTopic = "Target.htx";
const char* const kHub = "Hub";
// The walks' topics, in a subject of their own.
constexpr int kLinkedNodes = 500;
const char* const kLinksTopic = "Links.htx";
const char* const kLinksNode = "Many";
constexpr int kWalkSizes[] = {1000, 5000};

std::string TopicName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "T%05d.htx", n);
    return name;
}
std::string NodeName(int n, int k) {
    char name[32];
    std::snprintf(name, sizeof name, "N%05d-%d", n, k);
    return name;
}

// A topic of three text nodes linking each other and two pointers to the
// first nodes of other topics (one of them named in the first node's text);
// a referring topic also points to the hub and links to it.
std::string TopicBytes(int n, int topics, bool referring) {
    const int a = (n * 7 + 3) % topics, b = (n * 13 + 11) % topics;
    std::string t;
    auto line = [&](const std::string& text) { t += text + "\r\n"; };
    line(";start(" + NodeName(n, 0) + ")");
    line(";title() Topic " + std::to_string(n));
    line("Notes on ^" + NodeName(n, 1) + "^ and ^" + NodeName(n, 2) + "^, see ^" + NodeName(a, 0) + "^." +
         (referring ? " Also ^" + std::string(kHub) + "^." : ""));
    line("Some plain text of the topic that every pass reads through.");
    line(";end(" + NodeName(n, 0) + ")");
    for (int k = 1; k <= 2; ++k) {
        line(";start(" + NodeName(n, k) + ")");
        line("Text of node " + std::to_string(k) + " with a link back to ^" + NodeName(n, 0) + "^.");
        line(";end(" + NodeName(n, k) + ")");
    }
    for (int target : {a, b}) {
        line(";start(" + NodeName(target, 0) + ")");
        line(";file() " + TopicName(target) + " " + NodeName(target, 0));
        line(";end(" + NodeName(target, 0) + ")");
    }
    if (referring) {
        line(";start(" + std::string(kHub) + ")");
        line(";file() " + std::string(kHubTopic) + " " + kHub);
        line(";end(" + std::string(kHub) + ")");
    }
    return t;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A node of kLinkedNodes links, each naming a file pointer to the first node
// of another topic of the base.
std::string LinksTopicBytes(int topics) {
    std::string links, pointers;
    for (int i = 0; i < kLinkedNodes; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "L%03d", i);
        const int target = int(int64_t(i) * topics / kLinkedNodes);
        links += std::string("^") + name + "^" + (i % 10 == 9 ? "\r\n" : " ");
        pointers += std::string(";start(") + name + ")\r\n;file() " + TopicName(target) + " " + NodeName(target, 0) +
                    "\r\n;end(" + name + ")\r\n";
    }
    return std::string(";start(") + kLinksNode + ")\r\n;title() Many links\r\n" + links + ";end(" + kLinksNode +
           ")\r\n" + pointers;
}

std::string WalkTopicName(int nodes) { return "W" + std::to_string(nodes) + ".htx"; }
std::string WalkNode(int i) { return "Node " + std::to_string(i); }

// A topic of `nodes` nodes, each linking to the next one and to two chosen
// with a fixed seed, and to one of ten pointers.
std::string WalkTopicBytes(int nodes) {
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> pick(0, nodes - 1);
    std::string t = ";start(Walk)\r\n;title() Walk\r\nFirst: ^Node 0^.\r\n;end(Walk)\r\n";
    for (int i = 0; i < nodes; ++i) {
        t += ";start(" + WalkNode(i) + ")\r\n";
        t += "Links: ^" + WalkNode((i + 1) % nodes) + "^ ^" + WalkNode(pick(random)) + "^ ^" + WalkNode(pick(random)) +
             "^ and ^Pointer " + std::to_string(i % 10) + "^.\r\n";
        t += ";end(" + WalkNode(i) + ")\r\n";
    }
    for (int p = 0; p < 10; ++p)
        t += ";start(Pointer " + std::to_string(p) + ")\r\n;file() " + TopicName(p) + " " + NodeName(p, 0) +
             "\r\n;end(Pointer " + std::to_string(p) + ")\r\n";
    return t;
}

// The base of this many topics (holding KB1/), made when missing: subject
// S000 holds a tenth of the topics and the hub topic, the others a hundred
// each; the referring topics are spread over the subjects.
fs::path LabBase(int topics) {
    const fs::path root = bench::CacheDir() / ("lab-v" + std::to_string(kLabBaseVersion) + "-t" + std::to_string(topics));
    if (fs::exists(root / "KB1" / "TzB.PTH")) return root;
    const fs::path partial = root.string() + ".part-" + std::to_string(::getpid());
    fs::remove_all(partial);
    const int largest = topics / 10;
    const int subjects = 1 + (topics - largest + kTopicsPerSubject - 1) / kTopicsPerSubject;
    std::string pathTable;
    for (int s = 0; s < subjects; ++s) {
        char subject[16];
        std::snprintf(subject, sizeof subject, "S%03d", s);
        fs::create_directories(partial / "KB1" / "Lab" / "HTX" / subject);
        pathTable += std::string("C:\\KB1\\Lab\\HTX\\") + subject + "\\\r\n";
    }
    pathTable += "C:\\KB1\\Lab\\HTX\\Walk\\\r\n";
    fs::create_directories(partial / "KB1" / "Lab" / "HTX" / "Walk");
    WriteFile(partial / "KB1" / "Lab" / "HTX" / "Walk" / kLinksTopic, LinksTopicBytes(topics));
    for (int nodes : kWalkSizes) WriteFile(partial / "KB1" / "Lab" / "HTX" / "Walk" / WalkTopicName(nodes), WalkTopicBytes(nodes));
    WriteFile(partial / "KB1" / "TzB.PTH", pathTable);
    const int referEvery = topics / kReferringTopics;
    for (int n = 0; n < topics; ++n) {
        const int s = n < largest ? 0 : 1 + (n - largest) / kTopicsPerSubject;
        char subject[16];
        std::snprintf(subject, sizeof subject, "S%03d", s);
        WriteFile(partial / "KB1" / "Lab" / "HTX" / subject / TopicName(n),
                  TopicBytes(n, topics, n % referEvery == referEvery / 2));
    }
    WriteFile(partial / "KB1" / "Lab" / "HTX" / "S000" / kHubTopic,
              ";start(Target)\r\n;title() The hub's topic\r\nSee ^Hub^.\r\n;end(Target)\r\n"
              ";start(Hub)\r\nThe node the other topics point to.\r\n;end(Hub)\r\n");
    fs::remove_all(root);
    fs::rename(partial, root);
    return root;
}

// The application over the base: tables, the access-control component and
// the pointer list; the lab plug-in is built in.
class LabBenchApp : public CTzKbUserApp {
public:
    LabBenchApp() { m_mgr = std::make_unique<CTzTaskMgr>(); }
    ~LabBenchApp() override {
        if (m_mgr) m_mgr->StopThreads();
    }
    CTzTaskMgr* GetTaskMgr() override { return m_mgr.get(); }
    CTzTaskMgr* GetTMgr() override { return m_mgr.get(); }
    int RemoveThread(CTzTask* task) override { return m_mgr->RemoveThread(task); }
    void AddThread(CTzTask* task, bool ordinary) override { m_mgr->AddThread(task, ordinary); }
    CObject* GetComponent(const std::string& name) override {
        if (name == "TzRacf") return &m_racf;
        return CTzKbUserApp::GetComponent(name);
    }
    int CallDll(const std::string& plugin, const std::string& exportName, void* arg) override {
        return plugin == "TzBDLL14" && exportName == "GetTzBLab" ? GetTzBLab(arg) : 0;
    }

private:
    std::unique_ptr<CTzTaskMgr> m_mgr;
    CTzRACF m_racf;
};

class CTzLabBenchPage : public CView {
    TZ_DECLARE_DYNCREATE(CTzLabBenchPage)
};
TZ_IMPLEMENT_DYNCREATE(CTzLabBenchPage, CView)

class LabBenchFrame : public CTzMFrameWnd {
public:
    const CRuntimeClass* GetNodeViewClass() override { return TZ_RUNTIME_CLASS(CTzLabBenchPage); }
};

// The lab view on the hub topic of a base, with its tables; one at a time.
class LabKb {
public:
    bool Use(int topics) {
        if (m_topics == topics && m_lab) return true;
        Close();
        TzTestQApp();
        m_root = LabBase(topics);
        tz::SetDriveMapping('C', m_root.string());
        m_app = std::make_unique<LabBenchApp>();
        m_app->WriteProfileString("StartUp", "AutoSave", "FALSE");
        if (m_app->LoadTables() != 1) return false;
        m_app->m_paths->SavePathTable();
        m_app->m_paths->ValidatePathTable();
        m_app->MakeLinkTable();
        m_app->MakePointerList();
        if (!fs::exists(m_root / "KB1" / "TzF.FL1") || !fs::exists(m_root / "KB1" / "TzL.LL1"))
            if (!bench::RebuildTables(*m_app->m_paths, *m_app->m_files, *m_app->m_links)) return false;
        m_app->m_files->RemoveAll();
        m_app->m_links->RemoveAll();
        if (!m_app->m_files->LoadFileList() || !m_app->m_links->LoadLinkList()) return false;

        m_frame = new LabBenchFrame;
        if (!m_frame->LoadFrame(128, 0x00CF8000)) return false;
        AfxSetMainWnd(m_frame);
        m_app->SetMainFrame(m_frame);
        if (!PageTemplate()->OpenDocumentFile("C:\\KB1\\Lab\\HTX\\S000\\" + std::string(kHubTopic))) return false;
        if (GetTzBLab(&m_lab) != 10 || !m_lab) return false;
        m_lab->SetLabOptions(~0u, 0);
        m_topics = topics;
        return true;
    }
    ~LabKb() { Close(); }

    CTzLabV& Lab() { return *m_lab; }
    CTzSDoc& Doc() { return *m_lab->GetSDoc(); }
    CTzPList& PointerList() { return *m_app->m_plist; }
    // The names of the topics of the subject with the most topics.
    std::vector<std::string> LargestSubject() {
        std::map<int, std::vector<std::string>> byDir;
        CTzF& files = *m_app->m_files;
        for (int i = 0; i < files.GetCount(); ++i) byDir[files.GetFileAt(i)->m_nDID].push_back(files.GetFileAt(i)->m_strName);
        std::vector<std::string> largest;
        for (auto& [dir, names] : byDir)
            if (names.size() > largest.size()) largest = names;
        return largest;
    }

private:
    CDocTemplate* PageTemplate() {
        static CDocTemplate* tmpl = nullptr;
        if (!tmpl)
            tmpl = AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(
                129, "\nTopic\nKnowledge Base Entry\nKnowledge Base Entry (*.TOP)\n.TOP\nWinTzB.Entry\nWinTzB Entry",
                m_frame->GetNodeDocClass(), m_frame->GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzLabBenchPage)));
        return tmpl;
    }
    void Close() {
        if (!m_app) return;
        AfxGetDocManager()->CloseAllDocuments();
        if (m_frame) m_frame->SendMessage(WM_CLOSE);
        m_app->SetMainFrame(nullptr);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_app->m_plist && m_app->m_plist->IsModified()) m_app->m_plist->SaveModified();
        if (m_app->m_links && m_app->m_links->IsModified()) m_app->m_links->StoreLinkList();
        if (m_app->m_files && m_app->m_files->IsModified()) m_app->m_files->StoreFileList();
        m_app.reset();
        m_frame = nullptr;
        m_lab = nullptr;
        m_topics = 0;
    }

    QApplication* m_qt = TzTestQApp();  // before the loop
    TzQtUiLoop m_loop;
    fs::path m_root;
    int m_topics = 0;
    std::unique_ptr<LabBenchApp> m_app;
    LabBenchFrame* m_frame = nullptr;
    CTzLabV* m_lab = nullptr;
};

LabKb& Kb() {
    static auto* kb = new LabKb;  // left to the process's end, with Qt's objects
    return *kb;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::map<int64_t, double> g_perTopic;

void BM_ContentsOfTheLargestSubject(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    if (!Kb().Use(topics)) {
        state.SkipWithError("the lab view did not start");
        return;
    }
    const std::vector<std::string> subject = Kb().LargestSubject();
    std::vector<double> times;
    size_t nodes = 0;
    for (auto _ : state) {
        CTzStatPak stats;
        for (const char* key : {"TextLen", "#Nodes", "#Links", "#Pts", "Missing", "non Grp", "non Sub", "Bad Ptr"})
            stats.AddKey(key);
        Kb().Lab().BeginReport();
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& topic : subject) {
            if (!Kb().Doc().ChangeFile(topic, std::string())) continue;
            Kb().Lab().DisplayTopicContents(true, false, &stats);
        }
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        nodes = stats.GetCount("#Nodes");
    }
    const double perTopic = subject.empty() ? 0 : Median(times) / double(subject.size());
    g_perTopic[topics] = perTopic;
    state.counters["subject_topics"] = double(subject.size());
    state.counters["nodes"] = double(nodes);
    state.counters["per_topic_us"] = perTopic * 1e6;
    if (topics == 10000 && g_perTopic.count(1000) && g_perTopic[1000] > 0)
        state.counters["linear"] = perTopic / g_perTopic[1000];
    state.counters["rss_kb"] = double(bench::PeakRssKb());
}
BENCHMARK(BM_ContentsOfTheLargestSubject)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_OtherTopicReferences(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    if (!Kb().Use(topics)) {
        state.SkipWithError("the lab view did not start");
        return;
    }
    // A list built during this run, after the lab saw the loaded one.
    if (!Kb().PointerList().BuildList(false)) {
        state.SkipWithError("no pointer list");
        return;
    }
    int entries = 0;  // the pointer list's entries of the hub's name
    CTzEList::Position pos;
    for (CTzItem* entry = Kb().PointerList().FindNearest(kHub, pos); entry && entry->m_strKey == kHub;
         entry = pos ? Kb().PointerList().GetNext(pos) : nullptr)
        ++entries;
    state.counters["pointer_entries"] = entries;
    Kb().Lab().SetLabOptions(~0u, LABOPT_DETAIL);
    bool referred = false;
    for (auto _ : state) {
        Kb().Lab().BeginReport();
        Kb().Doc().ChangeFile(kHubTopic, kHub);
        Kb().Doc().LocateNode(kHub);
        const auto start = std::chrono::steady_clock::now();
        referred = Kb().Lab().HasOtherTopicReferences();
        state.SetIterationTime(bench::Seconds(start));
    }
    Kb().Lab().SetLabOptions(~0u, 0);
    // "There are 50 references to 'Hub' from other Topics."
    const std::string& screen = Kb().Lab().ScreenText();
    const size_t at = screen.find("There are ");
    state.counters["references"] = at == std::string::npos ? -1 : std::atof(screen.c_str() + at + 10);
    state.counters["referred"] = referred ? 1 : 0;
    state.counters["rss_kb"] = double(bench::PeakRssKb());
}
BENCHMARK(BM_OtherTopicReferences)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- walks

std::map<std::string, std::map<int64_t, double>> g_growth;

// "growth": at 10,000 topics, the time over the time at 1,000.
void ReportGrowth(benchmark::State& state, const std::string& row, int topics, double seconds) {
    g_growth[row][topics] = seconds;
    if (topics == 10000 && g_growth[row].count(1000) && g_growth[row][1000] > 0)
        state.counters["growth"] = seconds / g_growth[row][1000];
}

void BM_CheckReferenceCount(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    if (!Kb().Use(topics)) {
        state.SkipWithError("the lab view did not start");
        return;
    }
    // A list built during this run holds the referring topics' pointers.
    if (!Kb().PointerList().BuildList(false)) {
        state.SkipWithError("no pointer list");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        Kb().Doc().ChangeFile(kHubTopic, kHub);
        Kb().Doc().LocateNode(kHub);
        const auto start = std::chrono::steady_clock::now();
        Kb().Lab().CheckReferenceCount();
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    Kb().Lab().SetLabOptions(~0u, 0);
    // "There are 50 references to 'Hub' from other Topics."
    const std::string& screen = Kb().Lab().ScreenText();
    const size_t at = screen.find("There are ", screen.find("from '"));
    state.counters["other_references"] = at == std::string::npos ? -1 : std::atof(screen.c_str() + at + 10);
    ReportGrowth(state, "references", topics, Median(times));
    state.counters["rss_kb"] = double(bench::PeakRssKb());
}
BENCHMARK(BM_CheckReferenceCount)->Arg(1000)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WeighLinkedNodes(benchmark::State& state) {
    const int topics = static_cast<int>(state.range(0));
    if (!Kb().Use(topics)) {
        state.SkipWithError("the lab view did not start");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        if (!Kb().Doc().ChangeFileNode(kLinksTopic, kLinksNode)) {
            state.SkipWithError("no node of many links");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        Kb().Lab().WeighLinkedNodes();
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    // "Total ClusterNode count for Many is %d"
    const std::string& screen = Kb().Lab().ScreenText();
    const size_t at = screen.find("Total ClusterNode count for ");
    const size_t is = at == std::string::npos ? at : screen.find(" is ", at);
    state.counters["links"] = kLinkedNodes;
    state.counters["total_weight"] = is == std::string::npos ? -1 : std::atof(screen.c_str() + is + 4);
    ReportGrowth(state, "linked", topics, Median(times));
    state.counters["rss_kb"] = double(bench::PeakRssKb());
}
BENCHMARK(BM_WeighLinkedNodes)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WeighNodesOfAGeneratedTopic(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    if (!Kb().Use(1000)) {
        state.SkipWithError("the lab view did not start");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        if (!Kb().Doc().ChangeFileNode(WalkTopicName(nodes), WalkNode(0))) {
            state.SkipWithError("no generated topic");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        Kb().Lab().RunCommand(33278);
        seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
    }
    const double links = 4.0 * nodes + 1;  // three node links and a pointer link per node, and the title's
    state.counters["nodes"] = nodes;
    state.counters["links"] = links;
    state.counters["per_n_n_plus_e_ns"] = seconds * 1e9 / (double(nodes) * (double(nodes) + links));
    const std::string& screen = Kb().Lab().ScreenText();
    state.counters["weight_lines"] = double(std::count(screen.begin(), screen.end(), '['));
    state.counters["rss_kb"] = double(bench::PeakRssKb());
}
BENCHMARK(BM_WeighNodesOfAGeneratedTopic)->Arg(1000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- logs

constexpr size_t kLogBytes = 10u << 20;
const char* const kPhrase = "VAS999 harbour lantern";

// Thirty-one daily logs "KB2612dd.Log" of 10 MB each; every 500th line
// holds the phrase, every 3,000th a start without an end before it.
fs::path LogMonth() {
    const fs::path dir = bench::CacheDir() / "lab-logs-v1";
    if (fs::exists(dir / "KB261231.Log")) return dir;
    const fs::path partial = dir.string() + ".part-" + std::to_string(::getpid());
    fs::remove_all(partial);
    fs::create_directories(partial);
    for (int day = 1; day <= 31; ++day) {
        char name[32];
        std::snprintf(name, sizeof name, "KB2612%.2d.Log", day);
        std::string bytes;
        bytes.reserve(kLogBytes + 200);
        for (int n = 0; bytes.size() < kLogBytes; ++n) {
            char line[160];
            const char* text = n % 500 == 7     ? kPhrase
                               : n % 3000 == 11 ? "TzS101 Knowledge base started."
                               : n % 3 == 0     ? "DIS130 ReplaceNetFile [42] 'Roses.htx Roses'"
                               : n % 3 == 1     ? "KYS124 File 'Garden.top' requested with Read For Update."
                                                : "SBX131 Session task waiting for the next request.";
            std::snprintf(line, sizeof line, "%.2d:%.2d:%.2d %6d %s\r\n", n / 3600 % 24, n / 60 % 60, n % 60, n, text);
            bytes += line;
        }
        WriteFile(partial / name, bytes);
    }
    fs::remove_all(dir);
    fs::rename(partial, dir);
    return dir;
}

void BM_ExamineLogsOfAMonth(benchmark::State& state) {
    if (!Kb().Use(1000)) {
        state.SkipWithError("the lab view did not start");
        return;
    }
    const fs::path dir = LogMonth();
    std::vector<std::string> grep = {"grep", "-cF", "--", kPhrase};
    for (int day = 1; day <= 31; ++day) {
        char name[32];
        std::snprintf(name, sizeof name, "KB2612%.2d.Log", day);
        grep.push_back((dir / name).string());
    }
    Kb().Lab().SetLabOptions(~0u, LABOPT_MONTH | LABOPT_PHRASE);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Kb().Lab().ExamineLogFiles((dir / "KB261201.Log").string(), kPhrase);
        const double seconds = bench::Seconds(start);
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    Kb().Lab().SetLabOptions(~0u, 0);
    const double grepSeconds = bench::ProgramMedianSeconds(grep, 3);
    bench::ReportAgainstGrep(state, Median(times), grepSeconds);
    state.counters["log_mb"] = 31.0 * double(kLogBytes) / double(1u << 20);
}
BENCHMARK(BM_ExamineLogsOfAMonth)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
