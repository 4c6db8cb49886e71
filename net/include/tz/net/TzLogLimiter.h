// How much of the daily log a peer's doings may fill. A server passes every
// line that a peer it has not proved anything of can cause (a record, a
// failed read or send, a closed connection) through one of these: of each
// code, a few lines per source (the peer address) and a few more from all
// sources are written per interval; the rest are only counted, and once the
// interval since the source's first line has passed one line tells how many
// like it were left out. So a crowd costs a bounded number of lines per
// interval, however many records or connections it sends.
//
// At most kMaxSources (code, source) pairs are kept; lines of pairs beyond
// them are counted under the source kOtherSources. Lines are cut to
// kMaxLine characters. Safe to use from several threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tz::net {

class TzLogLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr unsigned kPerSource = 5;    // lines of one code from one source per interval
    static constexpr unsigned kPerCode = 50;     // lines of one code from all sources per interval
    static constexpr std::size_t kMaxSources = 256;
    static constexpr std::size_t kMaxLine = 300;
    static constexpr std::chrono::seconds kDefaultInterval{60};
    static const char* const kOtherSources;

    explicit TzLogLimiter(Clock::duration interval = kDefaultInterval) : m_interval(interval) {}

    struct Line {
        std::string text;
        int level = 0;
    };

    // The lines to write for one line of `text` (its code is its first word)
    // from `source` at `level`: the counts of left-out lines now due, then
    // the line itself (cut to kMaxLine) unless it is left out.
    std::vector<Line> Admit(const std::string& text, const std::string& source, int level, Clock::time_point now);
    // The counts of left-out lines whose interval has passed (with `all`,
    // every count), each as one line; the pairs told are forgotten.
    std::vector<Line> Due(Clock::time_point now, bool all = false);

    static std::string CodeOf(const std::string& text);
    static std::string Cut(const std::string& text);

private:
    struct Tally {
        Clock::time_point since;
        unsigned written = 0;
        unsigned left = 0;
        int level = 0;  // of the first line left out
    };
    using Key = std::pair<std::string, std::string>;  // code, source

    Tally& PairTally(const std::string& code, const std::string& source, Clock::time_point now);
    Tally& CodeTally(const std::string& code, Clock::time_point now);
    void DueLocked(Clock::time_point now, bool all, std::vector<Line>& out);

    Clock::duration m_interval;
    std::mutex m_mutex;
    std::map<Key, Tally> m_pairs;
    std::map<std::string, Tally> m_codes;  // codes are the servers' own: few
    Clock::time_point m_lastSweep{};
};

// Writes the lines the limiter answers for the line (the line alone when
// there is no limiter) to the application's log; nothing is asked of the
// limiter for a line the log would drop at its level.
void TzLogLimited(TzLogLimiter* limiter, const std::string& source, const std::string& text, int level);
// Writes the counts of left-out lines due (with `all`, every count).
void TzLogLeftOut(TzLogLimiter* limiter, bool all);

}  // namespace tz::net
