#include "TzIList.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "tz/kb/TzCaseFind.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzKeyOrder.h"
#include "tz/platform/Pages.h"

TZ_IMPLEMENT_DYNCREATE(CTzRIE, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzIList, CObject)

namespace {

// The text in lower case as the C locale has it (ASCII letters only), into
// `lower`, folded eight bytes at a time as the key order folds them.
void LowerInto(std::string_view text, std::string& lower) {
    const std::size_t n = text.size();
    lower.resize(n);
    for (std::size_t i = 0; i < n; i += 8) {
        const uint64_t word = tz::detail::FoldedBytes(text, i);
        std::memcpy(lower.data() + i, &word, std::min<std::size_t>(8, n - i));
    }
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The places of the entries in the stable order by key.
std::vector<uint32_t> KeyOrder(const std::vector<std::string_view>& keys) {
    std::vector<uint32_t> places(keys.size());
    std::iota(places.begin(), places.end(), 0u);
    return tz::TzKeyOrder(
        places, [&](uint32_t i) { return keys[i]; }, [](uint32_t, uint32_t) { return 0; }, nullptr,
        tz::TzKeyOrderThreads(keys.size()));
}

}  // namespace

int CTzRIE::SetEntry(const std::string& key, uint32_t number) {
    m_own = std::make_unique<char[]>(key.size() + 1);
    std::memcpy(m_own.get(), key.c_str(), key.size() + 1);
    SetListed(std::string_view(m_own.get(), key.size()), number);
    return 1;
}

void CTzRIE::SetListed(std::string_view key, uint32_t number) {
    m_key = key.data();
    m_size = uint32_t(key.size());
    m_number = number;
}

std::string_view CTzIList::KeepText(std::string_view key) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (key.size() > m_textFree) {
        const std::size_t size = std::max(kBlock, key.size());
        m_texts.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_textAt = m_texts.back().get();
        m_textFree = size;
    }
    char* at = m_textAt;
    if (!key.empty()) std::memcpy(at, key.data(), key.size());
    m_textAt += key.size();
    m_textFree -= key.size();
    return {at, key.size()};
}

CTzRIE* CTzIList::FindNumber(uint32_t number) {
    for (CTzRIE& entry : m_entries)
        if (entry.GetNumber() == number) return &entry;
    return nullptr;
}

CTzRIE* CTzIList::FindKey(const std::string& text) {
    if (text.empty()) return nullptr;
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), text, [](const CTzRIE& e, const std::string& key) {
        return TzKeyCompareFrom(e.GetKey(), key, 0) < 0;
    });
    return it != m_entries.end() && TzKeyCompareFrom(it->GetKey(), text, 0) == 0 ? &*it : nullptr;
}

int CTzIList::AddEntry(const std::string& key, uint32_t number) {
    const std::string trimmed = TrimBlanks(key);
    if (trimmed.empty()) return 1;
    if (!m_allowDuplicates && FindKey(trimmed)) return 1;
    CTzRIE entry;
    entry.SetListed(KeepText(trimmed), number);
    auto where = std::upper_bound(m_entries.begin(), m_entries.end(), trimmed, [](const std::string& key, const CTzRIE& e) {
        return TzKeyCompareFrom(key, e.GetKey(), 0) < 0;
    });
    const std::size_t at = std::size_t(where - m_entries.begin());
    m_entries.insert(where, std::move(entry));
    // The search goes on at the entry it would have taken next.
    if (m_position != kNone && at < m_position) ++m_position;
    return 1;
}

bool CTzIList::RemoveEntry(const std::string& key, uint32_t number) {
    const std::string trimmed = TrimBlanks(key);
    if (trimmed.empty()) return false;
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), trimmed, [](const CTzRIE& e, const std::string& k) {
        return TzKeyCompareFrom(e.GetKey(), k, 0) < 0;
    });
    for (; it != m_entries.end() && TzKeyCompareFrom(it->GetKey(), trimmed, 0) == 0; ++it) {
        if (it->GetNumber() != number) continue;
        const std::size_t at = std::size_t(it - m_entries.begin());
        m_entries.erase(it);
        // The search goes on at the entry it would have taken next.
        if (m_position != kNone && at < m_position) --m_position;
        if (m_position != kNone && m_position >= m_entries.size()) m_position = kNone;
        return true;
    }
    return false;
}

void CTzIList::AddEntries(const std::vector<std::pair<std::string, uint32_t>>& keys) {
    TzNameBatch batch;
    for (const auto& [key, number] : keys) batch.Add(key, number);
    AddEntries(batch);
}

void CTzIList::AddEntries(std::span<const TzNameBatch> batches) {
    if (!m_allowDuplicates) {
        TzNameBatch::ForEach(batches, [this](std::string_view key, uint32_t number) { AddEntry(std::string(key), number); });
        return;
    }
    // The keys filed already, then the new ones trimmed, ordered together;
    // the new entries are made in list order, so their texts lie in the
    // order a search reads them.
    std::vector<std::string_view> keys;
    std::vector<uint32_t> numbers;  // of the new keys
    const std::size_t filed = m_entries.size(), added = TzNameBatch::Size(batches);
    keys.reserve(filed + added);
    numbers.reserve(added);
    tz::PrepareWrite(keys);
    tz::PrepareWrite(numbers);
    for (const CTzRIE& entry : m_entries) keys.push_back(entry.GetKey());
    TzNameBatch::ForEach(batches, [&](std::string_view trimmed, uint32_t number) {
        const auto first = trimmed.find_first_not_of(" \t");
        if (first == std::string_view::npos) return;
        keys.push_back(trimmed.substr(first, trimmed.find_last_not_of(" \t") - first + 1));
        numbers.push_back(number);
    });
    std::vector<CTzRIE> entries = tz::PreparedVector<CTzRIE>(keys.size());
    const std::vector<uint32_t> order = KeyOrder(keys);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const uint32_t i = order[k];
        if (i < filed)
            entries[k] = std::move(m_entries[i]);
        else
            entries[k].SetListed(KeepText(keys[i]), numbers[i - filed]);
    }
    m_entries = std::move(entries);
    ResetSearch();
}

uint32_t CTzIList::FindNextNumber(const std::string& text) {
    LowerInto(text, m_search);
    if (m_position == kNone) {
        if (m_endOfRound) {
            m_endOfRound = 0;
            return 0;
        }
        m_position = 0;
    }
    // The keys' texts lie apart from the entries: each is fetched a few
    // entries ahead of its turn.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = m_position; i < m_entries.size(); ++i) {
        if (i + kAhead < m_entries.size()) __builtin_prefetch(m_entries[i + kAhead].GetKey().data());
        if (m_search.empty()) LowerInto(m_entries[i].GetKey(), m_search);
        if (!tz::ContainsLowered(m_entries[i].GetKey(), m_search)) continue;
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
