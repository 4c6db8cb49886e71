// The link walk over a topic read once: what the walk meets and the cluster
// weight, on pictures filled by hand and on a topic document in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TzLinkWalk.h"
#include "TzTestApp.h"
#include "tz/kb/TzSDoc.h"

namespace {

using tz::topicops::ClusterWeight;
using tz::topicops::TzTopicLinks;
using tz::topicops::TzWalkCounts;
using tz::topicops::TzWalkEvents;
using tz::topicops::TzWalkLine;
using tz::topicops::WalkLinks;

// The walk lines as "letter depth name".
std::vector<std::string> Lines(const TzTopicLinks& topic, const std::string& start, TzWalkCounts* counts = nullptr) {
    std::vector<std::string> lines;
    TzWalkEvents events;
    events.onLine = [&](const TzWalkLine& l) {
        lines.push_back(std::string(1, l.letter) + " " + std::to_string(l.depth) + " " + l.name);
    };
    const TzWalkCounts c = WalkLinks(topic, start, events);
    if (counts) *counts = c;
    return lines;
}

TEST(LinkWalk, ChainOf51NodesReachesDepth50) {
    TzTopicLinks topic;
    topic.SetFile("Chain.htx", "Chain");
    for (int i = 0; i < 51; ++i)
        topic.AddNode("N" + std::to_string(i), i < 50 ? std::vector<std::string>{"N" + std::to_string(i + 1)}
                                                       : std::vector<std::string>{});
    TzWalkCounts counts;
    const auto lines = Lines(topic, "N0", &counts);
    EXPECT_EQ(lines, std::vector<std::string>{"T 50 N50"});
    EXPECT_EQ(counts.depth, 50u);
    EXPECT_EQ(counts.entered, 51u);
    EXPECT_EQ(counts.leaves, 1u);
}

TEST(LinkWalk, LinesOfEachKindInKeyOrder) {
    TzTopicLinks topic;
    topic.SetFile("Roses.htx", "Roses");
    // Links come in key order without regard to case, each once.
    topic.AddNode("A", {"zeta", "A", "b", "Web", "B", "Nowhere"});
    topic.AddNode("b", {"a"});
    topic.AddNode("Web", {});     // a node and a pointer at once
    topic.AddNode("zeta", {});
    topic.AddPointer("web", 4);
    TzWalkCounts counts;
    const auto lines = Lines(topic, "A", &counts);
    EXPECT_EQ(lines, (std::vector<std::string>{"* 1 A", "* 2 a", "X 1 Nowhere", "P 1 Web", "T 1 zeta"}));
    EXPECT_EQ(counts.entered, 3u);  // A, b, zeta; Web is a pointer link
    EXPECT_EQ(counts.repeats, 2u);
    EXPECT_EQ(counts.missing, 1u);
    EXPECT_EQ(counts.pointerLinks, 1u);
    EXPECT_EQ(counts.lines, 5u);
    EXPECT_EQ(counts.depth, 2u);
    EXPECT_EQ(topic.PointerLetter("WEB"), 'W');
}

TEST(LinkWalk, ClusterWeights) {
    TzTopicLinks topic;
    topic.SetFile("Roses.htx", "Roses");
    topic.AddNode("Roses", {"A"});
    topic.AddNode("Alone", {});
    topic.AddNode("A", {"B", "Roses"});
    topic.AddNode("B", {"A", "C"});
    topic.AddNode("C", {"Roses"});
    EXPECT_EQ(ClusterWeight(topic, "Alone"), 1u);  // no links
    EXPECT_EQ(ClusterWeight(topic, "A"), 3u);      // A, B, C; the cycle counts each once, the title not at all
    EXPECT_EQ(ClusterWeight(topic, "roses"), 3u);  // the title node is walked but not counted
    TzTopicLinks titleOnly;
    titleOnly.SetFile("T.htx", "T");
    titleOnly.AddNode("T", {});
    EXPECT_EQ(ClusterWeight(titleOnly, "T"), 0u);
}

TEST(LinkWalk, LoadsATopicDocumentOnce) {
    CTzTestApp app;
    CTzSDoc doc;
    doc.SetTopicPath("C:\\KB1\\Garden\\HTX\\Roses\\Roses.htx");
    for (const char* line :
         {";start(Roses)", ";title() All about roses", "See ^Care^ and ~Shop~.", ";end(Roses)",  //
          ";start(Care)", ";title() Care", "Water ^Roses^ and ^Care^ daily.", ";end(Care)",      //
          ";start(Shop)", ";file() Shops.htx Corner", ";end(Shop)",                             //
          ";start(Web)", ";htm() http://example.invalid/", ";end(Web)"})
        doc.Lines().Append(line);
    TzTopicLinks topic;
    ASSERT_TRUE(topic.Load(doc));
    EXPECT_EQ(topic.Nodes(), (std::vector<std::string>{"Roses", "Care"}));
    EXPECT_EQ(topic.PointerLetter("Shop"), 'P');
    EXPECT_EQ(topic.PointerCount(), 2u);
    EXPECT_EQ(topic.Links("roses"), (std::vector<std::string>{"Care", "Shop"}));
    EXPECT_EQ(topic.Links("Care"), (std::vector<std::string>{"Care", "Roses"}));
    EXPECT_EQ(Lines(topic, "Roses"), (std::vector<std::string>{"* 2 Care", "* 2 Roses", "P 1 Shop"}));
}

}  // namespace
