// The ordered list of entries that the file and link tables keep: an owning
// list in the table's own order (callers see and walk that order), with two
// indexes beside it so that look-ups cost log n instead of a walk:
// - a name index (names without regard to case, TzKeyCompare), used while
//   the list is in name order; after a sort by another key the name searches
//   walk the list, with the same results as before;
// - an id index, always kept.
//
// An entry is owned by the list from Insert until Take or Clear. Callers may
// change an entry's flag and other fields in place, but its name and id only
// through the owning table (the indexes hold copies of both).
//
// Not thread-safe: the owning table's lock guards every call.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "tz/kb/TzEList.h"

template <class Entry, class IdOf>
class TzEntryList {
    struct Slot;
    using Slots = std::list<Slot>;
    using SlotIt = typename Slots::iterator;

    struct NameLess {
        bool operator()(const std::string& a, const std::string& b) const { return TzKeyCompare(a, b) < 0; }
    };
    using NameIndex = std::multimap<std::string, SlotIt, NameLess>;
    using IdIndex = std::multimap<uint32_t, SlotIt>;

    struct Slot {
        std::unique_ptr<Entry> entry;
        typename NameIndex::iterator nameIt{};  // meaningful while the name index is valid
        typename IdIndex::iterator idIt{};
    };

public:
    // Where a walk stands: an entry of this list, or none (false). Valid until
    // that entry is taken out.
    class Position {
    public:
        Position() = default;
        explicit operator bool() const { return m_valid; }
        bool operator==(const Position& o) const { return m_valid == o.m_valid && (!m_valid || m_it == o.m_it); }

    private:
        friend class TzEntryList;
        explicit Position(SlotIt it) : m_it(it), m_valid(true) {}
        SlotIt m_it{};
        bool m_valid = false;
    };

    TzEntryList() = default;
    TzEntryList(const TzEntryList&) = delete;
    TzEntryList& operator=(const TzEntryList&) = delete;

    // Safe to read without the owner's lock.
    size_t Count() const { return m_count.load(); }
    bool Empty() const { return m_slots.empty(); }

    Position Head() { return PositionOf(m_slots.begin()); }
    Position After(const Position& pos) { return pos ? PositionOf(std::next(pos.m_it)) : Position(); }
    static Entry* At(const Position& pos) { return pos ? pos.m_it->entry.get() : nullptr; }

    // The entry at `pos`, then `pos` moves on (none after the last). Null
    // for none.
    Entry* Next(Position& pos) {
        Entry* e = At(pos);
        pos = After(pos);
        return e;
    }

    // The place with that index, from 0; none past the end. Walking by
    // increasing index costs one step per call.
    Position PositionAt(size_t index) {
        if (index >= m_slots.size()) return {};
        if (!m_cacheValid || index < m_cacheIndex) {
            if (index < m_slots.size() - index) {
                m_cacheIt = m_slots.begin();
                m_cacheIndex = 0;
            } else {
                m_cacheIt = std::prev(m_slots.end());
                m_cacheIndex = m_slots.size() - 1;
                while (m_cacheIndex > index) --m_cacheIt, --m_cacheIndex;
            }
            m_cacheValid = true;
        }
        while (m_cacheIndex < index) ++m_cacheIt, ++m_cacheIndex;
        return Position(m_cacheIt);
    }

    // Puts the entry in front of `before` (at the end for none) and returns
    // its place.
    Position Insert(const Position& before, std::unique_ptr<Entry> entry) {
        const SlotIt next = before ? before.m_it : m_slots.end();
        const bool hadPrev = next != m_slots.begin();
        const SlotIt prev = hadPrev ? std::prev(next) : m_slots.end();
        if (hadPrev && next != m_slots.end()) m_descents -= Descent(prev, next);

        const SlotIt it = m_slots.insert(next, Slot{std::move(entry)});
        it->idIt = m_ids.emplace(IdOf()(*it->entry), it);
        if (hadPrev) m_descents += Descent(prev, it);
        if (next != m_slots.end()) m_descents += Descent(it, next);
        if (m_nameIndexValid) {
            if (m_descents != 0)
                DropNameIndex();
            else
                it->nameIt = m_names.emplace_hint(next != m_slots.end() ? next->nameIt : m_names.end(),
                                                  it->entry->m_strName, it);
        }
        Changed();
        return Position(it);
    }

    // Takes the entry at `pos` out of the list and hands it to the caller.
    std::unique_ptr<Entry> Take(const Position& pos) {
        const SlotIt it = pos.m_it;
        const SlotIt next = std::next(it);
        const bool hasPrev = it != m_slots.begin();
        const SlotIt prev = hasPrev ? std::prev(it) : m_slots.end();
        if (hasPrev) m_descents -= Descent(prev, it);
        if (next != m_slots.end()) m_descents -= Descent(it, next);
        if (hasPrev && next != m_slots.end()) m_descents += Descent(prev, next);

        if (m_nameIndexValid) m_names.erase(it->nameIt);
        m_ids.erase(it->idIt);
        std::unique_ptr<Entry> entry = std::move(it->entry);
        m_slots.erase(it);
        Changed();
        return entry;
    }

    void Clear() {
        m_names.clear();
        m_ids.clear();
        m_slots.clear();
        m_descents = 0;
        m_nameIndexValid = true;
        Changed();
    }

    // True while every name is not less than the one before it.
    bool InNameOrder() const { return m_descents == 0; }

    // The first entry in list order whose name is not less than `name`: where
    // a walk from the start that passes smaller names stops. None when every
    // name is smaller.
    Position FirstNotLess(const std::string& name) {
        if (UseNameIndex()) {
            const auto found = m_names.lower_bound(name);
            return found == m_names.end() ? Position() : Position(found->second);
        }
        for (SlotIt it = m_slots.begin(); it != m_slots.end(); ++it)
            if (TzKeyCompare(it->entry->m_strName, name) >= 0) return Position(it);
        return {};
    }

    // The first entry with an equal name anywhere in the list, or none.
    Position FindName(const std::string& name) {
        if (UseNameIndex()) {
            const Position pos = FirstNotLess(name);
            return pos && TzKeyCompare(At(pos)->m_strName, name) == 0 ? pos : Position();
        }
        for (SlotIt it = m_slots.begin(); it != m_slots.end(); ++it)
            if (TzKeyCompare(it->entry->m_strName, name) == 0) return Position(it);
        return {};
    }

    // Calls fn(entry) for every entry with an equal name, in list order, until
    // fn returns false.
    template <class Fn>
    void ForEachNamed(const std::string& name, Fn fn) {
        if (UseNameIndex()) {
            for (Position pos = FirstNotLess(name); pos && TzKeyCompare(At(pos)->m_strName, name) == 0;
                 pos = After(pos))
                if (!fn(*At(pos))) return;
            return;
        }
        for (Slot& slot : m_slots)
            if (TzKeyCompare(slot.entry->m_strName, name) == 0 && !fn(*slot.entry)) return;
    }

    // The first entry in list order with the id, or null.
    Entry* FindId(uint32_t id) {
        const auto [first, last] = m_ids.equal_range(id);
        if (first == last) return nullptr;
        if (std::next(first) == last) return first->second->entry.get();
        for (Slot& slot : m_slots)  // the same id more than once: list order decides
            if (IdOf()(*slot.entry) == id) return slot.entry.get();
        return nullptr;
    }

    bool HasId(uint32_t id) const { return m_ids.count(id) != 0; }
    // The highest id in the list, 0 for an empty list.
    uint32_t HighestId() const { return m_ids.empty() ? 0 : m_ids.rbegin()->first; }
    // The lowest id from 1 that no entry has, 0 when ids 1 to max are all taken.
    uint32_t LowestFreeId(uint32_t max) const {
        uint32_t candidate = 1;
        for (auto it = m_ids.lower_bound(1); it != m_ids.end() && candidate <= max; ++it) {
            if (it->first > candidate) break;
            if (it->first == candidate) ++candidate;
        }
        return candidate <= max ? candidate : 0;
    }

    // Stable ascending sort by `less` on entries; false (and nothing done)
    // when the list is in that order already.
    template <class Less>
    bool Sort(Less less) {
        auto slotLess = [&](const Slot& a, const Slot& b) { return less(*a.entry, *b.entry); };
        if (std::is_sorted(m_slots.begin(), m_slots.end(), slotLess)) return false;
        m_slots.sort(slotLess);
        m_descents = 0;
        for (SlotIt it = m_slots.begin(); it != m_slots.end() && std::next(it) != m_slots.end(); ++it)
            m_descents += Descent(it, std::next(it));
        DropNameIndex();
        Changed();
        return true;
    }

private:
    static size_t Descent(SlotIt a, SlotIt b) {
        return TzKeyCompare(a->entry->m_strName, b->entry->m_strName) > 0 ? 1 : 0;
    }
    Position PositionOf(SlotIt it) { return it == m_slots.end() ? Position() : Position(it); }
    void Changed() {
        m_cacheValid = false;
        m_count = m_slots.size();
    }
    void DropNameIndex() {
        m_names.clear();
        m_nameIndexValid = false;
    }
    // The name index serves while the list is in name order; it is rebuilt
    // once when the list comes back into name order.
    bool UseNameIndex() {
        if (m_descents != 0) return false;
        if (!m_nameIndexValid) {
            for (SlotIt it = m_slots.begin(); it != m_slots.end(); ++it)
                it->nameIt = m_names.emplace_hint(m_names.end(), it->entry->m_strName, it);
            m_nameIndexValid = true;
        }
        return true;
    }

    Slots m_slots;
    NameIndex m_names;
    IdIndex m_ids;
    size_t m_descents = 0;          // neighbours whose names are out of order
    bool m_nameIndexValid = true;   // m_names mirrors the list (only ever while in name order)
    std::atomic<size_t> m_count{0};
    bool m_cacheValid = false;      // the last place PositionAt reached
    size_t m_cacheIndex = 0;
    SlotIt m_cacheIt{};
};
