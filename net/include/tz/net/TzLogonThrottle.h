// Failed logons of a server, counted per user name (case ignored) and per
// peer address. Up to kFreeFailures failures in a row cost nothing; each
// further one refuses the logons of that name or address for a time that
// starts at one second and doubles with every failure, up to five minutes.
// An accepted logon clears both counts. The server thread alone uses it.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>

namespace tz::net {

class TzLogonThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr unsigned kFreeFailures = 5;
    static constexpr std::chrono::seconds kFirstRefusal{1};
    static constexpr std::chrono::seconds kLongestRefusal{300};
    // Above this many counted names and addresses, those whose refusal has
    // passed are forgotten, and if that is not enough, the names.
    static constexpr std::size_t kMaxEntries = 4096;

    // How long logons of the user or from the address are still refused
    // (the longer of the two); zero when a logon may be tried.
    Clock::duration Refusal(const std::string& user, const std::string& address, Clock::time_point now) const;
    // Counts a failure; the refusal it starts (zero when none).
    Clock::duration Failed(const std::string& user, const std::string& address, Clock::time_point now);
    void Succeeded(const std::string& user, const std::string& address);

private:
    struct Entry {
        unsigned failures = 0;
        Clock::time_point until{};
    };
    static std::string UserKey(const std::string& user);
    static std::string AddressKey(const std::string& address) { return "a:" + address; }
    Clock::duration Count(const std::string& key, Clock::time_point now);
    Clock::duration Left(const std::string& key, Clock::time_point now) const;
    void Prune(Clock::time_point now);

    std::map<std::string, Entry> m_entries;
};

}  // namespace tz::net
