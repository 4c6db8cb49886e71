// The limits of the log lines peers can cause, on a clock of the test's own.
#include "tz/net/TzLogLimiter.h"

#include <gtest/gtest.h>

#include <string>

using tz::net::TzLogLimiter;
using std::chrono::seconds;

namespace {

const TzLogLimiter::Clock::time_point t0{};

// How many of `count` lines of the code from the source were written.
std::size_t Written(TzLogLimiter& limiter, const std::string& code, const std::string& source, int count,
                    seconds at = seconds(0)) {
    std::size_t n = 0;
    for (int i = 0; i < count; ++i)
        for (const auto& line : limiter.Admit(code + " line " + std::to_string(i), source, 3, t0 + at))
            n += line.text.starts_with(code + " line ") ? 1 : 0;
    return n;
}

}  // namespace

TEST(LogLimiter, AFewLinesPerCodeAndSourceThenOneLineTellsHowManyWereLeftOut) {
    TzLogLimiter limiter;
    EXPECT_EQ(Written(limiter, "SAS130", "10.0.0.1", 1000), TzLogLimiter::kPerSource);
    // Another code and another source have limits of their own.
    EXPECT_EQ(Written(limiter, "SCX131", "10.0.0.1", 10), TzLogLimiter::kPerSource);
    EXPECT_EQ(Written(limiter, "SAS130", "10.0.0.2", 10), TzLogLimiter::kPerSource);
    EXPECT_TRUE(limiter.Due(t0 + seconds(59)).empty());

    const auto due = limiter.Due(t0 + seconds(60));
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[0].text, "SAS130 995 more lines like it from 10.0.0.1 left out in 60 s (not logged one by one).");
    EXPECT_EQ(due[0].level, 3);
    // Told once; the next interval starts afresh.
    EXPECT_TRUE(limiter.Due(t0 + seconds(61), true).empty());
    EXPECT_EQ(Written(limiter, "SAS130", "10.0.0.1", 10, seconds(61)), TzLogLimiter::kPerSource);
}

TEST(LogLimiter, ACodeFromManySourcesIsBoundAndTheirPairsAreKeptWithinTheirMost) {
    TzLogLimiter limiter;
    std::size_t written = 0;
    for (int s = 0; s < 2000; ++s) written += Written(limiter, "IAX146", "10.1." + std::to_string(s), 3);
    EXPECT_EQ(written, TzLogLimiter::kPerCode);
    // Every left-out line is told, the pairs beyond the most under one source.
    const auto due = limiter.Due(t0, true);
    EXPECT_LE(due.size(), TzLogLimiter::kMaxSources);
    unsigned long told = 0;
    bool others = false;
    for (const auto& line : due) {
        told += std::stoul(line.text.substr(7));
        others |= line.text.find(TzLogLimiter::kOtherSources) != std::string::npos;
    }
    EXPECT_EQ(told, 2000u * 3 - TzLogLimiter::kPerCode);
    EXPECT_TRUE(others);
}

TEST(LogLimiter, LinesAreCutAndDueCountsComeWithTheNextLine) {
    TzLogLimiter limiter;
    const auto lines = limiter.Admit("IAX120 " + std::string(20000, 'x'), "10.0.0.1", 2, t0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text.size(), TzLogLimiter::kMaxLine);
    EXPECT_EQ(lines[0].level, 2);
    Written(limiter, "IAX120", "10.0.0.1", 10);
    // A line after the interval brings the count of its left-out ones first.
    const auto next = limiter.Admit("IAX120 again", "10.0.0.1", 2, t0 + seconds(60));
    ASSERT_EQ(next.size(), 2u);
    EXPECT_TRUE(next[0].text.starts_with("IAX120 6 more lines like it from 10.0.0.1")) << next[0].text;
    EXPECT_EQ(next[1].text, "IAX120 again");
}
