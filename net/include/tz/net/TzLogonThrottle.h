// Failed logons of a server, counted per peer address and per user name at
// that address (case ignored), so that failures from one address never
// refuse the same user at another. Up to kFreeFailures failures in a row
// cost nothing; each further one refuses the logons from the address, or of
// the name from that address, for a time that starts at one second and
// doubles with every failure, up to five minutes. An accepted logon clears
// the address's count and the name's count there. The name's own count
// matters where the address's count is cleared between failures: an
// accepted logon of another user from the same address does not free the
// guessing of this user's token.
//
// A server shares it with its session tasks, which judge each logon when its
// check is decided (Decide), so that logons checked side by side, or sent
// one after another without waiting for the answers, meet the refusal as
// soon as the failures before them started it. Every operation is safe from
// any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace tz::net {

class TzLogonThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr unsigned kFreeFailures = 5;
    static constexpr std::chrono::seconds kFirstRefusal{1};
    static constexpr std::chrono::seconds kLongestRefusal{300};
    // Above this many counted addresses and names, those whose refusal has
    // passed are forgotten, and if that is not enough, the names.
    static constexpr std::size_t kMaxEntries = 4096;

    // What a refusal is counted for.
    enum class Scope {
        None,         // no refusal
        Address,      // every logon from the address
        UserAtAddress // the user's logons from the address
    };
    struct Refused {
        Clock::duration left = Clock::duration::zero();
        Scope scope = Scope::None;
    };

    // The time the servers judge their logons by: the steady clock, or,
    // once a test set a time of its own (SetTestTime), that time, which
    // moves only as the test moves it: a refusal then holds, or ends, as
    // the test says, however long the machine takes meanwhile.
    Clock::time_point Now() const;
    void SetTestTime(Clock::time_point at);

    // How long logons of the user from the address are still refused (the
    // longer of the two counts, and which one); zero when a logon may be
    // tried.
    Refused Refusal(const std::string& user, const std::string& address, Clock::time_point now) const;
    // Counts a failure; the refusal it starts (zero when none).
    Refused Failed(const std::string& user, const std::string& address, Clock::time_point now);
    void Succeeded(const std::string& user, const std::string& address);

    // A logon whose check has been decided, judged under one lock: a proved
    // one is refused while a refusal holds (and counts for nothing), and
    // clears the counts otherwise; a failed one is counted; one whose check
    // did not run (`unchecked`) counts for nothing.
    struct Verdict {
        bool accepted = false;
        Refused heldBack;  // the refusal that held a proved logon back
        Refused started;   // the refusal that this failure starts
    };
    Verdict Decide(const std::string& user, const std::string& address, bool proved, bool unchecked,
                   Clock::time_point now);

private:
    struct Entry {
        unsigned failures = 0;
        Clock::time_point until{};
    };
    static std::string PairKey(const std::string& user, const std::string& address);
    static std::string AddressKey(const std::string& address) { return "a:" + address; }
    static Refused Longer(Clock::duration byAddress, Clock::duration byPair);
    Clock::duration Count(const std::string& key, Clock::time_point now);
    Clock::duration Left(const std::string& key, Clock::time_point now) const;
    void Prune(Clock::time_point now);

    Refused RefusalLocked(const std::string& user, const std::string& address, Clock::time_point now) const;
    Refused FailedLocked(const std::string& user, const std::string& address, Clock::time_point now);
    void SucceededLocked(const std::string& user, const std::string& address);

    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    std::atomic<Clock::rep> m_testTime{0};  // since the clock's epoch; 0: none set
};

// Whose logons a refusal holds back, for log lines: "from the address" or
// "of the user from the address".
const char* TzRefusalScopeText(TzLogonThrottle::Scope scope);
// The log lines of a server (its name) about a client's logons: a logon
// refused because a refusal holds, and a failure that starts one.
std::string TzLogonHeldBackLine(const std::string& server, const std::string& user, const std::string& address,
                                const TzLogonThrottle::Refused& refused);
std::string TzRefusalStartedLine(const std::string& server, const std::string& user, const std::string& address,
                                 const TzLogonThrottle::Refused& refused);

}  // namespace tz::net
