// A dictionary word list: a keyed list whose keys are words, kept in a ".WL1"
// file in the folder "Prp\" below the application folder. Two components are
// word lists: "TzWords" on "GenWords.WL1" and "TzAuxWords" on the file named
// by "Files"/"AUXWordsFile" (default "AuxWords.WL1"); the component set-up
// takes the file name and loads the file.
//
// Each item is a word: its value counts how often it was added, its flag is
// 0 for an original word and 1 for a word the user added. Keys compare
// without regard to case; an all-lower-case spelling replaces a stored one.
//
// File form (framework archive, little-endian): the keyed list's archive form;
// the flags word (32 bits, stored with 0x30000 set); with flag 0x10000 the
// base word count (32 bits) and a reserved text; with 0x20000 the base date
// text. A missing or empty file gives an empty list; a damaged one is logged
// and gives an empty list too. Saves go through a temporary file in the same
// folder, so a failed save leaves the old file and the list stays modified.
//
// File names are plain names (tz/platform/PlainName.h): one with a path
// separator, a drive, "." or "..", or a control character such as NUL or line
// feed is refused, so a list never reads or writes outside "Prp\".
//
// Threads: the spell-check dialog edits a list while views and workers read
// it. Every change goes under the list's lock (Lock()); a reader that walks
// items or keeps an item pointer holds the same lock meanwhile. The list's
// own operations below take it themselves.
//
// The list also carries the name of the subject it serves, which the
// spell-check dialog chooses; it lives with the loaded list and is not part
// of the file.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "tz/kb/TzEList.h"

class CTzApp;
class CTzBSelf;

inline constexpr uint32_t TZW_HAS_BASE_COUNT = 0x10000;  // base count and reserved text are stored
inline constexpr uint32_t TZW_HAS_BASE_DATE = 0x20000;   // base date is stored
inline constexpr uint8_t TZW_ORIGINAL = 0;
inline constexpr uint8_t TZW_USER_ADDED = 1;

class CTzWords : public CTzEList {
    TZ_DECLARE_SERIAL(CTzWords)

public:
    // The list on "Words.WL1", not loaded yet (the component set-up or
    // LoadWords loads it).
    CTzWords();
    // The list on the file, loaded at once.
    explicit CTzWords(const std::string& fileName);
    // Saves a modified list unless the application runs from a portable
    // device.
    ~CTzWords() override;
    CTzWords(const CTzWords&) = delete;
    CTzWords& operator=(const CTzWords&) = delete;

    // The file form above. Loading raises CArchiveException on damaged input.
    void Serialize(CArchive& ar) override;
    // A change to modified marks the knowledge base's tables changed.
    void SetModified(bool modified) override;

    // Writes the file when the list is modified. True when the list is (now)
    // not modified.
    virtual bool SaveModified();
    // Adds every word of the text (markup and statements skipped) as an
    // original word, except words with two or more capitals. True when a
    // word was added.
    virtual bool AddWords(const std::string& text);
    // Counts the words of a node's text; true when every word is in this list
    // or (with parameter state TZSYS_AUX_WORDS) the auxiliary list. With bad
    // words, logs "KQS123 Node '<name>': n words, n Special, n Bad" (level
    // 21). False, nothing scanned, when there are no parameters, or when the
    // auxiliary list is asked for but missing.
    virtual bool CheckNodeWords(const std::string& text, const std::string& nodeName);
    // Logs the base count and date and shows them with the counts of
    // original and user-added words.
    virtual void ShowStatistics();
    // Every user-added word becomes original; the base count becomes the
    // number of words and the base date now. True when the list has a word.
    virtual bool MarkAllOriginal();
    // `text` becomes "KQS117 <file> [<flag bits 16-23>] has <n> entries.\n";
    // returns 1.
    virtual int GetStatusText(std::string& text);
    // Saves the list if modified, then loads the named file in its place and
    // stores the name in "Files"/"AUXWordsFile"; when that write succeeds the
    // list is marked modified. 1; 0, nothing changed, for a name that is not
    // a plain file name.
    virtual int SetAuxWordsFile(const std::string& fileName);

    // Empties the list and loads the file of `fileName` (empty: "Words.WL1");
    // a damaged file is logged and leaves the list empty. False only for a
    // name that is not a plain file name (the list is then left as it was).
    bool LoadWords(const std::string& fileName);

    // The list's lock (recursive): held by every change and by readers that
    // walk the list or keep an item.
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(m_lock); }
    // The subject the list serves; empty until one is chosen.
    std::string GetSubjectName() const;
    void SetSubjectName(const std::string& subject);

    const std::string& GetFileName() const { return m_strFileName; }
    const std::string& GetBaseDate() const { return m_strBaseDate; }
    uint32_t GetBaseCount() const { return m_nBaseCount; }
    uint32_t GetFlags() const { return m_nFlags; }
    // Application folder + "Prp\" + file name; empty without an application.
    std::string FilePath() const;


private:
    void Log(const std::string& text, int level) const;
    // Empties the list and clears the modified flag without marking the
    // tables changed.
    void ClearQuietly();

    uint32_t m_nFlags = 0;
    uint32_t m_nBaseCount = 0;
    std::string m_strReserved;
    std::string m_strFileName;
    std::string m_strBaseDate;
    CTzApp* m_pApp = nullptr;
    CTzBSelf* m_pTzBMgr = nullptr;
    bool m_bQuiet = false;
    std::string m_strSubject;
    mutable std::recursive_mutex m_lock;
};
