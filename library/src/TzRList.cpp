#include "tz/kb/TzRList.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>

#include "tz/kb/TzCaseFind.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzKeyOrder.h"
#include "tz/kb/TzPersonName.h"
#include "tz/kb/TzString.h"
#include "tz/platform/Archive.h"
#include "tz/platform/Pages.h"
#include "tz/platform/Text.h"
#include "tz/platform/WorkPool.h"

TZ_IMPLEMENT_SERIAL(CTzNumObj, CObject, 9044)
TZ_IMPLEMENT_SERIAL(CTzRNum, CObject, 9043)
TZ_IMPLEMENT_SERIAL(CTzRLE, CObject, 9042)
TZ_IMPLEMENT_SERIAL(CTzRList, CObject, 9041)

namespace {

std::size_t CountParts(const std::string& name) { return std::size_t(std::count(name.begin(), name.end(), '\\')) + 1; }

bool NameLess(const std::unique_ptr<CTzRLE>& a, const std::unique_ptr<CTzRLE>& b) {
    return TzKeyCompare(a->GetName(), b->GetName()) < 0;
}

// Object lists in the framework's encoding: the count, then each element as a
// tagged object.
template <class T>
void StoreObjects(CArchive& ar, const std::vector<std::unique_ptr<T>>& list) {
    ar.WriteCount(list.size());
    for (const auto& element : list) ar.WriteObject(element.get());
}

// Replaces the list with the stored elements, kept in the stored order. Null
// elements are skipped. An element that another list already owns can only
// come from a back-reference in damaged data; owning it twice would delete
// it twice, so it is refused.
template <class T>
void LoadObjects(CArchive& ar, const CRuntimeClass* cls, std::vector<std::unique_ptr<T>>& list) {
    list.clear();
    const std::size_t count = ar.ReadCount();
    for (std::size_t i = 0; i < count; ++i) {
        auto* element = static_cast<T*>(ar.ReadObject(cls));  // class checked by the archive
        if (!element) continue;
        if (element->m_owned)
            throw CArchiveException(CArchiveException::badIndex,
                                    std::string("back-reference to a listed ") + cls->m_lpszClassName);
        element->m_owned = true;
        list.emplace_back(element);
    }
}

// Puts loaded elements in order without dropping any: the archive may still
// hand out back-references to them while the load goes on.
template <class T, class Less>
void SortIfNeeded(std::vector<std::unique_ptr<T>>& list, Less less) {
    if (!std::is_sorted(list.begin(), list.end(), less)) std::stable_sort(list.begin(), list.end(), less);
}

}  // namespace

// ---------------------------------------------------------------- CTzNumObj

void CTzNumObj::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar.WriteU32(m_number);
    else
        m_number = ar.ReadU32();
}

// ---------------------------------------------------------------- CTzRNum

void CTzRNum::Serialize(CArchive& ar) {
    const CRuntimeClass* number = TZ_RUNTIME_CLASS(CTzNumObj);
    if (ar.IsStoring()) {
        ar.WriteCount(m_size);
        for (std::size_t i = 0; i < m_size; ++i) {
            ar.WriteObjectTag(number);
            ar.WriteU32(Data()[i]);
        }
        return;
    }
    // Null elements are skipped; a back-reference to a number is refused
    // (a number has no object another set could share). What was read
    // before a failure stays.
    RemoveAll();
    std::vector<uint32_t> numbers;
    try {
        const std::size_t count = ar.ReadCount();
        for (std::size_t i = 0; i < count; ++i)
            if (ar.ReadObjectTag(number)) numbers.push_back(ar.ReadU32());
    } catch (...) {
        Assign(numbers);
        throw;
    }
    if (!std::is_sorted(numbers.begin(), numbers.end())) std::sort(numbers.begin(), numbers.end());
    Assign(numbers);
}

void CTzRNum::Assign(const std::vector<uint32_t>& numbers) {
    m_size = numbers.size();
    if (m_size <= kInline) {
        std::copy(numbers.begin(), numbers.end(), m_inline);
        m_more.clear();
    } else {
        m_more.assign(numbers.begin(), numbers.end());
    }
}

bool CTzRNum::AddNumber(uint32_t n) {
    if (n == 0) return true;
    const uint32_t* data = Data();
    const std::size_t at = std::size_t(std::lower_bound(data, data + m_size, n) - data);
    if (at < m_size && data[at] == n) return true;
    if (m_size < kInline) {
        std::copy_backward(m_inline + at, m_inline + m_size, m_inline + m_size + 1);
        m_inline[at] = n;
    } else {
        if (m_size == kInline) m_more.assign(m_inline, m_inline + kInline);
        m_more.insert(m_more.begin() + std::ptrdiff_t(at), n);
    }
    ++m_size;
    return true;
}

bool CTzRNum::RemoveNumber(uint32_t n) {
    const uint32_t* data = Data();
    const std::size_t at = std::size_t(std::lower_bound(data, data + m_size, n) - data);
    if (at == m_size || data[at] != n) return false;
    std::vector<uint32_t> numbers(data, data + m_size);
    numbers.erase(numbers.begin() + std::ptrdiff_t(at));
    Assign(numbers);
    return true;
}

void CTzRNum::RemoveAll() {
    m_size = 0;
    m_more.clear();
}

uint32_t CTzRNum::NextAfter(uint32_t after) const {
    const uint32_t* data = Data();
    const uint32_t* it = std::upper_bound(data, data + m_size, after);
    return it == data + m_size ? 0 : *it;
}

// ---------------------------------------------------------------- CTzRLE

void CTzRLE::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(m_name);
        ar.WriteU32(m_id);
    } else {
        m_name = ar.ReadString();
        m_id = ar.ReadU32();
    }
    m_numbers.Serialize(ar);
}

void CTzRLE::SetEntry(const std::string& name, uint32_t id, uint32_t number) {
    m_name = name;
    m_id = id;
    m_numbers.AddNumber(number);
}

std::string CTzRLE::GetLeafName() const {
    // Backslashes at the end add no part: "Science\\" is the leaf "Science".
    const std::size_t end = m_name.find_last_not_of('\\');
    if (end == std::string::npos) return {};
    const std::size_t slash = m_name.rfind('\\', end);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    return tz::Trimmed(m_name.substr(begin, end + 1 - begin));
}

// ---------------------------------------------------------------- CTzRList: storage

CTzRList::CTzRList(uint32_t type) : m_type(type) {}

CTzRList::~CTzRList() = default;

void CTzRList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        StoreObjects(ar, m_entries);
        ar.WriteU32(m_nextId);
        return;
    }
    ResetWalk();
    m_byId.clear();
    m_byLeaf.clear();
    try {
        LoadObjects(ar, TZ_RUNTIME_CLASS(CTzRLE), m_entries);
        m_nextId = ar.ReadU32();
    } catch (...) {
        // What was read stays usable.
        SortIfNeeded(m_entries, NameLess);
        RebuildIndexes();
        throw;
    }
    SortIfNeeded(m_entries, NameLess);
    RebuildIndexes();
}

CTzRList::Entries::iterator CTzRList::LowerBound(const std::string& name) {
    return std::lower_bound(m_entries.begin(), m_entries.end(), name,
                            [](const std::unique_ptr<CTzRLE>& e, const std::string& n) {
                                return TzKeyCompare(e->GetName(), n) < 0;
                            });
}

std::size_t CTzRList::IndexOf(const CTzRLE* entry) {
    for (auto it = LowerBound(entry->GetName()); it != m_entries.end(); ++it)
        if (it->get() == entry) return std::size_t(it - m_entries.begin());
    return m_entries.size();
}

void CTzRList::IndexEntry(CTzRLE* entry) {
    m_byId.emplace(entry->GetId(), entry);  // keeps an earlier entry of the same identifier
    m_byLeaf.emplace(tz::Lowered(entry->GetLeafName()), entry);
}

void CTzRList::RebuildIndexes() {
    m_byId.clear();
    m_byLeaf.clear();
    m_byId.reserve(m_entries.size());
    m_byLeaf.reserve(m_entries.size());
    for (const auto& entry : m_entries) IndexEntry(entry.get());
    m_indexed = true;
}

void CTzRList::Insert(Entries::iterator where, std::unique_ptr<CTzRLE> entry) {
    entry->m_owned = true;
    CTzRLE* raw = entry.get();
    m_entries.insert(where, std::move(entry));
    if (m_indexed) IndexEntry(raw);
}

void CTzRList::Erase(Entries::iterator where) {
    CTzRLE* entry = where->get();
    if (entry == m_current) ResetWalk();
    if (!m_indexed) {
        m_entries.erase(where);
        return;
    }
    auto leaves = m_byLeaf.equal_range(tz::Lowered(entry->GetLeafName()));
    for (auto it = leaves.first; it != leaves.second; ++it) {
        if (it->second == entry) {
            m_byLeaf.erase(it);
            break;
        }
    }
    const uint32_t id = entry->GetId();
    m_entries.erase(where);
    // Another entry may carry the same identifier (only in damaged data).
    if (auto it = m_byId.find(id); it != m_byId.end() && it->second == entry) {
        m_byId.erase(it);
        for (const auto& other : m_entries) {
            if (other->GetId() == id) {
                m_byId.emplace(id, other.get());
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- CTzRList: finding

CTzRLE* CTzRList::FindName(const std::string& text) {
    if (text.empty()) return nullptr;
    auto it = LowerBound(text);
    return it != m_entries.end() && TzKeyCompare((*it)->GetName(), text) == 0 ? it->get() : nullptr;
}

CTzRLE* CTzRList::FindLeafName(const std::string& text) {
    const std::string leaf = tz::Trimmed(text);
    if (leaf.empty()) return nullptr;
    NeedIndexes();
    // The first in list order is the one with the smallest name.
    CTzRLE* first = nullptr;
    auto matches = m_byLeaf.equal_range(tz::Lowered(leaf));
    for (auto it = matches.first; it != matches.second; ++it)
        if (!first || TzKeyCompare(it->second->GetName(), first->GetName()) < 0) first = it->second;
    return first;
}

CTzRLE* CTzRList::FindId(uint32_t id) {
    if (id == 0) return nullptr;
    NeedIndexes();
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- CTzRList: filing

bool CTzRList::AddName(const std::string& name, uint32_t number) {
    m_created = false;
    const std::string s = tz::Trimmed(name);
    if (s.empty()) return true;
    auto where = LowerBound(s);
    if (where != m_entries.end() && TzKeyCompare((*where)->GetName(), s) == 0) {
        (*where)->AddNumber(number);
        return true;
    }
    try {
        auto entry = std::make_unique<CTzRLE>();
        entry->SetEntry(s, m_nextId, number);
        Insert(where, std::move(entry));
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++m_nextId;
    m_created = true;
    return true;
}

namespace {
// "Last, Suffix, First Middle" (no suffix part without a suffix) into
// filed; the filing trims the blanks that empty parts leave. Empty for an
// empty name.
void PersonNameForFiling(std::string_view name, std::string& filed) {
    filed.clear();
    TzPersonNameParts parts;
    if (!SplitPersonName(name, parts)) return;
    filed.append(parts.last);
    if (!parts.suffix.empty()) filed.append(", ").append(parts.suffix);
    filed.append(", ").append(parts.first).append(" ").append(parts.middle);
}
}  // namespace

bool CTzRList::AddNames(const std::string& names, uint32_t number, bool split) {
    if (!split) return AddName(names, number);
    std::size_t begin = 0;
    while (begin <= names.size()) {
        std::size_t end = names.find(';', begin);
        if (end == std::string::npos) end = names.size();
        const std::string_view part = std::string_view(names).substr(begin, end - begin);
        std::string name;
        if (m_type == kPersonNames)
            PersonNameForFiling(part, name);
        else
            name.assign(part);
        if (!AddName(name, number)) return false;
        begin = end + 1;
    }
    return true;
}

void CTzRList::RemoveNames(const std::string& names, uint32_t number, bool split) {
    auto remove = [&](std::string_view part) {
        std::string name;
        if (split && m_type == kPersonNames)
            PersonNameForFiling(part, name);
        else
            name.assign(part);
        CTzRLE* entry = FindName(tz::Trimmed(name));
        if (entry && entry->GetNumbers().RemoveNumber(number) && entry->GetNumbers().IsEmpty())
            RemoveId(entry->GetId());
    };
    if (!split) {
        remove(names);
        return;
    }
    for (std::size_t begin = 0; begin <= names.size();) {
        std::size_t end = names.find(';', begin);
        if (end == std::string::npos) end = names.size();
        remove(std::string_view(names).substr(begin, end - begin));
        begin = end + 1;
    }
}

void CTzRList::AddNameList(const std::vector<std::pair<std::string, uint32_t>>& items, bool split) {
    TzNameBatch batch;
    for (const auto& [names, number] : items) batch.Add(names, number);
    AddNameList(batch, split);
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// As tz::Trimmed.
std::string_view TrimmedView(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A hash of the name with ASCII letters in lower case.
uint64_t FoldedHash(std::string_view name) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
    for (std::size_t at = 0; at < name.size(); at += 8) {
        h = (h ^ tz::detail::FoldedBytes(name, at)) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return h ^ (h >> 29);
}

bool FoldedEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a == b) return true;  // the usual case: the same name again
    for (std::size_t at = 0; at < a.size(); at += 8)
        if (tz::detail::FoldedBytes(a, at) != tz::detail::FoldedBytes(b, at)) return false;
    return true;
}

// Groups `count` names (nameOf(i), in filing order) equal without regard
// to case through one sort of them all: groupOf[i] is the group of name i,
// groups numbered in the order of their first names, and `order` the groups
// in name order. A sort that keeps equal names in filing order puts each
// group's names together, its first name first.
template <class NameOf>
void GroupSorted(std::size_t count, NameOf nameOf, std::vector<uint32_t>& groupOf, std::vector<uint32_t>& order) {
    std::vector<uint32_t> sorted = tz::PreparedVector<uint32_t>(count);
    for (std::size_t i = 0; i < count; ++i) sorted[i] = uint32_t(i);
    std::vector<char> samePrefix;
    sorted = tz::TzKeyOrder(sorted, nameOf, [](uint32_t, uint32_t) { return 0; }, &samePrefix,
                            tz::TzKeyOrderThreads(count));
    // The runs of equal names, and each run's group by its first name.
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> runOf = tz::PreparedVector<uint32_t>(count);  // by name
    std::vector<uint32_t> runAt = tz::PreparedVector<uint32_t>(count);  // by first name
    std::fill(runAt.begin(), runAt.end(), kNone);
    uint32_t runs = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const bool same = k > 0 && samePrefix[k] && TzKeyCompareFrom(nameOf(sorted[k - 1]), nameOf(sorted[k]), 16) == 0;
        if (!same) runAt[sorted[k]] = runs++;
        runOf[sorted[k]] = runs - 1;
    }
    std::vector<uint32_t> groupOfRun(runs);
    uint32_t groups = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (runAt[i] != kNone) groupOfRun[runAt[i]] = groups++;
    groupOf.resize(count);
    for (std::size_t i = 0; i < count; ++i) groupOf[i] = groupOfRun[runOf[i]];
    order = std::move(groupOfRun);
}

// An open hash table of entries by hash, for the names of a list being
// filed; entries are numbered from 0 in the order they are made. Find gives
// the number of the entry `same` accepts among those of equal hash, or
// calls `make` to make the next entry and gives its number. The table grows with
// its entries (at most half its slots in use) and starts small, so that a
// list of few names looks them up in a table that stays cached.
class TzNameTable {
public:
    template <class Same, class Make>
    uint32_t Find(uint64_t hash, Same same, Make make) {
        std::size_t slot = std::size_t(hash) & (m_slots.size() - 1);
        for (;; slot = (slot + 1) & (m_slots.size() - 1)) {
            const Slot& at = m_slots[slot];
            if (at.entry == 0) break;
            if (at.hash == uint32_t(hash >> 32) && same(at.entry - 1)) return at.entry - 1;
        }
        const uint32_t entry = uint32_t(m_hashes.size());
        make();
        m_slots[slot] = {uint32_t(hash >> 32), entry + 1};
        m_hashes.push_back(hash);
        if (m_hashes.size() * 2 > m_slots.size()) Grow();
        return entry;
    }

private:
    // The high half of the hash beside the entry, so that most other names
    // are passed over without being looked at.
    struct Slot {
        uint32_t hash = 0, entry = 0;  // entry + 1; 0 for a free slot
    };
    void Grow() {
        m_slots.assign(m_slots.size() * 2, Slot{});
        for (std::size_t e = 0; e < m_hashes.size(); ++e) {
            std::size_t slot = std::size_t(m_hashes[e]) & (m_slots.size() - 1);
            while (m_slots[slot].entry != 0) slot = (slot + 1) & (m_slots.size() - 1);
            m_slots[slot] = {uint32_t(m_hashes[e] >> 32), uint32_t(e) + 1};
        }
    }
    std::vector<Slot> m_slots = std::vector<Slot>(256);
    std::vector<uint64_t> m_hashes;  // by entry
};

}  // namespace

void CTzRList::AddNameList(std::span<const TzNameBatch> batches, bool split, bool distinct) {
    if (!m_entries.empty()) {
        bool filing = true;
        TzNameBatch::ForEach(batches, [&](std::string_view names, uint32_t number) {
            filing = filing && AddNames(std::string(names), number, split);
        });
        return;
    }
    m_created = false;
    // Every name AddNames would file, in filing order, as its group: names
    // equal without regard to case form one group, numbered in the order
    // the entries would have been made (the group's first name made its
    // entry, the others add their numbers in filing order). A group's name
    // is a view into the batch's text or, for a person name as filed, its
    // place in `text`, where those names lie end to end. The same person
    // name text is formed once: its filed form's group is kept by its
    // bytes as given.
    struct Group {
        const char* data;  // null for a place in `text`
        std::size_t offset;
        uint32_t length;
    };
    std::string text;
    std::vector<Group> groups;
    auto nameOfGroup = [&](uint32_t g) {
        const Group& group = groups[g];
        return std::string_view(group.data ? group.data : text.data() + group.offset, group.length);
    };
    TzNameTable byName, byGiven;
    std::vector<uint32_t> groupOf, numberOf;  // by filing
    const std::size_t items = TzNameBatch::Size(batches);
    groupOf.reserve(items);
    numberOf.reserve(items);
    tz::PrepareWrite(groupOf);
    tz::PrepareWrite(numberOf);
    // The group of a trimmed, non-empty name, made when new (`inText`: the
    // name lies at the end of `text`).
    auto groupOfName = [&](std::string_view name, bool inText) {
        const uint64_t hash = FoldedHash(name);
        return byName.Find(hash, [&](uint32_t g) { return FoldedEqual(nameOfGroup(g), name); }, [&] {
            groups.push_back({inText ? nullptr : name.data(), inText ? text.size() - name.size() : 0,
                              uint32_t(name.size())});
        });
    };
    auto file = [&](std::string_view name, uint32_t number) {
        name = TrimmedView(name);
        if (name.empty()) return;
        groupOf.push_back(groupOfName(name, false));
        numberOf.push_back(number);
    };
    constexpr uint32_t kNoGroup = UINT32_MAX;
    std::vector<std::string_view> givenNames;  // by entry of byGiven
    std::vector<uint32_t> givenGroups;
    std::string person;  // a person name as filed, its buffer kept
    auto filePerson = [&](std::string_view given, uint32_t number) {
        const uint32_t g = givenGroups[byGiven.Find(
            std::hash<std::string_view>()(given), [&](uint32_t k) { return givenNames[k] == given; },
            [&] {
                PersonNameForFiling(given, person);
                const std::string_view name = TrimmedView(person);
                uint32_t group = kNoGroup;
                if (!name.empty()) {
                    const std::size_t before = text.size(), known = groups.size();
                    text.append(name);
                    group = groupOfName(std::string_view(text).substr(before), true);
                    if (groups.size() == known) text.resize(before);  // an earlier group's name
                }
                givenNames.push_back(given);
                givenGroups.push_back(group);
            })];
        if (g == kNoGroup) return;
        groupOf.push_back(g);
        numberOf.push_back(number);
    };
    // The groups in name order, when a sort finds them.
    const bool sortNames = distinct && !split;
    std::vector<uint32_t> order;
    if (sortNames) {
        groups.reserve(items);
        tz::PrepareWrite(groups);
        TzNameBatch::ForEach(batches, [&](std::string_view name, uint32_t number) {
            name = TrimmedView(name);
            if (name.empty()) return;
            groups.push_back({name.data(), 0, uint32_t(name.size())});  // each name its own group for now
            numberOf.push_back(number);
        });
        GroupSorted(groups.size(), nameOfGroup, groupOf, order);
        // A group's name is its first name's; the groups are numbered by
        // their first names, which keep their order.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < groupOf.size(); ++i)
            if (groupOf[i] == kept) groups[kept++] = groups[i];
        groups.resize(kept);
    }
    if (!sortNames) TzNameBatch::ForEach(batches, [&](std::string_view names, uint32_t number) {
        if (!split) {
            file(names, number);
            return;
        }
        for (std::size_t begin = 0; begin <= names.size();) {
            std::size_t end = names.find(';', begin);
            if (end == std::string_view::npos) end = names.size();
            const std::string_view name = names.substr(begin, end - begin);
            if (m_type == kPersonNames)
                filePerson(name, number);
            else
                file(name, number);
            begin = end + 1;
        }
    });
    byName = {};
    byGiven = {};
    // The numbers of each group, in filing order.
    std::vector<uint32_t> memberStart = tz::PreparedVector<uint32_t>(groups.size() + 1);
    for (uint32_t g : groupOf) ++memberStart[g + 1];
    for (std::size_t g = 0; g < groups.size(); ++g) memberStart[g + 1] += memberStart[g];
    std::vector<uint32_t> members = tz::PreparedVector<uint32_t>(groupOf.size());
    {
        std::vector<uint32_t> next(memberStart.begin(), memberStart.end() - 1);
        for (std::size_t i = 0; i < groupOf.size(); ++i) members[next[groupOf[i]]++] = numberOf[i];
    }
    // The groups in name order (no two groups have equal names); many
    // groups are ordered in parts on a few threads.
    if (!sortNames) {
        order.resize(groups.size());
        for (std::size_t g = 0; g < order.size(); ++g) order[g] = uint32_t(g);
        order = tz::TzKeyOrder(order, nameOfGroup, [](uint32_t, uint32_t) { return 0; }, nullptr,
                               tz::TzKeyOrderThreads(order.size()));
    }

    // The entries in list order; those of many groups are made in parts on
    // a few threads.
    m_entries.resize(order.size());
    const std::size_t parts = tz::TzKeyOrderThreads(order.size());
    auto make = [&](std::size_t part) {
        std::vector<uint32_t> numbers;
        for (std::size_t k = order.size() * part / parts; k < order.size() * (part + 1) / parts; ++k) {
            const uint32_t g = order[k];
            auto entry = std::make_unique<CTzRLE>();
            entry->SetEntry(std::string(nameOfGroup(g)), m_nextId + g, 0);
            numbers.assign(members.begin() + memberStart[g], members.begin() + memberStart[g + 1]);
            // A build files its records in number order, so most groups are
            // in order already.
            if (!std::is_sorted(numbers.begin(), numbers.end())) std::sort(numbers.begin(), numbers.end());
            numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
            if (!numbers.empty() && numbers.front() == 0) numbers.erase(numbers.begin());
            entry->GetNumbers().Assign(numbers);
            entry->m_owned = true;
            m_entries[k] = std::move(entry);
        }
    };
    try {
        tz::TzWorkPool::Shared().Split(parts, make);
    } catch (...) {
        std::erase(m_entries, nullptr);  // the entries made stay, in order
        throw;
    }
    m_nextId += uint32_t(groups.size());
    // The lookups are built when first asked for.
    m_byId.clear();
    m_byLeaf.clear();
    m_indexed = m_entries.empty();
}

uint32_t CTzRList::AddNameGetId(const std::string& name, uint32_t number) {
    if (!AddName(name, number) || !m_created) return 0;
    return m_nextId - 1;
}

bool CTzRList::HasSubEntry(std::size_t index) const {
    return index + 1 < m_entries.size() &&
           CountParts(m_entries[index + 1]->GetName()) > CountParts(m_entries[index]->GetName());
}

bool CTzRList::RemoveId(uint32_t id) {
    CTzRLE* entry = FindId(id);
    if (!entry) return false;
    const std::size_t index = IndexOf(entry);
    if (index == m_entries.size() || HasSubEntry(index)) return false;
    Erase(m_entries.begin() + std::ptrdiff_t(index));
    return true;
}

// ---------------------------------------------------------------- CTzRList: the number walk

void CTzRList::ResetWalk() {
    m_current = nullptr;
    m_currentNumber = 0;
}

uint32_t CTzRList::TakeNumber(std::size_t index) {
    CTzRLE& entry = *m_entries[index];
    if (&entry != m_current) {
        m_current = &entry;
        m_currentNumber = 0;
    }
    if (m_search.empty()) m_search = tz::Lowered(entry.GetName());
    if (!tz::ContainsLowered(entry.GetName(), m_search)) return 0;
    return entry.GetNumbers().NextAfter(m_currentNumber);
}

uint32_t CTzRList::FindNextNumber(const std::string& text) {
    m_search = tz::Lowered(text);
    std::size_t index = 0;
    if (!m_current) {
        if (m_end) {
            m_end = false;
            return 0;
        }
    } else {
        index = IndexOf(m_current);
    }
    for (; index < m_entries.size(); ++index) {
        const uint32_t number = TakeNumber(index);
        if (number == 0) continue;
        const bool lastEntry = index + 1 == m_entries.size();
        if (lastEntry) m_end = true;
        m_currentNumber = number;
        if (number == m_current->GetNumbers().Last()) {
            m_current = lastEntry ? nullptr : m_entries[index + 1].get();
            m_currentNumber = 0;
        }
        return number;
    }
    ResetWalk();
    return 0;
}
