// Topic operations that the lab, sleep-mode and thinking plug-ins run on a
// topic document: free functions on a CTzSDoc, with no state of their own.
//
// The form rules of one statement (CheckNodeRules) and the scan of every
// statement of a topic against the rules that always run (ScanTopicNodes).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CTzF;
class CTzPList;
class CTzSDoc;

// Rule option bits (which optional rules run).
inline constexpr uint32_t TZRULE_OPT_EXTENSION = 0x800;     // ";;" in a node name or pointer link name
inline constexpr uint32_t TZRULE_OPT_ALIAS2 = 0x80000;      // a pointer to another topic names no node
inline constexpr uint32_t TZRULE_OPT_SECURITY = 0x400000;   // pointer targets within the share level
inline constexpr uint32_t TZRULE_OPT_ALIAS1 = 0x800000;     // an alias names a node of its topic

// Rule result bits.
inline constexpr uint32_t TZRULE_ALIAS2 = 0x80000;           // alias type 2 broken, or node not moveable
inline constexpr uint32_t TZRULE_SECURITY = 0x400000;        // target's share level not allowed
inline constexpr uint32_t TZRULE_ALIAS1 = 0x800000;          // alias type 1 broken
inline constexpr uint32_t TZRULE_INCOMPLETE = 0x10000000;    // tables, component or node missing

namespace tz::topicops {

// Checks the document's current node or file pointer against the rules that
// always run (node rules, moveable) and those of `options`. True when it
// passes; else `message` holds the failing rule's text (empty for an
// incomplete check) and `result` the result bits. Without a current node:
// false, no bit. Web, run, table and show pointers pass every rule. The
// current node stays current.
bool CheckNodeRules(CTzSDoc& doc, std::string& message, uint32_t& result, uint32_t options);

// Checks every node and pointer of the document's topic with the rules that
// always run; one "DIS214" line (ended by CR LF) per problem in `report`.
// True when all pass. The current node and mode bit 8 are as they were.
bool ScanTopicNodes(CTzSDoc& doc, std::string& report);

// Topic IQ of a topic of `nodes` nodes and `pointers` pointers:
// (N + P) / N x (-0.00515 N^2 + 5.35 N + 4.65515); 0 without nodes.
double TopicIQ(int nodes, int pointers);

// The other topics whose node named `node` points to `file`: for each node
// entry of that name in the pointer list whose owner (by the file table) is
// not `file`, `other` is opened on the owner's node and, when its pointer's
// target is `file`, found(owner, kind) is called with the pointer's kind. An
// owner that cannot be opened is skipped and sets `unreadable` when given; a
// topic without that node is skipped.
void ForEachPointingTopic(CTzPList& plist, CTzF& files, CTzSDoc& other, const std::string& node,
                          const std::string& file, const std::function<void(const std::string&, uint8_t)>& found,
                          bool* unreadable = nullptr);

}  // namespace tz::topicops
