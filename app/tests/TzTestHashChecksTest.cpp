// The tests' token hasher (TzTestHashChecks.h): while its check time is set
// a hash is of the least cost and its check takes that time; once it is off
// such a hash proves nothing, and a hash of the program's own cost is
// checked in full all along.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "TzTestHashChecks.h"
#include "tz/core/TzUserToken.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The check time of the test for its lifetime.
class TestHashCheckFor {
public:
    explicit TestHashCheckFor(std::optional<milliseconds> time) : m_saved(TzGetTestHashCheck()) {
        TzSetTestHashCheck(time);
    }
    ~TestHashCheckFor() { TzSetTestHashCheck(m_saved); }

private:
    std::optional<milliseconds> m_saved;
};

}  // namespace

TEST(TestHashChecks, ACheapHashIsCheckedForItsTimeAndRefusedOnceTheSeamIsOff) {
    std::string cheap, cheapCode, real;
    {
        const TzRealHashChecks programs;
        real = *TzHashUserToken("secret12");
    }
    {
        const TestHashCheckFor seam(milliseconds(200));
        cheap = *TzHashUserToken("secret12");
        cheapCode = *TzHashAccessCode("36275");
        EXPECT_NE(cheap, real);
        EXPECT_TRUE(TzIsUserTokenHash(cheap));
        const auto start = Clock::now();
        EXPECT_EQ(TzVerifyUserToken(cheap, "ANN", "secret12"), TzTokenMatch::Hash);
        EXPECT_GE(Clock::now() - start, milliseconds(200));  // the check time passed, as a sleep
        EXPECT_EQ(TzVerifyUserToken(cheap, "ANN", "wrongpw1"), TzTokenMatch::None);
        EXPECT_TRUE(TzVerifyAccessCode(cheapCode, "36275"));
        EXPECT_FALSE(TzVerifyAccessCode(cheapCode, "36276"));
        // A hash of the program's cost is checked in full meanwhile.
        EXPECT_EQ(TzVerifyUserToken(real, "ANN", "secret12"), TzTokenMatch::Hash);
    }
    // Without the seam the cheap hashes prove nothing: only the program's
    // own cost is taken.
    const TestHashCheckFor off(std::nullopt);
    EXPECT_EQ(TzVerifyUserToken(cheap, "ANN", "secret12"), TzTokenMatch::None);
    EXPECT_FALSE(TzVerifyAccessCode(cheapCode, "36275"));
    EXPECT_EQ(TzVerifyUserToken(real, "ANN", "secret12"), TzTokenMatch::Hash);
    EXPECT_NE(TzHashUserToken("secret12")->find("m=65536,t=2"), std::string::npos);
}
