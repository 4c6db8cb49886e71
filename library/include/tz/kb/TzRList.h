// Index lists: record numbers filed under names. Each name (a keyword, an
// author, a category path such as "Science\Physics") owns a sorted set of
// record numbers, and the list stays in name order so that it can be shown,
// searched and saved as one object.
//
//   CTzRList   the list: entries in ascending order of name without regard to
//              case, each name at most once
//   CTzRLE     one name with its identifier and its numbers
//   CTzRNum    the number set: ascending, no duplicates, no 0
//   CTzNumObj  one number
//
// Archive forms (tagged object lists are a count followed by each element as
// a tagged object, with class records and back-references):
//   CTzRList   entries as an object list of CTzRLE; next identifier (32 bits)
//   CTzRLE     name (text); identifier (32 bits); numbers as CTzRNum (untagged)
//   CTzRNum    numbers as an object list of CTzNumObj
//   CTzNumObj  number (32 bits)
// The list type, the created flag and the iteration state are not stored.
// Loading replaces the content. Null elements are skipped; an element that is
// a back-reference to an object some list already owns raises badIndex, and a
// list whose stored order is not the name (or number) order is put in order.
// Wrong schemas and truncated data raise the archive's exceptions, which are
// not caught here.
//
// Name look-ups and insertions take logarithmic time (a look-up by identifier
// or by leaf name is a hash look-up). Used by one thread; no lock.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tz/platform/Object.h"
#include "tz/platform/Pages.h"

class CTzNumObj : public CObject {
    TZ_DECLARE_SERIAL(CTzNumObj)

public:
    CTzNumObj() = default;
    explicit CTzNumObj(uint32_t number) : m_number(number) {}
    void Serialize(CArchive& ar) override;

    uint32_t m_number = 0;
};

class CTzRNum : public CObject {
    TZ_DECLARE_SERIAL(CTzRNum)

public:
    CTzRNum() = default;
    ~CTzRNum() override = default;
    CTzRNum(const CTzRNum&) = delete;
    CTzRNum& operator=(const CTzRNum&) = delete;

    void Serialize(CArchive& ar) override;

    // Inserts n in ascending order. 0 and a number already present are not
    // added; every call succeeds (true).
    virtual bool AddNumber(uint32_t n);
    // Takes n out; false when the set does not hold it.
    bool RemoveNumber(uint32_t n);

    void RemoveAll();
    std::size_t GetCount() const { return m_size; }
    bool IsEmpty() const { return m_size == 0; }
    // The i-th number (from 0) in ascending order.
    uint32_t GetAt(std::size_t i) const { return Data()[i]; }
    // The smallest number greater than `after`; 0 when there is none.
    uint32_t NextAfter(uint32_t after) const;
    uint32_t Last() const { return m_size == 0 ? 0 : Data()[m_size - 1]; }
    // Replaces the numbers with these, which are to be ascending, without
    // duplicates and without 0, as AddNumber keeps them.
    void Assign(const std::vector<uint32_t>& numbers);

private:
    // The numbers themselves (the archive form still has a CTzNumObj for
    // each): up to kInline in the set, more in m_more, which then holds
    // them all. Most names of a list have one or two numbers.
    static constexpr std::size_t kInline = 2;
    const uint32_t* Data() const { return m_size <= kInline ? m_inline : m_more.data(); }

    std::size_t m_size = 0;
    uint32_t m_inline[kInline] = {};
    std::vector<uint32_t> m_more;
};

class CTzRLE : public CObject {
    TZ_DECLARE_SERIAL(CTzRLE)

public:
    CTzRLE() = default;
    ~CTzRLE() override = default;
    CTzRLE(const CTzRLE&) = delete;
    CTzRLE& operator=(const CTzRLE&) = delete;

    void Serialize(CArchive& ar) override;

    // Sets the name and identifier and adds the number. Not for an entry that
    // a list already holds (the list is ordered and indexed by the name).
    virtual void SetEntry(const std::string& name, uint32_t id, uint32_t number);

    bool AddNumber(uint32_t number) { return m_numbers.AddNumber(number); }
    const std::string& GetName() const { return m_name; }
    // The last backslash-separated part of the name, trimmed (the whole name
    // without a backslash); backslashes at the end of the name add no part.
    std::string GetLeafName() const;
    uint32_t GetId() const { return m_id; }
    const CTzRNum& GetNumbers() const { return m_numbers; }
    CTzRNum& GetNumbers() { return m_numbers; }

    bool m_owned = false;  // a list holds this entry (guards loading)

private:
    std::string m_name;
    uint32_t m_id = 0;
    CTzRNum m_numbers;
};

// Names gathered for CTzRList::AddNameList: the texts end to end in one
// buffer, each with its number, so that gathering allocates nothing per name.
// Batches that lie side by side may be filled on different threads at once:
// each has a cache line of its own.
class alignas(64) TzNameBatch {
public:
    void Reserve(std::size_t items, std::size_t bytes) {
        m_items.reserve(items);
        m_text.reserve(bytes);
    }
    // The room reserved, mapped for the names to come (tz::PrepareWrite).
    void PrepareWrite() {
        tz::PrepareWrite(m_items);
        tz::PrepareWrite(m_text.data(), m_text.capacity());
    }
    void Add(std::string_view names, uint32_t number) {
        m_items.push_back({m_text.size(), uint32_t(names.size()), number});
        m_text.append(names);
    }
    void Clear() {
        m_items.clear();
        m_text.clear();
    }
    std::size_t Size() const { return m_items.size(); }
    std::string_view Names(std::size_t i) const { return {m_text.data() + m_items[i].offset, m_items[i].length}; }
    uint32_t Number(std::size_t i) const { return m_items[i].number; }

    // Batches taken as one, one after the other: their count of names, and
    // each name with its number in turn.
    static std::size_t Size(std::span<const TzNameBatch> batches) {
        std::size_t size = 0;
        for (const TzNameBatch& batch : batches) size += batch.Size();
        return size;
    }
    template <class Use>
    static void ForEach(std::span<const TzNameBatch> batches, Use use) {
        for (const TzNameBatch& batch : batches)
            for (std::size_t i = 0; i < batch.Size(); ++i) use(batch.Names(i), batch.Number(i));
    }

private:
    struct Item {
        std::size_t offset;
        uint32_t length, number;
    };
    std::string m_text;
    std::vector<Item> m_items;
};

class CTzRList : public CObject {
    TZ_DECLARE_SERIAL(CTzRList)

public:
    // Type 2: the list holds person names (see AddNames).
    static constexpr uint32_t kPersonNames = 2;

    explicit CTzRList(uint32_t type = 0);
    ~CTzRList() override;
    CTzRList(const CTzRList&) = delete;
    CTzRList& operator=(const CTzRList&) = delete;

    void Serialize(CArchive& ar) override;

    // The entry whose name equals the text without regard to case (the text
    // is not trimmed); null for an empty text or no match.
    virtual CTzRLE* FindName(const std::string& text);
    // The first entry whose leaf name equals the trimmed text without regard
    // to case; null for an empty text or no match.
    virtual CTzRLE* FindLeafName(const std::string& text);
    // The entry with the identifier; null for 0 or no match.
    virtual CTzRLE* FindId(uint32_t id);
    // Without `split` the same as AddName. With it the text is a list of
    // names separated by ';', each filed in turn; a list of type 2 first
    // rewrites each person name as "Last, Suffix, First Middle" (without the
    // suffix part when there is none), so "John Smith" is filed as
    // "Smith, John" and a lone "Smith" as "Smith,". Stops at the first
    // failure and returns it; an empty text gives true.
    virtual bool AddNames(const std::string& names, uint32_t number, bool split);
    // AddName; the identifier of the entry it made, or 0 when the name was
    // there already or nothing was filed.
    virtual uint32_t AddNameGetId(const std::string& name, uint32_t number);
    // Removes and deletes the entry with the identifier, unless the entry
    // after it has more backslash-separated parts in its name (it has
    // sub-entries). False for 0, an unknown identifier or a refusal.
    virtual bool RemoveId(uint32_t id);
    // The next number of the walk over every entry whose name contains the
    // text without regard to case (an empty text takes the name of the first
    // entry the walk looks at). Numbers come in list order, each entry's in
    // ascending order; after the last number of the last entry one call
    // answers 0 and the next starts a new pass. 0 also when the walk finds
    // no further number, which starts the next pass at the first entry.
    virtual uint32_t FindNextNumber(const std::string& text);
    // Files the number under the trimmed name: adds it to the entry of that
    // name, or makes a new entry with the next identifier. An empty name
    // changes nothing. True unless the entry could not be made.
    virtual bool AddName(const std::string& name, uint32_t number);

    // Files many AddNames(names, number, split) at once, as if each were
    // called in turn: the same entries, identifiers and numbers, in
    // n log n of the names filed. On a list that holds entries already the
    // names are filed one call at a time. After a filing at once WasCreated
    // answers false.
    void AddNameList(const std::vector<std::pair<std::string, uint32_t>>& items, bool split);
    void AddNameList(const TzNameBatch& items, bool split) { AddNameList(std::span(&items, 1), split); }
    // The same for the names of the batches in turn. `distinct` tells that
    // the names (not split) are keys, nearly all different: they are then
    // grouped through one sort of them all rather than a table of the
    // names seen, with the same result.
    void AddNameList(std::span<const TzNameBatch> batches, bool split, bool distinct = false);

    // Undoes AddNames(names, number, split): takes the number out of the
    // entry of each name filed, and removes an entry left without numbers
    // (as RemoveId does, so not one with sub-entries).
    void RemoveNames(const std::string& names, uint32_t number, bool split);
    // Starts the next FindNextNumber at the first entry, as a new pass.
    void ResetSearch() {
        ResetWalk();
        m_end = false;
    }

    static void GetLeafName(const CTzRLE& entry, std::string& leaf) { leaf = entry.GetLeafName(); }

    std::size_t GetCount() const { return m_entries.size(); }
    // The i-th entry (from 0) in list order.
    CTzRLE* GetAt(std::size_t i) const { return m_entries[i].get(); }
    uint32_t GetType() const { return m_type; }
    void SetType(uint32_t type) { m_type = type; }
    uint32_t GetNextId() const { return m_nextId; }
    // The text of the last FindNextNumber, in lower case.
    const std::string& GetSearchText() const { return m_search; }
    // True when the last AddName made a new entry.
    bool WasCreated() const { return m_created; }

private:
    using Entries = std::vector<std::unique_ptr<CTzRLE>>;

    Entries::iterator LowerBound(const std::string& name);
    std::size_t IndexOf(const CTzRLE* entry);
    void Insert(Entries::iterator where, std::unique_ptr<CTzRLE> entry);
    void Erase(Entries::iterator where);
    void IndexEntry(CTzRLE* entry);
    void RebuildIndexes();
    // The lookups by identifier and leaf name, built when first needed.
    void NeedIndexes() {
        if (!m_indexed) RebuildIndexes();
    }
    void ResetWalk();
    bool HasSubEntry(std::size_t index) const;
    // The number the walk gives from the entry at index, or 0 to pass it over.
    uint32_t TakeNumber(std::size_t index);

    Entries m_entries;
    std::unordered_map<uint32_t, CTzRLE*> m_byId;                // first entry of each identifier
    std::unordered_multimap<std::string, CTzRLE*> m_byLeaf;      // lower-case leaf name
    bool m_indexed = true;  // m_byId and m_byLeaf hold every entry
    uint32_t m_type = 0;
    uint32_t m_nextId = 1;
    bool m_created = false;

    // FindNextNumber's walk.
    std::string m_search;
    CTzRLE* m_current = nullptr;
    uint32_t m_currentNumber = 0;  // last number given from m_current; 0 for none yet
    bool m_end = false;
};
