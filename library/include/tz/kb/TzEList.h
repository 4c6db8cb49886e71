// The keyed list: small items (key text, 32-bit value, 8-bit flag) kept in
// ascending order of key without regard to case. It serves as a counting list
// (AddKey), a multimap from key to values (AddKeyValue with duplicates
// allowed; equal keys ascend by value) and a plain set of keys. CTzStatPak is
// a table of named counters built on it; CTzSort sorts a list of texts.
//
// Look-ups take logarithmic time, insertions logarithmic time plus a move of
// at most one chunk of pointers. Items live in blocks of many items (no heap
// allocation per item) and never move, so an item's address and a position
// stay valid while other items are added or removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tz/platform/Object.h"

class CArchive;

// Compares two keys without regard to case, as strcasecmp does in the C
// locale: ASCII letters fold to lower case, other bytes compare unsigned.
// Negative, 0 or positive.
int TzKeyCompare(const std::string& a, const std::string& b);
// The same for keys known to agree, once folded, in their bytes before
// `from`: only the bytes from there on and the lengths are compared.
int TzKeyCompareFrom(std::string_view a, std::string_view b, size_t from);

class CTzItem : public CObject {
    TZ_DECLARE_SERIAL(CTzItem)

public:
    CTzItem() = default;
    CTzItem(std::string key, uint32_t value, uint8_t flag)
        : m_nValue(value), m_cFlag(flag), m_strKey(std::move(key)) {}

    uint32_t m_nValue = 0;  // a count, a sequence number or an id, as the list uses it
    uint8_t m_cFlag = 0;    // meaning belongs to the owning list
    std::string m_strKey;   // fixed while the item is in a list (only its case may change)
};

class CTzEList : public CObject {
    TZ_DECLARE_SERIAL(CTzEList)

    // The order: a run of chunks, each a run of item addresses in key order.
    // A chunk splits in two when it outgrows kChunkMax; an emptied chunk goes.
    using Chunk = std::vector<CTzItem*>;
    struct Cursor {
        size_t chunk = 0;
        size_t index = 0;
    };

public:
    // Where a walk over the list stands: an item of this list, or none (false).
    // Valid until that item is removed.
    class Position {
    public:
        Position() = default;
        explicit operator bool() const { return m_item != nullptr; }

    private:
        friend class CTzEList;
        CTzItem* m_item = nullptr;
        // A walk that passed the last item: GetNext gives nothing more
        // (a plain none starts at the first item).
        bool m_ranOut = false;
        // Where the item stood when the position was taken: a hint, checked
        // before use, that saves the search while the list is unchanged.
        Cursor m_hint;
    };

    CTzEList() = default;
    ~CTzEList() override = default;
    CTzEList(const CTzEList&) = delete;
    CTzEList& operator=(const CTzEList&) = delete;

    // Counting insert: the trimmed key's count goes up by 1, or a new item with
    // value 1 and the flag is added. An all-lower-case spelling replaces a
    // stored spelling of the same key. Duplicates play no part here. Returns
    // the item counted, null for an empty key.
    virtual CTzItem* AddKey(const std::string& key, uint8_t flag);
    // The item with the key (first of equal keys), or null. On success `pos`
    // is the item after it; on failure the item the search stopped at: the
    // first greater key, or the last item when every key is smaller (none for
    // an empty list).
    virtual CTzItem* FindKey(const std::string& key, Position& pos) const;
    virtual CTzItem* Lookup(const std::string& key) const;
    // As FindKey, but on failure returns the item the search stopped at.
    virtual CTzItem* FindNearest(const std::string& key, Position& pos) const;
    // Removes and deletes the item with the key, marks the list modified and
    // returns null (`pos`: the item after it). When no item has the key,
    // nothing changes and the item the search stopped at is returned (null only
    // for an empty list).
    virtual CTzItem* RemoveKey(const std::string& key, Position& pos);
    virtual size_t GetCount() const;
    // The item at `pos` (the first item when `pos` is none), then moves `pos`
    // on (none after the last). Null for an empty list, and for a position
    // that ran out past the last item: a walk does not start over.
    virtual CTzItem* GetNext(Position& pos) const;
    virtual Position GetHeadPosition(Position& pos) const;
    // Ordered insert of the trimmed key with a value. False for an empty key or
    // a key already present when duplicates are not allowed. With duplicates,
    // an equal key and equal value adds nothing (true).
    virtual bool AddKeyValue(const std::string& key, uint32_t value, uint8_t flag = 0);
    // AddKeyValue with the value (number of items + 1).
    virtual bool AddKeyNext(const std::string& key, uint8_t flag);
    virtual int SetOptions(uint32_t clear, uint32_t set);
    virtual bool TestOptions(uint32_t bits) const;
    virtual void SetModified(bool modified);
    virtual bool IsModified() const;

    void RemoveAll();
    void SetAllowDuplicates(bool allow) { m_bAllowDuplicates = allow; }
    // Replaces every item by the given ones in one step, with the items,
    // order and spellings that RemoveAll followed by AddKeyValue of each in
    // turn would give (keys trimmed, empty keys dropped, the first of equal
    // key and value, or of equal key without duplicates, kept): sorted once
    // and placed at the end one after another. The items stay where they
    // are in the given row, which the list keeps. Marks the list modified.
    void ReplaceAll(std::vector<CTzItem> items);

    // Archive form: allow-duplicates (32 bits), item count (32 bits), then per
    // item its value (32 bits), flag (8 bits) and key (text). Loading appends
    // and leaves the modified flag alone; a count above the archive's limit or
    // truncated data raise CArchiveException (items read so far stay).
    void Serialize(CArchive& ar) override;

protected:
    uint32_t m_nOptions = 0;
    bool m_bAllowDuplicates = false;
    bool m_bModified = false;

private:
    struct Found {
        Cursor at;  // first item not less than the key
        bool exact;
    };
    static constexpr size_t kChunkMax = 512;

    Found Search(const std::string& key) const;
    // The first item greater than the key.
    Cursor UpperBound(const std::string& key) const;
    bool AtEnd(Cursor c) const { return c.chunk >= m_chunks.size(); }
    CTzItem* At(Cursor c) const { return m_chunks[c.chunk][c.index]; }
    Cursor Next(Cursor c) const;
    Cursor End() const { return {m_chunks.size(), 0}; }
    // Where the position's item stands now; End() when it is not in the list.
    Cursor Locate(const Position& pos) const;
    Position PositionOf(Cursor c) const;
    Position StopPosition(Cursor c) const;
    CTzItem* Insert(Cursor before, std::string key, uint32_t value, uint8_t flag);
    // Places an item taken from the store in front of `before`.
    void Place(Cursor before, CTzItem* item);
    // Appends an item taken from the store at the end of the order.
    void Append(CTzItem* item);
    void Erase(Cursor c);
    void Clear();

    // The item store: blocks that never move, and the removed items that are
    // taken again first.
    CTzItem* NewItem();
    void FreeItem(CTzItem* item);
    void ReserveItems(size_t count);
    struct Block {
        std::unique_ptr<CTzItem[]> items;
        size_t size = 0;
        size_t used = 0;
    };
    std::vector<Block> m_blocks;
    std::vector<std::vector<CTzItem>> m_rows;  // rows of items taken whole (ReplaceAll)
    std::vector<CTzItem*> m_free;

    std::vector<Chunk> m_chunks;
    size_t m_count = 0;
};

// Named counters: each item's value is the count of its key.
class CTzStatPak : public CTzEList {
    TZ_DECLARE_DYNCREATE(CTzStatPak)

public:
    using CTzEList::AddKey;
    using CTzEList::GetCount;

    // Adds n to the key's counter; nothing when the key is absent.
    virtual void AddCount(const std::string& key, uint32_t n);
    // The key's counter, 0 when absent.
    virtual uint32_t GetCount(const std::string& key) const;
    // Adds the key with counter 0; a key already present keeps its counter.
    virtual bool AddKey(const std::string& key);
};

// A list of texts that callers fill and read directly, and its sort.
class CTzSort : public CObject {
    TZ_DECLARE_DYNCREATE(CTzSort)

public:
    // Stable ascending sort without regard to case, keyed on the part of each
    // text that starts at the 0-based start and has the given length (the
    // whole text when the length is 0).
    void Sort(int start, int length);

    std::vector<std::string> m_List;
};
