// The pending action list (component "TzAList"): changes to the knowledge
// base that are scheduled rather than made at once (moving or renaming a
// topic file, moving a node, copying or removing a pointer, normalising a
// topic). Scans and lab commands add actions; the lab view later carries them
// out and marks each record done or failed.
//
// The list is the text table "AList.dbf" of the knowledge-base folder, one
// record per line (fields numbered from 1):
//   1 state: "0" pending, "1" carried out, "3" failed
//   2 "0"
//   3 record id: the line number it was added at ("%03d")
//   4, 5 date and time it was added
//   6 action name: "MoveFile", "ChangeFileName", "MoveNode", "CopyPointer",
//     "NormalizeTopic" or "RemovePointer", in the caller's spelling
//   7, 8, 9 the action's three arguments
// Records are never removed here. The whole file is read at once and written
// at once (by SaveModified and at destruction) in modes 0 and 1.
//
// Modes: 0 the main list "AList.dbf"; 1 a relocation list on "AList01.dbf";
// 2 a map work list, also on "AList01.dbf", never written. More than one
// relocation list may be open on the file at a time (the lab view's and the
// node-reference dialog's), so a mode-1 save merges: it reads the file again,
// puts this list's additions and state changes since its last load or save
// on top of what is there, and writes that. Neither list drops the other's
// records.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tz/kb/TzDBFile.h"
#include "tz/platform/Object.h"

class CTzAList : public CObject {
    TZ_DECLARE_DYNCREATE(CTzAList)

public:
    // Mode 0, the table "AList.dbf" of the knowledge-base folder loaded
    // (created empty when missing).
    CTzAList();
    // A list of that mode (1 relocation, 2 map work list) on the file
    // "AList01.dbf" of the knowledge-base folder, loaded (created empty when
    // missing), not modified.
    explicit CTzAList(uint8_t mode);
    // Writes the table back when the mode is 0 or 1 and it was modified.
    ~CTzAList() override;
    CTzAList(const CTzAList&) = delete;
    CTzAList& operator=(const CTzAList&) = delete;

    // Empties the table and loads the file whole, creating the file and its
    // folders when missing. False when it could not be read or made (the
    // table's report), or when there is no knowledge-base folder.
    virtual bool Reload();
    // In mode 0 or 1 and when modified, writes the table whole and answers
    // whether that worked; otherwise false. The modified flag stays set.
    // Mode 1 merges with the file first (see above); the table then holds
    // the merged records. An addition whose first argument the file already
    // has pending is dropped and logged ("KTW124").
    virtual bool SaveModified();
    // Has the main window ask "KTS123 Run NotePad to change Action List?"
    // and open the file in the text editor; true when the editor started.
    // False without a main window.
    virtual bool EditActionList();
    // Adds a pending record. False, and nothing changed, for an action name
    // that is none of the six (compared without regard to case), when a
    // pending record already has the same first argument (without regard to
    // case), or when an argument holds a line break or the field separator
    // "<>", which would break the table's records.
    virtual bool AddAction(const std::string& action, const std::string& first, const std::string& second,
                           const std::string& third);

    // The file becomes the knowledge-base folder + name; reloads; not modified.
    void SetFileName(const std::string& name);
    // True when a pending record has the first argument (without regard to
    // case); `count` is set to the number of records.
    bool FindPending(const std::string& first, int& count);
    // "KTS121 Action List has %d entries: with %d pending.\n", or
    // "KTS121 Action List is empty.\n". Always true.
    bool GetStatusText(std::string& text);

    uint8_t GetMode() const { return m_mode; }
    void SetMode(uint8_t mode) { m_mode = mode; }
    bool IsModified() const { return m_modified; }
    void SetModified() { m_modified = true; }
    // Gives record `line` the state ("1" done, "3" failed), remembers the
    // change for a merging save and marks the list modified. False, nothing
    // changed, without such a record.
    bool SetState(int line, const std::string& state);
    const std::string& GetFilePath() const { return m_filePath; }
    CTzDBFile& GetTable() { return m_table; }

    static constexpr const char* kFileName = "AList.dbf";
    static constexpr const char* kRelocationFileName = "AList01.dbf";

private:
    bool MayWrite() const { return m_mode == 0 || m_mode == 1; }
    // Reads the file again and puts the remembered additions and state
    // changes on top; the table becomes the result. False (table unchanged)
    // when the file cannot be read.
    bool MergeWithFile();
    // The pending records' first arguments, filed under CTzDBFile::MatchKey
    // (lower case), each with the number of pending records that hold it.
    // Kept current by this class's own changes; a change made to the table
    // through GetTable() is noticed by its text version and the index is
    // read again from the table.
    std::unordered_map<std::string, int>& PendingIndex();
    void IndexPending(const std::string& first, int delta);
    // The first argument of the current line of the table, as read back.
    std::string CurrentFirstArgument();
    void RebuildPendingIndex();

    uint8_t m_mode = 0;
    bool m_modified = false;
    std::string m_filePath;
    CTzDBFile m_table;
    // Since the last load or save, for a merging save: the records added
    // (whole lines, with their current state) and the state changes of
    // records that were loaded (the record without its state -> new state).
    std::vector<std::string> m_added;
    std::vector<std::pair<std::string, std::string>> m_states;
    std::unordered_map<std::string, int> m_pending;
    uint64_t m_pendingVersion = ~uint64_t{0};
};
