// How a server tells of events that may come in floods, such as the logons
// it refuses from one peer address: the first event of a key is told at
// once, those that follow within the interval are only counted, and their
// count is told once the interval since the last telling has passed (with
// the next event of the key, or when the counts due are asked for). So a
// flood from one key costs one line per interval.
//
// At most kMaxKeys keys are kept; keys told of longer than an interval ago
// with nothing counted since are forgotten to make room, and the events of
// keys beyond them are counted under the one key kOtherKeys. Not locked:
// the owner's thread uses it.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace tz::net {

class TzRefusalTally {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxKeys = 1024;
    static constexpr std::chrono::seconds kDefaultInterval{60};
    // The key of the events whose own keys found no room.
    static const char* const kOtherKeys;

    explicit TzRefusalTally(Clock::duration interval = kDefaultInterval) : m_interval(interval) {}

    struct Verdict {
        bool tell = false;    // tell of this event
        unsigned untold = 0;  // events of the key counted and not told before it, to be told first
    };
    Verdict Note(const std::string& key, Clock::time_point now);

    // The counts not told yet whose interval has passed (with `all`, every
    // count not told), each counted as told now.
    struct Count {
        std::string key;
        unsigned count = 0;
    };
    std::vector<Count> Due(Clock::time_point now, bool all = false);

    std::size_t Keys() const { return m_keys.size(); }

private:
    struct Entry {
        Clock::time_point told;
        unsigned untold = 0;
    };
    // Forgets the keys with nothing to tell whose interval has passed.
    void ForgetIdle(Clock::time_point now);

    Clock::duration m_interval;
    std::map<std::string, Entry> m_keys;
};

}  // namespace tz::net
