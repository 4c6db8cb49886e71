// The ordered list of entries that the file and link tables keep, in the
// table's own order (callers see and walk that order), in flat arrays:
// - the entries live in slots of fixed-size blocks; a slot never moves, so an
//   entry's address and a Position stay valid until that entry is taken out;
//   a block is one the list made, or part of a row of entries handed over
//   whole (Adopt), which the list keeps where it is instead of moving each
//   entry into a block of its own;
// - the order is a row of chunks, each a short array of slot numbers (at most
//   kChunkMax); walking, inserting and taking out touch one chunk (and, when
//   a chunk splits or empties, the row of chunks);
// - while the list is in name order (names without regard to case,
//   TzKeyCompare), name searches are a binary search over the chunks and then
//   within one; after a sort by another key they walk the list, with the same
//   results;
// - the ids sit in a sorted array of (id, slot) pairs; a load appends them
//   unsorted and the first id query sorts them once.
//
// An entry is owned by the list from Insert or Append until Take or Clear.
// Callers may change an entry's flag and other fields in place, but its name
// and id only through the owning table.
//
// Not thread-safe: the owning table's lock guards every call.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tz/kb/TzEList.h"
#include "tz/platform/Pages.h"

template <class Entry, class IdOf>
class TzEntryList {
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr size_t kChunkMax = 512;  // a chunk that grows past this splits in two
    static constexpr uint32_t kBlockBits = 10;  // slots come in blocks of 1 << kBlockBits

    static constexpr size_t kBlockSize = size_t(1) << kBlockBits;
    struct Place {
        uint32_t chunk = kNone;  // chunk number; kNone while the slot is free
        uint32_t offset = 0;     // place within that chunk
    };
    struct Chunk {
        std::vector<uint32_t> slotIds;  // slot numbers in list order
        uint32_t rank = 0;            // place in the row of chunks
    };
    struct IdSlot {
        uint32_t id;
        uint32_t slot;
        bool operator<(const IdSlot& o) const { return id < o.id; }
    };

public:
    // Where a walk stands: an entry of this list, or none (false). Valid until
    // that entry is taken out.
    class Position {
    public:
        Position() = default;
        explicit operator bool() const { return m_slot != kNone; }
        bool operator==(const Position& o) const { return m_slot == o.m_slot && m_list == o.m_list; }
        // None because a walk (Next) passed the last entry.
        bool RanOut() const { return m_ranOut; }

    private:
        friend class TzEntryList;
        Position(TzEntryList* list, uint32_t slot) : m_list(list), m_slot(slot) {}
        TzEntryList* m_list = nullptr;
        uint32_t m_slot = kNone;
        bool m_ranOut = false;
    };

    TzEntryList() = default;
    TzEntryList(const TzEntryList&) = delete;
    TzEntryList& operator=(const TzEntryList&) = delete;

    // Safe to read without the owner's lock.
    size_t Count() const { return m_count.load(); }
    bool Empty() const { return m_size == 0; }

    Position Head() { return m_order.empty() ? Position() : Make(m_chunks[m_order.front()].slotIds.front()); }
    Position After(const Position& pos) { return pos ? Make(NextSlot(pos.m_slot)) : Position(); }
    static Entry* At(const Position& pos) { return pos ? &pos.m_list->EntryAt(pos.m_slot) : nullptr; }

    // The entry at `pos`, then `pos` moves on (none after the last, marked
    // as run out). Null for none.
    Entry* Next(Position& pos) {
        Entry* e = At(pos);
        pos = After(pos);
        pos.m_ranOut = !pos;
        return e;
    }

    // The place with that index, from 0; none past the end. Walking by
    // increasing index costs one step per call.
    Position PositionAt(size_t index) {
        if (index >= m_size) return {};
        if (!m_cacheValid || index < m_cacheBase) {
            m_cacheRank = 0;
            m_cacheBase = 0;
            m_cacheValid = true;
        }
        while (index >= m_cacheBase + m_chunks[m_order[m_cacheRank]].slotIds.size())
            m_cacheBase += m_chunks[m_order[m_cacheRank++]].slotIds.size();
        return Make(m_chunks[m_order[m_cacheRank]].slotIds[index - m_cacheBase]);
    }

    // Calls fn(entry) for every entry from index `first` on, in list order.
    template <class Fn>
    void ForEachFrom(size_t first, Fn fn) {
        if (first >= m_size) return;
        const Place& start = m_places[PositionAt(first).m_slot];
        size_t offset = start.offset;
        for (size_t rank = m_chunks[start.chunk].rank; rank < m_order.size(); ++rank, offset = 0)
            for (const std::vector<uint32_t>& slotIds = m_chunks[m_order[rank]].slotIds; offset < slotIds.size(); ++offset)
                fn(EntryAt(slotIds[offset]));
    }

    // Puts the entry in front of `before` (at the end for none) and returns
    // its place.
    Position Insert(const Position& before, std::unique_ptr<Entry> entry) {
        const uint32_t next = before ? before.m_slot : kNone;
        const uint32_t prev = next != kNone ? PrevSlot(next) : LastSlot();
        if (prev != kNone && next != kNone) m_descents -= Descent(prev, next);
        const uint32_t slot = NewSlot(std::move(*entry));
        if (next == kNone)
            PlaceAtEnd(slot);
        else
            PlaceBefore(slot, next);
        if (prev != kNone) m_descents += Descent(prev, slot);
        if (next != kNone) m_descents += Descent(slot, next);
        AddId(slot, /*keepSorted=*/true);
        Changed();
        return Make(slot);
    }

    // Puts the entry at the end, as a load does: its id joins the id index
    // unsorted (sorted once at the next id query).
    void Append(Entry&& entry) {
        const uint32_t prev = LastSlot();
        const uint32_t slot = NewSlot(std::move(entry));
        PlaceAtEnd(slot);
        if (prev != kNone) m_descents += Descent(prev, slot);
        AddId(slot, /*keepSorted=*/false);
        Changed();
    }

    // Appends up to `count` entries at the end, as a load does, each filled in
    // place by fill(entry) on a default entry, in list order; room for `room`
    // of them is taken at once (a hint, so a damaged count can be bounded).
    // All or none: when fill throws, every entry of this call is taken out
    // again and the exception goes on.
    template <class Fill>
    void AppendFilled(size_t count, size_t room, Fill fill) {
        const size_t before = m_size;
        m_ids.reserve(m_ids.size() + room);
        uint32_t prev = LastSlot();
        try {
            for (size_t n = 0; n < count; ++n) {
                const uint32_t slot = FillSlot(fill);
                PlaceAtEnd(slot);
                if (prev != kNone) m_descents += Descent(prev, slot);
                AddId(slot, /*keepSorted=*/false);
                prev = slot;
            }
        } catch (...) {
            Changed();
            TruncateTo(before);
            throw;
        }
        Changed();
    }

    // Takes the entry at `pos` out of the list and hands it to the caller.
    std::unique_ptr<Entry> Take(const Position& pos) {
        const uint32_t slot = pos.m_slot;
        const uint32_t prev = PrevSlot(slot);
        const uint32_t next = NextSlot(slot);
        if (prev != kNone) m_descents -= Descent(prev, slot);
        if (next != kNone) m_descents -= Descent(slot, next);
        if (prev != kNone && next != kNone) m_descents += Descent(prev, next);

        RemoveId(slot);
        Unplace(slot);
        auto entry = std::make_unique<Entry>(std::move(EntryAt(slot)));
        EntryAt(slot) = Entry();
        m_places[slot].chunk = kNone;
        m_freeSlots.push_back(slot);
        --m_size;
        Changed();
        return entry;
    }

    // Room for `more` entries beyond the present ones (a hint).
    void Reserve(size_t more) { m_ids.reserve(m_ids.size() + more); }

    // Takes out the entries from index `count` on (the last ones first).
    void TruncateTo(size_t count) {
        while (m_size > count) Take(Make(LastSlot()));
    }

    // Empties the list. The slot blocks and chunk arrays stay for the entries
    // that come next (a table emptied for a reload fills them again); the
    // list's destructor frees them.
    void Clear() {
        for (uint32_t slot = 0; slot < m_slotsUsed; ++slot) {
            EntryAt(slot) = Entry();
            m_places[slot].chunk = kNone;
        }
        m_slotsUsed = 0;
        m_freeSlots.clear();
        m_freeChunks.clear();
        for (uint32_t chunk = 0; chunk < m_chunks.size(); ++chunk) {
            m_chunks[chunk].slotIds.clear();
            m_freeChunks.push_back(chunk);
        }
        ForgetEntries();
    }

    // Replaces every entry by the entries of the row that `order` names, in
    // that order (each index at most once; entries not named are dropped).
    // The row is kept as it is, each entry in its place: its full blocks
    // become blocks of the list and the few entries past them are moved into
    // one more. The entries' ids are taken as they are. inNameOrder: the
    // caller knows `order` to be in name order (no name is less than the one
    // before it), which is then not checked again name by name.
    void Adopt(std::vector<Entry> row, const std::vector<uint32_t>& order, bool inNameOrder = false) {
        Release();
        const size_t count = row.size();
        const size_t full = count >> kBlockBits;
        if (full > 0) {
            m_arenas.push_back(std::move(row));
            Entry* first = m_arenas.back().data();
            for (size_t b = 0; b < full; ++b) m_blocks.push_back(first + b * kBlockSize);
        }
        std::vector<Entry>& held = full > 0 ? m_arenas.back() : row;
        if (const size_t tail = full * kBlockSize; tail < count) {
            AddBlock();
            for (size_t n = tail; n < count; ++n) m_blocks.back()[n - tail] = std::move(held[n]);
        }
        m_slotsUsed = count;
        m_places.reserve(count);
        tz::PrepareWrite(m_places);
        m_places.assign(count, Place());
        uint32_t prev = kNone;
        for (const uint32_t slot : order) {
            PlaceAtEnd(slot);
            if (prev != kNone && !inNameOrder) m_descents += Descent(prev, slot);
            prev = slot;
        }
        m_size = order.size();
        // Ids in slot order, which is often their order too.
        m_ids.reserve(m_size);
        tz::PrepareWrite(m_ids);
        for (uint32_t slot = 0; slot < count; ++slot) {
            if (m_places[slot].chunk == kNone) {
                EntryAt(slot) = Entry();
                m_freeSlots.push_back(slot);
                continue;
            }
            const IdSlot added{IdOf()(EntryAt(slot)), slot};
            if (!m_ids.empty() && added < m_ids.back()) m_idsSorted = false;
            m_ids.push_back(added);
        }
        // Free slots are taken from the back: the lowest first.
        std::reverse(m_freeSlots.begin(), m_freeSlots.end());
        Changed();
    }

    // True while every name is not less than the one before it.
    bool InNameOrder() const { return m_descents == 0; }

    // The first entry in list order whose name is not less than `name`: where
    // a walk from the start that passes smaller names stops. None when every
    // name is smaller.
    Position FirstNotLess(const std::string& name) {
        if (InNameOrder()) return Make(LowerBound(name));
        for (Position pos = Head(); pos; pos = After(pos))
            if (TzKeyCompare(NameOf(pos.m_slot), name) >= 0) return pos;
        return {};
    }

    // The first entry with an equal name anywhere in the list, or none.
    Position FindName(const std::string& name) {
        if (InNameOrder()) {
            const Position pos = FirstNotLess(name);
            return pos && TzKeyCompare(NameOf(pos.m_slot), name) == 0 ? pos : Position();
        }
        for (Position pos = Head(); pos; pos = After(pos))
            if (TzKeyCompare(NameOf(pos.m_slot), name) == 0) return pos;
        return {};
    }

    // Calls fn(entry) for every entry with an equal name, in list order, until
    // fn returns false.
    template <class Fn>
    void ForEachNamed(const std::string& name, Fn fn) {
        if (InNameOrder()) {
            for (Position pos = FirstNotLess(name); pos && TzKeyCompare(At(pos)->m_strName, name) == 0;
                 pos = After(pos))
                if (!fn(*At(pos))) return;
            return;
        }
        for (Position pos = Head(); pos; pos = After(pos))
            if (TzKeyCompare(At(pos)->m_strName, name) == 0 && !fn(*At(pos))) return;
    }

    // The first entry in list order with the id, or null.
    Entry* FindId(uint32_t id) {
        const auto [first, last] = IdRange(id);
        if (first == last) return nullptr;
        if (first + 1 == last) return &EntryAt(first->slot);
        for (Position pos = Head(); pos; pos = After(pos))  // the same id more than once: list order decides
            if (IdOf()(*At(pos)) == id) return At(pos);
        return nullptr;
    }

    bool HasId(uint32_t id) const {
        const auto [first, last] = IdRange(id);
        return first != last;
    }
    // The highest id in the list, 0 for an empty list.
    uint32_t HighestId() const {
        SortIds();
        return m_ids.empty() ? 0 : m_ids.back().id;
    }
    // The lowest id from 1 that no entry has, 0 when ids 1 to max are all taken.
    uint32_t LowestFreeId(uint32_t max) const {
        SortIds();
        uint32_t candidate = 1;
        for (auto it = std::lower_bound(m_ids.begin(), m_ids.end(), IdSlot{1, 0});
             it != m_ids.end() && candidate <= max; ++it) {
            if (it->id > candidate) break;
            if (it->id == candidate) ++candidate;
        }
        return candidate <= max ? candidate : 0;
    }

    // Stable ascending sort by `less` on entries; false (and nothing done)
    // when the list is in that order already.
    template <class Less>
    bool Sort(Less less) {
        std::vector<uint32_t> slotIds = SlotsInOrder();
        auto slotLess = [&](uint32_t a, uint32_t b) { return less(EntryAt(a), EntryAt(b)); };
        if (std::is_sorted(slotIds.begin(), slotIds.end(), slotLess)) return false;
        std::stable_sort(slotIds.begin(), slotIds.end(), slotLess);
        m_chunks.clear();
        m_freeChunks.clear();
        m_order.clear();
        m_descents = 0;
        uint32_t prev = kNone;
        for (uint32_t slot : slotIds) {
            PlaceAtEnd(slot);
            if (prev != kNone) m_descents += Descent(prev, slot);
            prev = slot;
        }
        Changed();
        return true;
    }

private:
    Position Make(uint32_t slot) { return slot == kNone ? Position() : Position(this, slot); }
    Entry& EntryAt(uint32_t slot) { return m_blocks[slot >> kBlockBits][slot & (kBlockSize - 1)]; }
    const Entry& EntryAt(uint32_t slot) const { return m_blocks[slot >> kBlockBits][slot & (kBlockSize - 1)]; }
    const std::string& NameOf(uint32_t slot) const { return EntryAt(slot).m_strName; }

    // A new block at the end of the row of blocks.
    void AddBlock() {
        m_owned.push_back(std::make_unique<Entry[]>(kBlockSize));
        m_blocks.push_back(m_owned.back().get());
    }
    // The order, the identifiers and the counts of an empty list.
    void ForgetEntries() {
        m_order.clear();
        m_ids.clear();
        m_idsSorted = true;
        m_size = 0;
        m_descents = 0;
        Changed();
    }
    // Empties the list and gives every block back.
    void Release() {
        m_blocks.clear();
        m_owned.clear();
        m_arenas.clear();
        m_places.clear();
        m_slotsUsed = 0;
        m_freeSlots.clear();
        m_chunks.clear();
        m_freeChunks.clear();
        ForgetEntries();
    }
    size_t Descent(uint32_t a, uint32_t b) const { return TzKeyCompare(NameOf(a), NameOf(b)) > 0 ? 1 : 0; }

    void Changed() {
        m_cacheValid = false;
        m_count = m_size;
    }

    // ------------------------------------------------------------ slots

    uint32_t NewSlot(Entry&& entry) {
        ++m_size;
        if (!m_freeSlots.empty()) {
            const uint32_t slot = m_freeSlots.back();
            m_freeSlots.pop_back();
            EntryAt(slot) = std::move(entry);
            return slot;
        }
        if ((m_slotsUsed >> kBlockBits) == m_blocks.size()) AddBlock();
        const uint32_t slot = uint32_t(m_slotsUsed++);
        if (m_places.size() <= slot) m_places.resize(slot + 1);
        EntryAt(slot) = std::move(entry);
        return slot;
    }

    // A new slot whose entry fill(entry) made from a default entry; a slot
    // that fill leaves by an exception is free again (and its entry default).
    template <class Fill>
    uint32_t FillSlot(Fill& fill) {
        const bool fresh = m_freeSlots.empty();
        uint32_t slot;
        if (fresh) {
            if ((m_slotsUsed >> kBlockBits) == m_blocks.size()) AddBlock();
            slot = uint32_t(m_slotsUsed++);
            if (m_places.size() <= slot) m_places.resize(slot + 1);
        } else {
            slot = m_freeSlots.back();
            m_freeSlots.pop_back();
        }
        try {
            fill(EntryAt(slot));
        } catch (...) {
            EntryAt(slot) = Entry();
            if (fresh)
                --m_slotsUsed;
            else
                m_freeSlots.push_back(slot);
            throw;
        }
        ++m_size;
        return slot;
    }

    // ------------------------------------------------------------ order

    uint32_t NextSlot(uint32_t slot) const {
        const Place& s = m_places[slot];
        const Chunk& c = m_chunks[s.chunk];
        if (s.offset + 1 < c.slotIds.size()) return c.slotIds[s.offset + 1];
        return c.rank + 1 < m_order.size() ? m_chunks[m_order[c.rank + 1]].slotIds.front() : kNone;
    }
    uint32_t PrevSlot(uint32_t slot) const {
        const Place& s = m_places[slot];
        const Chunk& c = m_chunks[s.chunk];
        if (s.offset > 0) return c.slotIds[s.offset - 1];
        return c.rank > 0 ? m_chunks[m_order[c.rank - 1]].slotIds.back() : kNone;
    }
    uint32_t LastSlot() const { return m_order.empty() ? kNone : m_chunks[m_order.back()].slotIds.back(); }

    std::vector<uint32_t> SlotsInOrder() const {
        std::vector<uint32_t> slotIds;
        slotIds.reserve(m_size);
        for (uint32_t chunk : m_order) slotIds.insert(slotIds.end(), m_chunks[chunk].slotIds.begin(), m_chunks[chunk].slotIds.end());
        return slotIds;
    }

    // A new empty chunk at `rank` in the row.
    uint32_t NewChunk(uint32_t rank) {
        uint32_t chunk;
        if (!m_freeChunks.empty()) {
            chunk = m_freeChunks.back();
            m_freeChunks.pop_back();
        } else {
            chunk = uint32_t(m_chunks.size());
            m_chunks.emplace_back();
        }
        m_order.insert(m_order.begin() + rank, chunk);
        Rerank(rank);
        return chunk;
    }
    void Rerank(size_t from) {
        for (size_t rank = from; rank < m_order.size(); ++rank) m_chunks[m_order[rank]].rank = uint32_t(rank);
    }
    // Slots of the chunk from `from` on learn their chunk and offset.
    void Renumber(uint32_t chunk, size_t from) {
        const std::vector<uint32_t>& slotIds = m_chunks[chunk].slotIds;
        for (size_t i = from; i < slotIds.size(); ++i) {
            m_places[slotIds[i]].chunk = chunk;
            m_places[slotIds[i]].offset = uint32_t(i);
        }
    }

    void PlaceAtEnd(uint32_t slot) {
        if (m_order.empty() || m_chunks[m_order.back()].slotIds.size() >= kChunkMax)
            m_chunks[NewChunk(uint32_t(m_order.size()))].slotIds.reserve(kChunkMax);  // filled at the end
        const uint32_t chunk = m_order.back();
        m_chunks[chunk].slotIds.push_back(slot);
        m_places[slot].chunk = chunk;
        m_places[slot].offset = uint32_t(m_chunks[chunk].slotIds.size() - 1);
    }

    void PlaceBefore(uint32_t slot, uint32_t next) {
        const uint32_t chunk = m_places[next].chunk;
        const uint32_t offset = m_places[next].offset;
        std::vector<uint32_t>& slotIds = m_chunks[chunk].slotIds;
        slotIds.insert(slotIds.begin() + offset, slot);
        Renumber(chunk, offset);
        if (slotIds.size() > kChunkMax) Split(chunk);
    }

    // The second half of a full chunk moves into a new chunk after it.
    void Split(uint32_t chunk) {
        const uint32_t added = NewChunk(m_chunks[chunk].rank + 1);
        std::vector<uint32_t>& slotIds = m_chunks[chunk].slotIds;  // after NewChunk: m_chunks may have grown
        const size_t half = slotIds.size() / 2;
        m_chunks[added].slotIds.assign(slotIds.begin() + half, slotIds.end());
        slotIds.resize(half);
        Renumber(added, 0);
    }

    void Unplace(uint32_t slot) {
        const uint32_t chunk = m_places[slot].chunk;
        std::vector<uint32_t>& slotIds = m_chunks[chunk].slotIds;
        slotIds.erase(slotIds.begin() + m_places[slot].offset);
        Renumber(chunk, m_places[slot].offset);
        if (!slotIds.empty()) return;
        const uint32_t rank = m_chunks[chunk].rank;
        m_order.erase(m_order.begin() + rank);
        Rerank(rank);
        m_freeChunks.push_back(chunk);
    }

    // The first slot in list order whose name is not less than `name`; the
    // list is in name order.
    uint32_t LowerBound(const std::string& name) const {
        const auto chunkIt = std::partition_point(m_order.begin(), m_order.end(), [&](uint32_t chunk) {
            return TzKeyCompare(NameOf(m_chunks[chunk].slotIds.back()), name) < 0;
        });
        if (chunkIt == m_order.end()) return kNone;
        const std::vector<uint32_t>& slotIds = m_chunks[*chunkIt].slotIds;
        return *std::partition_point(slotIds.begin(), slotIds.end(),
                                     [&](uint32_t slot) { return TzKeyCompare(NameOf(slot), name) < 0; });
    }

    // ------------------------------------------------------------ ids

    void AddId(uint32_t slot, bool keepSorted) {
        const IdSlot added{IdOf()(EntryAt(slot)), slot};
        if (m_ids.empty() || !(added < m_ids.back())) {
            m_ids.push_back(added);
        } else if (keepSorted && m_idsSorted) {
            m_ids.insert(std::upper_bound(m_ids.begin(), m_ids.end(), added), added);
        } else {
            m_ids.push_back(added);
            m_idsSorted = false;
        }
    }
    void RemoveId(uint32_t slot) {
        SortIds();
        auto [first, last] = std::equal_range(m_ids.begin(), m_ids.end(), IdSlot{IdOf()(EntryAt(slot)), 0});
        for (; first != last; ++first)
            if (first->slot == slot) {
                m_ids.erase(first);
                return;
            }
    }
    void SortIds() const {
        if (m_idsSorted) return;
        std::sort(m_ids.begin(), m_ids.end());
        m_idsSorted = true;
    }
    std::pair<typename std::vector<IdSlot>::const_iterator, typename std::vector<IdSlot>::const_iterator> IdRange(
        uint32_t id) const {
        SortIds();
        return std::equal_range(m_ids.cbegin(), m_ids.cend(), IdSlot{id, 0});
    }

    // The entries by slot, kBlockSize a block: a block never moves, so
    // addresses and positions hold. The blocks are the list's own or parts
    // of adopted rows.
    std::vector<Entry*> m_blocks;
    std::vector<std::unique_ptr<Entry[]>> m_owned;
    std::vector<std::vector<Entry>> m_arenas;
    std::vector<Place> m_places;       // by slot: where the slot stands in the order
    size_t m_slotsUsed = 0;            // slots handed out from the blocks
    std::vector<uint32_t> m_freeSlots;
    std::vector<Chunk> m_chunks;
    std::vector<uint32_t> m_freeChunks;
    std::vector<uint32_t> m_order;     // chunk numbers in list order
    mutable std::vector<IdSlot> m_ids;
    mutable bool m_idsSorted = true;
    size_t m_size = 0;
    size_t m_descents = 0;             // neighbours whose names are out of order
    std::atomic<size_t> m_count{0};
    bool m_cacheValid = false;         // the last chunk PositionAt reached
    size_t m_cacheRank = 0;
    size_t m_cacheBase = 0;            // index of that chunk's first entry
};
