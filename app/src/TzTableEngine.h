// The engine that the file table (CTzF) and the link table (CTzL) run on:
// their ordered entry list (TzEntryList), the table's recursive lock with its
// time-out question, the modified flag, the status lines, the sorts in lock
// order and the two stored forms (the archive form and the text form), each
// in the knowledge-base folder. Private to the table sources.
//
// A table passes its specifics in a traits struct:
//
//   struct Traits {
//       using Table = ...;  // the owning table: TzLock, TzUnLock, GetCount,
//                           // SaveIfModified and Serialize are called on it
//       using Entry = ...;  // m_nFID, m_cFlag, m_strName, Serialize(CArchive&)
//       // TzEntryList<Entry, ...>, or a list of the same interface that may
//       // store itself (Store(CArchive&)) and hands its sorts views of its
//       // entries with the same fields.
//       using List = ...;
//       // The table comes after the file table in the lock order.
//       static constexpr bool kAfterFileTable;
//       // Loading the archive form holds the tables before this one too.
//       static constexpr bool kLoadHoldsTablesBefore;
//       static constexpr const char* kArchiveName;  // e.g. "TzF.FL1"
//       static constexpr const char* kTextName;     // e.g. "TzB.FL1"
//       static constexpr TzTableTexts kTexts;
//       // Sees each entry that a load or a text read appended.
//       static void Loaded(Table&, const Entry&);
//       // Empties the table before a text form is read into it.
//       static void Reset(Table&, List&);
//       // The highest id that the status lines show.
//       static uint32_t HighestId(const Table&, const List&);
//       // Saves the archive form (through the table's own operation).
//       static bool Store(Table&);
//       // One text-form line, without its CR LF.
//       static std::string TextLine(const Entry&);
//       static TzTextLine ParseTextLine(const std::string& line, Entry&);
//   };
//
// Lock order: state record, path table, file table, link table. "The tables
// before" a table are the state record and the path table, and for the link
// table the file table as well.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzTableSupport.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Mutex.h"

// The log lines, questions and messages of one sort: a start line, a line
// for a list that was in that order already (may be null) and an end line.
struct TzSortTexts {
    const char* start;
    const char* noChange;
    const char* end;
};

// A table's own texts. Patterns take the printf arguments named beside them.
struct TzTableTexts {
    const char* lockQuestion;   // asked on each lock time-out
    const char* counts;         // %d %d %d: find, add and lock counts
    const char* statusTitle;    // see tztable::StatusLines
    const char* statusIdName;
    const char* storeStart;     // logged before the archive form is stored
    const char* storeTiming;    // the timing mark around the store
    const char* stored;         // the message once it is stored
    const char* storeEnd;       // logged after the store
    const char* damaged;        // %s %s: path, the archive's complaint
    const char* loaded;         // %d: entry count after a load
    const char* exportFailed;   // %s: path
    const char* exported;
    const char* readFailed;     // %s: path
    const char* rebuilding;     // logged when a text read replaces entries
    int rebuildingLevel;
    const char* badLine;        // %d %s: line number, path
    const char* linesRead;      // %d: entry count after a text read
    const char* saveQuestion;
    TzSortTexts byFileId;
    TzSortTexts byName;
    TzSortTexts byFlag;
};

// What one text-form line holds.
enum class TzTextLine {
    Entry,     // an entry, filled in
    Skip,      // nothing; passed over silently
    NotEntry,  // not an entry; logged and passed over
};

template <class Traits>
class TzTableEngine {
public:
    using Table = typename Traits::Table;
    using Entry = typename Traits::Entry;
    using List = typename Traits::List;
    using Position = typename List::Position;

    // Holds the owning table's TzLock for a scope.
    class Guard : public tztable::Held<Table> {
    public:
        explicit Guard(Table& table) : tztable::Held<Table>(&table) {}
    };

    explicit TzTableEngine(Table& table) : m_table(table), m_app(TzGetApp()) {
        if (m_app) m_state = dynamic_cast<CTzBSelf*>(m_app->GetComponent("TzBMgr"));
    }
    TzTableEngine(const TzTableEngine&) = delete;
    TzTableEngine& operator=(const TzTableEngine&) = delete;

    // The closing of a table: outside portable-device mode a modified table
    // is saved (SaveIfModified), the list is emptied (under the table's lock
    // with `clearUnderLock`) and the find, add and lock counts are logged.
    void Close(bool clearUnderLock) {
        if (!m_app || !m_app->IsU3Device()) m_table.SaveIfModified();
        if (clearUnderLock) {
            Guard lock(m_table);
            m_list.Clear();
        } else {
            m_list.Clear();
        }
        Log(tztable::Format(Traits::kTexts.counts, m_findCount.load(), m_addCount.load(), m_lockCount.load()), 20);
    }

    CTzApp* App() const { return m_app; }
    CTzBSelf* State() const { return m_state; }
    CTzD* Paths() const { return m_app ? m_app->GetPathTable() : nullptr; }
    CTzF* Files() const { return m_app ? m_app->GetFileTable() : nullptr; }
    // The entries; the table's lock guards every use.
    List& Entries() { return m_list; }
    // No lock.
    int Count() const { return int(m_list.Count()); }
    const std::string& Message() const { return m_message; }

    void CountAdd() { ++m_addCount; }
    void CountFind() { ++m_findCount; }

    void Log(const std::string& text, int level) const {
        if (m_app) m_app->LogMsg(text, level);
    }
    // Keeps the text as the table's message (under its lock) and logs it.
    void SetMessage(const std::string& text, int level) {
        {
            Guard lock(m_table);
            m_message = text;
        }
        Log(text, level);
    }

    // ------------------------------------------------------------ lock

    // 0 once the lock is held; asks the table's question on each time-out.
    int Lock() {
        ++m_lockCount;
        return tztable::LockWithQuestion(m_mutex, m_app, Traits::kTexts.lockQuestion);
    }
    void Unlock() { m_mutex.Unlock(); }

    // ------------------------------------------------------------ state

    bool IsModified() const { return m_modified; }
    // True also marks the knowledge base's tables changed. No lock.
    void SetModified(bool modified) {
        m_modified = modified;
        if (modified && m_state) m_state->SetFlagOnce(TZB_TABLES_CHANGED);
    }

    // Count, highest id and modified state, one line each. True.
    bool StatusText(std::string& text) {
        Guard lock(m_table);
        text = tztable::StatusLines(Traits::kTexts.statusTitle, Traits::kTexts.statusIdName, Count(),
                                    Traits::HighestId(m_table, m_list), m_modified);
        return true;
    }

    // ------------------------------------------------------------ finding

    // The first entry with the name (counted as a find), when accept(entry);
    // `pos` follows that entry. Null at the first greater name (`pos` is that
    // entry) or at the end (`pos` none).
    template <class Accept>
    Entry* FindNamed(const std::string& name, Position& pos, Accept accept) {
        Guard lock(m_table);
        ++m_findCount;
        pos = m_list.FirstNotLess(name);
        Entry* entry = List::At(pos);
        if (!entry || TzKeyCompare(entry->m_strName, name) != 0) return nullptr;
        pos = m_list.After(pos);
        return accept(*entry) ? entry : nullptr;
    }

    // ------------------------------------------------------------ sorting

    // One stable sort between its log lines, holding the tables before this
    // one and then this one; nothing (after the start line) when a table
    // before it is missing.
    template <class Less>
    void Sort(const TzSortTexts& texts, Less less) {
        Log(texts.start, 16);
        if (!HasTablesBefore()) return;
        bool moved = false;
        {
            LockChain hold(*this, true);
            moved = m_list.Sort(less);
        }
        if (!moved && texts.noChange) Log(texts.noChange, 4);
        Log(texts.end, 16);
    }
    // The keys are read from whatever the list hands the comparison: an
    // entry, or a view of one.
    void SortByFileId() {
        Sort(Traits::kTexts.byFileId, [](const auto& a, const auto& b) { return a.m_nFID < b.m_nFID; });
    }
    void SortByName() {
        Sort(Traits::kTexts.byName, [](const auto& a, const auto& b) {
            return TzKeyCompareFrom(a.m_strName, b.m_strName, 0) < 0;
        });
    }
    void SortByFlag() {
        Sort(Traits::kTexts.byFlag,
             [](const auto& a, const auto& b) { return uint8_t(a.m_cFlag) < uint8_t(b.m_cFlag); });
    }

    // ------------------------------------------------------------ stored forms

    // Storing writes the count and the entries; loading appends the stored
    // entries, all or none (a damaged archive raises CArchiveException before
    // any entry is appended). No lock.
    void Serialize(CArchive& ar) {
        if (ar.IsStoring()) {
            if constexpr (requires(const List& list) { list.Store(ar); })
                m_list.Store(ar);
            else
                tztable::WriteEntries(ar, m_list);
            return;
        }
        ReadEntries(ar);
    }

    // Saves the archive form and clears the modified flag; false when it
    // cannot be written.
    bool StoreArchive() {
        const TzTableTexts& texts = Traits::kTexts;
        Log(texts.storeStart, 3);
        if (m_app) m_app->LogTiming("S", texts.storeTiming, 31);
        const bool stored = WriteArchive();
        if (stored) SetMessage(texts.stored, 3);
        if (m_app) m_app->LogTiming("E", texts.storeTiming, 31);
        Log(texts.storeEnd, 3);
        return stored;
    }

    // Appends the entries of the archive form; false for a missing, empty or
    // damaged file (and, when the load holds the tables before, without
    // them).
    bool LoadArchive() {
        if (Traits::kLoadHoldsTablesBefore && !HasTablesBefore()) return false;
        const std::string path = BasePath(Traits::kArchiveName);
        std::string bytes;
        if (!tztable::ReadWhole(path, bytes) || bytes.empty()) return false;
        return LoadArchiveBytes(path, std::move(bytes));
    }
    // The same for the bytes of the archive form read from `path`.
    bool LoadArchiveBytes(const std::string& path, std::string bytes) {
        if (!ReadArchive(path, std::move(bytes))) return false;
        LogLoaded();
        return true;
    }
    void LogLoaded() const { Log(tztable::Format(Traits::kTexts.loaded, Count()), 3); }
    std::string ArchivePath() const { return BasePath(Traits::kArchiveName); }

    // Writes the text form; true when the table had entries.
    bool ExportText() {
        const std::string path = BasePath(Traits::kTextName);
        const std::string text = TextForm();
        if (!tz::SaveFileAtomic(path, text)) {
            SetMessage(tztable::Format(Traits::kTexts.exportFailed, path.c_str()), 2);
            return false;
        }
        SetMessage(Traits::kTexts.exported, 3);
        return !text.empty();
    }

    // Replaces the entries by the text form; false without the tables before
    // or when the file cannot be read. The modified flag stays.
    bool ReadText() {
        if (!HasTablesBefore()) return false;
        const std::string path = BasePath(Traits::kTextName);
        std::string bytes;
        if (!tztable::ReadWhole(path, bytes)) {
            SetMessage(tztable::Format(Traits::kTexts.readFailed, path.c_str()), 2);
            return false;
        }
        if (m_table.GetCount() != 0) Log(Traits::kTexts.rebuilding, Traits::kTexts.rebuildingLevel);
        const int count = ReplaceByLines(path, bytes);
        SetMessage(tztable::Format(Traits::kTexts.linesRead, count), 3);
        return true;
    }

    // Stores a modified table: at once with "StartUp"/"AutoSave" "TRUE" (the
    // default), else after asking; the flag is cleared after a question
    // whatever the answer. True.
    bool SaveIfModified() {
        if (!m_modified) return true;
        if (tztable::IsAutoSave(m_app)) {
            Traits::Store(m_table);
            return true;
        }
        const std::string question = Traits::kTexts.saveQuestion;
        {
            Guard lock(m_table);
            m_message = question;
        }
        if (TzMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) Traits::Store(m_table);
        m_modified = false;
        return true;
    }

private:
    // Holds, in lock order, the tables before this one (with `tablesBefore`)
    // and then this one; releases in the reverse order.
    class LockChain {
    public:
        LockChain(TzTableEngine& engine, bool tablesBefore)
            : m_state(tablesBefore ? engine.m_state : nullptr),
              m_paths(tablesBefore ? engine.Paths() : nullptr),
              m_files(tablesBefore && Traits::kAfterFileTable ? engine.Files() : nullptr),
              m_own(engine.m_table) {}

    private:
        tztable::Held<CTzBSelf> m_state;
        tztable::Held<CTzD> m_paths;
        tztable::Held<CTzF> m_files;
        Guard m_own;
    };

    bool HasTablesBefore() const { return m_state && Paths() && (!Traits::kAfterFileTable || Files()); }

    std::string BasePath(const char* fileName) const {
        return (m_app ? m_app->GetTzBaseDir() : std::string()) + fileName;
    }

    // The archive form saved whole under the table's lock; the modified flag
    // is cleared once it is.
    bool WriteArchive() {
        Guard lock(m_table);
        const bool stored = tztable::StoreArchive(
            BasePath(Traits::kArchiveName), [this](CArchive& ar) { m_table.Serialize(ar); }, nullptr);
        if (stored) m_modified = false;
        return stored;
    }

    // Loads `bytes` through the table's Serialize; a damaged archive is
    // logged, loads nothing and marks the tables not valid.
    bool ReadArchive(const std::string& path, std::string bytes) {
        LockChain hold(*this, Traits::kLoadHoldsTablesBefore);
        std::string damage;
        if (tztable::LoadArchive(std::move(bytes), [this](CArchive& ar) { m_table.Serialize(ar); }, &damage))
            return true;
        Log(tztable::Format(Traits::kTexts.damaged, path.c_str(), damage.c_str()), 2);
        if (m_app) m_app->SetTzBaseValid(0);
        return false;
    }

    // Every entry's text-form line with its CR LF, in list order.
    std::string TextForm() {
        Guard lock(m_table);
        std::string text;
        m_list.ForEachFrom(0, [&text](const Entry& entry) { text += Traits::TextLine(entry) + "\r\n"; });
        return text;
    }

    // Appends the counted entries of the archive, each read in place into the
    // list; a damaged archive leaves the list as it was before
    // CArchiveException goes on. A count beyond the entries stored reserves
    // no more than a bounded room.
    void ReadEntries(CArchive& ar) {
        const size_t before = m_list.Count();
        const uint32_t count = ar.ReadU32();
        // The list holds entries of exactly this class: no virtual call.
        m_list.AppendFilled(count, std::min<uint32_t>(count, 1u << 20),
                            [&ar](Entry& entry) { entry.Entry::Serialize(ar); });
        m_list.ForEachFrom(before, [this](const Entry& entry) { Traits::Loaded(m_table, entry); });
    }

    // Empties the table and appends the entries of the text form's lines,
    // holding the tables before; the count of entries after.
    int ReplaceByLines(const std::string& path, const std::string& bytes) {
        LockChain hold(*this, true);
        Traits::Reset(m_table, m_list);
        int lineNumber = 0;
        for (const std::string& line : tztable::SplitLines(bytes)) {
            ++lineNumber;
            Entry entry;
            const TzTextLine read = Traits::ParseTextLine(line, entry);
            if (read == TzTextLine::Entry) {
                Traits::Loaded(m_table, entry);
                m_list.Append(std::move(entry));
            }
            if (read == TzTextLine::NotEntry)
                Log(tztable::Format(Traits::kTexts.badLine, lineNumber, path.c_str()), 2);
        }
        return Count();
    }

    Table& m_table;
    CTzApp* m_app;
    CTzBSelf* m_state = nullptr;
    CTzMutex m_mutex;
    // Counted by any thread, some before the lock is taken.
    std::atomic<int> m_lockCount{0};
    std::string m_message;
    List m_list;
    std::atomic<bool> m_modified{false};
    std::atomic<int> m_addCount{0};
    std::atomic<int> m_findCount{0};
};
