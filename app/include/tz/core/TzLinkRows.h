// The ordered entries of the link table, kept compact:
// - every entry lies in one block of bytes in its stored form (link id 32
//   bits, file id 16 bits, flag 8 bits, counted name), as "TzL.LL1" holds
//   it; a loaded file's bytes become the block as they are read, so a load
//   is one pass that checks the entries and notes where each begins;
// - the list's order is a row of 4-byte offsets into the block;
// - the CTzLLE objects that callers see are made on demand, one per entry,
//   and kept until that entry is taken out or the list is emptied; the
//   table's own walks read the block through Ref and make none.
//
// A Position names an entry by its offset, which an entry keeps for its
// life, with the place where it stood when last seen: a walk stays on its
// entry while others are inserted or taken out, and a position whose entry
// is gone walks no further. Changes to an entry go through the owning table
// (SetFileAndFlag), which keeps its object, when there is one, the same.
//
// Name searches are a binary search while the list is in name order
// (TzKeyCompare, checked once after a load and kept up by later changes);
// after a sort by another key they walk the list, with the same results.
// The id index is made at the first id query after a change.
//
// Adds one at a time (AddInOrder) to a list in key order (name, then file
// id) are gathered: each goes into the block and a hash set of the gathered
// keys, and the first other call, reading or changing, sorts them and merges
// them into the order in one pass. Every call but AddInOrder sees them in
// place, as if each had been inserted when it was added; Count counts them.
//
// Not thread-safe: the owning table's lock guards every call (Count apart),
// the const reads too, since they may merge the gathered adds.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tz/kb/TzEntries.h"

class CArchive;

class TzLinkRows {
public:
    // One entry read from the block, without an object: valid until the list
    // changes.
    struct Ref {
        uint32_t m_nLID = 0;
        uint16_t m_nFID = 0;
        char m_cFlag = 0;
        std::string_view m_strName;
    };

    class Position {
    public:
        Position() = default;
        explicit operator bool() const { return m_list != nullptr; }
        bool operator==(const Position& o) const { return m_list == o.m_list && m_at == o.m_at; }

    private:
        friend class TzLinkRows;
        Position(TzLinkRows* list, uint32_t at, size_t index) : m_list(list), m_at(at), m_index(index) {}
        TzLinkRows* m_list = nullptr;
        uint32_t m_at = 0;    // the entry's offset in the block
        size_t m_index = 0;   // its place in the order when last seen
    };

    TzLinkRows();
    ~TzLinkRows();
    TzLinkRows(const TzLinkRows&) = delete;
    TzLinkRows& operator=(const TzLinkRows&) = delete;

    // Safe to read without the owner's lock.
    size_t Count() const { return m_count.load(std::memory_order_relaxed); }
    bool Empty() const { return m_order.empty() && m_gathered.empty(); }

    Position Head() { return PositionAt(0); }
    Position After(const Position& pos) {
        const size_t index = IndexOf(pos);
        return index == kNowhere ? Position() : PositionAt(index + 1);
    }
    // The place with that index, from 0; none past the end.
    Position PositionAt(size_t index) {
        Settle();
        return index < m_order.size() ? Position(this, m_order[index], index) : Position();
    }
    // The entry's object (made now when it has none yet); null for none and
    // for an entry taken out.
    static CTzLLE* At(const Position& pos) {
        return pos && pos.m_list->IndexOf(pos) != kNowhere ? pos.m_list->ObjectAt(pos.m_at) : nullptr;
    }
    // The entry at `pos`, then `pos` moves on (none after the last).
    CTzLLE* Next(Position& pos) {
        CTzLLE* entry = At(pos);
        pos = After(pos);
        return entry;
    }
    // The entry read from the block; `pos` must name an entry.
    Ref RefAt(const Position& pos) const { return Read(pos.m_at); }
    Ref RefAt(size_t index) const {
        Settle();
        return Read(m_order[index]);
    }

    // Calls fn(entry) with a CTzLLE filled in turn for every entry from index
    // `first` on, in list order; no object is kept.
    template <class Fn>
    void ForEachFrom(size_t first, Fn fn) const {
        Settle();
        CTzLLE entry;
        for (size_t index = first; index < m_order.size(); ++index) {
            Fill(m_order[index], entry);
            fn(static_cast<const CTzLLE&>(entry));
        }
    }

    // Adds the entry where a walk from FirstNotLess(name) puts it: in front
    // of the first entry with an equal name (without regard to case) and a
    // greater file id, or with a greater name; at the end when there is none.
    // False, with nothing added, when the walk meets an equal name with an
    // equal file id first. Gathered while the list is in key order.
    bool AddInOrder(uint32_t id, uint16_t fileId, char flag, std::string_view name);
    // Puts the entry at the end, as a load does.
    void Append(CTzLLE&& entry);
    // Appends up to `count` entries, each filled by fill(entry) on a default
    // entry; `room` is a hint. All or none: when fill throws, the entries of
    // this call are taken out again and the exception goes on.
    template <class Fill>
    void AppendFilled(size_t count, size_t room, Fill fill) {
        Settle();
        const size_t before = m_order.size();
        const size_t used = m_used;
        m_order.reserve(before + room);
        try {
            for (size_t n = 0; n < count; ++n) {
                CTzLLE entry;
                fill(entry);
                Append(std::move(entry));
            }
        } catch (...) {
            TruncateTo(before, used);
            throw;
        }
    }
    // Appends the entries of a stored "TzL.LL1" (count, then the entries)
    // when they are whole and plain: the bytes of an empty list become its
    // block (`bytes` is then taken), else they are copied. `highest`
    // receives the highest link id among them. False, with nothing changed
    // and `bytes` left, for bytes that are cut short, a name longer than
    // `maxName`, a name in the wide-character form or a count in a longer
    // form than needed: the caller reads those through the archive, which
    // says what is wrong or stores them in the usual form.
    bool AppendStored(std::unique_ptr<char[]>& bytes, size_t size, size_t maxName, uint32_t& highest);
    // Writes the count and every entry's stored form, in list order.
    void Store(CArchive& ar) const;

    // Takes the entry at `pos` out and hands its object to the caller.
    std::unique_ptr<CTzLLE> Take(const Position& pos);
    // Gives the entry at `pos` another file id and flag.
    void SetFileAndFlag(const Position& pos, uint16_t fileId, char flag);
    // Empties the list and frees the block.
    void Clear();
    // Replaces every entry by the entries of the row that `order` names, in
    // that order (each index at most once). inKeyOrder: the caller knows
    // `order` to be in key order (name without regard to case, then file
    // id).
    void Adopt(std::vector<CTzLLE> row, const std::vector<uint32_t>& order, bool inKeyOrder = false);

    // True while every name is not less than the one before it.
    bool InNameOrder() const;
    // The first entry in list order whose name is not less than `name`: where
    // a walk from the start that passes smaller names stops. None when every
    // name is smaller.
    Position FirstNotLess(std::string_view name);
    // The first entry in list order with the id, or null.
    CTzLLE* FindId(uint32_t id);

    // Stable ascending sort by less(Ref, Ref); false (and nothing done) when
    // the list is in that order already.
    template <class Less>
    bool Sort(Less less);

private:
    static constexpr size_t kNowhere = SIZE_MAX;
    class KeySet;

    // Neighbours out of key order; names < 0 when not yet counted.
    struct Descents {
        int64_t names = 0;  // a name less than the one before
        int64_t files = 0;  // an equal name with a smaller file id than the one before
        Descents& operator+=(const Descents& o) {
            names += o.names;
            files += o.files;
            return *this;
        }
        Descents& operator-=(const Descents& o) {
            names -= o.names;
            files -= o.files;
            return *this;
        }
    };
    static constexpr Descents kUncounted{-1, -1};

    Ref Read(uint32_t at) const;
    void Fill(uint32_t at, CTzLLE& entry) const;
    CTzLLE* ObjectAt(uint32_t at);
    // The place of the entry in the order, kNowhere when it is gone.
    size_t IndexOf(const Position& pos) const;
    // Merges the gathered adds into the order.
    void Settle() const;
    // The first place from `from` on whose entry's key is not less than
    // `key`'s: galloping, then a binary search.
    size_t KeyPlaceFrom(size_t from, const Ref& key) const;
    // Adds through the walk, at once: for a list out of key order.
    bool InsertByWalk(uint32_t id, uint16_t fileId, char flag, std::string_view name);
    void InsertAt(size_t place, uint32_t at);
    // The entry in stored form at the end of the block; its offset.
    uint32_t AddToBlock(uint32_t id, uint16_t fileId, char flag, std::string_view name);
    void Reserve(size_t bytes);
    // Takes out the entries from index `count` on; the block ends at `used`.
    void TruncateTo(size_t count, size_t used);
    // The descents between the entry at index and the one before it.
    Descents DescentsAt(size_t index) const;
    // The descents of the whole order, counted now when they are not.
    const Descents& Counted() const;
    bool InKeyOrder() const;
    void Changed();

    std::unique_ptr<char[]> m_block;
    size_t m_used = 0;
    size_t m_capacity = 0;
    // The order, and the adds gathered ahead of it (in the block, in the
    // order they came, with their keys in m_gatheredKeys): only while the
    // order is in key order. A read merges them (see Settle).
    mutable std::vector<uint32_t> m_order;
    mutable std::vector<uint32_t> m_gathered;
    std::unique_ptr<KeySet> m_gatheredKeys;
    std::unordered_map<uint32_t, std::unique_ptr<CTzLLE>> m_objects;
    // (id, offset), sorted by id; made at the first id query after a change.
    std::vector<std::pair<uint32_t, uint32_t>> m_ids;
    bool m_idsValid = false;
    mutable Descents m_descents;
    std::atomic<size_t> m_count{0};
};

template <class Less>
bool TzLinkRows::Sort(Less less) {
    Settle();
    auto byKey = [&](uint32_t a, uint32_t b) { return less(Read(a), Read(b)); };
    if (std::is_sorted(m_order.begin(), m_order.end(), byKey)) return false;
    std::stable_sort(m_order.begin(), m_order.end(), byKey);
    m_descents = kUncounted;
    Changed();
    return true;
}
