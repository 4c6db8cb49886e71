#include "tz/net/TzRefusalTally.h"

namespace tz::net {

const char* const TzRefusalTally::kOtherKeys = "*";

TzRefusalTally::Verdict TzRefusalTally::Note(const std::string& key, Clock::time_point now) {
    auto found = m_keys.find(key);
    if (found == m_keys.end()) {
        if (m_keys.size() >= kMaxKeys) ForgetIdle(now);
        const bool room = m_keys.size() < kMaxKeys || key == kOtherKeys;
        found = m_keys.find(room ? key : kOtherKeys);
        if (found == m_keys.end()) {
            m_keys.emplace(room ? key : std::string(kOtherKeys), Entry{now, 0});
            return {true, 0};
        }
    }
    Entry& entry = found->second;
    if (now - entry.told < m_interval) {
        ++entry.untold;
        return {false, 0};
    }
    const Verdict verdict{true, entry.untold};
    entry = {now, 0};
    return verdict;
}

std::vector<TzRefusalTally::Count> TzRefusalTally::Due(Clock::time_point now, bool all) {
    std::vector<Count> due;
    for (auto& [key, entry] : m_keys) {
        if (entry.untold == 0 || (!all && now - entry.told < m_interval)) continue;
        due.push_back({key, entry.untold});
        entry = {now, 0};
    }
    ForgetIdle(now);
    return due;
}

void TzRefusalTally::ForgetIdle(Clock::time_point now) {
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it->second.untold == 0 && now - it->second.told >= m_interval)
            it = m_keys.erase(it);
        else
            ++it;
    }
}

}  // namespace tz::net
