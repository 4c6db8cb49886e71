#include "tz/core/TzPenalties.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Clock = TzPenalties::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

}  // namespace

// Each fault after a penalty has passed doubles it, up to the longest; faults
// while one runs change nothing; quiet time fades it back to the first.
TEST(Penalties, GrowWithRepeatsAndFade) {
    const struct {
        const char* what;
        int afterMs;   // since the last penalty's end (negative: before it)
        int lengthMs;  // of the penalty that runs after the fault; 0: the one running goes on
    } cases[] = {
        {"first fault", 0, 1000},
        {"again as it ends", 0, 2000},
        {"again", 0, 4000},
        {"during it", -1500, 0},
        {"again", 0, 8000},
        {"again", 0, 16000},
        {"again", 0, 32000},
        {"again", 0, 60000},
        {"at the longest", 0, 60000},
        {"after one fade", 60000, 60000},    // 60 s halved, doubled
        {"after two fades", 120000, 30000},  // 60 s halved twice, doubled
        {"after long quiet", 3600000, 1000},
    };
    TzPenalties penalties;
    Clock::time_point until = Clock::now();
    for (const auto& c : cases) {
        const Clock::time_point now = until + milliseconds(c.afterMs);
        const Clock::time_point running = until;
        until = penalties.NoteFault("10.0.0.1", now);
        if (c.lengthMs == 0)
            EXPECT_EQ(until, running) << c.what;
        else
            EXPECT_EQ(std::chrono::duration_cast<milliseconds>(until - now).count(), c.lengthMs) << c.what;
        EXPECT_TRUE(penalties.Penalised("10.0.0.1", until - milliseconds(1))) << c.what;
        EXPECT_FALSE(penalties.Penalised("10.0.0.1", until)) << c.what;
        EXPECT_FALSE(penalties.Penalised("10.0.0.2", now)) << c.what;
    }
}

// Bounded: past the most kept the penalty that ended first goes, and a
// running one stays.
TEST(Penalties, KeepAtMostTheirBound) {
    TzPenalties penalties;
    const auto now = Clock::now();
    penalties.NoteFault("10.9.9.9", now + seconds(100));
    for (std::size_t i = 0; i < TzPenalties::kMaxKept; ++i)
        penalties.NoteFault("2001:db8:" + std::to_string(i) + "::1", now + milliseconds(i));
    EXPECT_TRUE(penalties.Penalised("10.9.9.9", now + seconds(100)));
    EXPECT_FALSE(penalties.Penalised("2001:db8:0::1", now));
    EXPECT_TRUE(penalties.Penalised("2001:db8:1::1", now + milliseconds(1)));
    EXPECT_EQ(penalties.PenalisedIn("2001:db8:0:0::/64", now), 0u);
}

