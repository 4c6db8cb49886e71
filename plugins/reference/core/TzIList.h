// The title list of a reference document: single reference numbers filed by
// key. Keys stay in ascending order without regard to case; a key equal to
// keys already present goes behind them, so references with the same title
// keep the order in which they were filed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tz/kb/TzRList.h"
#include "tz/platform/Object.h"

// One key with its reference number. Not stored: serialisation does nothing.
// The key's text is the entry's own when set by SetEntry; the entries of a
// list look at text their list holds for as long as the list lasts.
class CTzRIE : public CObject {
    TZ_DECLARE_DYNCREATE(CTzRIE)

public:
    CTzRIE() = default;
    ~CTzRIE() override = default;
    CTzRIE(CTzRIE&&) noexcept = default;
    CTzRIE& operator=(CTzRIE&&) noexcept = default;

    // Stores a copy of the key and the number; 1.
    virtual int SetEntry(const std::string& key, uint32_t number);

    std::string_view GetKey() const { return {m_key, m_size}; }
    uint32_t GetNumber() const { return m_number; }

private:
    friend class CTzIList;
    // The key as text that lasts as long as the entry.
    void SetListed(std::string_view key, uint32_t number);

    std::unique_ptr<char[]> m_own;  // the key's text when the entry holds it
    const char* m_key = "";
    uint32_t m_size = 0;
    uint32_t m_number = 0;
};

class CTzIList : public CObject {
    TZ_DECLARE_DYNCREATE(CTzIList)

public:
    // The kind of the title list among the document's lists.
    static constexpr int kTitleKind = 1;

    CTzIList() = default;
    ~CTzIList() override = default;
    CTzIList(const CTzIList&) = delete;
    CTzIList& operator=(const CTzIList&) = delete;

    // The order of these operations is fixed.
    // The first entry in list order holding the number; null when none does.
    virtual CTzRIE* FindNumber(uint32_t number);
    // The first entry whose key equals the text without regard to case; null
    // for an empty text or no match.
    virtual CTzRIE* FindKey(const std::string& text);
    // Files the number under the key trimmed of blanks. An empty key, or a key
    // already present when duplicates are not allowed, adds nothing; both
    // count as success (1).
    virtual int AddEntry(const std::string& key, uint32_t number);
    // A search that continues across calls: the number of the next entry
    // (from the position the last call left) whose key contains the text
    // without regard to case; an empty text matches the entry at hand, so
    // successive calls step through every entry. No further match gives 0 and
    // the next call starts at the first entry. A match in the last entry ends
    // the round: the next call gives 0 whatever its text, and the one after
    // it starts at the first entry.
    virtual uint32_t FindNextNumber(const std::string& text);

    // Removes the first entry of the key (trimmed, compared without regard
    // to case) that holds the number; false when there is none.
    bool RemoveEntry(const std::string& key, uint32_t number);
    // Files many keys at once, as AddEntry would one by one in their order
    // (equal keys keep their filing order, behind those already there), in
    // n log n; the search starts over at the first entry.
    void AddEntries(const std::vector<std::pair<std::string, uint32_t>>& keys);
    void AddEntries(const TzNameBatch& keys) { AddEntries(std::span(&keys, 1)); }
    // The same for the keys of the batches in turn.
    void AddEntries(std::span<const TzNameBatch> batches);

    // Starts the next FindNextNumber at the first entry.
    void ResetSearch() {
        m_position = kNone;
        m_endOfRound = 0;
    }

    std::size_t GetCount() const { return m_entries.size(); }
    const CTzRIE* GetAt(std::size_t i) const { return &m_entries[i]; }
    void SetAllowDuplicates(bool allow) { m_allowDuplicates = allow ? 1 : 0; }
    // The text of the last FindNextNumber, in lower case.
    const std::string& GetSearchText() const { return m_search; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }

private:
    static constexpr std::size_t kNone = std::size_t(-1);

    // A copy of the key's text that lasts as long as the list.
    std::string_view KeepText(std::string_view key);

    // The entries themselves, in list order: a pointer to one lasts until
    // the next filing.
    std::vector<CTzRIE> m_entries;
    // The keys' texts end to end in blocks that never move.
    std::vector<std::unique_ptr<char[]>> m_texts;
    char* m_textAt = nullptr;    // the first free byte of the last block
    std::size_t m_textFree = 0;  // bytes left there
    std::string m_search;  // lower case
    int32_t m_allowDuplicates = 1;
    int32_t m_endOfRound = 0;
    std::size_t m_position = kNone;
    int m_kind = 0;
};
