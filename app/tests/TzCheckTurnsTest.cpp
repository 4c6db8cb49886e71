#include "tz/core/TzCheckTurns.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Clock = TzCheckTurns::Clock;

// The sources in the order the turns let their checks in, each let in as
// its turn comes.
std::vector<std::string> Order(TzCheckTurns& turns, const std::vector<std::pair<std::string, bool>>& checks,
                               Clock::time_point now) {
    std::vector<std::pair<TzCheckTurns::Ticket, std::string>> tickets;
    for (const auto& [source, known] : checks) tickets.emplace_back(turns.Join(source, known), source);
    std::vector<std::string> order;
    while (const TzCheckTurns::Ticket next = turns.Next(now)) {
        for (const auto& [ticket, source] : tickets)
            if (ticket == next) order.push_back(source);
        turns.Leave(next, true);
    }
    return order;
}

}  // namespace

TEST(CheckTurns, NetBlocks) {
    const struct {
        const char* address;
        const char* block;
    } cases[] = {
        {"127.1.2.3", "127.1.2.0/24"},        {"10.0.0.255", "10.0.0.0/24"},
        {"::ffff:10.9.8.7", "10.9.8.0/24"},   {"2001:db8:1:2:3::4", "2001:db8:1:2::/64"},
        {"fe80::1", "fe80:0:0:0::/64"},       {"host.example", "host.example"},
    };
    for (const auto& c : cases) EXPECT_EQ(TzNetBlock(c.address), c.block) << c.address;
}

// Sources take turns, one check each, in the order they came.
TEST(CheckTurns, CleanSourcesTakeTurns) {
    TzCheckTurns turns;
    const auto now = Clock::now();
    EXPECT_EQ(Order(turns, {{"10.0.1.1", false}, {"10.0.1.1", false}, {"10.0.2.1", false}, {"", false}}, now),
              (std::vector<std::string>{"10.0.1.1", "10.0.2.1", "", "10.0.1.1"}));
    EXPECT_EQ(turns.Waiting(), 0u);
}

// Known sources first; then clean ones, those of a block without failures
// first; failed sources last, known ones before the others.
TEST(CheckTurns, FailedSourcesWaitBehindCleanOnesAndKnownOnesGoFirst) {
    TzCheckTurns turns;
    const auto now = Clock::now();
    turns.NoteOutcome("10.0.1.1", true, now);
    turns.NoteOutcome("10.0.3.1", true, now);
    const std::vector<std::pair<std::string, bool>> checks = {
        {"10.0.1.1", false},  // failed
        {"10.0.1.2", false},  // clean, its block failed
        {"10.0.3.1", true},   // failed, known
        {"10.0.2.1", false},  // clean
        {"10.0.1.3", true},   // known, its block failed
    };
    EXPECT_EQ(Order(turns, checks, now),
              (std::vector<std::string>{"10.0.1.3", "10.0.2.1", "10.0.1.2", "10.0.3.1", "10.0.1.1"}));
}

// A source's standing changes while its checks wait: one that fails goes
// behind the others.
TEST(CheckTurns, AFailureMovesAWaitingSourceBack) {
    TzCheckTurns turns;
    const auto now = Clock::now();
    const auto first = turns.Join("10.0.1.1", false);
    const auto second = turns.Join("10.0.2.1", false);
    EXPECT_EQ(turns.Next(now), first);
    turns.NoteOutcome("10.0.1.1", true, now);
    EXPECT_EQ(turns.Next(now), second);
    // A check that gives up takes no turn.
    turns.Leave(second, false);
    EXPECT_EQ(turns.Next(now), first);
}

// Failures count for a while; a right token clears its source, not its
// block; the memory holds a bounded number of sources.
TEST(CheckTurns, FailuresAreForgotten) {
    TzCheckFailures failures;
    const auto now = Clock::now();
    failures.Note("10.0.1.1", true, now);
    EXPECT_TRUE(failures.SourceFailed("10.0.1.1", now));
    EXPECT_TRUE(failures.BlockFailed(TzNetBlock("10.0.1.9"), now));
    EXPECT_FALSE(failures.SourceFailed("10.0.1.1", now + TzCheckFailures::kFailureMemory));
    EXPECT_FALSE(failures.BlockFailed(TzNetBlock("10.0.1.9"), now + TzCheckFailures::kFailureMemory));
    failures.Note("10.0.1.1", false, now);
    EXPECT_FALSE(failures.SourceFailed("10.0.1.1", now));
    EXPECT_TRUE(failures.BlockFailed(TzNetBlock("10.0.1.1"), now));
    failures.Note("", true, now);
    EXPECT_FALSE(failures.SourceFailed("", now));

    TzCheckFailures full;
    for (std::size_t i = 0; i <= TzCheckFailures::kMaxSources; ++i)
        full.Note("2001:db8:" + std::to_string(i) + "::1", true, now + std::chrono::seconds(i));
    EXPECT_FALSE(full.SourceFailed("2001:db8:0::1", now + std::chrono::seconds(1)));
    EXPECT_TRUE(full.SourceFailed("2001:db8:1::1", now + std::chrono::seconds(1)));
}
