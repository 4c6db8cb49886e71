#include "tz/core/TzLinkRows.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "tz/kb/TzEList.h"
#include "tz/kb/TzKeyOrder.h"
#include "tz/platform/Archive.h"

namespace {

// The fixed fields before the name: link id, file id, flag.
constexpr size_t kFixed = 7;

uint16_t Load16(const char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t Load32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store16(char* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Store32(char* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The counted name at p, as the archive writes it: one byte below 0xFF, else
// 0xFF and 16 bits below 0xFFFF, else 0xFF 0xFFFF and 32 bits. `head` gets
// the bytes of the count. The block only holds this plain form.
size_t NameLength(const char* p, size_t& head) {
    const uint8_t b = uint8_t(p[0]);
    if (b < 0xFF) {
        head = 1;
        return b;
    }
    const uint16_t w = Load16(p + 1);
    if (w < 0xFFFF) {
        head = 3;
        return w;
    }
    head = 7;
    return Load32(p + 3);
}

size_t CountSize(size_t n) { return n < 0xFF ? 1 : n < 0xFFFE ? 3 : 7; }

// x86 and the other targets here are little-endian, as the stored form is.
static_assert(std::endian::native == std::endian::little, "the stored form is little-endian");

// Key order: the name without regard to case, then the file id.
int KeyCompare(const TzLinkRows::Ref& a, const TzLinkRows::Ref& b) {
    if (const int names = TzKeyCompareFrom(a.m_strName, b.m_strName, 0); names != 0) return names;
    return int(a.m_nFID) - int(b.m_nFID);
}

// A hash of the key: equal for names equal without regard to case.
uint64_t KeyHash(std::string_view name, uint16_t fileId) {
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
    uint64_t hash = (uint64_t(fileId) << 32 | uint32_t(name.size())) * kMix;
    for (size_t at = 0; at < name.size(); at += 8) {
        hash = (hash ^ tz::detail::FoldedBytes(name, at)) * kMix;
        hash ^= hash >> 29;
    }
    return hash;
}

}  // namespace

// The keys of the gathered adds: open addressing with linear probing over
// slots of (hash, offset + 1), at most half full.
class TzLinkRows::KeySet {
public:
    // Whether an entry whose key same(offset) finds equal is held.
    template <class Same>
    bool Contains(uint64_t hash, Same same) const {
        if (m_slots.empty()) return false;
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask) {
            const Slot& s = m_slots[slot];
            if (s.at == 0) return false;
            if (s.hash == uint32_t(hash) && same(s.at - 1)) return true;
        }
    }
    void Add(uint64_t hash, uint32_t at) {
        if ((m_used + 1) * 2 > m_slots.size()) Grow();
        Place(uint32_t(hash), at + 1);
        ++m_used;
    }
    void Clear() {
        m_slots = {};
        m_used = 0;
    }

private:
    struct Slot {
        uint32_t hash = 0;
        uint32_t at = 0;  // the offset + 1; 0 for an empty slot
    };
    void Place(uint32_t hash, uint32_t at) {
        const size_t mask = m_slots.size() - 1;
        size_t slot = hash & mask;
        while (m_slots[slot].at != 0) slot = (slot + 1) & mask;
        m_slots[slot] = {hash, at};
    }
    void Grow() {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(std::max<size_t>(16, m_slots.size() * 2)));
        for (const Slot& s : old)
            if (s.at != 0) Place(s.hash, s.at);
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

TzLinkRows::TzLinkRows() : m_gatheredKeys(std::make_unique<KeySet>()) {}

TzLinkRows::~TzLinkRows() = default;

TzLinkRows::Ref TzLinkRows::Read(uint32_t at) const {
    const char* p = m_block.get() + at;
    Ref ref;
    ref.m_nLID = Load32(p);
    ref.m_nFID = Load16(p + 4);
    ref.m_cFlag = p[6];
    size_t head = 0;
    const size_t length = NameLength(p + kFixed, head);
    ref.m_strName = std::string_view(p + kFixed + head, length);
    return ref;
}

void TzLinkRows::Fill(uint32_t at, CTzLLE& entry) const {
    const Ref ref = Read(at);
    entry.m_nLID = ref.m_nLID;
    entry.m_nFID = ref.m_nFID;
    entry.m_cFlag = ref.m_cFlag;
    entry.m_strName.assign(ref.m_strName);
}

CTzLLE* TzLinkRows::ObjectAt(uint32_t at) {
    std::unique_ptr<CTzLLE>& object = m_objects[at];
    if (!object) {
        object = std::make_unique<CTzLLE>();
        Fill(at, *object);
    }
    return object.get();
}

size_t TzLinkRows::IndexOf(const Position& pos) const {
    if (!pos) return kNowhere;
    Settle();
    if (pos.m_index < m_order.size() && m_order[pos.m_index] == pos.m_at) return pos.m_index;
    // The list changed before the entry since the position was made.
    const auto it = std::find(m_order.begin(), m_order.end(), pos.m_at);
    return it == m_order.end() ? kNowhere : size_t(it - m_order.begin());
}

void TzLinkRows::Reserve(size_t bytes) {
    if (m_used + bytes <= m_capacity) return;
    const size_t capacity = std::max(m_used + bytes, m_capacity * 2);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_used) std::memcpy(grown.get(), m_block.get(), m_used);
    m_block = std::move(grown);
    m_capacity = capacity;
}

uint32_t TzLinkRows::AddToBlock(uint32_t id, uint16_t fileId, char flag, std::string_view name) {
    const size_t head = CountSize(name.size());
    const size_t size = kFixed + head + name.size();
    // Offsets are 32 bits: the block never grows past them.
    if (m_used + size > UINT32_MAX || name.size() > 0xFFFFFFFEu) throw std::length_error("link table too large");
    Reserve(size);
    char* p = m_block.get() + m_used;
    Store32(p, id);
    Store16(p + 4, fileId);
    p[6] = flag;
    char* count = p + kFixed;
    if (head == 1) {
        count[0] = char(name.size());
    } else if (head == 3) {
        count[0] = char(0xFF);
        Store16(count + 1, uint16_t(name.size()));
    } else {
        count[0] = char(0xFF);
        Store16(count + 1, 0xFFFF);
        Store32(count + 3, uint32_t(name.size()));
    }
    if (!name.empty()) std::memcpy(count + head, name.data(), name.size());
    const uint32_t at = uint32_t(m_used);
    m_used += size;
    return at;
}

void TzLinkRows::Changed() {
    m_idsValid = false;
    m_ids.clear();
    m_count.store(m_order.size() + m_gathered.size(), std::memory_order_relaxed);
}

TzLinkRows::Descents TzLinkRows::DescentsAt(size_t index) const {
    if (index == 0 || index >= m_order.size()) return {};
    const Ref before = Read(m_order[index - 1]), here = Read(m_order[index]);
    const int names = TzKeyCompareFrom(before.m_strName, here.m_strName, 0);
    return {names > 0 ? 1 : 0, names == 0 && before.m_nFID > here.m_nFID ? 1 : 0};
}

const TzLinkRows::Descents& TzLinkRows::Counted() const {
    if (m_descents.names < 0) {
        Descents descents;
        for (size_t index = 1; index < m_order.size(); ++index) descents += DescentsAt(index);
        m_descents = descents;
    }
    return m_descents;
}

// The gathered adds keep the order in key order: no need to merge them.
bool TzLinkRows::InNameOrder() const { return Counted().names == 0; }

bool TzLinkRows::InKeyOrder() const { return Counted().names == 0 && m_descents.files == 0; }

size_t TzLinkRows::KeyPlaceFrom(size_t from, const Ref& key) const {
    const auto less = [&](uint32_t at) { return KeyCompare(Read(at), key) < 0; };
    const size_t size = m_order.size();
    size_t low = from, high = from, step = 1;
    while (high < size && less(m_order[high])) {
        low = high + 1;
        high = low + step;
        step *= 2;
    }
    high = std::min(high, size);
    const auto first = m_order.begin();
    return size_t(std::partition_point(first + std::ptrdiff_t(low), first + std::ptrdiff_t(high), less) - first);
}

bool TzLinkRows::AddInOrder(uint32_t id, uint16_t fileId, char flag, std::string_view name) {
    if (m_gathered.empty() && !InKeyOrder()) return InsertByWalk(id, fileId, flag, name);
    // In key order the walk stops at the first entry whose key is not less:
    // one with an equal key is a duplicate, and so is a gathered one.
    Ref key;
    key.m_nFID = fileId;
    key.m_strName = name;
    const auto less = [&](uint32_t at) { return KeyCompare(Read(at), key) < 0; };
    const auto place = std::partition_point(m_order.begin(), m_order.end(), less);
    if (place != m_order.end() && KeyCompare(Read(*place), key) == 0) return false;
    const uint64_t hash = KeyHash(name, fileId);
    if (m_gatheredKeys->Contains(hash, [&](uint32_t at) { return KeyCompare(Read(at), key) == 0; })) return false;
    const uint32_t at = AddToBlock(id, fileId, flag, name);
    m_gathered.push_back(at);
    m_gatheredKeys->Add(hash, at);
    Changed();
    return true;
}

// No two gathered adds have equal keys, and none has the key of an entry
// held. Sorted by key, each goes in front of the first entry held whose key
// is greater: where the walk put it at its add, since a list in key order
// stays so. The order stays in key order.
void TzLinkRows::Settle() const {
    if (m_gathered.empty()) return;
    std::vector<uint32_t> sorted = tz::TzKeyOrder(
        m_gathered, [this](uint32_t at) { return Read(at).m_strName; },
        [this](uint32_t a, uint32_t b) { return int(Read(a).m_nFID) - int(Read(b).m_nFID); }, nullptr,
        tz::TzKeyOrderThreads(m_gathered.size()));
    const size_t held = m_order.size(), added = sorted.size();
    if (held == 0) {
        m_order = std::move(sorted);
    } else {
        // Where each goes among the entries held; then, with the room made
        // (nothing fails after that), the entries held move up behind them
        // from the end down.
        std::vector<size_t> places(added);
        for (size_t k = 0, from = 0; k < added; ++k) places[k] = from = KeyPlaceFrom(from, Read(sorted[k]));
        m_order.resize(held + added);
        const auto first = m_order.begin();
        size_t end = held, to = held + added;
        for (size_t k = added; k-- > 0;) {
            std::move_backward(first + std::ptrdiff_t(places[k]), first + std::ptrdiff_t(end),
                               first + std::ptrdiff_t(to));
            to -= end - places[k];
            m_order[--to] = sorted[k];
            end = places[k];
        }
    }
    std::vector<uint32_t>().swap(m_gathered);
    m_gatheredKeys->Clear();
}

// As AddLink walks: an equal name with an equal file id is a duplicate, with
// a smaller one the walk goes on; the entry goes in front of an equal name
// with a greater file id or a greater name (a smaller name, which only a
// list out of name order has, is passed).
bool TzLinkRows::InsertByWalk(uint32_t id, uint16_t fileId, char flag, std::string_view name) {
    Position pos = FirstNotLess(name);
    for (; pos; pos = After(pos)) {
        const Ref held = RefAt(pos);
        const int order = TzKeyCompareFrom(held.m_strName, name, 0);
        if (order > 0) break;
        if (order < 0) continue;
        if (held.m_nFID == fileId) return false;
        if (held.m_nFID > fileId) break;
    }
    const size_t index = pos ? IndexOf(pos) : m_order.size();
    InsertAt(index == kNowhere ? m_order.size() : index, AddToBlock(id, fileId, flag, name));
    return true;
}

void TzLinkRows::InsertAt(size_t place, uint32_t at) {
    const bool counted = m_descents.names >= 0;
    if (counted) m_descents -= DescentsAt(place);  // the neighbours no longer meet
    m_order.insert(m_order.begin() + std::ptrdiff_t(place), at);
    if (counted) {
        m_descents += DescentsAt(place);
        m_descents += DescentsAt(place + 1);
    }
    Changed();
}

void TzLinkRows::Append(CTzLLE&& entry) {
    Settle();
    const uint32_t at = AddToBlock(entry.m_nLID, entry.m_nFID, entry.m_cFlag, entry.m_strName);
    m_order.push_back(at);
    if (m_descents.names >= 0) m_descents += DescentsAt(m_order.size() - 1);
    Changed();
}

void TzLinkRows::TruncateTo(size_t count, size_t used) {
    for (size_t index = count; index < m_order.size(); ++index) m_objects.erase(m_order[index]);
    m_order.resize(std::min(count, m_order.size()));
    m_used = std::min(m_used, used);
    m_descents = kUncounted;
    Changed();
}

bool TzLinkRows::AppendStored(std::unique_ptr<char[]>& bytes, size_t size, size_t maxName, uint32_t& highest) {
    if (size < 4) return false;
    Settle();
    const char* data = bytes.get();
    const uint32_t count = Load32(data);
    // Each entry takes at least 8 bytes: a count beyond that is cut short.
    if (size_t(count) > (size - 4) / (kFixed + 1)) return false;
    const size_t before = m_order.size();
    // The entries' offsets once they are in the block: as they are for an
    // empty list, which takes the bytes, else after the block's bytes.
    const bool adopt = m_used == 0;
    const size_t base = adopt ? 0 : m_used - 4;
    if (base + size > UINT32_MAX) return false;
    m_order.reserve(before + count);
    uint32_t top = 0;
    size_t at = 4;
    for (uint32_t n = 0; n < count; ++n) {
        if (size - at < kFixed + 1) break;
        const char* p = data + at;
        size_t head = 1;
        size_t length = uint8_t(p[kFixed]);
        if (length == 0xFF) {
            if (size - at < kFixed + 3) break;
            const uint16_t w = Load16(p + kFixed + 1);
            if (w == 0xFFFE) break;  // wide characters: the archive reads them
            if (w < 0xFFFF) {
                head = 3;
                length = w;
            } else {
                if (size - at < kFixed + 7) break;
                head = 7;
                length = Load32(p + kFixed + 3);
            }
        }
        // A count in a longer form than the archive writes is read through
        // the archive too, so that the block holds what a store writes.
        if (head != CountSize(length) || length > maxName || size - at - kFixed - head < length) break;
        top = std::max(top, Load32(p));
        m_order.push_back(uint32_t(base + at));
        at += kFixed + head + length;
    }
    if (m_order.size() - before != count) {
        m_order.resize(before);
        return false;
    }
    if (adopt) {
        m_block = std::move(bytes);
        m_used = at;
        m_capacity = size;
    } else {
        Reserve(at - 4);
        std::memcpy(m_block.get() + m_used, data + 4, at - 4);
        m_used += at - 4;
    }
    highest = top;
    m_descents = kUncounted;
    Changed();
    return true;
}

void TzLinkRows::Store(CArchive& ar) const {
    Settle();
    ar.WriteU32(uint32_t(m_order.size()));
    size_t total = 0;
    auto sizeAt = [&](uint32_t at) {
        size_t head = 0;
        const size_t length = NameLength(m_block.get() + at + kFixed, head);
        return kFixed + head + length;
    };
    for (const uint32_t at : m_order) total += sizeAt(at);
    ar.Reserve(total);
    // Entries that follow each other in the block go out in one write.
    size_t run = 0, runSize = 0;
    for (const uint32_t at : m_order) {
        if (runSize != 0 && run + runSize == at) {
            runSize += sizeAt(at);
            continue;
        }
        if (runSize) ar.Write(m_block.get() + run, runSize);
        run = at;
        runSize = sizeAt(at);
    }
    if (runSize) ar.Write(m_block.get() + run, runSize);
}

std::unique_ptr<CTzLLE> TzLinkRows::Take(const Position& pos) {
    const size_t index = IndexOf(pos);
    if (index == kNowhere) return nullptr;
    std::unique_ptr<CTzLLE> entry;
    if (auto it = m_objects.find(pos.m_at); it != m_objects.end()) {
        entry = std::move(it->second);
        m_objects.erase(it);
    } else {
        entry = std::make_unique<CTzLLE>();
        Fill(pos.m_at, *entry);
    }
    const bool counted = m_descents.names >= 0;
    if (counted) {
        m_descents -= DescentsAt(index);
        m_descents -= DescentsAt(index + 1);
    }
    m_order.erase(m_order.begin() + std::ptrdiff_t(index));
    if (counted) m_descents += DescentsAt(index);
    Changed();
    return entry;
}

void TzLinkRows::SetFileAndFlag(const Position& pos, uint16_t fileId, char flag) {
    const size_t index = IndexOf(pos);
    if (index == kNowhere) return;
    // The file id takes part in the key order.
    const bool counted = m_descents.names >= 0;
    if (counted) {
        m_descents -= DescentsAt(index);
        m_descents -= DescentsAt(index + 1);
    }
    char* p = m_block.get() + pos.m_at;
    Store16(p + 4, fileId);
    p[6] = flag;
    if (counted) {
        m_descents += DescentsAt(index);
        m_descents += DescentsAt(index + 1);
    }
    if (auto it = m_objects.find(pos.m_at); it != m_objects.end()) {
        it->second->m_nFID = fileId;
        it->second->m_cFlag = flag;
    }
}

void TzLinkRows::Clear() {
    m_objects.clear();
    m_order.clear();
    m_order.shrink_to_fit();
    std::vector<uint32_t>().swap(m_gathered);
    m_gatheredKeys->Clear();
    m_block.reset();
    m_used = 0;
    m_capacity = 0;
    m_descents = {};
    Changed();
}

void TzLinkRows::Adopt(std::vector<CTzLLE> row, const std::vector<uint32_t>& order, bool inKeyOrder) {
    Clear();
    size_t total = 0;
    for (const uint32_t slot : order) total += kFixed + CountSize(row[slot].m_strName.size()) + row[slot].m_strName.size();
    Reserve(total);
    m_order.reserve(order.size());
    for (const uint32_t slot : order) {
        const CTzLLE& e = row[slot];
        m_order.push_back(AddToBlock(e.m_nLID, e.m_nFID, e.m_cFlag, e.m_strName));
    }
    m_descents = inKeyOrder ? Descents{} : kUncounted;
    Changed();
}

TzLinkRows::Position TzLinkRows::FirstNotLess(std::string_view name) {
    Settle();
    if (InNameOrder()) {
        const auto it = std::partition_point(m_order.begin(), m_order.end(), [&](uint32_t at) {
            return TzKeyCompareFrom(Read(at).m_strName, name, 0) < 0;
        });
        return PositionAt(size_t(it - m_order.begin()));
    }
    for (size_t index = 0; index < m_order.size(); ++index)
        if (TzKeyCompareFrom(Read(m_order[index]).m_strName, name, 0) >= 0) return PositionAt(index);
    return {};
}

CTzLLE* TzLinkRows::FindId(uint32_t id) {
    Settle();
    if (!m_idsValid) {
        m_ids.clear();
        m_ids.reserve(m_order.size());
        for (const uint32_t at : m_order) m_ids.emplace_back(Load32(m_block.get() + at), at);
        std::stable_sort(m_ids.begin(), m_ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        m_idsValid = true;
    }
    // Stable: of equal ids the first in list order comes first.
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id,
                                     [](const auto& e, uint32_t wanted) { return e.first < wanted; });
    return it != m_ids.end() && it->first == id ? ObjectAt(it->second) : nullptr;
}
