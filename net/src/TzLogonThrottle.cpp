#include "tz/net/TzLogonThrottle.h"
#include "tz/platform/Text.h"

#include <algorithm>
#include <cctype>

namespace tz::net {

std::string TzLogonThrottle::UserKey(const std::string& user) {
    return "u:" + tz::Lowered(user);
}

TzLogonThrottle::Clock::duration TzLogonThrottle::Left(const std::string& key, Clock::time_point now) const {
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.until <= now) return Clock::duration::zero();
    return it->second.until - now;
}

TzLogonThrottle::Clock::duration TzLogonThrottle::Refusal(const std::string& user, const std::string& address,
                                                          Clock::time_point now) const {
    return std::max(Left(UserKey(user), now), Left(AddressKey(address), now));
}

TzLogonThrottle::Clock::duration TzLogonThrottle::Count(const std::string& key, Clock::time_point now) {
    Entry& entry = m_entries[key];
    if (++entry.failures <= kFreeFailures) return Clock::duration::zero();
    const unsigned doublings = std::min(entry.failures - kFreeFailures - 1, 16u);
    const Clock::duration refusal =
        std::min<Clock::duration>(kFirstRefusal * (1u << doublings), kLongestRefusal);
    entry.until = now + refusal;
    return refusal;
}

TzLogonThrottle::Clock::duration TzLogonThrottle::Failed(const std::string& user, const std::string& address,
                                                         Clock::time_point now) {
    if (m_entries.size() >= kMaxEntries) Prune(now);
    const Clock::duration byUser = Count(UserKey(user), now);
    const Clock::duration byAddress = Count(AddressKey(address), now);
    return std::max(byUser, byAddress);
}

void TzLogonThrottle::Succeeded(const std::string& user, const std::string& address) {
    m_entries.erase(UserKey(user));
    m_entries.erase(AddressKey(address));
}

void TzLogonThrottle::Prune(Clock::time_point now) {
    std::erase_if(m_entries, [now](const auto& entry) { return entry.second.until <= now; });
    if (m_entries.size() >= kMaxEntries)
        std::erase_if(m_entries, [](const auto& entry) { return entry.first.starts_with("u:"); });
}

}  // namespace tz::net
