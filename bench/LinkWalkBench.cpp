// The link walk of the map and weigh commands on a generated topic: every
// node weighed by its cluster (what Weigh Nodes does), the topic read once.
// The topic has n nodes and e = 3n links: each node links to the next one
// and to two nodes chosen with a fixed seed, so most nodes reach most of the
// topic and one weighing walks about n + e steps.
//
// BM_TopicRead: the topic read into its node list, pointer set and link
// lists. BM_WeighAllNodes: every node weighed; "per_n_n_plus_e_ns" is the
// time over n (n + e), which stays flat when the weighing grows no faster
// than that bound.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "TzLinkWalk.h"
#include "TzTestApp.h"
#include "tz/kb/TzSDoc.h"

namespace {

using tz::topicops::ClusterWeight;
using tz::topicops::TzTopicLinks;

std::string Name(int i) { return "Node " + std::to_string(i); }

// A topic of `nodes` nodes and a few pointers, in memory.
void Generate(CTzSDoc& doc, int nodes) {
    doc.SetTopicPath("C:\\KB1\\Bench\\HTX\\Walk\\Walk.htx");
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> pick(0, nodes - 1);
    for (int i = 0; i < nodes; ++i) {
        doc.Lines().Append(";start(" + Name(i) + ")");
        doc.Lines().Append(";title() Generated node " + std::to_string(i));
        std::string text = "Links: ^" + Name((i + 1) % nodes) + "^ ^" + Name(pick(random)) + "^";
        doc.Lines().Append(text + " ^" + Name(pick(random)) + "^ and ^Pointer " + std::to_string(i % 10) + "^.");
        doc.Lines().Append(";end(" + Name(i) + ")");
    }
    for (int p = 0; p < 10; ++p) {
        doc.Lines().Append(";start(Pointer " + std::to_string(p) + ")");
        doc.Lines().Append(";file() Other.htx Far");
        doc.Lines().Append(";end(Pointer " + std::to_string(p) + ")");
    }
}

void BM_TopicRead(benchmark::State& state) {
    CTzTestApp app;
    CTzSDoc doc;
    Generate(doc, static_cast<int>(state.range(0)));
    size_t nodes = 0;
    for (auto _ : state) {
        TzTopicLinks topic;
        topic.Load(doc);
        nodes = topic.Nodes().size();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_TopicRead)->Arg(1000)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WeighAllNodes(benchmark::State& state) {
    CTzTestApp app;
    CTzSDoc doc;
    const int n = static_cast<int>(state.range(0));
    Generate(doc, n);
    TzTopicLinks topic;
    topic.Load(doc);
    size_t links = 0;
    for (const std::string& node : topic.Nodes()) links += topic.Links(node).size();
    size_t total = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        total = 0;
        for (const std::string& node : topic.Nodes()) total += ClusterWeight(topic, node);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
    }
    state.counters["nodes"] = n;
    state.counters["links"] = static_cast<double>(links);
    state.counters["weight_sum"] = static_cast<double>(total);
    state.counters["per_n_n_plus_e_ns"] = seconds * 1e9 / (double(n) * double(n + links));
}
BENCHMARK(BM_WeighAllNodes)->Arg(1000)->Arg(5000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
