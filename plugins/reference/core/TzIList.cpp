#include "TzIList.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <numeric>
#include <system_error>
#include <thread>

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

// The text in lower case as the C locale has it (ASCII letters only), into
// `lower`, eight bytes at a time: a byte below 0x80 from 'A' to 'Z' gains
// 0x20.
void LowerInto(const std::string& text, std::string& lower) {
    constexpr uint64_t kEach = 0x0101010101010101ull;
    const std::size_t n = text.size();
    lower.resize(n);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const uint64_t ascii = word & (0x7F * kEach);
        const uint64_t atLeastA = ascii + (0x80 - 'A') * kEach;  // high bit of each byte
        const uint64_t pastZ = ascii + (0x80 - 'Z' - 1) * kEach;
        word |= (atLeastA & ~pastZ & ~word & (0x80 * kEach)) >> 2;
        std::memcpy(lower.data() + i, &word, 8);
    }
    for (; i < n; ++i) lower[i] = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The first two bytes of a key as TzKeyCompare folds them (0 past its end),
// the first one high: a key whose value is below another's is before it.
uint32_t LeadingPair(const std::string& key) {
    auto folded = [&](std::size_t i) -> uint32_t {
        if (i >= key.size()) return 0;
        const unsigned char c = static_cast<unsigned char>(key[i]);
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    };
    return folded(0) << 8 | folded(1);
}

// A list of this many entries is ordered in parts on threads of their own.
constexpr std::size_t kPartsFrom = 16384;
constexpr std::size_t kMostParts = 4;

// The places of the entries in the stable order by key. A long list is cut
// by the leading two folded bytes of its keys into ranges of about equal
// size; each range is ordered on its own (keys equal without regard to case
// share a range and keep their order within it), the ranges on threads of
// their own, and the ranges follow one another in key order. The result
// does not depend on the threads.
std::vector<uint32_t> KeyOrder(const std::vector<CTzRIE>& entries) {
    auto order = [&](const std::vector<uint32_t>& places) {
        return tz::TzKeyOrder(
            places, [&](uint32_t i) -> const std::string& { return entries[i].GetKey(); },
            [](uint32_t, uint32_t) { return 0; });
    };
    const std::size_t parts =
        entries.size() < kPartsFrom ? 1 : std::min<std::size_t>(kMostParts, std::max(1u, std::thread::hardware_concurrency()));
    if (parts == 1) {
        std::vector<uint32_t> places(entries.size());
        std::iota(places.begin(), places.end(), 0u);
        return order(places);
    }
    std::vector<uint32_t> pairs(entries.size());
    std::vector<uint32_t> counts(1u << 16, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) ++counts[pairs[i] = LeadingPair(entries[i].GetKey())];
    // Part of each leading pair: a new part starts once the parts before
    // hold their share of the entries.
    std::vector<uint8_t> partOf(counts.size());
    std::size_t part = 0, seen = 0;
    for (std::size_t v = 0; v < counts.size(); ++v) {
        if (seen >= (part + 1) * entries.size() / parts && part + 1 < parts) ++part;
        partOf[v] = uint8_t(part);
        seen += counts[v];
    }
    std::vector<std::vector<uint32_t>> places(parts), ordered(parts);
    for (std::size_t i = 0; i < entries.size(); ++i) places[partOf[pairs[i]]].push_back(uint32_t(i));
    // Each thread, the calling one too, takes the next part not yet taken
    // until none is left: a thread that gets no processor for a while holds
    // up no part it has not started.
    std::vector<std::exception_ptr> failures(parts);
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        for (std::size_t p = next++; p < parts; p = next++) {
            try {
                ordered[p] = order(places[p]);
            } catch (...) {
                failures[p] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(parts);
    for (std::size_t p = 1; p < parts; ++p) {
        try {
            workers.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // the threads there are take every part
        }
    }
    run();
    for (std::thread& worker : workers) worker.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    std::vector<uint32_t> all;
    all.reserve(entries.size());
    for (const std::vector<uint32_t>& o : ordered) all.insert(all.end(), o.begin(), o.end());
    return all;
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
    const std::vector<uint32_t> order = KeyOrder(m_entries);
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
        LowerInto(m_entries[i].GetKey(), key);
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
