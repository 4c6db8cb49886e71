#include "tz/kb/TzEList.h"

#include <algorithm>
#include <iterator>

#include "tz/kb/TzKeyOrder.h"
#include "tz/platform/Archive.h"
#include "tz/platform/Pages.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_SERIAL(CTzItem, CObject, 1)
TZ_IMPLEMENT_SERIAL(CTzEList, CObject, 1)
TZ_IMPLEMENT_DYNCREATE(CTzStatPak, CTzEList)
TZ_IMPLEMENT_DYNCREATE(CTzSort, CObject)

namespace {

bool HasUpper(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

int TzKeyCompare(const std::string& a, const std::string& b) { return TzKeyCompareFrom(a, b, 0); }

// Eight folded bytes at a time, the first byte highest: the first word that
// differs holds the first byte that differs, found by the highest bit set
// in their difference.
int TzKeyCompareFrom(std::string_view a, std::string_view b, size_t from) {
    const size_t n = std::min(a.size(), b.size());
    const std::string_view headA = a.substr(0, n), headB = b.substr(0, n);
    for (size_t i = from; i < n; i += 8) {
        const uint64_t x = tz::detail::FoldedPrefix(headA, i), y = tz::detail::FoldedPrefix(headB, i);
        if (x == y) continue;
        const int shift = 56 - (__builtin_clzll(x ^ y) & ~7);
        return int((x >> shift) & 0xff) - int((y >> shift) & 0xff);
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// ---- CTzEList: the item store

CTzItem* CTzEList::NewItem() {
    if (!m_free.empty()) {
        CTzItem* item = m_free.back();
        m_free.pop_back();
        return item;
    }
    if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().size) {
        constexpr size_t kBlockItems = 256;
        m_blocks.push_back({std::make_unique<CTzItem[]>(kBlockItems), kBlockItems, 0});
    }
    Block& block = m_blocks.back();
    return &block.items[block.used++];
}

void CTzEList::FreeItem(CTzItem* item) {
    std::string().swap(item->m_strKey);
    m_free.push_back(item);
}

// Room for `count` more items in one block, when the last block lacks it.
void CTzEList::ReserveItems(size_t count) {
    const size_t room = m_free.size() + (m_blocks.empty() ? 0 : m_blocks.back().size - m_blocks.back().used);
    if (room >= count) return;
    const size_t size = count - m_free.size();
    m_blocks.push_back({std::make_unique<CTzItem[]>(size), size, 0});
}

void CTzEList::Clear() {
    m_chunks.clear();
    m_blocks.clear();
    m_rows.clear();
    m_free.clear();
    m_count = 0;
}

// ---- CTzEList: search and positions

CTzEList::Cursor CTzEList::Next(Cursor c) const {
    if (++c.index == m_chunks[c.chunk].size()) return {c.chunk + 1, 0};
    return c;
}

CTzEList::Found CTzEList::Search(const std::string& key) const {
    const auto chunk = std::partition_point(m_chunks.begin(), m_chunks.end(), [&key](const Chunk& c) {
        return TzKeyCompare(c.back()->m_strKey, key) < 0;
    });
    if (chunk == m_chunks.end()) return {End(), false};
    const auto item = std::partition_point(
        chunk->begin(), chunk->end(), [&key](const CTzItem* i) { return TzKeyCompare(i->m_strKey, key) < 0; });
    const Cursor at{size_t(chunk - m_chunks.begin()), size_t(item - chunk->begin())};
    return {at, TzKeyCompare((*item)->m_strKey, key) == 0};
}

CTzEList::Cursor CTzEList::UpperBound(const std::string& key) const {
    const auto chunk = std::partition_point(m_chunks.begin(), m_chunks.end(), [&key](const Chunk& c) {
        return TzKeyCompare(c.back()->m_strKey, key) <= 0;
    });
    if (chunk == m_chunks.end()) return End();
    const auto item = std::partition_point(
        chunk->begin(), chunk->end(), [&key](const CTzItem* i) { return TzKeyCompare(i->m_strKey, key) <= 0; });
    return {size_t(chunk - m_chunks.begin()), size_t(item - chunk->begin())};
}

CTzEList::Cursor CTzEList::Locate(const Position& pos) const {
    const Cursor hint = pos.m_hint;
    if (hint.chunk < m_chunks.size() && hint.index < m_chunks[hint.chunk].size() && At(hint) == pos.m_item)
        return hint;
    // The list changed since: the item stands among its equal keys.
    for (Cursor c = Search(pos.m_item->m_strKey).at; !AtEnd(c); c = Next(c)) {
        if (At(c) == pos.m_item) return c;
        if (TzKeyCompare(At(c)->m_strKey, pos.m_item->m_strKey) != 0) break;
    }
    return End();
}

CTzEList::Position CTzEList::PositionOf(Cursor c) const {
    Position pos;
    if (!AtEnd(c)) {
        pos.m_item = At(c);
        pos.m_hint = c;
    } else {
        pos.m_ranOut = true;
    }
    return pos;
}

// Where a failed search stopped: the first greater item, else the last one.
CTzEList::Position CTzEList::StopPosition(Cursor c) const {
    if (AtEnd(c) && !m_chunks.empty()) c = {m_chunks.size() - 1, m_chunks.back().size() - 1};
    return PositionOf(c);
}

CTzItem* CTzEList::FindKey(const std::string& key, Position& pos) const {
    Found f = Search(key);
    if (f.exact) {
        pos = PositionOf(Next(f.at));
        return At(f.at);
    }
    pos = StopPosition(f.at);
    return nullptr;
}

CTzItem* CTzEList::Lookup(const std::string& key) const {
    Position pos;
    return FindKey(key, pos);
}

CTzItem* CTzEList::FindNearest(const std::string& key, Position& pos) const {
    if (CTzItem* item = FindKey(key, pos)) return item;
    return pos.m_item;
}

CTzItem* CTzEList::RemoveKey(const std::string& key, Position& pos) {
    Found f = Search(key);
    if (!f.exact) {
        pos = StopPosition(f.at);
        return pos.m_item;
    }
    CTzItem* after = AtEnd(Next(f.at)) ? nullptr : At(Next(f.at));
    Erase(f.at);
    pos = Position();
    pos.m_ranOut = !after;
    if (after) {
        pos.m_item = after;
        pos.m_hint = f.at;  // checked on use: the chunk may have gone
    }
    SetModified(true);
    return nullptr;
}

size_t CTzEList::GetCount() const { return m_count; }

CTzItem* CTzEList::GetNext(Position& pos) const {
    if (pos.m_ranOut) return nullptr;
    const Cursor c = pos ? Locate(pos) : Cursor{};
    if (AtEnd(c)) {
        pos = Position();
        pos.m_ranOut = true;
        return nullptr;
    }
    pos = PositionOf(Next(c));
    return At(c);
}

CTzEList::Position CTzEList::GetHeadPosition(Position& pos) const {
    pos = PositionOf(Cursor{});
    return pos;
}

// ---- CTzEList: insertion and removal

void CTzEList::Place(Cursor before, CTzItem* item) {
    ++m_count;
    if (m_chunks.empty()) {
        m_chunks.emplace_back().push_back(item);
        return;
    }
    if (AtEnd(before)) before = {m_chunks.size() - 1, m_chunks.back().size()};
    Chunk& chunk = m_chunks[before.chunk];
    chunk.insert(chunk.begin() + std::ptrdiff_t(before.index), item);
    if (chunk.size() <= kChunkMax) return;
    Chunk upper(chunk.begin() + std::ptrdiff_t(chunk.size() / 2), chunk.end());
    chunk.resize(chunk.size() / 2);
    m_chunks.insert(m_chunks.begin() + std::ptrdiff_t(before.chunk) + 1, std::move(upper));
}

void CTzEList::Append(CTzItem* item) {
    ++m_count;
    if (m_chunks.empty() || m_chunks.back().size() >= kChunkMax / 2) m_chunks.emplace_back().reserve(kChunkMax / 2);
    m_chunks.back().push_back(item);
}

void CTzEList::Erase(Cursor c) {
    Chunk& chunk = m_chunks[c.chunk];
    FreeItem(chunk[c.index]);
    chunk.erase(chunk.begin() + std::ptrdiff_t(c.index));
    if (chunk.empty()) m_chunks.erase(m_chunks.begin() + std::ptrdiff_t(c.chunk));
    --m_count;
}

CTzItem* CTzEList::Insert(Cursor before, std::string key, uint32_t value, uint8_t flag) {
    // Placed directly in front of `before`, which keeps items with equal
    // keys in the order the walk of AddKeyValue chose.
    CTzItem* item = NewItem();
    item->m_strKey = std::move(key);
    item->m_nValue = value;
    item->m_cFlag = flag;
    Place(before, item);
    SetModified(true);
    return item;
}

CTzItem* CTzEList::AddKey(const std::string& key, uint8_t flag) {
    std::string k = tz::Trimmed(key);
    if (k.empty()) return nullptr;
    Found f = Search(k);
    if (!f.exact) return Insert(f.at, std::move(k), 1, flag);
    CTzItem* item = At(f.at);
    ++item->m_nValue;
    // Equal without regard to case, so the item keeps its place.
    if (item->m_strKey != k && !HasUpper(k)) item->m_strKey = std::move(k);
    SetModified(true);
    return item;
}

bool CTzEList::AddKeyValue(const std::string& key, uint32_t value, uint8_t flag) {
    std::string k = tz::Trimmed(key);
    if (k.empty()) return false;
    Found f = Search(k);
    if (f.exact && !m_bAllowDuplicates) return false;
    Cursor c = f.at;
    for (; f.exact && !AtEnd(c) && TzKeyCompare(At(c)->m_strKey, k) == 0; c = Next(c)) {
        if (value < At(c)->m_nValue) break;
        if (value == At(c)->m_nValue) return true;
    }
    Insert(c, std::move(k), value, flag);
    return true;
}

bool CTzEList::AddKeyNext(const std::string& key, uint8_t flag) {
    return AddKeyValue(key, uint32_t(GetCount() + 1), flag);
}

void CTzEList::RemoveAll() {
    Clear();
    SetModified(true);
}

void CTzEList::ReplaceAll(std::vector<CTzItem> items) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };  // as tz::Trimmed's white space
    std::vector<uint32_t> taken;
    taken.reserve(items.size());
    tz::PrepareWrite(taken);
    for (uint32_t n = 0; n < items.size(); ++n) {
        std::string& key = items[n].m_strKey;
        if (!key.empty() && (blank(key.front()) || blank(key.back()))) key = tz::Trimmed(key);
        if (!key.empty()) taken.push_back(n);
    }
    // Equal keys keep the order they came in; with duplicates they ascend by
    // value, and the first of an equal key and value is the one kept.
    const bool duplicates = m_bAllowDuplicates;
    const auto values = [&](uint32_t a, uint32_t b) {
        if (!duplicates) return 0;
        return items[a].m_nValue < items[b].m_nValue ? -1 : items[a].m_nValue > items[b].m_nValue ? 1 : 0;
    };
    std::vector<char> samePrefix;
    const std::vector<uint32_t> order =
        tz::TzKeyOrder(taken, [&](uint32_t n) -> const std::string& { return items[n].m_strKey; }, values, &samePrefix);
    // The row becomes the items' store: each item placed stays where it is;
    // the others are free items of the list.
    Clear();
    std::vector<CTzItem>& row = m_rows.emplace_back(std::move(items));
    std::vector<char> placed(row.size(), 0);
    const CTzItem* last = nullptr;
    for (size_t k = 0; k < order.size(); ++k) {
        const uint32_t n = order[k];
        CTzItem& item = row[n];
        if (last && samePrefix[k] && TzKeyCompare(last->m_strKey, item.m_strKey) == 0 &&
            (!duplicates || last->m_nValue == item.m_nValue))
            continue;
        placed[n] = 1;
        Append(&item);
        last = &item;
    }
    for (size_t n = 0; n < row.size(); ++n)
        if (!placed[n]) FreeItem(&row[n]);
    SetModified(true);
}

int CTzEList::SetOptions(uint32_t clear, uint32_t set) {
    m_nOptions = (m_nOptions & ~clear) | set;
    return 1;
}

bool CTzEList::TestOptions(uint32_t bits) const { return (m_nOptions & bits) != 0; }

void CTzEList::SetModified(bool modified) { m_bModified = modified; }

bool CTzEList::IsModified() const { return m_bModified; }

// ---- CTzEList: archive form

void CTzEList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteU32(m_bAllowDuplicates ? 1 : 0);
        ar.WriteU32(uint32_t(m_count));
        // Whole records in blocks, the archive told the size first.
        constexpr size_t kBlock = size_t(64) << 10;
        size_t size = 0;
        for (const Chunk& chunk : m_chunks)
            for (const CTzItem* item : chunk) size += 5 + TzArchiveBuffer::StringSize(item->m_strKey.size());
        ar.Reserve(size);
        TzArchiveBuffer block;
        block.Reserve(std::min(size, kBlock) + 512);
        for (const Chunk& chunk : m_chunks)
            for (const CTzItem* item : chunk) {
                block.U32(item->m_nValue);
                block.U8(item->m_cFlag);
                block.String(item->m_strKey);
                if (block.Size() >= kBlock) block.WriteTo(ar);
            }
        block.WriteTo(ar);
        return;
    }
    m_bAllowDuplicates = ar.ReadU32() != 0;
    const uint32_t count = ar.ReadU32();
    if (count > ar.GetLimits().maxCount)
        throw CArchiveException(CArchiveException::tooLarge, "keyed list: count " + std::to_string(count));
    // Room for the count the archive gives only up to what a truncated
    // archive could cost; past that the store grows block by block.
    ReserveItems(std::min<size_t>(count, size_t(1) << 16));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t value = ar.ReadU32();
        const uint8_t flag = ar.ReadU8();
        std::string key = ar.ReadString();
        // Stored lists are in order, so each item lands at the end; an item out
        // of order goes to its place in key order, after its equal keys.
        CTzItem* item = NewItem();
        item->m_strKey = std::move(key);
        item->m_nValue = value;
        item->m_cFlag = flag;
        if (m_chunks.empty() || TzKeyCompare(m_chunks.back().back()->m_strKey, item->m_strKey) <= 0)
            Append(item);
        else
            Place(UpperBound(item->m_strKey), item);
    }
}

// ---- CTzStatPak

void CTzStatPak::AddCount(const std::string& key, uint32_t n) {
    if (CTzItem* item = Lookup(key)) item->m_nValue += n;
}

uint32_t CTzStatPak::GetCount(const std::string& key) const {
    const CTzItem* item = Lookup(key);
    return item ? item->m_nValue : 0;
}

bool CTzStatPak::AddKey(const std::string& key) { return AddKeyValue(key, 0, 0); }

// ---- CTzSort

void CTzSort::Sort(int start, int length) {
    if (m_List.size() < 2) return;
    auto keyOf = [start, length](const std::string& text) -> std::string {
        if (length <= 0) return text;
        const size_t from = size_t(std::max(start, 0));
        return from < text.size() ? text.substr(from, size_t(length)) : std::string();
    };
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(m_List.size());
    for (auto& text : m_List) keyed.emplace_back(keyOf(text), std::move(text));
    // Stable, like the exchange passes that swap only a greater key forward.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return TzKeyCompare(a.first, b.first) < 0; });
    for (size_t i = 0; i < keyed.size(); ++i) m_List[i] = std::move(keyed[i].second);
}
