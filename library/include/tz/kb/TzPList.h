// The pointer list (component "TzPList"): for the whole knowledge base, which
// topic files point to which nodes. One item per node that holds a file
// pointer (";file()"): its key is the node the node's first pointer names
// (the holding node's own name when the pointer names none), its value the
// file id of the topic that holds the pointer, its flag 1. Duplicates are
// allowed, so a key occurs once per pointing topic, ascending by file id.
//
// Kept in "TzB.PL1" of the knowledge-base folder: the keyed list's archive
// form followed by the built text (date and time of the last build). A
// missing or empty file leaves the list empty; a damaged one is logged and
// also leaves it empty. Saves go through a temporary file, so a failed save
// leaves the old file as it was (and the list modified).
//
// Locks: the list's own lock guards the items during a build, a report and
// AddItemLocked. A build takes the state record's lock and then, after it
// has asked the path and file tables where every topic lives, its own; a
// report takes the path table's, the file table's and then its own. Both
// release in reverse order.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tz/kb/TzEList.h"
#include "tz/platform/Mutex.h"

class CTzApp;
class CTzBSelf;
class CTzNetMsg;
class CTzPrgDlg;
class CTzStatPak;

// The report stops at this many lines.
inline constexpr size_t TZP_REPORT_MAX_LINES = 500;

// Filter kinds of a report request (bits 24 to 27 of the type word).
inline constexpr uint32_t TZP_FILTER_ALL = 1;
inline constexpr uint32_t TZP_FILTER_GROUP = 2;
inline constexpr uint32_t TZP_FILTER_SUBJECT = 3;
inline constexpr uint32_t TZP_FILTER_TOPIC = 4;

class CTzPList : public CTzEList {
    TZ_DECLARE_SERIAL(CTzPList)

public:
    // Binds the application and its state record ("TzBMgr"), sets option
    // 0x1 and loads "TzB.PL1" when it exists and is not empty.
    CTzPList();
    // Saves a modified list unless the application runs from a portable
    // device; logs the lock count.
    ~CTzPList() override;
    CTzPList(const CTzPList&) = delete;
    CTzPList& operator=(const CTzPList&) = delete;

    // The keyed list's archive form, then the built text. Loading appends
    // and raises CArchiveException on damaged input.
    void Serialize(CArchive& ar) override;

    virtual void TzUnLock();
    // Counts the call and waits 2000 ms at a time; after each time-out asks
    // whether to ignore it (each Yes pauses ten minutes and asks again).
    // Never gives up; 0 once the lock is held.
    virtual int TzLock();
    // AddKeyValue under the list's lock.
    virtual bool AddItemLocked(const std::string& key, uint32_t value, uint8_t flag);
    // The pointer report into msg's first list; see the source. False for a
    // null message, a request without the extended bit (first list left
    // empty) or without path or file table. Counts of the distinct topics,
    // subjects and groups met go to `counters` (may be null) under
    // "Topics", "Subjects" and "Groups" when it holds those keys.
    virtual bool GetPointerList(CTzNetMsg* msg, CTzStatPak* counters);
    // Writes "TzB.PL1" when the list is modified. True when the list is
    // (now) not modified; false when the file could not be written.
    virtual bool SaveModified();
    // Rebuilds the list from every topic file of the file table. Interactive
    // builds ask first (OK/Cancel), show progress and the result. A file
    // whose name is not a plain name is not read ("KPW120", logged). False
    // when a table is missing, the file table is empty, or the operator
    // cancels.
    virtual bool BuildList(bool interactive);
    // Setting the flag also marks the knowledge base's tables changed.
    void SetModified(bool modified) override;

    // Appends the status lines, each ending with "\n"; true.
    bool GetListStatus(std::string& text) const;

    const std::string& GetBuiltText() const { return m_strBuilt; }
    // The date and time of the last build, for a build made elsewhere that
    // replaced the items (the table builder's).
    void SetBuiltText(const std::string& text) { m_strBuilt = text; }
    // The keys of one topic's raw lines, in the order its nodes end: a node
    // begins at a ";start(" line outside a node and ends at the ";end(" line
    // of its own name (no regard to case); its first ";file()" line gives the
    // key, the pointer's node or else the node's own name.
    static void ScanText(std::string_view text, std::vector<std::string>& keys);
    // The same walk fed one statement line at a time: a line from its ';'
    // up to the first CR or LF, white space at its end removed, as ScanText
    // finds them (a ';' with only white space before it on its line).
    class KeyScan {
    public:
        explicit KeyScan(std::vector<std::string>& keys) : m_keys(keys) {}
        void Line(std::string_view line);

    private:
        std::vector<std::string>& m_keys;
        bool m_inNode = false;
        bool m_pointerTaken = false;
        std::string_view m_nodeName, m_pointerNode;
    };
    uint32_t GetLockCount() const { return m_nLockCount; }
    // "TzB.PL1" of the knowledge-base folder; empty without an application.
    std::string FilePath() const;

private:
    struct Topic;
    void Log(const std::string& text, int level) const;
    bool LoadFile();
    // Empties the list and clears the modified flag without marking the
    // tables changed (a load that failed changed nothing).
    void ClearQuietly();
    std::vector<Topic> ListTopics() const;
    // Finds the keys of every topic file, read folder by folder (each name
    // shown in the progress dialog, when given); none for a file that cannot
    // be read or is empty.
    static void ScanTopics(std::vector<Topic>& topics, CTzPrgDlg* progress);

    CTzApp* m_pApp;
    CTzBSelf* m_pTzBMgr;
    CTzMutex m_mutex;
    uint32_t m_nLockCount = 0;
    std::string m_strBuilt;
    bool m_bQuiet = false;
};
