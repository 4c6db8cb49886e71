// The refusal of repeated failed logons, per user name and per address, on
// a clock of its own.
#include "tz/net/TzLogonThrottle.h"

#include <gtest/gtest.h>

using tz::net::TzLogonThrottle;
using std::chrono::seconds;

namespace {

const TzLogonThrottle::Clock::time_point t0{};

}  // namespace

TEST(LogonThrottle, FailuresPastTheFreeOnesRefuseForADoublingTimeUpToTheLongest) {
    TzLogonThrottle throttle;
    // The refusal each failure in a row starts.
    const long expected[] = {0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300};
    for (long want : expected) EXPECT_EQ(throttle.Failed("ann", "10.0.0.1", t0), seconds(want));
    EXPECT_EQ(throttle.Refusal("ANN", "10.0.0.9", t0), seconds(300));       // the name, case ignored
    EXPECT_EQ(throttle.Refusal("bob", "10.0.0.1", t0 + seconds(100)), seconds(200));  // the address
    EXPECT_EQ(throttle.Refusal("bob", "10.0.0.9", t0), seconds(0));
    EXPECT_EQ(throttle.Refusal("ann", "10.0.0.1", t0 + seconds(300)), seconds(0));  // the time passed

    throttle.Succeeded("Ann", "10.0.0.1");
    EXPECT_EQ(throttle.Refusal("ann", "10.0.0.1", t0), seconds(0));
    EXPECT_EQ(throttle.Failed("ann", "10.0.0.1", t0), seconds(0));  // counting starts again
}

TEST(LogonThrottle, ManyNamesAreForgottenBeforeTheyTakeUnboundedRoom) {
    TzLogonThrottle throttle;
    for (int n = 0; n < 3 * int(TzLogonThrottle::kMaxEntries); ++n)
        throttle.Failed("user" + std::to_string(n), "10.0.0.2", t0);
    // The address keeps counting across the names; it is refused.
    EXPECT_GT(throttle.Refusal("someone", "10.0.0.2", t0), seconds(0));
}
