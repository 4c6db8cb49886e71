// The whole-base scans of the structure plug-in, without windows: the topic
// scan (the form of every topic, its nodes and pointers, with a few repairs
// and queued pointer removals), the pointer scan (who points at one topic
// file) and the topic analysis (duplicate names, alias pointers whose target
// is missing, node and pointer totals and the average File IQ).
//
// Each scan walks a snapshot of the file table's names and ids, taken under
// the table's lock before the first topic is read: the table may be cleared,
// imported or read again meanwhile without freeing anything under the scan,
// and a topic that has gone is reported as not located (skipped by the
// pointer scan and the analysis). Every topic is opened once, through a topic
// document of the scan's own; the table's lock is never held while a topic
// is read.
//
// Results: 0 done, -10 stopped, -1 not started.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Option bits of the topic scan (0 means kTzScanNodes).
inline constexpr uint32_t kTzScanSameDir = 0x1;           // only the start topic's directory
inline constexpr uint32_t kTzScanNodes = 0x4;             // check the nodes of each topic
inline constexpr uint32_t kTzScanLock = 0x10;             // lock each topic when opened
inline constexpr uint32_t kTzScanFirstError = 0x20;       // a topic's checks end at its first error
inline constexpr uint32_t kTzScanOfferRemoval = 0x40;     // ask to queue removal of a dated alias
inline constexpr uint32_t kTzScanNeedsActions = 0x80;     // "TzAList" must exist
inline constexpr uint32_t kTzScanTitles = 0x200;          // a title equal to its node's name is an error
inline constexpr uint32_t kTzScanPointerRules = 0x400;       // check pointers (with 0x800, 0x80000)
inline constexpr uint32_t kTzScanDoubleSemicolon = 0x800; // ";;" in a name is an error
inline constexpr uint32_t kTzScanRepairTitles = 0x40000;  // clear such titles (with 0x200, locked)
inline constexpr uint32_t kTzScanTargetName = 0x80000;    // a pointer names a node of its own name
inline constexpr uint32_t kTzScanRepair = 0x100000;       // "NoAutoDelete" to pointers with a node part
inline constexpr uint32_t kTzScanDatedAlias = 0x200000;   // aliases whose names end in a date
inline constexpr uint32_t kTzScanSpecial = 0x2000000;     // report "special" pointers
inline constexpr uint32_t kTzScanCDate = 0x4000000;       // the creation-date report

// Option bits of the analysis (0 means 4).
inline constexpr uint32_t kTzAnalyzeSameDir = 0x1;         // only the start topic's directory
inline constexpr uint32_t kTzAnalyzeStartOnly = 0x8;      // the start topic only, at its start node
inline constexpr uint32_t kTzAnalyzeNeedsActions = 0x80;   // "TzAList" must exist
inline constexpr uint32_t kTzAnalyzeAliases = 0x400;      // verify aliases, queue removals
inline constexpr uint32_t kTzAnalyzeReport = 0x1000;      // the analysis form of the report
inline constexpr uint32_t kTzAnalyzeStartTopic = 0x2000;  // as 0x8
inline constexpr uint32_t kTzAnalyzeFormScan = 0x4000;    // the format-scan form (0x1000 wins)

// The profile value of the topics the creation-date report leaves out
// besides "WorkArea.htx": names separated by commas or semicolons.
inline constexpr const char* kTzCDateSkipKey = "CDateSkipTopics";
inline constexpr const char* kTzCDateSkipDefault = "Archive.htx";

// What a scan asks of its surroundings; every hook may be empty (a missing
// question is answered with its first button).
struct TzScanHooks {
    // Between topics and nodes: yields, then true when a stop was requested.
    std::function<bool()> stopped;
    std::function<void(const std::string&)> caption;
    std::function<void(const std::string&)> status;     // the topic being read
    std::function<void(const std::string&)> startName;  // the start topic
    std::function<void(const std::string&)> append;     // the report
    std::function<void()> clearOutput;
    std::function<void()> show;
    // A message box: the button pressed (IDOK, IDCANCEL, IDYES, IDNO).
    std::function<int(const std::string& text, unsigned style, const std::string& caption)> ask;
};

struct TzTopicScanCounts {
    int seen = 0;
    int read = 0;
    int examined = 0;
    int nodes = 0;
    int invalidNodes = 0;
    int invalidPointers = 0;
    int changes = 0;
    int removals = 0;  // "RemovePointer" actions queued
};

struct TzPointerScanCounts {
    int seen = 0;
    int read = 0;
    int pointers = 0;
    int matches = 0;
};

struct TzAnalysisCounts {
    int seen = 0;
    int processed = 0;
    uint32_t invalid = 0;  // "IC"
    uint32_t nodes = 0;    // "KN"
    uint32_t pointers = 0; // "KP"
    uint32_t aliases = 0;  // "AP"
    int removals = 0;
};

// The topic scan from the start topic `start` (the first open node
// document's file).
int TzScanAllTopics(uint32_t options, const std::string& start, const TzScanHooks& hooks,
                    TzTopicScanCounts* counts = nullptr);

// The pointer scan: every file pointer, in any topic, whose target file is
// `wanted` without regard to case.
int TzScanAllPointers(const std::string& wanted, const TzScanHooks& hooks, TzPointerScanCounts* counts = nullptr);

// The topic analysis from the start topic and node (the first open node
// document's file and current node).
int TzAnalyzeAllTopics(uint32_t options, const std::string& startFile, const std::string& startNode,
                       const TzScanHooks& hooks, TzAnalysisCounts* counts = nullptr);

// A date text "mm/dd/yy" as a number that orders dates (yyyymmdd, the year
// 00-68 read as 20yy and 69-99 as 19yy, as strptime's "%y" does); -1 for a
// text that is no such date.
long TzScanDateKey(const std::string& text);

// Sorts the creation-date report's lines on their leading dates, oldest
// first; equal dates, and texts that are no dates (before every date), keep
// their order.
void TzSortByLeadingDate(std::vector<std::string>& lines);
