#include "tz/core/TzLinkRows.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "tz/kb/TzEList.h"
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

}  // namespace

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
    m_count.store(m_order.size(), std::memory_order_relaxed);
}

int TzLinkRows::Descent(size_t index) const {
    if (index == 0 || index >= m_order.size()) return 0;
    return TzKeyCompareFrom(Read(m_order[index - 1]).m_strName, Read(m_order[index]).m_strName, 0) > 0 ? 1 : 0;
}

bool TzLinkRows::InNameOrder() const {
    if (m_descents < 0) {
        int64_t descents = 0;
        for (size_t index = 1; index < m_order.size(); ++index) descents += Descent(index);
        m_descents = descents;
    }
    return m_descents == 0;
}

TzLinkRows::Position TzLinkRows::Insert(const Position& before, std::unique_ptr<CTzLLE> entry) {
    const size_t index = before ? IndexOf(before) : m_order.size();
    const size_t place = index == kNowhere ? m_order.size() : index;
    const uint32_t at = AddToBlock(entry->m_nLID, entry->m_nFID, entry->m_cFlag, entry->m_strName);
    const bool counted = m_descents >= 0;
    if (counted) m_descents -= Descent(place);  // the neighbours no longer meet
    m_order.insert(m_order.begin() + std::ptrdiff_t(place), at);
    if (counted) m_descents += Descent(place) + Descent(place + 1);
    Changed();
    return Position(this, at, place);
}

void TzLinkRows::Append(CTzLLE&& entry) {
    const uint32_t at = AddToBlock(entry.m_nLID, entry.m_nFID, entry.m_cFlag, entry.m_strName);
    m_order.push_back(at);
    if (m_descents >= 0) m_descents += Descent(m_order.size() - 1);
    Changed();
}

void TzLinkRows::TruncateTo(size_t count, size_t used) {
    for (size_t index = count; index < m_order.size(); ++index) m_objects.erase(m_order[index]);
    m_order.resize(std::min(count, m_order.size()));
    m_used = std::min(m_used, used);
    m_descents = -1;
    Changed();
}

bool TzLinkRows::AppendStored(std::unique_ptr<char[]>& bytes, size_t size, size_t maxName, uint32_t& highest) {
    if (size < 4) return false;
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
    m_descents = -1;
    Changed();
    return true;
}

void TzLinkRows::Store(CArchive& ar) const {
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
    const bool counted = m_descents >= 0;
    if (counted) m_descents -= Descent(index) + Descent(index + 1);
    m_order.erase(m_order.begin() + std::ptrdiff_t(index));
    if (counted) m_descents += Descent(index);
    Changed();
    return entry;
}

void TzLinkRows::SetFileAndFlag(const Position& pos, uint16_t fileId, char flag) {
    if (IndexOf(pos) == kNowhere) return;
    char* p = m_block.get() + pos.m_at;
    Store16(p + 4, fileId);
    p[6] = flag;
    if (auto it = m_objects.find(pos.m_at); it != m_objects.end()) {
        it->second->m_nFID = fileId;
        it->second->m_cFlag = flag;
    }
}

void TzLinkRows::Clear() {
    m_objects.clear();
    m_order.clear();
    m_order.shrink_to_fit();
    m_block.reset();
    m_used = 0;
    m_capacity = 0;
    m_descents = 0;
    Changed();
}

void TzLinkRows::Adopt(std::vector<CTzLLE> row, const std::vector<uint32_t>& order, bool inNameOrder) {
    Clear();
    size_t total = 0;
    for (const uint32_t slot : order) total += kFixed + CountSize(row[slot].m_strName.size()) + row[slot].m_strName.size();
    Reserve(total);
    m_order.reserve(order.size());
    for (const uint32_t slot : order) {
        const CTzLLE& e = row[slot];
        m_order.push_back(AddToBlock(e.m_nLID, e.m_nFID, e.m_cFlag, e.m_strName));
    }
    m_descents = inNameOrder ? 0 : -1;
    Changed();
}

TzLinkRows::Position TzLinkRows::FirstNotLess(std::string_view name) {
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
