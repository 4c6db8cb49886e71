// The thinking work without windows: the criteria a pass runs with, the
// report lines of the node and pointer lists, the rules that keep the
// reference topics out of a report, the reference topic's preparation, the
// subject "Thk"/"Abt" the reference topics live in, and the phrase pass
// itself (TzThinker).
//
// A pass reads the link table and the pointer list through their own locks
// and changes the reference topic only under its file lock: the found
// pointers go in as one batch with one save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TzLinkWalk.h"
#include "tz/kb/TzSDoc.h"

class CTzApp;
class CTzEList;
class TzProgressSink;

// Flag of the think task, its dialog and its worker: the pass thinks about
// the view's node, not about a phrase.
inline constexpr uint32_t THINK_NODE_MODE = 0x100000;
// Flag of the knowledge-base state record "TzBMgr": "Thk"/"Abt" is known.
inline constexpr uint32_t TZB_THINK_SUBJECT_EXISTS = 0x100000;

// The names a pass never reports and never points to, in one place.
namespace tz::think {
inline constexpr const char* kGroup = "Thk";
inline constexpr const char* kSubject = "Abt";
inline constexpr const char* kHubTopics[] = {"RQXHub.htx", "HLSHub.htx"};
inline constexpr const char* kWorkAreaTopic = "WorkArea.htx";
inline constexpr const char* kWorkAreaNode = "WorkArea";
inline constexpr const char* kDefaultReference = "Thk00001";
inline constexpr const char* kProductionReference = "RQXHub";
inline constexpr const char* kWorkareaText = "This Node is a workarea for thinking:";
inline constexpr const char* kHeaderLine = "LID   Len F FID  File Name    Subject  Group    Node Name ";
inline constexpr const char* kRuleLine =
    "----- --- - ---- ------------ -------- -------- ------------------------------- ";
}  // namespace tz::think

// What one pass thinks with: a copy made when OK was pressed, never changed
// afterwards (each pass request carries its own).
struct TzThinkCriteria {
    uint32_t flags = 0;        // THINK_NODE_MODE
    uint8_t securityLevel = 0; // 1, 2 or 127
    int scope = 0;             // 1 base, 2 group, 3 subject, 4 topic
    std::string phrase;
    std::string group;
    std::string subject;
    std::string topicFile;     // scope 4
    std::string reference;     // the reference topic's name, no extension
    std::string nodeName;      // the view's node (node mode)
    std::string nodeText;      // its text
};

// The columns of one line of a node or pointer list
// ("%5d %3d %c %4d %-12s %-8s %-8s %s").
struct TzListLine {
    std::string lid;
    std::string fileName;
    std::string subject;
    std::string group;
    std::string nodeName;
};
TzListLine TzParseListLine(const std::string& line);

// True when a report leaves the line out: the reference topic itself, the
// hub topics, and every topic of group "Thk" subject "Abt" (all without
// regard to case).
bool TzThinkSkips(const TzListLine& line, const std::string& referenceFile);

// Orders the lines by group, then subject, then file name, then link flag,
// each column compared without regard to case; equal keys keep their order.
void TzSortListLines(std::vector<std::string>& lines);

// A reference name is a plain topic name: letters, digits and '_'.
bool TzIsReferenceName(const std::string& reference);

// Finds "Thk"/"Abt" in the path table, or offers to create it through the
// administration plug-in and rebuilds the tables; keeps the state record's
// TZB_THINK_SUBJECT_EXISTS flag up to date.
void TzEnsureThinkSubject(CTzApp& app);

// Readies the reference topic for a pass, asking as the mode requires; true
// to go on. Creates the topic in "Thk"/"Abt" with its work-area node.
bool TzPrepareReference(CTzApp& app, const std::string& reference, bool nodeMode);

// The keywords of a node's text: every word (as CTzLStr walks words) of two
// or more characters that is not a stop word (compared without regard to
// case), one entry per occurrence, in text order. `words` counts every word.
// No stop word is dropped without a list.
std::vector<std::string> TzExtractKeywords(const std::string& text, const CTzEList* stopWords, size_t& words);

// A weighed link of a report: the link text and its cluster weight.
struct TzWeighedLink {
    std::string link;
    size_t weight = 0;
};
// The link lines of a weighing report ("[%-3.3d] %s"), ordered by weight as a
// number, lightest first (equal weights keep their order), and only the
// `limit` heaviest kept.
std::vector<std::string> TzHeaviestLinkLines(const std::vector<TzWeighedLink>& links, size_t limit);
// Orders weight summary lines (" - At <time> ClusterNode count is %5d for...")
// by their count as a number, lightest first; equal counts keep their order.
void TzSortWeightLines(std::vector<std::string>& lines);

// The phrase pass and its keyword variant, on the worker's thread. The
// document is the worker's own and used on that thread only.
class TzThinker {
public:
    explicit TzThinker(CTzApp* app);

    // One pass over the criteria's phrase. The report goes to the sink as
    // it grows (may be null).
    void ThinkAbout(const TzThinkCriteria& criteria, TzProgressSink* sink);
    // The same search for one keyword of a node; nothing is shown.
    void ThinkAboutWord(const std::string& keyword, const TzThinkCriteria& criteria);
    // The node pass: copies the criteria's node into the reference topic,
    // thinks about each of its keywords, appends the node log (ending with
    // the keywords' weight lines, lightest first) to the reference node and
    // one summary line to the work area. The log goes to the sink.
    void Thinking(const TzThinkCriteria& criteria, TzProgressSink* sink);
    // Fills `keywords` from the text and reports the counts into the node log.
    void ExtractKeywords(const std::string& text, std::vector<std::string>& keywords, TzProgressSink* sink);

    const std::string& NodeLog() const { return m_nodeLog; }

    const std::string& Report() const { return m_report; }
    const std::string& WeightSummary() const { return m_weights; }
    void ClearReport() { m_report.clear(); }
    void ClearBuffers() { m_weights.clear(); m_nodeLog.clear(); }
    // For tests: the reference-lock retries before the pass gives up.
    void SetLockRetries(int retries) { m_lockRetries = retries; }

private:
    // The phrase search and the reference topic's pointers, steps shared by
    // both passes; false when the pointer report failed.
    bool Search(const std::string& phrase, const TzThinkCriteria& criteria);
    void AddLine(const std::string& line);
    void Show(TzProgressSink* sink);
    std::string Now();
    // Takes the reference topic's lock, waiting a bounded time.
    bool LockReference();
    // Weighs the links of the phrase's report node (in the current topic) by
    // the link clusters of the nodes they point to, appends the weighing
    // report to that node and one line to the weight summary.
    void WeighLinkedNodes(const std::string& phrase);
    // The cluster weight of the document's current node; 0 without one.
    size_t MapNodeLinksEx();
    void AddNodeLog(const std::string& line, TzProgressSink* sink);
    void AddSummary(const std::string& phrase, const std::string& reference);
    // One line at the end of the work area's node (made when missing).
    void AppendWorkArea(const std::string& line);

    CTzApp* m_app;
    CTzSDoc m_doc;
    std::string m_report;
    std::string m_weights;
    std::string m_nodeLog;
    std::string m_referenceFile;
    int m_lockRetries = 10000;
    // The target topics of one pass, each read once.
    tz::topicops::TzTopicCache m_topics;
};
