// The refusal of repeated failed logons, per address and per user name at an
// address, on a clock of its own.
#include "tz/net/TzLogonThrottle.h"

#include <gtest/gtest.h>

using tz::net::TzLogonThrottle;
using Scope = TzLogonThrottle::Scope;
using std::chrono::seconds;

namespace {

const TzLogonThrottle::Clock::time_point t0{};

seconds Left(const TzLogonThrottle& throttle, const char* user, const char* address, seconds at = seconds(0)) {
    return std::chrono::duration_cast<seconds>(throttle.Refusal(user, address, t0 + at).left);
}

}  // namespace

TEST(LogonThrottle, FailuresPastTheFreeOnesRefuseTheAddressForADoublingTimeUpToTheLongest) {
    TzLogonThrottle throttle;
    // The refusal each failure in a row starts.
    const long expected[] = {0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300};
    for (long want : expected) {
        const auto refused = throttle.Failed("ann", "10.0.0.1", t0);
        EXPECT_EQ(refused.left, seconds(want));
        EXPECT_EQ(refused.scope, want ? Scope::Address : Scope::None);
    }
    EXPECT_EQ(throttle.Refusal("bob", "10.0.0.1", t0).scope, Scope::Address);
    EXPECT_EQ(Left(throttle, "bob", "10.0.0.1", seconds(100)), seconds(200));  // any user from the address
    EXPECT_EQ(Left(throttle, "ANN", "10.0.0.9"), seconds(0));  // the same user at another address
    EXPECT_EQ(Left(throttle, "ann", "10.0.0.1", seconds(300)), seconds(0));  // the time passed

    throttle.Succeeded("Ann", "10.0.0.1");
    EXPECT_EQ(Left(throttle, "ann", "10.0.0.1"), seconds(0));
    EXPECT_EQ(throttle.Failed("ann", "10.0.0.1", t0).left, seconds(0));  // counting starts again
}

TEST(LogonThrottle, AnotherUsersLogonFromTheAddressDoesNotFreeTheGuessingOfAName) {
    // One address guesses ann's token and logs on as bob between guesses,
    // which clears the address's count each time: ann's count there goes on.
    TzLogonThrottle throttle;
    TzLogonThrottle::Refused refused;
    for (unsigned i = 0; i <= TzLogonThrottle::kFreeFailures; ++i) {
        refused = throttle.Failed("ann", "10.0.0.1", t0);
        throttle.Succeeded("bob", "10.0.0.1");
    }
    EXPECT_EQ(refused.scope, Scope::UserAtAddress);
    EXPECT_EQ(throttle.Refusal("ANN", "10.0.0.1", t0).scope, Scope::UserAtAddress);
    EXPECT_EQ(Left(throttle, "bob", "10.0.0.1"), seconds(0));
    EXPECT_EQ(Left(throttle, "ann", "10.0.0.2"), seconds(0));
}

TEST(LogonThrottle, ManyNamesAreForgottenBeforeTheyTakeUnboundedRoom) {
    TzLogonThrottle throttle;
    for (int n = 0; n < 3 * int(TzLogonThrottle::kMaxEntries); ++n)
        throttle.Failed("user" + std::to_string(n), "10.0.0.2", t0);
    // The address keeps counting across the names; it is refused.
    EXPECT_GT(Left(throttle, "someone", "10.0.0.2"), seconds(0));
}
