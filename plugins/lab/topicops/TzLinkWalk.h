// The link walk over one topic file: the topic is read once into its node
// list, its pointer set (with the kind letter of each pointer) and the text
// links of every node; the walk then follows links depth first over that
// picture with an explicit stack and a visited set, so neither depth nor
// width is limited by the call stack.
//
// The walk only reports what it meets (entered nodes and walk lines); the
// lab view, the thinking worker and the node-reference dialog each count,
// label and plan from those events in their own way.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CTzSDoc;

namespace tz::topicops {

// One topic file as the walks see it. Names compare without regard to case.
class TzTopicLinks {
public:
    // Reads the document's current topic: every node statement into the node
    // list, every other statement into the pointer set, and each node's text
    // links (distinct, in key order without regard to case). The document's
    // current node afterwards is unspecified; false without lines.
    bool Load(CTzSDoc& doc);

    const std::string& FileName() const { return m_fileName; }
    const std::string& Title() const { return m_title; }
    // Node names in the topic's order.
    const std::vector<std::string>& Nodes() const { return m_nodes; }
    size_t PointerCount() const { return m_pointers.size(); }
    // 1-based number in the node list; 0 when the name is no node.
    size_t NodeNumber(const std::string& name) const;
    // 'P' file, 'D' database, 'W' web, 'R' run, 'T' show, '?' any other
    // pointer kind; 0 when the name is no pointer.
    char PointerLetter(const std::string& name) const;
    // The text links of a node; empty for a name that is no node.
    const std::vector<std::string>& Links(const std::string& name) const;

    // For tests and generated topics: the picture filled by hand.
    void SetFile(const std::string& fileName, const std::string& title);
    void AddNode(const std::string& name, std::vector<std::string> links);
    void AddPointer(const std::string& name, int kind);

    static char KindLetter(int kind);

    // A link as the walk takes it: a pointer, a node of the topic (by index)
    // or neither.
    struct Target {
        enum Kind : char { Pointer, Node, Missing } kind;
        size_t node;
    };
    // The resolved links of the node with that index, in list order.
    const std::vector<Target>& Targets(size_t index) const;

private:
    std::string m_fileName;
    std::string m_title;
    std::vector<std::string> m_nodes;
    std::vector<std::vector<std::string>> m_links;
    std::unordered_map<std::string, size_t> m_nodeIndex;  // lower-case name -> index
    std::unordered_map<std::string, char> m_pointers;     // lower-case name -> letter
    mutable std::vector<std::vector<Target>> m_targets;    // made on the first walk
};

// The pictures of the topics one command reads, each read once: a small
// cache that forgets the topic it read first when it is full.
class TzTopicCache {
public:
    explicit TzTopicCache(size_t capacity = 8) : m_capacity(capacity ? capacity : 1) {}
    // The picture of the document's current topic, read on first need (the
    // document's current node is then unspecified).
    const TzTopicLinks& Get(CTzSDoc& doc);
    void Clear() { m_topics.clear(); }
    size_t Size() const { return m_topics.size(); }

private:
    size_t m_capacity;
    std::vector<std::pair<std::string, std::unique_ptr<TzTopicLinks>>> m_topics;  // lower-case file, oldest first
};

// What a walk meets. A walk line is one per leaf node ('T', at the node's
// depth) and one per link that is not followed ('P' pointer, '*' node
// already entered, 'X' neither pointer nor node), at the link's depth.
struct TzWalkLine {
    char letter = 0;
    size_t depth = 0;
    std::string name;  // the leaf node's name, or the link text
};

struct TzWalkEvents {
    // A node entered at a depth (the start node at 0).
    std::function<void(const std::string& node, size_t depth)> onEnter;
    std::function<void(const TzWalkLine& line)> onLine;
};

struct TzWalkCounts {
    size_t entered = 0;       // nodes entered, the start node included
    size_t depth = 0;         // the largest walk-line depth
    size_t lines = 0;         // walk lines
    size_t leaves = 0;        // entered nodes without links
    size_t pointerLinks = 0;  // 'P' lines
    size_t repeats = 0;       // '*' lines
    size_t missing = 0;       // 'X' lines
};

// Walks from `start` depth first, links in their list order: a link naming a
// pointer is a pointer link (even when a node has that name too), else a
// link to an entered node is a repeat, else a node of the topic is entered,
// else the link is missing. A start name that is no node of the topic is
// entered as a node without links.
TzWalkCounts WalkLinks(const TzTopicLinks& topic, const std::string& start, const TzWalkEvents& events = {});

// The cluster weight of a node: the nodes the walk enters from it, itself
// included, without the node named like the topic's title.
size_t ClusterWeight(const TzTopicLinks& topic, const std::string& start);

// A weighed name: a node or a link with its weight.
struct TzWeighed {
    std::string name;
    size_t weight = 0;
};
// Weight lines "[%-3.3d] name" ordered by weight as a number, lightest first
// (equal weights keep their order), only the `limit` heaviest kept.
std::vector<std::string> HeaviestWeightLines(const std::vector<TzWeighed>& weighed, size_t limit);

}  // namespace tz::topicops
