#include "TzLinkWalk.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <strings.h>
#include <unordered_set>
#include <utility>

#include "tz/kb/TzEList.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Text.h"

namespace tz::topicops {

namespace {

constexpr unsigned kScanMask = 0x5F;  // node statements and the five pointer kinds

// The keys of a keyed list in its order.
std::vector<std::string> Keys(const CTzEList& list) {
    std::vector<std::string> keys;
    keys.reserve(list.GetCount());
    CTzEList::Position pos;
    for (CTzItem* item = list.GetNext(pos); item; item = pos ? list.GetNext(pos) : nullptr)
        keys.push_back(item->m_strKey);
    return keys;
}

const std::vector<std::string> kNoLinks;

}  // namespace

char TzTopicLinks::KindLetter(int kind) {
    switch (kind) {
        case 1: return 'P';
        case 2: return 'D';
        case 4: return 'W';
        case 8: return 'R';
        case 16: return 'T';
        default: return '?';
    }
}

void TzTopicLinks::SetFile(const std::string& fileName, const std::string& title) {
    m_fileName = fileName;
    m_title = title;
    m_nodes.clear();
    m_links.clear();
    m_nodeIndex.clear();
    m_pointers.clear();
    m_targets.clear();
}

void TzTopicLinks::AddNode(const std::string& name, std::vector<std::string> links) {
    CTzEList ordered;
    for (const std::string& link : links)
        if (!link.empty()) ordered.AddKeyNext(link, 0);
    if (!m_nodeIndex.emplace(tz::Lowered(name), m_nodes.size()).second) return;
    m_nodes.push_back(name);
    m_links.push_back(Keys(ordered));
    m_targets.clear();
}

void TzTopicLinks::AddPointer(const std::string& name, int kind) {
    m_pointers.emplace(tz::Lowered(name), KindLetter(kind));
    m_targets.clear();
}

bool TzTopicLinks::Load(CTzSDoc& doc) {
    SetFile(doc.GetFileName(), doc.GetTitle());
    TzLinePos position = 0;
    bool any = false;
    for (;;) {
        int kind = 0;
        const std::string* name = doc.ScanStatements(position, kind, kScanMask);
        if (!name || kind == 0) break;
        any = true;
        if (kind == SDOC_KIND_NO_END) continue;
        if (kind == int(SDOC_SCAN_TEXT)) {
            // The scan has just read the node whole: its links come from it.
            CTzEList links;
            std::string text;
            if (CTzNode* node = doc.GetCurrentNode()) node->GetTextLinks(text, links);
            if (m_nodeIndex.emplace(tz::Lowered(*name), m_nodes.size()).second) {
                m_nodes.push_back(*name);
                m_links.push_back(Keys(links));
            }
        } else {
            AddPointer(*name, kind);
        }
        if (position == 0) break;
    }
    m_targets.clear();
    return any;
}

size_t TzTopicLinks::NodeNumber(const std::string& name) const {
    const auto it = m_nodeIndex.find(tz::Lowered(name));
    return it == m_nodeIndex.end() ? 0 : it->second + 1;
}

char TzTopicLinks::PointerLetter(const std::string& name) const {
    const auto it = m_pointers.find(tz::Lowered(name));
    return it == m_pointers.end() ? 0 : it->second;
}

const std::vector<std::string>& TzTopicLinks::Links(const std::string& name) const {
    const size_t number = NodeNumber(name);
    return number == 0 ? kNoLinks : m_links[number - 1];
}

const TzTopicLinks& TzTopicCache::Get(CTzSDoc& doc) {
    const std::string key = tz::Lowered(doc.GetFileName());
    for (auto& [file, topic] : m_topics)
        if (file == key) return *topic;
    if (m_topics.size() >= m_capacity) m_topics.erase(m_topics.begin());
    auto topic = std::make_unique<TzTopicLinks>();
    topic->Load(doc);
    m_topics.emplace_back(key, std::move(topic));
    return *m_topics.back().second;
}

TzWalkCounts WalkLinks(const TzTopicLinks& topic, const std::string& start, const TzWalkEvents& events) {
    TzWalkCounts counts;
    using Target = TzTopicLinks::Target;
    struct Frame {
        const std::vector<std::string>* links;
        const std::vector<Target>* targets;
        size_t next;
    };
    std::vector<Frame> stack;
    std::vector<char> visited(topic.Nodes().size(), 0);
    const size_t startNumber = topic.NodeNumber(start);
    const std::string startKey = startNumber ? std::string() : tz::Lowered(start);  // a start that is no node
    static const std::vector<Target> kNone;

    auto line = [&](char letter, size_t depth, const std::string& name) {
        ++counts.lines;
        if (depth > counts.depth) counts.depth = depth;
        if (events.onLine) events.onLine(TzWalkLine{letter, depth, name});
    };
    auto enter = [&](size_t index, const std::string& name, size_t depth) {
        if (index != SIZE_MAX) visited[index] = 1;
        ++counts.entered;
        if (events.onEnter) events.onEnter(name, depth);
        const std::vector<std::string>& links = index == SIZE_MAX ? kNoLinks : topic.Links(name);
        if (links.empty()) {
            ++counts.leaves;
            line('T', depth, name);
        }
        stack.push_back({&links, index == SIZE_MAX ? &kNone : &topic.Targets(index), 0});
    };

    enter(startNumber ? startNumber - 1 : SIZE_MAX, start, 0);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.links->size()) {
            stack.pop_back();
            continue;
        }
        const size_t at = top.next++;
        const std::string& link = (*top.links)[at];
        const Target& target = (*top.targets)[at];
        const size_t depth = stack.size();  // links of a node at depth d lie at d + 1
        if (target.kind == Target::Pointer) {
            ++counts.pointerLinks;
            line('P', depth, link);
        } else if (target.kind == Target::Node ? visited[target.node] != 0 : (!startKey.empty() && tz::Lowered(link) == startKey)) {
            ++counts.repeats;
            line('*', depth, link);
        } else if (target.kind == Target::Node) {
            enter(target.node, topic.Nodes()[target.node], depth);  // `top` may dangle from here on
        } else {
            ++counts.missing;
            line('X', depth, link);
        }
    }
    return counts;
}

const std::vector<TzTopicLinks::Target>& TzTopicLinks::Targets(size_t index) const {
    if (m_targets.size() != m_nodes.size()) {
        m_targets.assign(m_nodes.size(), {});
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            m_targets[i].reserve(m_links[i].size());
            for (const std::string& link : m_links[i]) {
                const std::string key = tz::Lowered(link);
                if (m_pointers.count(key)) {
                    m_targets[i].push_back({Target::Pointer, 0});
                } else if (const auto it = m_nodeIndex.find(key); it != m_nodeIndex.end()) {
                    m_targets[i].push_back({Target::Node, it->second});
                } else {
                    m_targets[i].push_back({Target::Missing, 0});
                }
            }
        }
    }
    return m_targets[index];
}

std::vector<std::string> HeaviestWeightLines(const std::vector<TzWeighed>& weighed, size_t limit) {
    std::vector<const TzWeighed*> order;
    order.reserve(weighed.size());
    for (const TzWeighed& entry : weighed) order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(),
                     [](const TzWeighed* a, const TzWeighed* b) { return a->weight < b->weight; });
    const size_t first = order.size() > limit ? order.size() - limit : 0;
    std::vector<std::string> lines;
    lines.reserve(order.size() - first);
    char number[32];
    for (size_t i = first; i < order.size(); ++i) {
        std::snprintf(number, sizeof number, "[%-3.3zu] ", order[i]->weight);
        lines.push_back(number + order[i]->name);
    }
    return lines;
}

size_t ClusterWeight(const TzTopicLinks& topic, const std::string& start) {
    size_t weight = 0;
    TzWalkEvents events;
    events.onEnter = [&](const std::string& node, size_t) {
        if (strcasecmp(node.c_str(), topic.Title().c_str()) != 0) ++weight;
    };
    WalkLinks(topic, start, events);
    return weight;
}

}  // namespace tz::topicops
