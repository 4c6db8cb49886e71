// Finding nodes in a topic document: a node by name in topics of up to 5,000
// nodes, and a node at the end of a chain of up to 100 pointers, each into
// the next topic file. Both report their time per size with the complexity
// fitted as O(n): a find walks the file once, and a chain opens each topic of
// the chain once.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchKb.h"
#include "tz/kb/TzSDoc.h"

namespace {

class FindKb : public BenchKb {
public:
    FindKb() : BenchKb("findbench") {}

    // A topic of n nodes with a title and two text lines each.
    std::string MakeTopic(int n) {
        TzTopicText text;
        for (int i = 0; i < n; ++i) {
            const std::string node = "Node" + std::to_string(i);
            text.Node(node, {TzTopicText::Title("Title of " + node), "The text of " + node + ".", "A second line."});
        }
        return WriteTopic("Find" + std::to_string(n) + ".htx", text);
    }

    // n topics whose node "Hop" points at "Hop" of the next topic; the last
    // one's "Hop" has text. Returns the first topic's path.
    std::string MakeChain(int n) {
        std::string first;
        for (int i = 0; i < n; ++i) {
            TzTopicText text;
            text.Node("Chain", {TzTopicText::Title("Chain")});
            text.Node("Hop", {i + 1 < n ? TzTopicText::FilePointer(ChainName(n, i + 1), "Hop")
                                        : std::string("The end of the chain.")});
            const std::string path = WriteTopic(ChainName(n, i), text);
            if (i == 0) first = path;
        }
        return first;
    }

private:
    static std::string ChainName(int n, int i) {
        return "Chain" + std::to_string(n) + "-" + std::to_string(i) + ".htx";
    }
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
