// The knowledge-base state record (component "TzBMgr"): one flag word that
// says whether the tables match the knowledge base and what kind of change the
// knowledge base has seen since they were built, kept in "TzBSelf.bin" of the
// knowledge-base folder; beside it the knowledge-base lock, the busy mark and
// work name of a cut node, the stop-word list, the owner name and the folder
// of the tables, and the one step that saves every modified system table.
//
// "TzBSelf.bin" holds the flag word alone: 4 bytes, little-endian. Every
// change of the word is written at once (atomically); there is no unsaved
// state. A missing or empty file leaves the default word
// TZB_STRUCTURE_MODIFIED; a damaged one (any length other than 4) is logged
// and the record starts with an empty word, so the tables count as not valid.
//
// The flag operations are safe between threads: one guard covers the word
// and its store. The knowledge-base lock (TzLock/TzUnLock) is a separate,
// recursive lock that callers hold across table work.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tz/kb/TzEList.h"
#include "tz/platform/Mutex.h"
#include "tz/platform/Object.h"

class CArchive;
class CTzApp;

inline constexpr uint32_t TZB_TABLES_VALID = 0x00001;          // path, file, link and pointer tables match
inline constexpr uint32_t TZB_STRUCTURE_MODIFIED = 0x10000;    // groups, subjects, folders or topic files changed
inline constexpr uint32_t TZB_DESCRIPTION_MODIFIED = 0x20000;  // descriptive data changed
inline constexpr uint32_t TZB_CONTENT_MODIFIED = 0x40000;      // content changed since the last backup
inline constexpr uint32_t TZB_TABLES_CHANGED = 0x80000;        // file or link table changed, not saved yet
// Bit 0x100000 belongs to the thinking plug-in, which alone sets and tests it.

class CTzBSelf : public CObject {
    TZ_DECLARE_DYNCREATE(CTzBSelf)

public:
    // Adds the stop words and loads "TzBSelf.bin" when it exists.
    CTzBSelf();
    // In portable-device mode clears TZB_TABLES_VALID first while
    // TZB_TABLES_CHANGED is still set.
    ~CTzBSelf() override;
    CTzBSelf(const CTzBSelf&) = delete;
    CTzBSelf& operator=(const CTzBSelf&) = delete;

    // The flag word as one 32-bit value.
    void Serialize(CArchive& ar) override;

    virtual void GetName(std::string& name) const;
    virtual void SetName(const std::string& name);
    virtual void ClearBusy();
    virtual int IsBusy() const;
    virtual void SetBusy();
    virtual void TzUnLock();
    // Waits for the knowledge-base lock without a time-out; 0 when taken.
    virtual int TzLock();
    virtual bool SetTablesValid(bool valid);
    // Sets `name` to "TzBase"/"TzBOwnerName"; its content on entry is the
    // default.
    virtual void GetOwnerName(std::string& name);
    // The folder of the tables: nullopt with no current user; the user base
    // folder for a member of a defined system, else the knowledge-base folder.
    virtual std::optional<std::string> GetTablesDir();
    // True when any bit of the mask is set.
    virtual bool TestFlags(uint32_t mask);
    // Clears, then sets (a bit in both masks ends up set); a set structure or
    // description bit brings TZB_CONTENT_MODIFIED along. Stores the word when
    // it changed; false when that store failed (the word stays in memory).
    virtual bool SetFlags(uint32_t clear, uint32_t set);
    virtual CTzEList* GetStopWords();
    // Saves the link, file and path tables, the pointer list and the word
    // lists when they exist, then clears TZB_TABLES_CHANGED, but only when
    // every table that exists was saved. True when it was cleared.
    virtual bool SaveTzBTables();
    virtual void GetStatusText(std::string& text);
    // Sets TZB_CONTENT_MODIFIED or TZB_TABLES_CHANGED alone (any other value:
    // false, nothing changed); true at once when already set.
    virtual bool SetFlagOnce(uint32_t bit);

    // Writes "TzBSelf.bin"; false when it cannot be written.
    bool StoreTzBSelf();
    // Reads "TzBSelf.bin"; false, word kept, when missing or empty. A damaged
    // file is logged, the word becomes 0, and the result is false.
    bool LoadTzBSelf();

    // The word as it is now.
    uint32_t GetFlags();

private:
    std::string FilePath() const;
    void Log(const std::string& text, int level) const;
    bool StoreLocked();
    bool ChangeLocked(uint32_t next);

    CTzApp* m_pApp;
    CTzMutex m_mutex;               // the knowledge-base lock
    mutable std::recursive_mutex m_flagGuard;  // flag word and its file, busy mark, work name
    CTzEList m_stopWords;
    uint32_t m_flags = TZB_STRUCTURE_MODIFIED;
    int m_busy = 0;
    std::string m_name;             // work name
};
