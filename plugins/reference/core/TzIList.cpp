#include "TzIList.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "tz/kb/TzEList.h"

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

unsigned char FoldByte(char c) { return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// Eight bytes of the key from `from` on (zero past its end), folded, the
// first byte highest.
uint64_t FoldedWord(const std::string& key, std::size_t from) {
    uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) word = (word << 8) | (from + i < key.size() ? FoldByte(key[from + i]) : 0u);
    return word;
}

// The stable order of keys by TzKeyCompare, in linear time: a radix sort on
// 16 folded bytes at a time, most significant first, short runs by
// comparison; keys alike in every byte (zero past the end) go shorter first.
class KeySorter {
public:
    explicit KeySorter(const std::vector<const std::string*>& keys) : m_names(keys) {}

    std::vector<uint32_t> Order() {
        const std::size_t n = m_names.size();
        m_keys.resize(n);
        m_scratch.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 8 < n) __builtin_prefetch(m_names[i + 8]->data());
            m_keys[i] = {FoldedWord(*m_names[i], 0), FoldedWord(*m_names[i], 8), uint32_t(i)};
        }
        Sort(0, n, 0, 0);
        std::vector<uint32_t> order(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = m_keys[i].place;
        return order;
    }

private:
    struct Key {
        uint64_t high, low;
        uint32_t place;
    };
    static constexpr std::size_t kSmallRun = 24;

    static std::size_t Digit(const Key& key, std::size_t byte) {
        return std::size_t(byte < 8 ? (key.high >> (56 - 8 * byte)) & 0xFF : (key.low >> (56 - 8 * (byte - 8))) & 0xFF);
    }

    bool Less(const Key& a, const Key& b) const {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        const int c = TzKeyCompare(*m_names[a.place], *m_names[b.place]);
        return c != 0 ? c < 0 : a.place < b.place;
    }

    // Keys [begin, end) agree in the bytes before `byte` of this level.
    void Sort(std::size_t begin, std::size_t end, std::size_t byte, std::size_t level) {
        for (;;) {
            const std::size_t n = end - begin;
            if (n <= kSmallRun) {
                for (std::size_t i = begin + 1; i < end; ++i) {
                    const Key key = m_keys[i];
                    std::size_t j = i;
                    for (; j > begin && Less(key, m_keys[j - 1]); --j) m_keys[j] = m_keys[j - 1];
                    m_keys[j] = key;
                }
                return;
            }
            if (byte == 16) {
                ++level;
                const std::size_t from = 16 * level;
                bool longer = false;
                for (std::size_t k = begin; k < end && !longer; ++k) longer = m_names[m_keys[k].place]->size() > from;
                if (!longer) {
                    // Alike up to the shorter one's end: shorter first.
                    std::stable_sort(m_keys.begin() + std::ptrdiff_t(begin), m_keys.begin() + std::ptrdiff_t(end),
                                     [this](const Key& a, const Key& b) {
                                         return m_names[a.place]->size() < m_names[b.place]->size();
                                     });
                    return;
                }
                for (std::size_t k = begin; k < end; ++k) {
                    const std::string& name = *m_names[m_keys[k].place];
                    m_keys[k].high = FoldedWord(name, from);
                    m_keys[k].low = FoldedWord(name, from + 8);
                }
                byte = 0;
                continue;
            }
            const std::size_t depth = level * 16 + byte;
            if (m_counts.size() <= depth) m_counts.resize(depth + 1);
            std::array<uint32_t, 257>& count = m_counts[depth];
            count.fill(0);
            for (std::size_t i = begin; i < end; ++i) ++count[Digit(m_keys[i], byte) + 1];
            if (count[Digit(m_keys[begin], byte) + 1] == n) {
                ++byte;
                continue;
            }
            for (std::size_t c = 1; c < 257; ++c) count[c] += count[c - 1];
            std::array<uint32_t, 257> next = count;
            for (std::size_t i = begin; i < end; ++i) m_scratch[begin + next[Digit(m_keys[i], byte)]++] = m_keys[i];
            std::copy(m_scratch.begin() + std::ptrdiff_t(begin), m_scratch.begin() + std::ptrdiff_t(end),
                      m_keys.begin() + std::ptrdiff_t(begin));
            for (std::size_t c = 0; c < 256; ++c) {
                const std::size_t first = begin + m_counts[depth][c], last = begin + m_counts[depth][c + 1];
                if (last - first > 1) Sort(first, last, byte + 1, level);
            }
            return;
        }
    }

    const std::vector<const std::string*>& m_names;
    std::vector<Key> m_keys, m_scratch;
    std::vector<std::array<uint32_t, 257>> m_counts;  // bucket bounds by depth
};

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
    std::vector<const std::string*> names(m_entries.size());
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = &m_entries[i].GetKey();
    const std::vector<uint32_t> order = KeySorter(names).Order();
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
