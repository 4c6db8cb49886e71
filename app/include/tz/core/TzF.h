// The file table: every topic file of the knowledge base with its 16-bit file
// id, the 16-bit number of its directory in the path table and a flag
// character. Other tables and messages name topic files by these ids.
//
// Flags: '0' new, '1' referred to but not read (or directory unknown), '2'
// could not be opened, '3' read, with a valid directory id. FindByName and
// GetDirId pass over '1' and '2'; AddFile never moves a '3' entry.
//
// Order: AddFile and RenameFile keep the list in ascending name order
// (without regard to case); loads keep the order of the file; the four sorts
// reorder by other keys, after which the name searches (which stop at the
// first greater name) may miss entries. Look-ups are indexed (see
// TzEntryList.h), with the results of a walk over the list.
//
// A new file id is one more than the highest id in use (when that is 65535,
// the lowest free id); ids are never given twice.
//
// Stored forms, both in the knowledge-base folder and saved whole through a
// temporary file:
// - "TzF.FL1", archive form: entry count (32 bits), then each entry's archive
//   form (CTzFLE). A damaged or truncated file loads no entry, is logged, and
//   marks the tables not valid. An entry whose name is not a plain name
//   (tz/platform/PlainName.h) is taken out after the load and logged as
//   "KBW502 Entry <place> of TzF.FL1 is not a file entry, skipped.".
// - "TzB.FL1", text form: one line "%4d %c %2d %-13s" per entry, CR LF. Read
//   back as file id, flag (next non-blank), directory id and the rest of the
//   line as the name (trailing blanks dropped); lines that are not entries,
//   a name that is not a plain name included, are logged and skipped.
//
// Every name that enters the table, by a load or an operation, is a plain
// name once stripped of blanks; any other is refused.
//
// Locking: every operation takes the table's recursive lock except
// IsModified, SetModified and Serialize (whose callers hold it). Lock order:
// state record, path table, file table, link table. TzLock waits 2000 ms at a
// time and asks on each time-out whether to ignore it.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tz/kb/TzEntries.h"
#include "tz/core/TzEntryList.h"
#include "tz/platform/Object.h"

class CTzNetMsg;
template <class Traits>
class TzTableEngine;  // the engine the file and link tables share (app/src)

struct TzFileIdOf {
    uint32_t operator()(const CTzFLE& e) const { return e.m_nFID; }
};

class CTzF : public CObject {
    TZ_DECLARE_SERIAL(CTzF)

private:
    using List = TzEntryList<CTzFLE, TzFileIdOf>;

public:
    using Position = List::Position;

    CTzF();
    // Outside portable-device mode saves through SaveIfModified; logs the
    // find, add and lock counts.
    ~CTzF() override;
    CTzF(const CTzF&) = delete;
    CTzF& operator=(const CTzF&) = delete;

    // Storing writes the count and the entries; loading appends the stored
    // entries, all or none (a damaged archive raises CArchiveException and
    // adds nothing). No lock.
    void Serialize(CArchive& ar) override;

    virtual int GetCount();
    // For a file that the table holds (equal name anywhere in the list, no
    // regard to case): the entry takes the given directory id, flag and
    // spelling, `entry.m_nFID` receives its id, true. False when not held or
    // when the name is not a plain name.
    virtual bool FindFile(CTzFLE& entry);
    // See the source; true when the file is (or already was) in the table.
    // `entry.m_nFID` receives the id of a new or completed entry.
    virtual bool AddFile(CTzFLE& entry);
    // The entry with the name unless its flag is '1' or '2' (then null; `pos`
    // follows the entry); null at the first greater name (`pos` is that
    // entry) or at the end (`pos` none).
    virtual CTzFLE* FindByName(const std::string& name, Position& pos);
    virtual CTzFLE* GetFileAt(int index);
    // The first entry in list order with the id, or null.
    virtual CTzFLE* FindById(uint16_t id);
    virtual void SortByDirId();
    virtual void SortByFileId();
    virtual void SortByName();
    virtual void SortByFlag();
    // Saves "TzF.FL1" and clears the modified flag; false when it cannot be
    // written.
    virtual bool StoreFileList();
    // Appends the entries of "TzF.FL1"; false without a state record or path
    // table, or for a missing, empty or damaged file.
    virtual bool LoadFileList();
    // Writes "TzB.FL1"; true when the table had entries.
    virtual bool ExportFileTable();
    // Replaces the table by "TzB.FL1"; the modified flag stays.
    virtual bool ReadFileTable();
    // Deletes every entry; the modified flag stays. True.
    virtual bool RemoveAll();
    // Stores a modified table: at once with "StartUp"/"AutoSave" "TRUE"
    // (the default), else after asking; the flag is cleared after a question
    // whatever the answer. True.
    virtual bool SaveIfModified();
    virtual void TzUnLock();
    // 0 once the lock is held (it waits, asking on each time-out).
    virtual int TzLock();
    // Fills the message's first list with the names, without extension, of
    // the files whose directory id is the high 16 bits of the type word.
    virtual void ListDirFiles(CTzNetMsg* msg);
    virtual bool IsModified();
    // Removes the first entry with the name (the search stops at the first
    // greater name); does not mark the table modified.
    virtual bool RemoveFile(const std::string& name);
    // Renames every entry of the old name (each once) and keeps the order.
    // When the new name is refused or taken, the entry keeps its old name,
    // the tables are marked not valid and the result is false.
    virtual bool RenameFile(const std::string& oldName, const std::string& newName);
    // With FindByName: `id` receives the file id, true; false leaves it.
    virtual bool GetFileId(uint16_t& id, const std::string& name);
    // `name` is emptied, then receives the name of the file id; found or not.
    virtual bool GetFileName(uint16_t id, std::string& name);
    // Moves the topic file `name` from one directory to another on disk (the
    // target must not hold it) and gives its entry the target's directory id.
    virtual bool MoveTopicFile(const std::string& name, const std::string& sourceDir, const std::string& targetDir);
    // The directory id of the name's last entry before an entry flagged '1'
    // or '2' (all entries of the name, list order); 0 when none.
    virtual uint16_t GetDirId(const std::string& name);
    virtual Position GetPositionAt(uint16_t index);
    // The entry at `pos`, and `pos` moves on: none after the last entry; a
    // fresh none position starts at the first entry. Null for an empty
    // table, and for a position that ran out past the last entry.
    virtual CTzFLE* GetNext(Position& pos);
    // Count, highest file id and modified state, one "HLS126" line each.
    virtual bool GetStatusText(std::string& text);

    // The name of the file of that directory whose name without extension
    // (as ListDirFiles gives it) is `title`, without regard to case; empty
    // when the table holds none.
    std::string FindDirFile(uint16_t dirId, const std::string& title);

    // True also marks the knowledge base's tables changed. No lock.
    void SetModified(bool modified);
    // The one check a name passes before it enters the table: a plain name
    // (tz/platform/PlainName.h: no "/", "\", ":", NUL, "." or "..") once
    // stripped of blanks, and not an ".IDX" or ".LDX" index topic.
    static bool IsListableName(const std::string& name);
    // Inserts an entry the caller made at its place in name order (name
    // stripped of blanks, kept id); on success the table owns it (`entry`
    // becomes empty). False, entry left with the caller, when the name is
    // refused or already held.
    bool InsertEntry(std::unique_ptr<CTzFLE>& entry);
    // Replaces every entry by the given ones in one step, under the table's
    // lock, with the entries, order and spellings that RemoveAll followed by
    // InsertEntry of each in turn would give (names stripped of blanks,
    // refused names dropped, the first of an equal name kept, ids as given):
    // sorted once by name and appended. Marks the table modified.
    void ReplaceAll(std::vector<CTzFLE> entries);

    // The last status or error text.
    const std::string& GetMessage() const;

private:
    struct Traits;  // the file table's texts and stored forms for the engine
    using Engine = TzTableEngine<Traits>;
    // The entries, kept by the engine.
    List& Entries() const;

    // The next file id; 0 when every 16-bit id is taken.
    uint16_t NextFileId() const;
    bool AddFileLocked(const std::string& name, CTzFLE& entry);
    // Renames the entry at `pos`; false (entry back in its place, old name)
    // when the new name cannot be inserted.
    bool RenameAt(Position pos, const std::string& newName);

    std::unique_ptr<Engine> m_engine;
};
