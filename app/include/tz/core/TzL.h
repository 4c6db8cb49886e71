// The link table: the node names of the knowledge base (the names that links
// refer to), each with a 32-bit link id, the 16-bit file id of the topic file
// that holds it (see TzF.h) and a flag character that the table keeps but
// does not interpret.
//
// Order: AddLink keeps the list in ascending name order (without regard to
// case) and, for equal names, ascending file id; loads keep the order of the
// file; the sorts reorder by other keys. Name searches stop at the first
// greater name. Look-ups are indexed (see TzLinkRows.h), with the results of
// a walk over the list; adds to a list in name and file-id order are
// gathered and put in place by the next other operation, so that adding many
// one at a time takes time in proportion to their number. The entries are kept in their stored form in one
// block; the CTzLLE objects that the operations hand out are made on demand
// and stay valid until their entry is taken out or the table is emptied.
// Change an entry only through the table.
//
// A new link id is the highest link id loaded or given out, plus 1. The
// names "Alias List", "NodeIndex" and "TOC" are reserved.
//
// Stored forms, both in the knowledge-base folder and saved whole through a
// temporary file:
// - "TzL.LL1", archive form: entry count (32 bits), then each entry's archive
//   form (CTzLLE). A damaged or truncated file loads no entry, is logged, and
//   marks the tables not valid.
// - "TzB.LL1", text form: one line "%5u %c %3d %s" per entry, CR LF. Read back
//   line by line, each line whole: link id (32 bits) up to a blank, the flag
//   after it, one more character, file id up to a blank, then the rest of the
//   line as the name. Lines shorter than 5 characters and lines with an empty
//   name are passed over; other lines that are not entries are logged and
//   skipped.
//
// Locking: every operation takes the table's recursive lock except GetCount,
// IsModified and SetModified. Lock order: state record, path table, file
// table, link table. TzLock waits 2000 ms at a time and asks on each time-out
// whether to ignore it.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzLinkRows.h"
#include "tz/platform/Object.h"

class CTzNetMsg;
template <class Traits>
class TzTableEngine;  // the engine the file and link tables share (app/src)

class CTzL : public CObject {
    TZ_DECLARE_SERIAL(CTzL)

private:
    using List = TzLinkRows;

public:
    using Position = List::Position;

    CTzL();
    // Outside portable-device mode saves through SaveIfModified; logs the
    // find, add and lock counts.
    ~CTzL() override;
    CTzL(const CTzL&) = delete;
    CTzL& operator=(const CTzL&) = delete;

    // Storing writes the count and the entries; loading appends the stored
    // entries, all or none (a damaged archive raises CArchiveException and
    // adds nothing), and raises the highest link id to theirs.
    void Serialize(CArchive& ar) override;

    // Count, highest link id and modified state, one "KCS118" line each.
    virtual bool GetStatusText(std::string& text);
    // Adds the name (stripped of blanks) with the entry's file id and flag and
    // a new link id, in front of the first entry with an equal name and
    // greater file id or with a greater name. False for an empty or reserved
    // name and for a name and file id already held. The entry's link id is
    // not filled in.
    virtual bool AddLink(const CTzLLE& entry);
    // The first entry of the name takes the given file id and flag.
    virtual bool UpdateLink(const CTzLLE& entry);
    // `pos` receives the place with the index (none past the end); true
    // when there is one.
    virtual bool GetPositionAt(int index, Position& pos);
    // The entry at `pos`, and `pos` moves on (none after the last). A none
    // position gives null.
    virtual CTzLLE* GetNext(Position& pos);
    // The first entry with the name (`pos` follows it); null at the first
    // greater name (`pos` is that entry) or at the end (`pos` none).
    virtual CTzLLE* FindByName(const std::string& name, Position& pos);
    virtual CTzLLE* GetLinkAt(int index, Position& pos);
    // The first entry in list order with the id, or null.
    virtual CTzLLE* FindById(uint32_t id);
    virtual void SortByLinkId();
    virtual void SortByFileId();
    virtual void SortByName();
    virtual void SortByFlag();
    // No lock.
    virtual int GetCount();
    // Saves "TzL.LL1" and clears the modified flag; false when it cannot be
    // written.
    virtual bool StoreLinkList();
    // Appends the entries of "TzL.LL1"; false for a missing, empty or damaged
    // file.
    virtual bool LoadLinkList();
    // LoadLinkList in two steps, for a load on a thread of its own: the first
    // reads the file and takes what the quick pass takes whole (any thread);
    // when it leaves the bytes in `rest`, the second reads them through the
    // archive, which tells the application of damage (its thread).
    enum class StoredLoad { kLoaded, kNotLoaded, kNeedsArchive };
    StoredLoad LoadStoredLinks(std::string& rest);
    bool LoadArchiveLinks(std::string bytes);
    // Writes "TzB.LL1"; true when the table had entries.
    virtual bool ExportLinkTable();
    // Replaces the table by "TzB.LL1"; the modified flag stays. False without
    // a state record, path table or file table.
    virtual bool ReadLinkTable();
    // Deletes every entry, highest link id 0; the modified flag stays. True.
    virtual bool RemoveAll();
    // Stores a modified table: at once with "StartUp"/"AutoSave" "TRUE"
    // (the default), else after asking; the flag is cleared after a question
    // whatever the answer. True.
    virtual bool SaveIfModified();
    // First list: "file name<TAB>link name" for each link whose name, cut at
    // its first ";;", equals the message text (cut the same way), among at
    // most 100 entries from the first of that name.
    virtual void BuildNameList(CTzNetMsg* msg);
    virtual void TzUnLock();
    // 0 once the lock is held (it waits, asking on each time-out).
    virtual int TzLock();
    // The selection rules of these three lists are told in the source. The
    // message must be in the extended form; its first list receives the lines.
    // Lines "%5u %3d %c %4d %-12s %s", at most 500.
    virtual void GetListing(CTzNetMsg* msg);
    // Lines "%5u %3d %c %4d %-12s %-8s %-8s %s", at most 500; adds the numbers
    // of different topic files, subjects and groups to the counters "Topics",
    // "Subjects" and "Groups" (counters may be null).
    virtual void GetNodeList(CTzNetMsg* msg, CTzStatPak* counters);
    // The link names alone, no limit.
    virtual void GetFilteredList(CTzNetMsg* msg);
    virtual bool IsModified();
    // Removes the link of that name in the file's entry (file table lock, then
    // own).
    virtual bool RemoveLinkOfFile(const std::string& linkName, const std::string& fileName);
    // Removes the first entry with the name and file id.
    virtual bool RemoveLink(const std::string& name, uint16_t fileId);

    // True also marks the knowledge base's tables changed. No lock.
    void SetModified(bool modified);
    // Replaces every entry by the given ones in one step, under the table's
    // lock, with the entries, ids, order and spellings that RemoveAll
    // followed by AddLink of each in turn would give: names stripped of
    // blanks, empty and reserved names refused, the first of an equal name
    // and file id kept, link ids 1, 2, ... in the order given. The entries
    // are sorted once and appended; the table is marked modified.
    void ReplaceAll(std::vector<CTzLLE> entries);

    // The last status or error text.
    const std::string& GetMessage() const;
    uint32_t GetHighestId() const { return m_nHighestId; }

private:
    struct Traits;  // the link table's texts and stored forms for the engine
    using Engine = TzTableEngine<Traits>;
    // The entries, kept by the engine.
    List& Entries() const;
    struct Candidate;
    template <class Visit>
    void Select(CTzNetMsg& msg, bool useKey, Visit visit);

    CTzEList m_reserved;
    std::unique_ptr<Engine> m_engine;
    uint32_t m_nHighestId = 0;
};
