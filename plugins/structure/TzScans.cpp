#include "TzScans.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "tz/core/TzAList.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

namespace {

constexpr unsigned kScanMask = 0x5F;
constexpr const char* kTopicsCaption = "Scan TzB Topics";
constexpr const char* kPointersCaption = "Scan TzB Pointers";
constexpr const char* kTopicsRule = "----------- ------------ -------------------------------------------------- \r\n";
constexpr const char* kPointersRule =
    "------------ ------------------------- ------------ ------------------------\r\n";
constexpr const char* kWorkArea = "WorkArea.htx";
constexpr const char* kCDateNode = "CDate for Files";
// Generated nodes that say nothing of when a topic was last written to.
constexpr const char* kCDateSkipNodes[] = {"Alias List", "NodeIndex", "TOC", "Bad Nodes"};

// ---- hooks ----

bool Stopped(const TzScanHooks& h) { return h.stopped && h.stopped(); }
void Caption(const TzScanHooks& h, const std::string& text) {
    if (h.caption) h.caption(text);
}
void Status(const TzScanHooks& h, const std::string& text) {
    if (h.status) h.status(text);
}
void StartName(const TzScanHooks& h, const std::string& text) {
    if (h.startName) h.startName(text);
}
void Append(const TzScanHooks& h, const std::string& text) {
    if (h.append) h.append(text);
}
int Ask(const TzScanHooks& h, const std::string& text, unsigned style, const std::string& caption) {
    if (h.ask) return h.ask(text, style, caption);
    return (style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}
// A refusal shown in a box and logged.
int Refuse(const TzScanHooks& h, const std::string& text, const char* caption) {
    Ask(h, text, MB_OK, caption);
    TzLog(text, 26);
    return -1;
}

// ---- the file table ----

struct Entry {
    std::string name;
    uint16_t id = 0;
    uint16_t dir = 0;
};

// Holds the file table's lock for a scope (when it could be taken).
class TableLock {
public:
    explicit TableLock(CTzF& files) : m_files(files), m_held(files.TzLock() == 0) {}
    ~TableLock() {
        if (m_held) m_files.TzUnLock();
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    CTzF& m_files;
    bool m_held;
};

int CountEntries(CTzF& files) {
    TableLock lock(files);
    return files.GetCount();
}

// The names and ids of every entry, copied under the lock.
std::vector<Entry> Snapshot(CTzF& files) {
    std::vector<Entry> entries;
    TableLock lock(files);
    const int count = files.GetCount();
    entries.reserve(static_cast<std::size_t>(std::max(count, 0)));
    CTzF::Position pos{};
    for (int n = count; n > 0; --n) {
        const CTzFLE* e = files.GetNext(pos);
        if (!e) break;
        entries.push_back({e->m_strName, e->m_nFID, e->m_nDID});
    }
    return entries;
}

uint16_t DirOf(CTzF& files, const std::string& name) {
    TableLock lock(files);
    return files.GetDirId(name);
}

std::unique_ptr<CTzSDoc> ScanDocument() {
    auto doc = std::make_unique<CTzSDoc>();
    doc->SetMode8(false);
    doc->SetMode(0, SDOC_MODE_QUIET);
    return doc;
}

std::string DateTimeText(CTzApp& app) {
    std::string text;
    app.GetDateTimeText(text);
    return text;
}

CTzAList* ActionList(CTzApp& app) { return dynamic_cast<CTzAList*>(app.GetComponent("TzAList")); }

// The node holds another node: a start line before its own end line.
bool HoldsInnerNode(const CTzSDoc& doc, const CTzNode& node) {
    const TzLineList& lines = doc.Lines();
    const TzLinePos end = node.GetLinePos(TzNodeLine::End);
    TzLinePos p = node.GetLinePos(TzNodeLine::Start);
    if (!p || !end) return false;
    for (p = lines.Next(p); p && p != end; p = lines.Next(p))
        if (lines.Mark(p) == TzLineMark::Start) return true;
    return false;
}

// A name whose last eight characters read like a date "12/31/99".
bool EndsInDate(const std::string& name) {
    if (name.size() < 8) return false;
    const std::string tail = name.substr(name.size() - 8);
    return tail[2] == '/' && tail[5] == '/';
}

std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> names;
    std::string name;
    for (char c : text + ",") {
        if (c == ',' || c == ';') {
            name = tz::Trimmed(name);
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

// ---- the topic scan ----

class TopicScan {
public:
    TopicScan(CTzApp& app, CTzF& files, uint32_t options, const TzScanHooks& hooks)
        : m_app(app), m_files(files), m_options(options), m_hooks(hooks) {}

    int Run(const std::string& start, TzTopicScanCounts& counts);

private:
    bool Has(uint32_t bits) const { return (m_options & bits) == bits; }
    // One entry; false when a stop ended the scan.
    bool ScanEntry(const Entry& entry);
    // The node checks of the open topic; false when a stop ended them.
    bool CheckNodes();
    void CheckTextNode(const std::string& name, TzLinePos& position);
    void CheckPointer(const std::string& name, const std::string& status);
    void NoteCDate(const std::string& name);
    void Report(const char* format, const std::string& a, const std::string& b);
    void MarkError() { m_error = true; }
    void WriteCDateReport();
    bool IsCDateSkipped(const std::string& topic) const;
    int Cancelled();

    CTzApp& m_app;
    CTzF& m_files;
    uint32_t m_options;
    const TzScanHooks& m_hooks;
    std::unique_ptr<CTzSDoc> m_doc = ScanDocument();
    CTzAList* m_actions = nullptr;
    TzTopicScanCounts m_counts;
    uint16_t m_startDir = 0;
    std::string m_topic;    // the open topic's file name
    bool m_error = false;   // an error was reported in the open topic
    std::string m_latest;   // the latest creation date of its nodes
    long m_latestKey = -1;
    std::vector<std::string> m_cdates;
    std::vector<std::string> m_cdateSkips;
};

int TopicScan::Run(const std::string& start, TzTopicScanCounts& counts) {
    const int total = CountEntries(m_files);
    if (total == 0) return Refuse(m_hooks, "LIS125 File List One is empty.", kTopicsCaption);
    if (start.empty()) return Refuse(m_hooks, "LIS125 No FileName to locate.", kTopicsCaption);
    if (Stopped(m_hooks)) return -1;
    StartName(m_hooks, start);
    if (Ask(m_hooks, "LIS125 Starting to read all files: ENTER to Continue", MB_OKCANCEL, kTopicsCaption) != IDOK)
        return -1;
    if (Has(kTzScanNeedsActions) && !(m_actions = ActionList(m_app))) return -1;
    if (!m_actions && Has(kTzScanOfferRemoval)) m_actions = ActionList(m_app);
    m_startDir = DirOf(m_files, start);
    const std::vector<Entry> entries = Snapshot(m_files);
    m_doc->SetMode8(false);
    m_cdateSkips = SplitNames(m_app.GetProfileString("Structure", kTzCDateSkipKey, kTzCDateSkipDefault));
    Append(m_hooks, TzFormat("LIS125 Scan Files for correct format at %s \r\n", DateTimeText(m_app).c_str()));
    Append(m_hooks, kTopicsRule);
    for (const Entry& entry : entries) {
        if (Stopped(m_hooks) || !ScanEntry(entry)) {
            counts = m_counts;
            return Cancelled();
        }
    }
    if (m_doc->IsFileLocked()) m_doc->UnLockThisFile();
    if (Has(kTzScanCDate)) WriteCDateReport();
    if (Has(kTzScanRepair)) TzLog(TzFormat("LIS125 %d Changes made.", m_counts.changes), 3);
    if (m_counts.removals > 0) m_actions->SaveModified();
    Append(m_hooks, kTopicsRule);
    Append(m_hooks, TzFormat("LIS125 %d/%d invalid Nodes/Pointers in %d Files read of %d total Files. \r\n",
                             m_counts.invalidNodes, m_counts.invalidPointers, m_counts.read, m_counts.seen));
    counts = m_counts;
    if (Stopped(m_hooks)) return -10;
    Caption(m_hooks, kTopicsCaption);
    if (m_hooks.show) m_hooks.show();
    TzLog("LIS133 ScanTopics has Stopped.", 3);
    return 0;
}

int TopicScan::Cancelled() {
    if (m_doc->IsFileLocked()) m_doc->UnLockThisFile();
    if (m_counts.removals > 0) m_actions->SaveModified();
    TzLog("LIS990 ScanAllTopics has been cancelled", 3);
    return -10;
}

bool TopicScan::ScanEntry(const Entry& entry) {
    ++m_counts.seen;
    if (Has(kTzScanSameDir) && entry.dir != m_startDir) return true;
    if (m_doc->IsFileLocked()) m_doc->UnLockThisFile();
    if (!m_doc->ChangeFileNode(entry.name, {})) {
        Append(m_hooks, TzFormat("LIS125 File %-12s was not located. \r\n", entry.name.c_str()));
        return true;
    }
    if (Stopped(m_hooks)) return false;
    m_topic = m_doc->GetFileName();
    m_error = false;
    if (Has(kTzScanLock)) m_doc->LockThisFile();
    Status(m_hooks, m_topic);
    ++m_counts.read;
    const std::string first = m_doc->GetFirstNodePointer()->GetNodeName();
    if (!tz::EqualNoCase(first, m_doc->GetTitle())) {
        Append(m_hooks, TzFormat("LIS125 File %-12s has invalid format. \r\n", m_topic.c_str()));
        return true;
    }
    m_doc->SetMode(SDOC_MODE_LOGGING, 0);
    if (Has(kTzScanRepair)) {
        m_doc->SetMode(SDOC_MODE_LOGGING, SDOC_MODE_QUIET);
        m_doc->LockThisFile(first);
    }
    ++m_counts.examined;
    if (!Has(kTzScanNodes)) return true;
    if (!CheckNodes()) return false;
    if (m_doc->IsFileLocked()) m_doc->UnLockThisFile();
    if (Has(kTzScanCDate)) {
        m_cdates.push_back(TzFormat("%-10s ", m_latest.c_str()) + m_topic);
        m_latest.clear();
        m_latestKey = -1;
    }
    return true;
}

void TopicScan::Report(const char* format, const std::string& a, const std::string& b) {
    Append(m_hooks, TzFormat(format, a.c_str(), b.c_str()));
}

bool TopicScan::CheckNodes() {
    TzLinePos position = 0;
    do {
        if (Stopped(m_hooks)) return false;
        int kind = 0;
        const std::string* scanned = m_doc->ScanStatements(position, kind, kScanMask);
        if (!scanned) break;
        const std::string name = *scanned;
        if (kind == SDOC_KIND_NO_END) {
            const std::string text = TzFormat("LIS125 File %-12s has invalid Node = '%s'. \r\n", m_topic.c_str(),
                                              name.c_str());
            Append(m_hooks, text);
            TzLog(text, 2);
            ++m_counts.invalidNodes;
            continue;
        }
        if (name.empty()) break;
        std::string status;
        m_doc->GetCurrentNode()->GetStatus(status);
        if (kind == static_cast<int>(SDOC_SCAN_TEXT)) CheckTextNode(name, position);
        if (m_error && Has(kTzScanFirstError)) break;
        if (kind == tz::TZPTR_FILE) CheckPointer(name, status);
        if (m_error && Has(kTzScanFirstError)) break;
    } while (position != 0);
    return true;
}

void TopicScan::CheckTextNode(const std::string& name, TzLinePos& position) {
    CTzNode* node = m_doc->GetCurrentNode();
    if (Has(kTzScanDoubleSemicolon) && name.find(";;") != std::string::npos) {
        Report("LIS125 File %-12s has invalid NodeName = '%s'. \r\n", m_topic, name);
        ++m_counts.invalidNodes;
        MarkError();
    }
    if (Has(kTzScanTitles)) {
        const std::string title = node->GetTitle();
        // Only an exact equal is wrong: a title differing in case says more.
        if (!title.empty() && title == name) {
            if (Has(kTzScanRepairTitles) && m_doc->IsFileLocked() && node->SetTitle(name, {})) {
                m_doc->SaveFile(false);
                // The title line may have gone: on from the node's start line.
                node = m_doc->GetCurrentNode();
                const TzLinePos start = node->GetLinePos(TzNodeLine::Start);
                if (start) position = m_doc->Lines().Next(start);
            } else {
                Report("LIS125 File %-12s has invalid Title = '%s'. \r\n", m_topic, title);
                ++m_counts.invalidNodes;
                MarkError();
            }
        }
    }
    ++m_counts.nodes;
    if (Has(kTzScanCDate)) NoteCDate(name);
}

void TopicScan::NoteCDate(const std::string& name) {
    if (IsCDateSkipped(m_topic)) return;
    for (const char* skipped : kCDateSkipNodes)
        if (tz::EqualNoCase(name, skipped)) return;
    const std::string& cdate = m_doc->GetCurrentNode()->GetCDate();
    const long key = TzScanDateKey(cdate);
    if (key > m_latestKey) {
        m_latestKey = key;
        m_latest = cdate;
    }
}

bool TopicScan::IsCDateSkipped(const std::string& topic) const {
    if (tz::EqualNoCase(topic, kWorkArea)) return true;
    for (const std::string& skipped : m_cdateSkips)
        if (tz::EqualNoCase(topic, skipped)) return true;
    return false;
}

void TopicScan::CheckPointer(const std::string& name, const std::string& status) {
    CTzNode* node = m_doc->GetCurrentNode();
    std::string file, target;
    uint8_t type = 0;
    node->GetPointer(file, target, type);
    const bool own = tz::EqualNoCase(file, m_topic);
    bool invalid = own && target.empty();
    if (Has(kTzScanRepair) && !target.empty() && status != "NoAutoDelete") {
        if (node->SetStatus(name, "NoAutoDelete") && m_doc->SaveFile(false)) ++m_counts.changes;
    }
    if (Has(kTzScanPointerRules | kTzScanDoubleSemicolon) && target.find(";;") != std::string::npos) invalid = true;
    if (Has(kTzScanPointerRules | kTzScanTargetName)) {
        if (!tz::EqualNoCase(status, "special")) {
            if (type == tz::TZPTR_FILE && !own && !target.empty() && !tz::EqualNoCase(target, name)) invalid = true;
        } else if (Has(kTzScanSpecial)) {
            Report("LIS125 File %-12s has Special Pointer = '%s'. \r\n", m_topic, name);
        }
    }
    if (invalid) {
        Report("LIS125 File %-12s has invalid Pointer = '%s'. \r\n", m_topic, name);
        ++m_counts.invalidPointers;
        MarkError();
    }
    if (Has(kTzScanDatedAlias) && own && name.find('/') != std::string::npos && EndsInDate(name)) {
        bool queued = false;
        if (Has(kTzScanOfferRemoval) && m_doc->IsFileLocked()) {
            const std::string question =
                TzFormat("LIS125 Pointer '%s' in File %-12s has invalid Name. \n", name.c_str(), m_topic.c_str()) +
                "LIS125 Remove this AliasPointer?";
            if (Ask(m_hooks, question, MB_YESNO, kTopicsCaption) == IDYES && m_actions) {
                if (m_actions->AddAction("RemovePointer", name, m_topic, {})) ++m_counts.removals;
                queued = true;
            }
        }
        if (!queued) {
            Report("LIS125 File %-12s has invalid AliasPointer = '%s'. \r\n", m_topic, name);
            ++m_counts.invalidPointers;
            MarkError();
        }
    }
    if (HoldsInnerNode(*m_doc, *node)) {
        Report("LIS125 %-12s '%s' is Compound Pointer [1]. \r\n", m_topic, name);
    } else if (node->HasStatementAfterText()) {
        // The node's flag is set by an inner start line too, reported above.
        Report("LIS125 %-12s '%s' is Compound Pointer [2]. \r\n", m_topic, name);
    }
}

void TopicScan::WriteCDateReport() {
    TzSortByLeadingDate(m_cdates);
    std::string text = "CDate      File name     \n---------- --------------\n";
    for (const std::string& line : m_cdates) text += line + "\n";
    text += "---------- --------------\nCDate      File name     \n\n";
    text += TzFormat("Files = %.3d Nodes = %.3d  Lines = %.3d", m_counts.examined, m_counts.nodes,
                     static_cast<int>(m_cdates.size()));
    ScanDocument()->WriteToWorkArea(kCDateNode, text, kWorkArea);
}

// ---- the pointer scan ----

int PointerScan(CTzF& files, const std::string& wanted, const TzScanHooks& hooks, TzPointerScanCounts& c) {
    auto doc = ScanDocument();
    if (CountEntries(files) == 0) return Refuse(hooks, "LIS128 File List One is empty.", kPointersCaption);
    if (wanted.empty()) return Refuse(hooks, "LIS128 No FileName to locate.", kPointersCaption);
    if (hooks.clearOutput) hooks.clearOutput();
    if (Ask(hooks, "LIS128 Starting to read all files: ENTER to Continue", MB_OKCANCEL, kPointersCaption) != IDOK)
        return -1;
    doc->SetMode8(false);
    const std::vector<Entry> entries = Snapshot(files);
    Append(hooks, "From Node                              To Node\r\n");
    Append(hooks, "File Name    Node Name                 File Name    Node Name\r\n");
    Append(hooks, kPointersRule);
    const auto cancelled = [] {
        TzLog("LIS990 ScanAllPointers has been cancelled", 43);
        return -10;
    };
    for (const Entry& entry : entries) {
        if (Stopped(hooks)) return cancelled();
        ++c.seen;
        if (!doc->ChangeFile(entry.name, {})) continue;
        if (Stopped(hooks)) return cancelled();
        const std::string topic = doc->GetFileName();
        Status(hooks, topic);
        const std::string first;
        if (!doc->FindNode(&first)) continue;
        ++c.read;
        TzLinePos position = 0;
        do {
            if (Stopped(hooks)) return cancelled();
            const std::string* name = doc->GetNextStatement(position, tz::TZPTR_FILE);
            if (!name || name->empty()) break;
            ++c.pointers;
            const CTzNode* node = doc->GetCurrentNode();
            const std::string file = tz::Trimmed(node->GetPointerFile());
            if (!tz::EqualNoCase(file, wanted)) continue;
            Append(hooks, TzFormat("%-12s %-25.25s %-12s %s\r\n", topic.c_str(), name->c_str(), file.c_str(),
                                   node->GetPointerNode().c_str()));
            ++c.matches;
        } while (position != 0);
    }
    Append(hooks, kPointersRule);
    Append(hooks, TzFormat("LIS128 %d match of %d Pointers in %d Files read of %d total Files.\r\n", c.matches,
                           c.pointers, c.read, c.seen));
    return 0;
}

// ---- the analysis ----

char TypeLetter(int kind) {
    switch (kind) {
    case tz::TZPTR_FILE: return 'P';
    case tz::TZPTR_HTM: return 'W';
    case tz::TZPTR_RUN: return 'R';
    case tz::TZPTR_DBF: return 'D';
    case tz::TZPTR_SHOW: return 'T';
    default: return '?';
    }
}

struct AnalysisForm {
    std::string caption;
    std::string title;
    std::string header;
    std::string rule;
};

AnalysisForm FormOf(uint32_t options, const std::string& now) {
    AnalysisForm f;
    if (options & kTzAnalyzeReport) {
        f.caption = "Analyze TzB Topics";
        f.title = TzFormat("LIS134 Analyze TzB Topics at %s \r\n", now.c_str());
        f.rule = "------------ -------------------------------------------------------- \r\n";
    } else if (options & kTzAnalyzeFormScan) {
        // The columns are announced only: no row fills them.
        f.caption = kTopicsCaption;
        f.title = TzFormat("LIS134 Scan TzB Topics for correct format at %s \r\n", now.c_str());
        f.header = "File Name    #Nodes  #Pts    Depth   Width   Text    Extern  Multi   Missing \r\n";
        f.rule = "------------ ------- ------- ------- ------- ------- ------- ------- ------- \r\n";
    }
    return f;
}

class Analysis {
public:
    Analysis(CTzApp& app, CTzF& files, uint32_t options, const TzScanHooks& hooks)
        : m_app(app), m_files(files), m_options(options), m_hooks(hooks) {}

    int Run(const std::string& startFile, const std::string& startNode, TzAnalysisCounts& counts);

private:
    bool Has(uint32_t bits) const { return (m_options & bits) != 0; }
    void AnalyzeTopicFile();
    void Append(const std::string& text) { ::Append(m_hooks, text); }
    void Close(const AnalysisForm& form);

    CTzApp& m_app;
    CTzF& m_files;
    uint32_t m_options;
    const TzScanHooks& m_hooks;
    std::unique_ptr<CTzSDoc> m_doc = ScanDocument();
    CTzAList* m_actions = nullptr;
    CTzStatPak m_stats;
    TzAnalysisCounts m_counts;
};

int Analysis::Run(const std::string& startFile, const std::string& startNode, TzAnalysisCounts& counts) {
    const AnalysisForm form = FormOf(m_options, DateTimeText(m_app));
    if (Has(kTzAnalyzeNeedsActions) && !(m_actions = ActionList(m_app))) return -1;
    if (!m_actions && Has(kTzAnalyzeAliases)) m_actions = ActionList(m_app);
    CTzD* paths = m_app.GetPathTable();
    if (!m_app.GetMainFrame() || !paths) return -1;
    m_doc->SetMode(SDOC_MODE_LOGGING, 0);
    if (CountEntries(m_files) == 0) {
        TzLog("LNX121 File List One is empty.", 10);
        return -1;
    }
    if (Stopped(m_hooks)) return -1;
    StartName(m_hooks, startFile);
    const uint16_t startDir = DirOf(m_files, startFile);
    std::string subject, group;
    paths->GetDirParts(startDir, subject, group);
    const std::string question =
        Has(kTzAnalyzeSameDir)
            ? TzFormat("LIS134 Starting to read all files in Subject %s: ENTER to Continue", subject.c_str())
            : std::string("LIS134 Starting to read all files: ENTER to Continue");
    if (Ask(m_hooks, question, MB_OKCANCEL, form.caption) != IDOK) return -1;
    for (const char* key : {"IC", "KN", "KP", "AP"}) m_stats.AddKey(key);
    if (!form.caption.empty()) Caption(m_hooks, form.caption);
    for (const std::string* line : {&form.title, &form.header, &form.rule})
        if (!line->empty()) Append(*line);
    const bool startOnly = Has(kTzAnalyzeStartOnly | kTzAnalyzeStartTopic);
    bool stopped = false;
    for (const Entry& entry : Snapshot(m_files)) {
        ++m_counts.seen;
        if (Has(kTzAnalyzeSameDir) && entry.dir != startDir) continue;
        if ((stopped = Stopped(m_hooks))) break;
        const std::string file = startOnly ? startFile : entry.name;
        if (!m_doc->ChangeFileNode(file, startOnly ? startNode : std::string())) continue;
        ++m_counts.processed;
        Status(m_hooks, m_doc->GetFileName());
        if ((stopped = Stopped(m_hooks))) break;
        AnalyzeTopicFile();
        if ((stopped = Stopped(m_hooks)) || startOnly) break;
    }
    Close(form);
    counts = m_counts;
    return stopped ? -10 : 0;
}

void Analysis::Close(const AnalysisForm& form) {
    Append(form.rule);
    Append(form.header);
    m_counts.invalid = m_stats.GetCount("IC");
    m_counts.nodes = m_stats.GetCount("KN");
    m_counts.pointers = m_stats.GetCount("KP");
    m_counts.aliases = m_stats.GetCount("AP");
    if (m_counts.invalid != 0)
        Append(TzFormat("LIS134 %d Invalid conditions detected in TzB. \r\n", static_cast<int>(m_counts.invalid)));
    const std::string totals =
        TzFormat("LIS134 %d Nodes, %d Pointers, %d AliasPointers detected in TzB. ", static_cast<int>(m_counts.nodes),
                 static_cast<int>(m_counts.pointers), static_cast<int>(m_counts.aliases));
    TzLog(totals, 3);
    if (m_counts.nodes != 0) Append(totals + "\r\n");
    Append(TzFormat("LIS134 %d Files processed of %d total Files in table. \r\n", m_counts.processed,
                    m_counts.seen));
    if (m_counts.processed > 0) {
        const unsigned files = static_cast<unsigned>(m_counts.processed);
        const double iq = TopicIQ(static_cast<int>(m_counts.nodes / files), static_cast<int>(m_counts.pointers / files));
        const std::string line = TzFormat("LIS134 Average TzB File IQ = %.1f ", iq);
        TzLog(line, 3);
        Append(line + "\r\n");
    }
    if (m_counts.removals > 0) m_actions->SaveModified();
    TzLog("LIS134 AnalyzeAllTopics has Stopped.", 3);
}

void Analysis::AnalyzeTopicFile() {
    const std::string* currentName = m_doc->GetNodeName();
    // A document without a current node: the topic is passed over.
    if (!currentName || currentName->empty()) return;
    const std::string current = *currentName;
    const std::string file = m_doc->GetFileName();
    CTzEList nodes, pointers, aliases;
    uint32_t invalid = 0, textNodes = 0, filePointers = 0, aliasCount = 0;
    TzLinePos position = 0;
    do {
        int kind = 0;
        const std::string* scanned = m_doc->ScanStatements(position, kind, kScanMask);
        if (!scanned || scanned->empty()) break;
        const std::string name = *scanned;
        if (kind == SDOC_KIND_NO_END) continue;
        if (kind == static_cast<int>(SDOC_SCAN_TEXT)) {
            ++textNodes;
            if (!nodes.AddKeyValue(name, 0)) {
                Append(TzFormat("File %-12s Node '%s' is duplicate \r\n", file.c_str(), name.c_str()));
                ++invalid;
            }
            continue;
        }
        if (kind == tz::TZPTR_FILE) {
            ++filePointers;
            std::string target, node;
            uint8_t type = 0;
            m_doc->GetCurrentNode()->GetPointer(target, node, type);
            if (tz::EqualNoCase(target, file)) {
                ++aliasCount;
                aliases.AddKeyValue(name, 0);
            }
        }
        if (!pointers.AddKeyValue(name, 0, static_cast<uint8_t>(TypeLetter(kind)))) {
            Append(TzFormat("File %-12s Pointer '%s' is duplicate \r\n", file.c_str(), name.c_str()));
            ++invalid;
        }
    } while (position != 0);
    m_doc->FindNode(&current);
    if (Has(kTzAnalyzeAliases)) {
        CTzEList::Position pos;
        for (std::size_t n = aliases.GetCount(); n > 0; --n) {
            const CTzItem* item = aliases.GetNext(pos);
            if (!item) break;
            const std::string alias = item->m_strKey;
            if (!m_doc->FindPointer(alias, false)) continue;
            std::string target, node;
            uint8_t type = 0;
            m_doc->GetCurrentNode()->GetPointer(target, node, type);
            if (nodes.Lookup(node) || pointers.Lookup(node)) continue;
            if (m_actions && m_actions->AddAction("RemovePointer", alias, file, {})) ++m_counts.removals;
            Append(TzFormat("%-12s has invalid AP: ^%s^ \r\n", file.c_str(), alias.c_str()));
            ++invalid;
        }
    }
    m_stats.AddCount("IC", invalid);
    m_stats.AddCount("KN", textNodes);
    m_stats.AddCount("KP", filePointers);
    m_stats.AddCount("AP", aliasCount);
    m_doc->FindNode(&current);
}

}  // namespace

int TzScanAllTopics(uint32_t options, const std::string& start, const TzScanHooks& hooks, TzTopicScanCounts* counts) {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!app || !app->GetMainFrame() || !app->GetPathTable() || !files) {
        TzLog("LIE125 ScanAllTopics process error.", 2);
        return -1;
    }
    Caption(hooks, kTopicsCaption);
    TzTopicScanCounts local;
    TopicScan scan(*app, *files, options ? options : kTzScanNodes, hooks);
    return scan.Run(start, counts ? *counts : local);
}

int TzScanAllPointers(const std::string& wanted, const TzScanHooks& hooks, TzPointerScanCounts* counts) {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!files) return -1;
    TzPointerScanCounts local;
    return PointerScan(*files, tz::Trimmed(wanted), hooks, counts ? *counts : local);
}

int TzAnalyzeAllTopics(uint32_t options, const std::string& startFile, const std::string& startNode,
                       const TzScanHooks& hooks, TzAnalysisCounts* counts) {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!files) return -1;
    TzAnalysisCounts local;
    Analysis analysis(*app, *files, options ? options : 4, hooks);
    return analysis.Run(startFile, startNode, counts ? *counts : local);
}

long TzScanDateKey(const std::string& text) {
    const std::string t = tz::Trimmed(text);
    int parts[3] = {};
    int part = 0, digits = 0;
    for (char c : t) {
        if (c == '/') {
            if (digits == 0 || ++part > 2) return -1;
            digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c)) && digits < 2) {
            parts[part] = parts[part] * 10 + (c - '0');
            ++digits;
        } else {
            return -1;
        }
    }
    if (part != 2 || digits == 0) return -1;
    const int month = parts[0], day = parts[1], yy = parts[2];
    if (month < 1 || month > 12 || day < 1 || day > 31) return -1;
    const long year = yy < 69 ? 2000 + yy : 1900 + yy;
    return year * 10000 + month * 100 + day;
}

void TzSortByLeadingDate(std::vector<std::string>& lines) {
    std::vector<std::pair<long, std::string>> keyed;
    keyed.reserve(lines.size());
    for (std::string& line : lines) keyed.emplace_back(TzScanDateKey(line.substr(0, line.find(' '))), std::move(line));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = std::move(keyed[i].second);
}
