#include "tz/net/TzLogonThrottle.h"
#include "tz/platform/Text.h"

#include <algorithm>
#include <cctype>

namespace tz::net {

// A name and an address never hold the separator (the logon check refuses
// control characters in names).
std::string TzLogonThrottle::PairKey(const std::string& user, const std::string& address) {
    return "p:" + tz::Lowered(user) + '\n' + address;
}

TzLogonThrottle::Clock::time_point TzLogonThrottle::Now() const {
    const Clock::rep test = m_testTime.load();
    return test ? Clock::time_point(Clock::duration(test)) : Clock::now();
}

void TzLogonThrottle::SetTestTime(Clock::time_point at) { m_testTime = at.time_since_epoch().count(); }

TzLogonThrottle::Refused TzLogonThrottle::Longer(Clock::duration byAddress, Clock::duration byPair) {
    if (byAddress <= Clock::duration::zero() && byPair <= Clock::duration::zero()) return {};
    return byAddress >= byPair ? Refused{byAddress, Scope::Address} : Refused{byPair, Scope::UserAtAddress};
}

TzLogonThrottle::Clock::duration TzLogonThrottle::Left(const std::string& key, Clock::time_point now) const {
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->second.until <= now) return Clock::duration::zero();
    return it->second.until - now;
}

TzLogonThrottle::Refused TzLogonThrottle::Refusal(const std::string& user, const std::string& address,
                                                  Clock::time_point now) const {
    std::lock_guard lock(m_mutex);
    return RefusalLocked(user, address, now);
}

TzLogonThrottle::Refused TzLogonThrottle::RefusalLocked(const std::string& user, const std::string& address,
                                                        Clock::time_point now) const {
    return Longer(Left(AddressKey(address), now), Left(PairKey(user, address), now));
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

TzLogonThrottle::Refused TzLogonThrottle::Failed(const std::string& user, const std::string& address,
                                                 Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    return FailedLocked(user, address, now);
}

TzLogonThrottle::Refused TzLogonThrottle::FailedLocked(const std::string& user, const std::string& address,
                                                       Clock::time_point now) {
    if (m_entries.size() >= kMaxEntries) Prune(now);
    const Clock::duration byAddress = Count(AddressKey(address), now);
    const Clock::duration byPair = Count(PairKey(user, address), now);
    return Longer(byAddress, byPair);
}

void TzLogonThrottle::Succeeded(const std::string& user, const std::string& address) {
    std::lock_guard lock(m_mutex);
    SucceededLocked(user, address);
}

TzLogonThrottle::Verdict TzLogonThrottle::Decide(const std::string& user, const std::string& address, bool proved,
                                                 bool unchecked, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    Verdict verdict;
    if (unchecked) return verdict;
    if (!proved) {
        verdict.started = FailedLocked(user, address, now);
        return verdict;
    }
    verdict.heldBack = RefusalLocked(user, address, now);
    verdict.accepted = verdict.heldBack.scope == Scope::None;
    if (verdict.accepted) SucceededLocked(user, address);
    return verdict;
}

void TzLogonThrottle::SucceededLocked(const std::string& user, const std::string& address) {
    m_entries.erase(PairKey(user, address));
    m_entries.erase(AddressKey(address));
}

void TzLogonThrottle::Prune(Clock::time_point now) {
    std::erase_if(m_entries, [now](const auto& entry) { return entry.second.until <= now; });
    if (m_entries.size() >= kMaxEntries)
        std::erase_if(m_entries, [](const auto& entry) { return entry.first.starts_with("p:"); });
}

const char* TzRefusalScopeText(TzLogonThrottle::Scope scope) {
    return scope == TzLogonThrottle::Scope::UserAtAddress ? "of the user from the address" : "from the address";
}

namespace {
std::string Seconds(TzLogonThrottle::Clock::duration left) {
    return std::to_string(std::chrono::ceil<std::chrono::seconds>(left).count());
}
}  // namespace

std::string TzLogonHeldBackLine(const std::string& server, const std::string& user, const std::string& address,
                                const TzLogonThrottle::Refused& refused) {
    return "SCS129 " + server + " Client '" + user + "' at '" + address +
           "' Logon Rejected: too many failed logons; logons " + TzRefusalScopeText(refused.scope) +
           " are refused for " + Seconds(refused.left) + " more seconds.";
}

std::string TzRefusalStartedLine(const std::string& server, const std::string& user, const std::string& address,
                                 const TzLogonThrottle::Refused& refused) {
    return "SCS129 " + server + " Client '" + user + "' at '" + address +
           "': too many failed logons; further logons " + TzRefusalScopeText(refused.scope) + " are refused for " +
           Seconds(refused.left) + " seconds.";
}

}  // namespace tz::net
