// The crowd explorer's mixes (TzCrowdExplorer.h) at small scale, a few
// seeds: under each, the honest user's right logons from its proved address
// and from new addresses of its block are all accepted, its discussion
// lines all come back, the heap stays within the budget, the servers'
// threads go idle once the crowd has gone, the stops end in their time, no
// error line is long and the log stays small. Counts only, and times far
// above what a loaded sanitizer build needs; the figures and the many seeds
// are the benchmark's (bench/CrowdExplorerBench.cpp).
//
//   tznet_tests --gtest_filter='Explorer/CrowdMix.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "TzCrowdExplorer.h"

namespace {

// What the process may hold above the budget: the clients' own buffers,
// the allocator's.
constexpr double kSlackMiB = 16;

class CrowdMix : public ::testing::TestWithParam<unsigned> {};

}  // namespace

TEST(CrowdExplorer, ASeedDrawsTheSameMixEachTimeAndSeedsDiffer) {
    EXPECT_EQ(TzMakeCrowdMix(7, false).Describe(), TzMakeCrowdMix(7, false).Describe());
    std::set<std::string> mixes;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const TzCrowdMix mix = TzMakeCrowdMix(seed, false);
        ASSERT_GE(mix.attackers.size(), 1u);
        ASSERT_LE(mix.attackers.size(), 3u);
        for (const TzAttacker& a : mix.attackers) {
            // Each proof where it is spoken.
            if (a.proof == TzAttacker::Proof::TokenlessDiscussion) EXPECT_TRUE(a.atDiscussion);
            if (a.proof == TzAttacker::Proof::PublicSession) EXPECT_FALSE(a.atDiscussion);
            if (a.atAdministration)
                EXPECT_TRUE(a.proof == TzAttacker::Proof::None || a.proof == TzAttacker::Proof::WrongToken);
        }
        mixes.insert(mix.Describe().substr(mix.Describe().find(':')));
    }
    EXPECT_GT(mixes.size(), 15u);
}

TEST_P(CrowdMix, Seed) {
    const TzCrowdMix mix = TzMakeCrowdMix(GetParam(), false);
    std::printf("%s\n", mix.Describe().c_str());
    TzCrowdFigures f;
    std::string error;
    ASSERT_TRUE(TzRunCrowd(mix.Run(), f, error)) << error;
    std::printf("%s; idle after %.0f ms\n", TzCrowdReport("mix", f).c_str(), f.cpuIdleMs);

    EXPECT_EQ(f.knownLogons.ok, f.knownLogons.tried) << "right logons from the proved address refused";
    EXPECT_EQ(f.newLogons.ok, f.newLogons.tried) << "right logons from new addresses of the proved block refused";
    EXPECT_EQ(f.echoes.ok, f.echoes.tried) << "discussion lines that did not come back";
    EXPECT_LE(f.heapGrowthMiB, f.budgetMiB + kSlackMiB) << "MiB above idle";
    EXPECT_GE(f.cpuIdleMs, 0.0) << "the servers' threads were still busy 30 s after the crowd had gone";
    EXPECT_GE(f.stopNodeMs, 0.0) << "the node server did not stop";
    EXPECT_EQ(f.lateStops, 0u) << "servers not stopped within their time";
    EXPECT_LE(f.longestError, 300u) << f.longestErrorStart;
    EXPECT_LE(f.logBytes, std::size_t(1) << 20) << "bytes at the default log level";
    EXPECT_EQ(f.secrets, 0) << "records holding the token that reached a client of the crowd";
    EXPECT_EQ(f.administered.ok, f.administered.tried) << "right logons of the administered side without the console's";
}

INSTANTIATE_TEST_SUITE_P(Explorer, CrowdMix, ::testing::Values(1u, 4u, 8u, 11u),
                         [](const ::testing::TestParamInfo<unsigned>& info) { return std::to_string(info.param); });
