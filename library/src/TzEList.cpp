#include "tz/kb/TzEList.h"

#include <algorithm>
#include <iterator>

#include "tz/kb/TzKeyOrder.h"
#include "tz/platform/Archive.h"

TZ_IMPLEMENT_SERIAL(CTzItem, CObject, 1)
TZ_IMPLEMENT_SERIAL(CTzEList, CObject, 1)
TZ_IMPLEMENT_DYNCREATE(CTzStatPak, CTzEList)
TZ_IMPLEMENT_DYNCREATE(CTzSort, CObject)

namespace {
unsigned char Fold(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u;
}

bool HasUpper(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string Trim(const std::string& s) {
    static const char* const kBlank = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(kBlank);
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(kBlank) - b + 1);
}
}  // namespace

int TzKeyCompare(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    const char* pa = a.data();
    const char* pb = b.data();
    for (size_t i = 0; i < n; ++i) {
        if (pa[i] == pb[i]) continue;  // equal bytes fold alike
        const int d = int(Fold(pa[i])) - int(Fold(pb[i]));
        if (d != 0) return d;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// ---- CTzEList: search and positions

CTzEList::Found CTzEList::Search(const std::string& key) const {
    auto it = m_items.lower_bound(key);
    return {it, it != m_items.end() && TzKeyCompare((*it)->m_strKey, key) == 0};
}

CTzEList::Position CTzEList::PositionOf(Items::const_iterator it) const {
    Position pos;
    if (it != m_items.end()) {
        pos.m_it = it;
        pos.m_valid = true;
    }
    return pos;
}

// Where a failed search stopped: the first greater item, else the last one.
CTzEList::Position CTzEList::StopPosition(Items::const_iterator it) const {
    if (it == m_items.end() && !m_items.empty()) it = std::prev(m_items.end());
    return PositionOf(it);
}

CTzItem* CTzEList::FindKey(const std::string& key, Position& pos) const {
    Found f = Search(key);
    if (f.exact) {
        pos = PositionOf(std::next(f.it));
        return f.it->get();
    }
    pos = StopPosition(f.it);
    return nullptr;
}

CTzItem* CTzEList::Lookup(const std::string& key) const {
    Position pos;
    return FindKey(key, pos);
}

CTzItem* CTzEList::FindNearest(const std::string& key, Position& pos) const {
    if (CTzItem* item = FindKey(key, pos)) return item;
    return pos ? pos.m_it->get() : nullptr;
}

CTzItem* CTzEList::RemoveKey(const std::string& key, Position& pos) {
    Found f = Search(key);
    if (!f.exact) {
        pos = StopPosition(f.it);
        return pos ? pos.m_it->get() : nullptr;
    }
    pos = PositionOf(m_items.erase(f.it));
    SetModified(true);
    return nullptr;
}

size_t CTzEList::GetCount() const { return m_items.size(); }

CTzItem* CTzEList::GetNext(Position& pos) const {
    Items::const_iterator it = pos ? pos.m_it : m_items.begin();
    if (it == m_items.end()) {
        pos = Position();
        return nullptr;
    }
    pos = PositionOf(std::next(it));
    return it->get();
}

CTzEList::Position CTzEList::GetHeadPosition(Position& pos) const {
    pos = PositionOf(m_items.begin());
    return pos;
}

// ---- CTzEList: insertion and removal

CTzEList::Items::const_iterator CTzEList::Insert(Items::const_iterator before, std::string key, uint32_t value,
                                                 uint8_t flag) {
    // The hint places the item directly in front of `before`, which keeps
    // items with equal keys in the order the walk of AddKeyValue chose.
    auto it = m_items.emplace_hint(before, std::make_unique<CTzItem>(std::move(key), value, flag));
    SetModified(true);
    return it;
}

CTzItem* CTzEList::AddKey(const std::string& key, uint8_t flag) {
    std::string k = Trim(key);
    if (k.empty()) return nullptr;
    Found f = Search(k);
    if (!f.exact) return Insert(f.it, std::move(k), 1, flag)->get();
    CTzItem* item = f.it->get();
    ++item->m_nValue;
    // Equal without regard to case, so the item keeps its place.
    if (item->m_strKey != k && !HasUpper(k)) item->m_strKey = std::move(k);
    SetModified(true);
    return item;
}

bool CTzEList::AddKeyValue(const std::string& key, uint32_t value, uint8_t flag) {
    std::string k = Trim(key);
    if (k.empty()) return false;
    auto [it, end] = m_items.equal_range(k);
    if (it != end && !m_bAllowDuplicates) return false;
    for (; it != end; ++it) {
        if (value < (*it)->m_nValue) break;
        if (value == (*it)->m_nValue) return true;
    }
    Insert(it, std::move(k), value, flag);
    return true;
}

bool CTzEList::AddKeyNext(const std::string& key, uint8_t flag) {
    return AddKeyValue(key, uint32_t(GetCount() + 1), flag);
}

void CTzEList::RemoveAll() {
    m_items.clear();
    SetModified(true);
}

void CTzEList::ReplaceAll(std::vector<CTzItem> items) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };  // as Trim's white space
    std::vector<uint32_t> taken;
    taken.reserve(items.size());
    for (uint32_t n = 0; n < items.size(); ++n) {
        std::string& key = items[n].m_strKey;
        if (!key.empty() && (blank(key.front()) || blank(key.back()))) key = Trim(key);
        if (!key.empty()) taken.push_back(n);
    }
    // Equal keys keep the order they came in; with duplicates they ascend by
    // value, and the first of an equal key and value is the one kept.
    const bool duplicates = m_bAllowDuplicates;
    const auto values = [&](uint32_t a, uint32_t b) {
        if (!duplicates) return 0;
        return items[a].m_nValue < items[b].m_nValue ? -1 : items[a].m_nValue > items[b].m_nValue ? 1 : 0;
    };
    const std::vector<uint32_t> order =
        tz::TzKeyOrder(taken, [&](uint32_t n) -> const std::string& { return items[n].m_strKey; }, values);
    m_items.clear();
    const CTzItem* last = nullptr;
    for (uint32_t n : order) {
        CTzItem& item = items[n];
        if (last && TzKeyCompare(last->m_strKey, item.m_strKey) == 0 &&
            (!duplicates || last->m_nValue == item.m_nValue))
            continue;
        last = m_items
                   .emplace_hint(m_items.end(),
                                 std::make_unique<CTzItem>(std::move(item.m_strKey), item.m_nValue, item.m_cFlag))
                   ->get();
    }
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
        ar.WriteU32(uint32_t(m_items.size()));
        // Whole records in blocks, the archive told the size first.
        constexpr size_t kBlock = size_t(64) << 10;
        size_t size = 0;
        for (const auto& item : m_items) size += 5 + TzArchiveBuffer::StringSize(item->m_strKey.size());
        ar.Reserve(size);
        TzArchiveBuffer block;
        block.Reserve(std::min(size, kBlock) + 512);
        for (const auto& item : m_items) {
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
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t value = ar.ReadU32();
        const uint8_t flag = ar.ReadU8();
        std::string key = ar.ReadString();
        // Stored lists are in order, so each item lands at the end; an item out
        // of order goes to its place in key order, after its equal keys.
        m_items.emplace_hint(m_items.end(), std::make_unique<CTzItem>(std::move(key), value, flag));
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
