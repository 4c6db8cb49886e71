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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "LabBench.h"
#include "tz/kb/TzEList.h"

namespace {

using namespace labbench;

// Raised whenever the made base changes.
constexpr int kLabBaseVersion = 2;
// The walks' topics, in a subject of their own.
constexpr int kLinkedNodes = 500;
const char* const kLinksTopic = "Links.htx";
const char* const kLinksNode = "Many";
constexpr int kWalkSizes[] = {1000, 5000};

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

// The base of this many topics (holding KB1/), made when missing, with the
// walks' subject.
fs::path LabBase(int topics) {
    return CachedBase("lab-v" + std::to_string(kLabBaseVersion) + "-t" + std::to_string(topics),
                      [topics](const fs::path& partial) {
                          int subjects = 0;
                          std::string pathTable = WriteLabTopics(partial, topics, subjects);
                          pathTable += "C:\\KB1\\Lab\\HTX\\Walk\\\r\n";
                          const fs::path walk = partial / "KB1" / "Lab" / "HTX" / "Walk";
                          fs::create_directories(walk);
                          WriteFile(walk / kLinksTopic, LinksTopicBytes(topics));
                          for (int nodes : kWalkSizes) WriteFile(walk / WalkTopicName(nodes), WalkTopicBytes(nodes));
                          WriteFile(partial / "KB1" / "TzB.PTH", pathTable);
                      });
}

LabKb& Kb() {
    static auto* kb = new LabKb(LabBase);  // left to the process's end, with Qt's objects
    return *kb;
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
