#include "TzSleepScan.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <list>
#include <map>
#include <set>
#include <thread>

#include "TzTopicEdits.h"
#include "TzTopicOps.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzRACF.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzWords.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Format.h"

const char* const kTzSleepStatKeys[21] = {"TOC", "AP",  "AL",  "IDX", "KN",  "KP",  "BNC",
                                          "CP",  "MP",  "CT",  "MT",  "SP",  "SSP", "RPL",
                                          "CPL", "CSP", "RSP", "FR",  "TN",  "ND",  "TE"};

namespace {

constexpr int kKindNode = 64;
constexpr int kKindFilePointer = 1;
constexpr int kKindBadNode = 65;
constexpr unsigned kMaskAll = 95;
constexpr unsigned kMaskNodes = 64;
constexpr uint8_t kRemote = tz::TZPTR_REMOTE;

bool EqualNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
using NameSet = std::set<std::string, NoCase>;

// The per-thread state below is kept in the static thread-local block
// (initial-exec): a plug-in loaded late would otherwise get a block of its
// own on each thread, found through __tls_get_addr, and the leak checker
// misreads such blocks now and then.
#define TZ_STATIC_TLS __attribute__((tls_model("initial-exec")))

// Whether this thread built the pointer list in its current run.
thread_local TZ_STATIC_TLS bool t_pointerListFresh = false;

void Count(CTzStatPak* stats, const char* key, uint32_t n = 1) {
    if (stats && n) stats->AddCount(key, n);
}

std::string RTrim(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string Dashes(const char* lead, int n) { return lead + std::string(static_cast<std::size_t>(n), '-'); }

bool IsSpecial(const CTzNode& node) { return EqualNoCase(node.GetStatusText(), "special"); }

// A document of its own for a repair's target topic.
std::unique_ptr<CTzSDoc> NewDocument() {
    auto doc = std::make_unique<CTzSDoc>();
    doc->SetMode(8, 1);
    doc->SetMode8(false);
    return doc;
}

// The documents of the topics a scan's repairs reach, each topic parsed
// once: at most kCapacity are kept, the least recently used goes first.
class TopicCache {
public:
    static constexpr std::size_t kCapacity = 8;

    // The document switched to the topic; null when it cannot be read.
    CTzSDoc* Open(const std::string& file) {
        for (auto it = m_docs.begin(); it != m_docs.end(); ++it) {
            if (EqualNoCase(it->first, file)) {
                m_docs.splice(m_docs.begin(), m_docs, it);
                return m_docs.front().second.get();
            }
        }
        auto doc = NewDocument();
        if (!doc->ChangeFileNode(file, {})) return nullptr;
        if (m_docs.size() >= kCapacity) m_docs.pop_back();
        m_docs.emplace_front(file, std::move(doc));
        return m_docs.front().second.get();
    }
    // True when a repair saved a topic through the cache.
    bool wrote = false;

private:
    std::list<std::pair<std::string, std::unique_ptr<CTzSDoc>>> m_docs;
};

// The cache of the running topic scan (one per thread: ScanOneTopic runs on
// the caller's thread while a run may be under way in the worker).
thread_local TZ_STATIC_TLS TopicCache* t_cache = nullptr;

CTzSDoc* OpenTopic(const std::string& file, std::unique_ptr<CTzSDoc>& own) {
    if (t_cache) return t_cache->Open(file);
    own = NewDocument();
    return own->ChangeFileNode(file, {}) ? own.get() : nullptr;
}

void NoteWrite() {
    if (t_cache) t_cache->wrote = true;
}

// The collection of the running batch of alias pointers (see TzAliasBatch).
thread_local TZ_STATIC_TLS TzAliasBatch* t_aliases = nullptr;

// Locates node `name` of an open topic; its node object, or null.
CTzNode* Locate(CTzSDoc& doc, const std::string& name) {
    if (!doc.LocateNode(name)) return nullptr;
    CTzNode* node = doc.GetCurrentNode();
    return node && EqualNoCase(node->GetNodeName(), name) ? node : nullptr;
}

// The node's text as ReplaceNode takes it: its lines without the statement
// lines (";start(", ";cdate:", ";end(", ...), each ended by CR LF.
std::string BodyText(CTzSDoc& doc, const std::string& name) {
    std::string whole;
    doc.GetNodeText(name, whole);
    std::string body;
    std::size_t start = 0;
    while (start < whole.size()) {
        std::size_t end = whole.find("\r\n", start);
        const std::size_t next = end == std::string::npos ? whole.size() : end + 2;
        if (end == std::string::npos) end = whole.size();
        if (whole[start] != ';') body += whole.substr(start, end - start) + "\r\n";
        start = next;
    }
    return body;
}

CTzWords* Dictionary() {
    CTzApp* app = TzGetApp();
    return app ? dynamic_cast<CTzWords*>(app->GetComponent("TzWords")) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- alias batch

TzAliasBatch::TzAliasBatch(CTzStatPak* stats) : m_stats(stats), m_outer(t_aliases) { t_aliases = this; }

TzAliasBatch::~TzAliasBatch() {
    Flush();
    t_aliases = m_outer;
}

namespace {
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

const std::string* TzAliasBatch::Planned(const std::string& file, const std::string& name) const {
    const auto it = m_index.find(Lower(file));
    if (it == m_index.end()) return nullptr;
    for (const Pointer& pointer : m_topics[it->second].pointers)
        if (EqualNoCase(pointer.name, name)) return &pointer.node;
    return nullptr;
}

void TzAliasBatch::Plan(const std::string& file, const std::string& name, const std::string& node) {
    const auto [it, added] = m_index.emplace(Lower(file), m_topics.size());
    if (added) m_topics.push_back(Topic{file, {}});
    m_topics[it->second].pointers.push_back({name, node});
}

std::vector<std::pair<std::string, std::string>> TzAliasBatch::Take(const std::string& file) {
    std::vector<std::pair<std::string, std::string>> taken;
    const auto it = m_index.find(Lower(file));
    if (it == m_index.end()) return taken;
    for (Pointer& pointer : m_topics[it->second].pointers) taken.emplace_back(std::move(pointer.name), std::move(pointer.node));
    // The topic's place stays, empty: Flush passes over it.
    m_topics[it->second].pointers.clear();
    return taken;
}

std::vector<std::string> TzAliasBatch::Flush() {
    std::vector<std::string> written;
    std::vector<Topic> topics = std::move(m_topics);
    m_topics.clear();
    m_index.clear();
    for (const Topic& topic : topics) {
        if (topic.pointers.empty()) continue;
        auto doc = NewDocument();
        std::vector<CTzSDoc::PointerAdd> adds;
        for (const Pointer& pointer : topic.pointers) adds.push_back({pointer.name, topic.file, pointer.node, tz::TZPTR_FILE});
        int added = -1;
        if (doc->ChangeFileNode(topic.file, {}) && doc->LockThisFile(adds.front().name)) {
            added = doc->AddPointers(adds);
            if (doc->IsFileLocked()) doc->UnLockThisFile(adds.front().name);
        }
        if (added < 0) {
            TzSleepLog(TzFormat("LNX125 AP1 update not saved in %s.", topic.file.c_str()), 10);
            continue;
        }
        Count(m_stats, "CP", static_cast<uint32_t>(added));
        if (added > 0) written.push_back(doc->GetFileName());
    }
    return written;
}

void TzSetPointerListFresh(bool fresh) { t_pointerListFresh = fresh; }
bool TzIsPointerListFresh() { return t_pointerListFresh; }

std::unique_ptr<CTzStatPak> TzMakeSleepStats() {
    auto stats = std::make_unique<CTzStatPak>();
    for (const char* key : kTzSleepStatKeys) stats->AddKey(key);
    return stats;
}

std::string TzGeneratedNodeText(const std::string& header, const std::string& separator,
                                const std::vector<std::string>& entries) {
    std::string text = header + "\r\n" + separator;
    for (const std::string& entry : entries) text += "\r\n" + entry;
    text += "\r\n" + separator + "\r\n";
    return text;
}

// ---------------------------------------------------------------- generated nodes

namespace {

// Puts node `name` with `text` into the document's lines, under the file
// lock, without storing the file: inserted after the first node when
// missing, its text replaced and its creation date stamped, as the save
// would write them. 1 put, 0 when it already held the text (compared
// without regard to case), -1 when a step failed (the lines may then hold
// part of the change: the caller must not store them).
int StageGeneratedNode(CTzSDoc& doc, const std::string& name, const std::string& text) {
    if (!doc.GetCNode() || name.empty()) return 0;
    if (Locate(doc, name)) {
        if (EqualNoCase(BodyText(doc, doc.GetCurrentNode()->GetNodeName()), text)) return 0;
        if (!doc.LockThisFile(name)) return -1;
    } else {
        const std::string first;
        doc.FindNode(&first);
        if (!doc.LockThisFile(name) || !doc.InsertNode(name)) return -1;
    }
    CTzNode* node = doc.GetCurrentNode();
    if (!node || !doc.ReplaceNode(name, text) || !node->SetCDateNow(name) || !doc.ReplaceNodeLines()) return -1;
    TzLineList& lines = doc.Lines();
    const std::string cdate = tz::RenderCDate(node->GetCDate());
    if (!lines.Replace(node->GetLinePos(TzNodeLine::CDate), cdate)) {
        const TzLinePos title = node->GetLinePos(TzNodeLine::Title);
        lines.InsertAfter(lines.Contains(title) ? title : node->GetLinePos(TzNodeLine::Start), cdate);
    }
    node->SetFlags(TZNODE_CHG_MASK, 0);
    doc.SetModified(true);
    return 1;
}

// Enters each generated node written in the link table.
void AddGeneratedLinks(CTzSDoc& doc, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (Locate(doc, name)) doc.AddLLE('4');
}

// Stores the file with what was put into its lines and releases the lock;
// a failed store reads the file again, so the document holds what the file
// holds.
bool StoreTopic(CTzSDoc& doc, const std::string& who) {
    const bool stored = doc.LockThisFile(who) && doc.SaveFile(true);
    if (!stored) {
        if (doc.IsFileLocked()) doc.UnLockThisFile(who);
        doc.ReloadFile();
    }
    return stored;
}

}  // namespace

int WriteGeneratedNode(CTzSDoc& doc, const std::string& name, const std::string& text) {
    const int staged = StageGeneratedNode(doc, name, text);
    if (staged == 0) {
        if (doc.IsCurrentNodeLocked()) doc.UnLockThisFile(name);
        return 0;
    }
    if (staged < 0 || !StoreTopic(doc, name)) {
        if (doc.IsFileLocked()) doc.UnLockThisFile(name);
        if (staged < 0) doc.ReloadFile();
        return 0;
    }
    AddGeneratedLinks(doc, {name});
    return 1;
}

int RemoveGeneratedNode(CTzSDoc& doc, const std::string& name) {
    CTzNode* node = Locate(doc, name);
    if (!node) return 0;
    const std::string stored = node->GetNodeName();
    std::string text;
    if (!tz::topicops::DeleteNode(doc, stored, text)) return 0;
    CTzApp* app = TzGetApp();
    if (CTzL* links = app ? app->GetLinkTable() : nullptr) links->RemoveLinkOfFile(stored, doc.GetFileName());
    return 1;
}

// ---------------------------------------------------------------- repairs

int RepairSelfPointer(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats) {
    CTzNode* node = doc.GetCurrentNode();
    if (!node) return 0;
    std::string file, target;
    uint8_t type = 0;
    node->GetPointer(file, target, type);
    if (type & kRemote) return 0;
    if (IsSpecial(*node)) Count(stats, "SSP");
    const std::string name = node->GetNodeName();
    if (!EqualNoCase(target, name)) return 0;
    Count(stats, "RPL");
    const std::string topic = doc.GetFileName();
    TzSleepLog(TzFormat("LNS130 RChange From %s %s %s %s ", topic.c_str(), name.c_str(), file.c_str(), target.c_str()),
               3);
    TzSleepLog(TzFormat("LNS130 RChange To   %s %s %s %s ", topic.c_str(), name.c_str(), file.c_str(), ""), 3);
    if (!(control.options.load() & TZ_SLEEP_APPLY)) return 0;

    std::unique_ptr<CTzSDoc> own;
    CTzSDoc* second = OpenTopic(topic, own);
    CTzNode* target2 = second ? Locate(*second, name) : nullptr;
    if (!target2 || !second->LockThisFile(name)) return 0;
    if (!target2->SetPointer(name, RTrim(file + " "), tz::TZPTR_FILE)) {
        second->UnLockThisFile(name);
        return 0;
    }
    target2->SetStatus(name, "NoAutoDelete");
    second->SetModified(true);
    if (!second->SaveFile(true)) {
        TzSleepLog(TzFormat("LNX130 Pointer update not saved for %s in %s.", name.c_str(), topic.c_str()), 10);
        second->UnLockThisFile(name);
        return 0;
    }
    NoteWrite();
    Count(stats, "CPL");
    TzSleepLog("LNS130 Node Status is " + target2->GetStatusText(), 3);
    TzSleepLog(TzFormat("LNS130 Pointer update saved for %s in %s.", name.c_str(), topic.c_str()), 3);
    return 1;
}

int RepairSerialPointer(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats) {
    CTzNode* node = doc.GetCurrentNode();
    if (!node || IsSpecial(*node)) return 0;
    std::string file, part;
    uint8_t type = 0;
    node->GetPointer(file, part, type);
    if (type & kRemote) return 0;
    const std::string name = node->GetNodeName();
    const std::string topic = doc.GetFileName();
    const std::string target = part.empty() ? name : part;

    // 1. The target, itself a file pointer into another topic.
    std::unique_ptr<CTzSDoc> own1;
    CTzSDoc* firstDoc = OpenTopic(file, own1);
    CTzNode* first = firstDoc ? Locate(*firstDoc, target) : nullptr;
    if (!first || (first->GetPointerType() & tz::TZPTR_KINDS) != tz::TZPTR_FILE) return 0;
    std::string file2, part2;
    uint8_t type2 = 0;
    first->GetPointer(file2, part2, type2);
    if (file2.empty() || EqualNoCase(file2, topic)) return 0;
    Count(stats, "SP");

    // 2. The final node.
    const std::string node2 = part2.empty() ? name : part2;
    std::unique_ptr<CTzSDoc> own2;
    CTzSDoc* finalDoc = OpenTopic(file2, own2);
    CTzNode* last = finalDoc ? Locate(*finalDoc, node2) : nullptr;
    if (!last) {
        TzSleepLog(TzFormat("LNE128 Target of %s %s %s %s NF", topic.c_str(), name.c_str(), file2.c_str(), node2.c_str()),
                   2);
        return 0;
    }

    // 3. Only a chain that leaves both topics is rewritten.
    if (EqualNoCase(file2, topic) || EqualNoCase(file2, file)) return 0;
    Count(stats, "RSP");
    const std::string finalName = last->GetNodeName();
    const std::string newPart = EqualNoCase(finalName, name) ? std::string() : finalName;
    TzSleepLog(TzFormat("LNS128 RChange From %s %s %s %s ", topic.c_str(), name.c_str(), file.c_str(), part.c_str()), 3);
    TzSleepLog(TzFormat("LNS128 RChange To   %s %s %s %s ", topic.c_str(), name.c_str(), file2.c_str(), newPart.c_str()),
               3);
    if (!(control.options.load() & TZ_SLEEP_APPLY)) return 0;

    // 4. The rewrite.
    std::unique_ptr<CTzSDoc> own3;
    CTzSDoc* self = OpenTopic(topic, own3);
    CTzNode* pointer = self ? Locate(*self, name) : nullptr;
    if (!pointer || !self->LockThisFile(name)) return 0;
    if (!pointer->SetPointer(name, RTrim(file2 + " " + newPart), tz::TZPTR_FILE)) {
        self->UnLockThisFile(name);
        return 0;
    }
    pointer->SetStatus(name, "NoAutoDelete");
    self->SetModified(true);
    if (!self->SaveFile(true)) {
        TzSleepLog(TzFormat("LNX128 Pointer update not saved for %s in %s.", name.c_str(), topic.c_str()), 10);
        self->UnLockThisFile(name);
        return 0;
    }
    NoteWrite();
    Count(stats, "CSP");
    TzSleepLog("LNS128 Node Status is " + pointer->GetStatusText(), 3);
    TzSleepLog(TzFormat("LNS128 Pointer update saved for %s in %s.", name.c_str(), topic.c_str()), 3);
    return 1;
}

int RepairAliasPointer(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats) {
    CTzNode* node = doc.GetCurrentNode();
    if (!node) return 0;
    std::string e, d;
    uint8_t type = 0;
    node->GetPointer(e, d, type);
    // 1. Remote and special pointers stay as they are.
    if ((type & kRemote) || IsSpecial(*node)) return 1;
    const std::string n = node->GetNodeName();
    const std::string f = doc.GetFileName();
    const std::string status = node->GetStatusText();
    if (d.empty()) d = n;

    // 2. The target topic and node.
    std::unique_ptr<CTzSDoc> own;
    CTzSDoc* target = OpenTopic(e, own);
    if (!target || !Locate(*target, d)) return 0;

    // 3. What E holds under the name N; a pointer planned for E by an
    // earlier repair counts as there.
    std::string reason;
    bool plainTarget = false;
    bool create = false;
    if (const std::string* planned = t_aliases ? t_aliases->Planned(e, n) : nullptr) {
        if (!EqualNoCase(*planned, d)) return 0;
        reason = "Target is Valid AP1.";
    } else if (CTzNode* there = Locate(*target, n)) {
        if ((there->GetPointerType() & tz::TZPTR_KINDS) == 0) {
            reason = "Target is a TzB Node.";
            plainTarget = true;
        } else {
            std::string g, t;
            uint8_t kind = 0;
            there->GetPointer(g, t, kind);
            if (t.empty()) t = n;
            if (EqualNoCase(g, f) && EqualNoCase(t, n)) {
                if (!target->LockThisFile(n) || !there->RemovePointer(n) || !target->SaveFile(true)) {
                    target->UnLockThisFile(n);
                    return 0;
                }
                NoteWrite();
                if (EqualNoCase(d, n)) reason = "Target is Valid AP1.";
                else create = true;
            } else if (EqualNoCase(g, e)) {
                if (!EqualNoCase(t, d)) return 0;
                reason = "Target is Valid AP1.";
            } else {
                return 0;
            }
        }
    } else {
        create = true;
    }

    // 4. The alias in E.
    if (create) {
        if (!Locate(*target, d)) return 0;
        if (t_aliases) {
            // Added with the batch's other pointers for E, which counts it.
            t_aliases->Plan(e, n, d);
        } else {
            if (!target->AddPointerHere(d, n)) return 0;
            NoteWrite();
            Count(stats, "CP");
        }
        reason = "Valid AP1 created";
        TzSleepLog(TzFormat("LNS125 AP1 created for %s in %s.", n.c_str(), e.c_str()), 3);
    }

    // 5. The report of the change of N in F.
    if (!EqualNoCase(status, "NoAutoDelete"))
        TzSleepLog(TzFormat("LNX125 AP2 missing NoAutoDelete for %s in %s.", n.c_str(), f.c_str()), 10);
    TzSleepLog(TzFormat("LNS125 RChange From %s %s %s %s", f.c_str(), n.c_str(), e.c_str(), d.c_str()), 3);
    TzSleepLog(TzFormat("LNS125 RChange To   %s %s %s %s", f.c_str(), n.c_str(), e.c_str(),
                        plainTarget ? d.c_str() : ""),
               3);
    TzSleepLog("LNS125 RChange because " + reason, 3);
    if (!(control.options.load() & TZ_SLEEP_APPLY)) return 1;

    // 6. The change.
    std::unique_ptr<CTzSDoc> ownSelf;
    CTzSDoc* self = OpenTopic(f, ownSelf);
    CTzNode* pointer = self ? Locate(*self, n) : nullptr;
    if (!pointer || !self->LockThisFile(n)) return 0;
    if (plainTarget) {
        pointer->SetStatus(n, "special");
    } else if (!pointer->SetPointer(n, e, tz::TZPTR_FILE)) {
        self->UnLockThisFile(n);
        return 0;
    }
    if (!plainTarget) pointer->SetStatus(n, "NoAutoDelete");
    self->SetModified(true);
    if (!self->SaveFile(true)) {
        TzSleepLog(TzFormat("LNX125 AP2 update not saved for %s in %s.", n.c_str(), f.c_str()), 10);
        self->UnLockThisFile(n);
        return 1;
    }
    NoteWrite();
    Count(stats, "MP");
    if (!pointer->GetStatusText().empty()) TzSleepLog("LNS125 Node Status is " + pointer->GetStatusText(), 3);
    TzSleepLog(TzFormat("LNS125 AP2 update saved for %s in %s.", n.c_str(), f.c_str()), 3);
    return 1;
}

// Writes whenever the option word is not zero, also without "Apply
// Recommendations": titles are repaired by every run.
int RepairTitle(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats) {
    CTzNode* node = doc.GetCurrentNode();
    if (!node || node->GetNodeName().empty()) return 0;
    const std::string n = node->GetNodeName();
    const std::string f = doc.GetFileName();
    std::unique_ptr<CTzSDoc> own;
    CTzSDoc* second = OpenTopic(f, own);
    CTzNode* there = second ? Locate(*second, n) : nullptr;
    if (!there) return 0;
    const std::string t = there->GetTitle();
    std::string p = t;
    const auto split = n.find(";;");
    if (split != std::string::npos && t.empty()) p = n.substr(0, split);
    if (n == p) p.clear();
    if (EqualNoCase(t, p)) return 0;
    Count(stats, "CT");
    TzSleepLog(TzFormat("LNS129 RTitle Change From %s %s '%s'", f.c_str(), n.c_str(), t.c_str()), 3);
    TzSleepLog(TzFormat("LNS129 RTitle Change To   %s %s '%s'", f.c_str(), n.c_str(), p.c_str()), 3);
    if (control.options.load() == 0) return 1;
    if (!second->LockThisFile(n)) return 1;
    there->SetTitle(n, p);
    second->SetModified(true);
    if (!second->SaveFile(true)) {
        TzSleepLog(TzFormat("LNX129 Title update not saved for %s in %s.", n.c_str(), f.c_str()), 10);
        second->UnLockThisFile(n);
        return 1;
    }
    NoteWrite();
    Count(stats, "MT");
    TzSleepLog(TzFormat("LNS129 Title update saved for %s in %s.", n.c_str(), f.c_str()), 3);
    node->SetTitle(n, p);
    return 1;
}

// ---------------------------------------------------------------- the topic scan

namespace {

struct ScanLists {
    std::vector<std::pair<std::string, int>> nodes;  // name, serial number
    std::vector<std::pair<std::string, int>> titles; // title, node's serial number
    NameSet aliases;
    NameSet linked;
    NameSet reserved{"Alias List", "NodeIndex", "TOC", "Bad Nodes"};
    std::vector<std::string> badNodes;
};

template <class Pairs>
void SortNoCase(Pairs& list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return NoCase()(a.first, b.first); });
}

bool SubjectMatches(CTzSDoc& doc, CTzWords* words, uint32_t options) {
    if (!words) return false;
    return !(options & TZ_SLEEP_ONE_SUBJECT) || EqualNoCase(doc.GetSubject(), words->GetSubjectName());
}

void CheckWords(CTzSDoc& doc, CTzNode& node, CTzWords& words, uint32_t options, ScanLists& lists) {
    std::string text;
    if (!doc.GetNodeText(node.GetNodeName(), text) || text.empty()) return;
    if (options & TZ_SLEEP_ADD_WORDS) {
        words.AddWords(text);
        std::this_thread::yield();
    }
    if ((options & TZ_SLEEP_VERIFY_SPELLING) && !words.CheckNodeWords(text, node.GetNodeName()))
        lists.badNodes.push_back("~" + node.GetNodeName() + "~ Node: has words not in Dictionary");
}

void ScanPointer(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats, ScanLists& lists) {
    CTzNode* node = doc.GetCurrentNode();
    const uint32_t options = control.options.load();
    const std::string name = node->GetNodeName();
    std::string file, part;
    uint8_t type = 0;
    node->GetPointer(file, part, type);
    if (EqualNoCase(file, doc.GetFileName())) lists.aliases.insert(name);
    if (!(options & TZ_SLEEP_NORMALIZE_POINTERS)) return;
    if (RepairSelfPointer(doc, control, stats)) return;
    if (!Locate(doc, name)) return;
    if ((options & TZ_SLEEP_SERIAL_POINTERS) && RepairSerialPointer(doc, control, stats)) return;
    if (!Locate(doc, name)) return;
    std::string message;
    uint32_t result = 0;
    if (tz::topicops::CheckNodeRules(doc, message, result, TZRULE_OPT_ALIAS1 | TZRULE_OPT_ALIAS2)) return;
    const std::string line = "~" + name + "~ " + message;
    if (result & TZRULE_INCOMPLETE) {
        lists.badNodes.push_back(line);
        TzSleepLog("LNE122 System Logic error during Pointer Validation.", 2);
        return;
    }
    if ((result & TZRULE_ALIAS2) && Locate(doc, name) && RepairAliasPointer(doc, control, stats)) return;
    lists.badNodes.push_back(line);
}

}  // namespace

namespace {

// Which halves of the scan run (see ScanTopicPointers).
enum ScanHalves : unsigned { kPointerHalf = 1, kNodeHalf = 2, kWholeScan = 3 };

// The scan of ScanTopic, or one of its halves. The pointer half alone hands
// its bad-node lines out through `badLinesOut`; the node half alone starts
// from `badLines` and adds the pointers the thread's batch planned for this
// topic with its store.
void ScanTopicPart(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats, unsigned halves,
                   std::vector<std::string> badLines, std::vector<std::string>* badLinesOut) {
    const bool pointerHalf = halves & kPointerHalf;
    const bool nodeHalf = halves & kNodeHalf;
    // 1. The dictionary and the first node.
    if (control.Stopped()) return;
    const uint32_t options = control.options.load();
    CTzWords* words = Dictionary();
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    const bool showExtension = user && (user->GetNDocOpt() & 0x1);
    const std::string* first = doc.GetNodeName();
    if (!first || first->empty()) return;

    // 2. The lists.
    const std::string file = doc.GetFileName();
    const std::string title = doc.GetTitle();
    ScanLists lists;
    lists.badNodes = std::move(badLines);
    if (!title.empty() && doc.LocateNode(title) && doc.GetCurrentNode() &&
        EqualNoCase(doc.GetCurrentNode()->GetNodeName(), title))
        lists.reserved.insert(title);
    TzSleep().ShowLine(IDC_TZ_SLEEP_FILE, file);
    const bool wordChecks = (options & (TZ_SLEEP_NORMALIZE_NODES | TZ_SLEEP_ADD_WORDS | TZ_SLEEP_VERIFY_SPELLING)) &&
                            SubjectMatches(doc, words, options);

    TopicCache cache;
    TopicCache* outer = t_cache;
    t_cache = &cache;
    // Alias pointers for other topics: the run's batch, or one of this scan.
    std::optional<TzAliasBatch> aliasBatch;
    if (pointerHalf && !t_aliases) aliasBatch.emplace(stats);
    uint32_t nodes = 0, pointers = 0;

    // 3. Every statement.
    TzLinePos pos = 0;
    for (;;) {
        std::this_thread::yield();
        if (control.Stopped()) break;
        int kind = 0;
        const std::string* statement = doc.ScanStatements(pos, kind, kMaskAll);
        if (!statement) break;
        if (kind == kKindBadNode) {
            if (pointerHalf)
                TzSleepLog(TzFormat("LNX122 File %-12s has invalid Node = '%s'. \r\n", file.c_str(), statement->c_str()), 2);
            continue;
        }
        if (statement->empty()) break;
        const std::string name = *statement;
        const TzLinePos resume = pos;
        CTzNode* node = doc.GetCurrentNode();
        if (!node) continue;
        if (kind == kKindNode && nodeHalf) {
            ++nodes;
            lists.nodes.emplace_back(name, static_cast<int>(lists.nodes.size()) + 1);
            if ((options & TZ_SLEEP_NORMALIZE_NODES) && (options & TZ_SLEEP_NORMALIZE_TITLES)) {
                RepairTitle(doc, control, stats);
                node = doc.GetCurrentNode();
            }
            if (!node->GetTitle().empty()) lists.titles.emplace_back(node->GetTitle(), lists.nodes.back().second);
            if (!lists.reserved.count(name)) {
                std::string text;
                CTzEList links;
                node->GetTextLinks(text, links);
                CTzEList::Position lp{};
                for (CTzItem* item = links.GetNext(lp); item; item = lp ? links.GetNext(lp) : nullptr)
                    lists.linked.insert(item->m_strKey);
                if (wordChecks) CheckWords(doc, *node, *words, options, lists);
            }
        } else if (kind == kKindFilePointer && pointerHalf) {
            ++pointers;
            ScanPointer(doc, control, stats, lists);
        } else if (kind == kKindFilePointer && EqualNoCase(node->GetPointerFile(), file)) {
            lists.aliases.insert(name);
        }
        pos = resume;
    }
    t_cache = outer;
    if (aliasBatch) {
        for (const std::string& written : aliasBatch->Flush())
            if (EqualNoCase(written, file)) cache.wrote = true;
        aliasBatch.reset();
    }
    if (!nodeHalf) {
        Count(stats, "KP", pointers);
        if (badLinesOut) *badLinesOut = std::move(lists.badNodes);
        return;
    }
    // Repairs saved through other documents: this one reads the topic again
    // before it writes its generated nodes.
    if (cache.wrote) doc.ReloadFile();

    // 4. to 11. The generated nodes and the title pointers are put into
    // the lines and the topic is stored once: the pointers' batch stores it
    // when it adds any, else the topic's own save.
    uint32_t toc = 0, ap = 0, al = 0, idx = 0, bnc = 0;
    std::vector<std::string> written;
    bool failed = false;
    const auto stage = [&](const std::string& name, const std::string& text) -> uint32_t {
        if (failed) return 0;
        const int staged = StageGeneratedNode(doc, name, text);
        if (staged < 0) failed = true;
        if (staged <= 0) return 0;
        if (std::find(written.begin(), written.end(), name) == written.end()) written.push_back(name);
        return 1;
    };
    const auto header = [&](const char* format) { return TzFormat(format, file.c_str()); };
    const auto aliasText = [&](const NameSet& names) {
        std::vector<std::string> entries;
        for (const std::string& name : names) entries.push_back(" -^" + name + "^");
        return TzGeneratedNodeText(header("   Alias List for file '%s' built by system"), Dashes("   ", 64), entries);
    };
    if (!control.Stopped() && (options & TZ_SLEEP_TOC)) {
        std::vector<std::string> entries;
        SortNoCase(lists.nodes);
        NameSet seen;
        for (const auto& [name, serial] : lists.nodes)
            if (!lists.linked.count(name) && !lists.reserved.count(name) && seen.insert(name).second)
                entries.push_back(" -^" + name + "^");
        toc = stage("TOC", TzGeneratedNodeText(header("   TOC for file '%s' built by system"), Dashes("   ", 64), entries));
    }
    // The title pointers to add, planned here and added last: the alias
    // list names them as added.
    std::vector<CTzSDoc::PointerAdd> adds;
    const bool titles = !control.Stopped();
    if (titles) {
        SortNoCase(lists.titles);
        std::map<int, std::string> serialNames;
        for (const auto& [name, serial] : lists.nodes) serialNames[serial] = name;
        NameSet planned;
        for (const auto& [t, serial] : lists.titles) {
            const std::string& nodeName = serialNames[serial];
            if (EqualNoCase(nodeName, t) || lists.aliases.count(t) || planned.count(t)) continue;
            // Any statement the search finds under the name takes it (one
            // search: a node found under its own name is found by it too).
            if (!tz::IsItemName(t) || doc.LocateNode(t)) continue;
            adds.push_back({t, file, nodeName, tz::TZPTR_FILE});
            planned.insert(t);
        }
    }
    const std::size_t titleAdds = adds.size();
    // The alias pointers other topics planned for this one (the node half
    // of a run); a name the topic has, or a title pointer takes, is passed
    // over as the batch would.
    std::vector<std::pair<std::string, std::string>> received;
    if (!pointerHalf && t_aliases) received = t_aliases->Take(file);
    if (titles) {
        NameSet taken;
        for (const auto& add : adds) taken.insert(add.name);
        std::vector<std::pair<std::string, std::string>> kept;
        for (auto& [name, node] : received) {
            if (taken.count(name) || doc.LocateNode(name)) continue;
            adds.push_back({name, file, node, tz::TZPTR_FILE});
            taken.insert(name);
            kept.emplace_back(std::move(name), std::move(node));
        }
        received = std::move(kept);
    }
    const auto replanReceived = [&] {
        for (const auto& [name, node] : received) t_aliases->Plan(file, name, node);
    };
    uint32_t cp = 0;
    NameSet aliases = lists.aliases;
    for (const auto& add : adds) aliases.insert(add.name);
    const bool aliasList = !control.Stopped() && (options & TZ_SLEEP_ALIAS_LIST);
    if (aliasList) al = stage("Alias list", aliasText(aliases));
    if (!control.Stopped() && (options & TZ_SLEEP_NODE_INDEX)) {
        SortNoCase(lists.nodes);
        std::vector<std::string> entries;
        int number = 0;
        // The generated nodes themselves are not listed: a listing that
        // named them would change with the scan that first writes them.
        const NameSet generated{"Alias List", "NodeIndex", "TOC", "Bad Nodes"};
        for (const auto& [name, serial] : lists.nodes) {
            if (generated.count(name)) continue;
            std::string line = TzFormat("%.3d %c%s%c", ++number, '~', name.c_str(), '~');
            const auto semi = name.rfind(';');
            if (showExtension && semi != std::string::npos) line += " with extension " + name.substr(semi + 1);
            entries.push_back(line);
        }
        idx = stage("NodeIndex",
                    TzGeneratedNodeText(header("    Nodes in file '%s' built by system"), Dashes("--- ", 68), entries));
    }
    const bool badNodes = !control.Stopped() && SubjectMatches(doc, words, options);
    if (badNodes && !lists.badNodes.empty()) {
        std::sort(lists.badNodes.begin(), lists.badNodes.end(), NoCase());
        std::vector<std::string> entries;
        int number = 0;
        for (const std::string& line : lists.badNodes) entries.push_back(TzFormat("%.3d %s", ++number, line.c_str()));
        bnc = stage("Bad Nodes",
                    TzGeneratedNodeText(header("    Bad Nodes in '%s' built by system"), Dashes("--- ", 53), entries));
    }

    // The store.
    bool stored = !failed;
    bool pending = !failed && doc.IsModified() && !written.empty();
    if (stored && !adds.empty()) {
        const int added = doc.LockThisFile(adds.front().name) ? doc.AddPointers(adds) : -1;
        if (added < 0) {
            stored = false;
        } else {
            if (added > 0) pending = false;  // stored with the pointers
            ap = static_cast<uint32_t>(std::min<std::size_t>(static_cast<std::size_t>(added), titleAdds));
            cp = static_cast<uint32_t>(static_cast<std::size_t>(added) - ap);
            received.clear();
            if (static_cast<std::size_t>(added) != adds.size()) {
                ap = cp = 0;
                for (std::size_t n = 0; n < adds.size(); ++n)
                    if (Locate(doc, adds[n].name)) ++(n < titleAdds ? ap : cp);
                // Some were passed over: the alias list names those added.
                aliases = lists.aliases;
                for (const auto& add : adds)
                    if (Locate(doc, add.name)) aliases.insert(add.name);
                if (aliasList) {
                    const uint32_t again = stage("Alias list", aliasText(aliases));
                    al = al || again;
                    pending = pending || again;
                }
                stored = !failed;
            }
        }
    }
    if (stored && pending) stored = StoreTopic(doc, file);
    // Taken but not added (the store failed or did not run): the batch's
    // own store tries them again.
    if (!received.empty()) replanReceived();
    if (doc.IsFileLocked()) doc.UnLockThisFile(file);
    if (!stored) {
        TzSleepLog(TzFormat("LNX122 Generated nodes not saved in %s.", file.c_str()), 10);
        doc.ReloadFile();
        toc = al = idx = bnc = 0;
    }
    if (stored) AddGeneratedLinks(doc, written);
    if (badNodes && lists.badNodes.empty()) RemoveGeneratedNode(doc, "Bad Nodes");
    if (!control.Stopped() && (options & TZ_SLEEP_CLEAR_BAD_NODES)) RemoveGeneratedNode(doc, "Bad Nodes");

    Count(stats, "TOC", toc);
    Count(stats, "AP", ap);
    Count(stats, "CP", cp);
    Count(stats, "AL", al);
    Count(stats, "IDX", idx);
    Count(stats, "KN", nodes);
    Count(stats, "KP", pointers);
    Count(stats, "BNC", bnc);
}

}  // namespace

void ScanTopic(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats) {
    ScanTopicPart(doc, control, stats, kWholeScan, {}, nullptr);
}

void ScanTopicPointers(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats,
                       std::vector<std::string>& badLines) {
    badLines.clear();
    ScanTopicPart(doc, control, stats, kPointerHalf, {}, &badLines);
}

void ScanTopicNodes(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats, std::vector<std::string> badLines) {
    ScanTopicPart(doc, control, stats, kNodeHalf, std::move(badLines), nullptr);
}

// ---------------------------------------------------------------- normalising

namespace {

struct ListedPointer {
    char cls = 'E';
    bool filePointer = false;
    bool namesNode = false;
    bool special = false;
};

// The links of every node of the document's topic but the reserved ones.
NameSet NodeLinks(CTzSDoc& doc, const NameSet& skip) {
    NameSet linked;
    TzLinePos pos = 0;
    for (;;) {
        int kind = 0;
        const std::string* name = doc.ScanStatements(pos, kind, kMaskNodes);
        if (!name || name->empty()) break;
        CTzNode* node = doc.GetCurrentNode();
        if (!node || kind != kKindNode || skip.count(*name)) continue;
        std::string text;
        CTzEList links;
        node->GetTextLinks(text, links);
        CTzEList::Position lp{};
        for (CTzItem* item = links.GetNext(lp); item; item = lp ? links.GetNext(lp) : nullptr)
            linked.insert(item->m_strKey);
    }
    return linked;
}

NameSet ReservedNames(CTzSDoc& doc) {
    NameSet reserved{"Alias List", "NodeIndex", "TOC", "Bad Nodes"};
    const std::string title = doc.GetTitle();
    if (!title.empty() && Locate(doc, title)) reserved.insert(title);
    return reserved;
}

}  // namespace

int CountLinkingNodes(CTzSDoc& doc, const std::string& name) {
    const NameSet reserved = ReservedNames(doc);
    int count = 0;
    TzLinePos pos = 0;
    for (;;) {
        int kind = 0;
        const std::string* node = doc.ScanStatements(pos, kind, kMaskNodes);
        if (!node || node->empty()) break;
        CTzNode* current = doc.GetCurrentNode();
        if (!current || kind != kKindNode || reserved.count(*node)) continue;
        std::string text;
        CTzEList links;
        current->GetTextLinks(text, links);
        if (links.Lookup(name)) ++count;
    }
    return count;
}

int IsPointerStillUsed(CTzSDoc& doc, const std::string& name) {
    if (!TzIsPointerListFresh()) return 1;
    CTzApp* app = TzGetApp();
    auto* plist = app ? dynamic_cast<CTzPList*>(app->GetComponent("TzPList")) : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!plist || !files) return 1;
    std::vector<uint32_t> holders;
    {
        if (plist->TzLock() != 0) return 1;
        CTzEList::Position pos{};
        for (CTzItem* item = plist->FindKey(name, pos); item && EqualNoCase(item->m_strKey, name);
             item = pos ? plist->GetNext(pos) : nullptr)
            if (item->m_cFlag == 1) holders.push_back(item->m_nValue);
        plist->TzUnLock();
    }
    if (holders.empty()) return 0;
    const std::string self = doc.GetFileName();
    for (uint32_t id : holders) {
        std::string other;
        if (!files->GetFileName(static_cast<uint16_t>(id), other) || EqualNoCase(other, self)) continue;
        auto otherDoc = NewDocument();
        if (!otherDoc->ChangeFileNode(other, {})) return 1;
        CTzNode* pointer = Locate(*otherDoc, name);
        if (!pointer || (pointer->GetPointerType() & tz::TZPTR_KINDS) != tz::TZPTR_FILE ||
            !EqualNoCase(pointer->GetPointerFile(), self))
            continue;
        if (CountLinkingNodes(*otherDoc, name) > 0) return 1;
    }
    return 0;
}

int NormalizeTopicPointers(CTzSDoc& doc, TzSleepControl& control, CTzStatPak* stats) {
    Count(stats, "TE");
    // 1. The topic and the access control.
    const std::string* first = doc.GetNodeName();
    CTzApp* app = TzGetApp();
    auto* racf = app ? dynamic_cast<CTzRACF*>(app->GetComponent("TzRacf")) : nullptr;
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!first || first->empty() || !racf || !paths || !files) return 0;
    const std::string file = doc.GetFileName();
    std::string subject, group;
    paths->GetDirParts(doc.GetDirId(), subject, group);
    const CTzSLE* entry = paths->FindSubject(subject);
    const uint8_t level = entry ? static_cast<uint8_t>(entry->m_nShareLevel) : 0;

    // 2. Every statement: the pointers with their class.
    std::map<std::string, ListedPointer, NoCase> pointers;
    TzLinePos pos = 0;
    for (;;) {
        if (control.Stopped()) return 0;
        int kind = 0;
        const std::string* name = doc.ScanStatements(pos, kind, kMaskAll);
        if (!name) break;
        if (kind == kKindBadNode) continue;
        if (name->empty()) break;
        if (kind == kKindNode) continue;
        CTzNode* node = doc.GetCurrentNode();
        ListedPointer listed;
        if (node && kind == kKindFilePointer) {
            listed.filePointer = true;
            listed.namesNode = !node->GetPointerNode().empty();
            listed.special = IsSpecial(*node);
            const std::string target = node->GetPointerFile();
            const uint16_t dir = files->GetDirId(target);
            std::string targetSubject, targetGroup;
            if (dir) paths->GetDirParts(dir, targetSubject, targetGroup);
            if (dir && EqualNoCase(targetGroup, group)) listed.cls = 'G';
            if (dir && EqualNoCase(targetSubject, subject)) listed.cls = 'S';
            else if (dir && !racf->CanAccessSubject(level, doc.GetDirId(), dir)) listed.cls = 'I';
            if (EqualNoCase(target, file)) listed.cls = 'A';
        }
        pointers[*name] = listed;
    }

    // 3. and 4. The links of every node; unused and kept pointers.
    const NameSet linked = NodeLinks(doc, {});
    std::vector<std::string> unused;
    for (auto& [name, listed] : pointers) {
        if (listed.cls == 'A') continue;
        if (listed.filePointer && listed.namesNode && !listed.special) listed.cls = 'X';
        else if (!linked.count(name)) {
            listed.cls = 'U';
            unused.push_back(name);
        }
    }

    // 5. The deletions.
    int deleted = 0;
    for (const std::string& name : unused) {
        if (control.Stopped()) break;
        if (!doc.FindPointer(name, false)) continue;
        if (IsPointerStillUsed(doc, name)) continue;
        if (!doc.FindPointer(name, false) || !doc.DeletePointer(name)) continue;
        ++deleted;
        TzSleep().Pause(50);
    }

    // 6. The counts.
    Count(stats, "ND", static_cast<uint32_t>(deleted));
    const std::string none;
    doc.FindNode(&none);
    if (deleted == 0) return 0;
    TzSleepLog(TzFormat("LNS133 %d Unused Pointer(s) Deleted from '%s'.", deleted, file.c_str()), 3);
    Count(stats, "TN");
    return 1;
}
