#include "TzIList.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "tz/kb/TzEList.h"
#include "tz/kb/TzKeyOrder.h"

TZ_IMPLEMENT_DYNCREATE(CTzRIE, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzIList, CObject)

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

int CTzRIE::SetEntry(const std::string& key, uint32_t number) {
    m_key = key;
    m_number = number;
    return 1;
}

CTzRIE* CTzIList::FindNumber(uint32_t number) {
    for (CTzRIE& entry : m_entries)
        if (entry.GetNumber() == number) return &entry;
    return nullptr;
}

CTzRIE* CTzIList::FindKey(const std::string& text) {
    if (text.empty()) return nullptr;
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), text,
                               [](const CTzRIE& e, const std::string& key) { return TzKeyCompare(e.GetKey(), key) < 0; });
    return it != m_entries.end() && TzKeyCompare(it->GetKey(), text) == 0 ? &*it : nullptr;
}

int CTzIList::AddEntry(const std::string& key, uint32_t number) {
    const std::string trimmed = TrimBlanks(key);
    if (trimmed.empty()) return 1;
    if (!m_allowDuplicates && FindKey(trimmed)) return 1;
    CTzRIE entry;
    entry.SetEntry(trimmed, number);
    auto where = std::upper_bound(m_entries.begin(), m_entries.end(), trimmed,
                                  [](const std::string& key, const CTzRIE& e) { return TzKeyCompare(key, e.GetKey()) < 0; });
    const std::size_t at = std::size_t(where - m_entries.begin());
    m_entries.insert(where, std::move(entry));
    // The search goes on at the entry it would have taken next.
    if (m_position != kNone && at < m_position) ++m_position;
    return 1;
}

void CTzIList::AddEntries(const std::vector<std::pair<std::string, uint32_t>>& keys) {
    TzNameBatch batch;
    for (const auto& [key, number] : keys) batch.Add(key, number);
    AddEntries(batch);
}

void CTzIList::AddEntries(const TzNameBatch& keys) {
    if (!m_allowDuplicates) {
        for (std::size_t i = 0; i < keys.Size(); ++i) AddEntry(std::string(keys.Names(i)), keys.Number(i));
        return;
    }
    m_entries.reserve(m_entries.size() + keys.Size());
    std::string key;  // each trimmed key, its buffer kept
    for (std::size_t i = 0; i < keys.Size(); ++i) {
        std::string_view trimmed = keys.Names(i);
        const auto first = trimmed.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        trimmed = trimmed.substr(first, trimmed.find_last_not_of(" \t") - first + 1);
        key.assign(trimmed);
        m_entries.emplace_back().SetEntry(key, keys.Number(i));
    }
    // The stable order by key.
    std::vector<uint32_t> places(m_entries.size());
    std::iota(places.begin(), places.end(), 0u);
    const std::vector<uint32_t> order = tz::TzKeyOrder(
        places, [&](uint32_t i) -> const std::string& { return m_entries[i].GetKey(); },
        [](uint32_t, uint32_t) { return 0; });
    std::vector<CTzRIE> sorted;
    sorted.reserve(m_entries.size());
    for (uint32_t i : order) sorted.push_back(std::move(m_entries[i]));
    m_entries = std::move(sorted);
    ResetSearch();
}

uint32_t CTzIList::FindNextNumber(const std::string& text) {
    m_search = Lower(text);
    if (m_position == kNone) {
        if (m_endOfRound) {
            m_endOfRound = 0;
            return 0;
        }
        m_position = 0;
    }
    std::string key;  // the entry's key in lower case, its buffer kept from entry to entry
    for (std::size_t i = m_position; i < m_entries.size(); ++i) {
        key.assign(m_entries[i].GetKey());
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (m_search.empty()) m_search = key;
        if (key.find(m_search) == std::string::npos) continue;
        m_position = i + 1;
        if (m_position >= m_entries.size()) {
            m_position = kNone;
            m_endOfRound = 1;
        }
        return m_entries[i].GetNumber();
    }
    m_position = kNone;
    return 0;
}
