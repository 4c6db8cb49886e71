// The work of the sleep-mode run on one topic: the scan with its repairs
// and generated nodes ("TOC", "Alias list", "NodeIndex", "Bad Nodes"), and
// the normalising that deletes pointer statements nothing uses. Each works
// on a topic document that the caller has switched to the topic, with the
// run's control block (its option word and stop word) and the run
// statistics (null: not counted).
//
// Every change is made under the topic's file lock, taken right before it;
// a failed save releases the lock. The repairs save their change at once;
// the scan stores its generated nodes and title pointers together, with one
// save of the topic, and the alias pointers it creates in other topics are
// added in a batch (TzAliasBatch). A run over the whole base scans in two
// halves (ScanTopicPointers over every topic, then ScanTopicNodes), so the
// alias pointers a topic receives go into its own single save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "TzSleepModule.h"

class CTzSDoc;
class CTzStatPak;

// The 21 keys of the run statistics, in the order they are added.
extern const char* const kTzSleepStatKeys[21];
// A statistics object with every key added at 0.
std::unique_ptr<CTzStatPak> TzMakeSleepStats();

// Writes node `name` with `text` into the document's topic: inserted when
// missing, replaced when its text differs (compared without regard to case),
// stamped, saved and entered in the link table. 1 written, 0 unchanged or a
// step failed.
int WriteGeneratedNode(CTzSDoc& doc, const std::string& name, const std::string& text);
// Deletes node `name` and its link-table entry; 1 when deleted.
int RemoveGeneratedNode(CTzSDoc& doc, const std::string& name);

// The text of a generated node: the header, the separator, one line per
// entry, the separator, each line ended by CR LF except as the format says.
std::string TzGeneratedNodeText(const std::string& header, const std::string& separator,
                                const std::vector<std::string>& entries);

// Scans the topic of the document (see the file comment): a topic whose
// generated nodes and title pointers are as they should be is not saved.
// A failed store leaves the topic as it was (logged, not counted). The
// repairs open their target topics through a cache of the scan: each topic
// is parsed once, at most eight are kept, the least recently used goes
// first.
void ScanTopic(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats);

// ScanTopic in two halves, for a run over many topics that first plans the
// alias pointers every topic gives (the first half over all topics) and
// then stores each topic once with its generated nodes, its title pointers
// and the alias pointers it receives (the second half over all topics).
// The first half walks the pointer statements: "KP", the repairs and the
// alias plans (into the TzAliasBatch of the thread, which must exist), and
// hands back the bad-node lines of the pointers. The second half walks the
// nodes ("KN", titles, links, words), takes the pointers planned for this
// topic out of the batch and writes the generated nodes.
void ScanTopicPointers(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats,
                       std::vector<std::string>& badLines);
void ScanTopicNodes(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats, std::vector<std::string> badLines);

// The repairs of one statement, the document's current node: nonzero when
// the statement needs no further report.
int RepairSelfPointer(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats);
int RepairSerialPointer(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats);
int RepairAliasPointer(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats);
int RepairTitle(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats);

// Deletes the pointer statements of the document's topic that no node links
// to and no other topic still reaches; 1 when any was deleted. Counts "TE"
// before and "TN" after a deletion, and "ND" for the pointers deleted.
int NormalizeTopicPointers(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats);
// 1 keep, 0 free to delete (see NormalizeTopicPointers). Without a pointer
// list built in this run the pointer is kept.
int IsPointerStillUsed(CTzSDoc& doc, const std::string& name);
// The nodes of the document's topic, other than the reserved ones, whose
// links contain `name`.
int CountLinkingNodes(CTzSDoc& doc, const std::string& name);

// While one exists on the thread, the alias pointers that RepairAliasPointer
// creates in other topics are collected instead of added at once, and Flush
// adds them with one save per topic (many scanned topics add to the same
// target; a save per pointer would rewrite it as often). "CP" counts the
// pointers added. Without one, each ScanTopic collects its own and adds
// them at its end.
class TzAliasBatch {
public:
    explicit TzAliasBatch(CTzStatPak* stats);
    ~TzAliasBatch();  // flushes
    TzAliasBatch(const TzAliasBatch&) = delete;
    TzAliasBatch& operator=(const TzAliasBatch&) = delete;

    // The node part of the pointer `name` planned for topic `file`; null
    // when none is.
    const std::string* Planned(const std::string& file, const std::string& name) const;
    void Plan(const std::string& file, const std::string& name, const std::string& node);
    // Takes the pointers planned for topic `file` out of the batch, as
    // (name, node) pairs in the order planned.
    std::vector<std::pair<std::string, std::string>> Take(const std::string& file);
    // Adds the planned pointers, topic by topic in the order first planned
    // (a name the topic has by then is passed over); the topics written.
    std::vector<std::string> Flush();

private:
    struct Pointer {
        std::string name;
        std::string node;
    };
    struct Topic {
        std::string file;
        std::vector<Pointer> pointers;
    };
    CTzStatPak* m_stats;
    TzAliasBatch* m_outer;
    std::vector<Topic> m_topics;
    std::unordered_map<std::string, std::size_t> m_index;  // lower-case file name -> topic
};

// Marks the pointer list as built in this run (the run rebuilds it before
// its normalise pass); cleared at each run's start.
void TzSetPointerListFresh(bool fresh);
bool TzIsPointerListFresh();
