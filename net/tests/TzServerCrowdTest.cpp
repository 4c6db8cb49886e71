// The servers under crowds: each row of the crowd table (TzCrowdKit.h) at
// the test's small counts and limits. Under each attack an honest user's
// right logons get in from a new address and from a known one, its
// discussion lines come back, the heap stays within the budget where the
// row bounds it, the stops end in their time and the attack's own faults
// are none. The bounds are counts, or times far above what a loaded machine
// or a sanitizer build needs; the figures themselves are the benchmark's
// (bench/ServerCrowdBench.cpp).
//
//   tznet_tests --gtest_filter='*Row*/CapHandshakes'
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>

#include "TzCrowdKit.h"

namespace {

// What the process may hold above the budget: the clients' own buffers,
// the log's lines and the allocator's.
constexpr double kSlackMiB = 16;

class ServerCrowd : public ::testing::TestWithParam<TzCrowdRow> {};

}  // namespace

// A row shows as its name in the test's messages.
void PrintTo(const TzCrowdRow& row, std::ostream* os) { *os << row.name; }

TEST_P(ServerCrowd, Row) {
    const TzCrowdRow& row = GetParam();
    TzCrowdFigures f;
    std::string error;
    ASSERT_TRUE(TzRunCrowdRow(row, row.test, f, error)) << error;
    std::printf("%s\n", TzCrowdReport(row, f).c_str());

    if (row.noneRefused) {
        EXPECT_EQ(f.newLogons.ok, f.newLogons.tried) << "right logons from new addresses refused";
        EXPECT_EQ(f.knownLogons.ok, f.knownLogons.tried) << "right logons from the known address refused";
    } else {
        EXPECT_GE(f.newLogons.ok, int(std::ceil(0.9 * f.newLogons.tried))) << "right logons from new addresses";
        EXPECT_GE(f.knownLogons.ok, int(std::ceil(0.9 * f.knownLogons.tried))) << "right logons from the known address";
    }
    EXPECT_EQ(f.echoes.ok, f.echoes.tried) << "discussion lines that did not come back";
    if (row.bounded) EXPECT_LE(f.heapGrowthMiB, f.budgetMiB + kSlackMiB) << "MiB above idle";
    EXPECT_GE(f.stopNodeMs, 0.0) << "the node server did not stop";
    EXPECT_EQ(f.lateStops, 0u) << "servers not stopped within their time";
    EXPECT_EQ(f.faults, 0) << row.fault;
    EXPECT_EQ(f.secrets, 0) << "records holding the token that reached a client of the crowd";
    EXPECT_EQ(f.administered.ok, f.administered.tried) << "right logons of the administered side without the console's";
    EXPECT_LE(f.threadsLeft, 4u) << "threads left after the servers ended";
}

INSTANTIATE_TEST_SUITE_P(Crowd, ServerCrowd, ::testing::ValuesIn(TzCrowdRows()),
                         [](const ::testing::TestParamInfo<TzCrowdRow>& info) { return std::string(info.param.name); });

// The rows' own logon times and turn waits at the test's scale are many
// times what a right logon needs on a busy machine: fifty token checks of
// the tests (kTzTestHashCheck) at least, a second or more for its
// handshake included. A new row with a tighter one fails here.
TEST(ServerCrowdLimits, EveryRowsLogonTimeAndTurnWaitAreManyChecksLong) {
    constexpr auto kLeast = 50 * kTzTestHashCheck;
    for (const TzCrowdRow& row : TzCrowdRows()) {
        const TzCrowdLimits& limits = row.test.limits;
        if (limits.logonTime.count()) EXPECT_GE(limits.logonTime, kLeast) << row.name;
        if (limits.tokenWait.count()) EXPECT_GE(limits.tokenWait, kLeast) << row.name;
    }
}
