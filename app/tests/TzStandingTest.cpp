#include "tz/core/TzStanding.h"

#include <gtest/gtest.h>

#include <vector>

#include "tz/core/TzCheckTurns.h"

namespace {

using Clock = TzStanding::Clock;
using Rank = TzStanding::Rank;

// The sources in the order the turns let their checks in, each let in as
// its turn comes.
std::vector<std::string> Order(TzCheckTurns& turns, const std::vector<std::pair<std::string, bool>>& checks,
                               Clock::time_point now) {
    std::vector<std::pair<TzCheckTurns::Ticket, std::string>> tickets;
    for (const auto& [source, known] : checks) tickets.emplace_back(turns.Join(source, known, now), source);
    std::vector<std::string> order;
    while (const TzCheckTurns::Ticket next = turns.Next(now)) {
        for (const auto& [ticket, source] : tickets)
            if (ticket == next) order.push_back(source);
        turns.Leave(next, true);
    }
    return order;
}

}  // namespace

TEST(Standing, NetBlocks) {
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

// Only right tokens raise a standing; a failure lowers its address, and its
// block only once several of the block's addresses failed and none proved.
TEST(Standing, RanksFollowWhatWasProvedAndWhatFailed) {
    TzStanding standing;
    const auto now = Clock::now();
    standing.NoteProved("ann", "10.0.1.1", now);
    standing.NoteFailed("10.0.1.9", now);  // in a proved block
    standing.NoteFailed("10.0.2.1", now);  // one failure in a block
    for (const char* address : {"10.0.3.1", "10.0.3.2", "10.0.3.3"}) standing.NoteFailed(address, now);
    standing.NoteFailed("10.0.4.1", now);
    standing.NoteProved("bob", "10.0.4.1", now);  // proved since

    const struct {
        const char* user;
        const char* address;
        Rank rank;
    } cases[] = {
        {"ann", "10.0.1.1", Rank::ProvedUser},   {"ANN", "10.0.1.1", Rank::ProvedUser},
        {"bob", "10.0.1.1", Rank::ProvedAddress}, {"ann", "10.0.1.2", Rank::ProvedBlock},
        {"ann", "10.0.1.9", Rank::Failed},       {"ann", "10.0.2.1", Rank::Failed},
        {"ann", "10.0.2.2", Rank::Unknown},      {"ann", "10.0.3.9", Rank::Failed},
        {"ann", "10.0.9.1", Rank::Unknown},      {"ann", "10.0.4.1", Rank::ProvedAddress},
        {"bob", "10.0.4.1", Rank::ProvedUser},   {"ann", "", Rank::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(standing.Of(c.user, c.address, now), c.rank) << c.user << " at " << c.address;
    EXPECT_TRUE(standing.Proved("Ann", "10.0.1.1"));
    EXPECT_FALSE(standing.Proved("ann", "10.0.1.2"));
    EXPECT_LT(Rank::Unknown, Rank::ProvedBlock);

    // Failures are forgotten after a while; proofs are not.
    const auto later = now + TzStanding::kFailureMemory;
    EXPECT_EQ(standing.Of("10.0.3.9", later), Rank::Unknown);
    EXPECT_EQ(standing.Of("10.0.2.1", later), Rank::Unknown);
    EXPECT_EQ(standing.Of("ann", "10.0.1.1", later), Rank::ProvedUser);
}

// A crowd's failures from ever new addresses never push out a proof; proofs
// and failures are each bounded.
TEST(Standing, FailuresOfACrowdKeepTheProofsAndTheMemoryBounded) {
    TzStanding standing;
    const auto now = Clock::now();
    standing.NoteProved("ann", "10.0.1.1", now);
    for (std::size_t i = 0; i <= TzStanding::kMaxKept; ++i)
        standing.NoteFailed("2001:db8:" + std::to_string(i) + "::1", now + std::chrono::seconds(i));
    EXPECT_EQ(standing.Of("ann", "10.0.1.1", now), Rank::ProvedUser);
    EXPECT_EQ(standing.Of("2001:db8:0::1", now + std::chrono::seconds(1)), Rank::Unknown);
    EXPECT_EQ(standing.Of("2001:db8:1::1", now + std::chrono::seconds(1)), Rank::Failed);

    for (std::size_t i = 0; i < TzStanding::kMaxKept; ++i)
        standing.NoteProved("u" + std::to_string(i), "10.1.0.1", now + std::chrono::seconds(i + 1));
    EXPECT_FALSE(standing.Proved("ann", "10.0.1.1"));
    EXPECT_EQ(standing.Of("10.0.1.1", now), Rank::Unknown);
    EXPECT_TRUE(standing.Proved("u0", "10.1.0.1"));
}

// Sources take turns, one check each, in the order they came.
TEST(CheckTurns, CleanSourcesTakeTurns) {
    TzStanding standing;
    TzCheckTurns turns(standing);
    const auto now = Clock::now();
    EXPECT_EQ(Order(turns, {{"10.0.1.1", false}, {"10.0.1.1", false}, {"10.0.2.1", false}, {"", false}}, now),
              (std::vector<std::string>{"10.0.1.1", "10.0.2.1", "", "10.0.1.1"}));
    EXPECT_EQ(turns.Waiting(), 0u);
}

// Known sources first, then by standing; failed sources last, known ones
// before the others. One failure in a block does not put its other
// addresses behind a block never seen.
TEST(CheckTurns, SourcesGoByStanding) {
    TzStanding standing;
    TzCheckTurns turns(standing);
    const auto now = Clock::now();
    standing.NoteFailed("10.0.1.1", now);
    standing.NoteFailed("10.0.3.1", now);
    standing.NoteProved("bob", "10.0.5.1", now);
    const std::vector<std::pair<std::string, bool>> checks = {
        {"10.0.1.1", false},  // failed
        {"10.0.1.2", false},  // nothing known, one failure in its block
        {"10.0.3.1", true},   // failed, known
        {"10.0.2.1", false},  // nothing known
        {"10.0.5.7", false},  // a proved block
        {"10.0.1.3", true},   // known
        {"10.0.5.1", false},  // a proved address
    };
    EXPECT_EQ(Order(turns, checks, now),
              (std::vector<std::string>{"10.0.1.3", "10.0.5.1", "10.0.5.7", "10.0.1.2", "10.0.2.1", "10.0.3.1",
                                        "10.0.1.1"}));
}

// A source's standing changes while its checks wait: one that fails goes
// behind the others.
TEST(CheckTurns, AFailureMovesAWaitingSourceBack) {
    TzStanding standing;
    TzCheckTurns turns(standing);
    const auto now = Clock::now();
    const auto first = turns.Join("10.0.1.1", false, now);
    const auto second = turns.Join("10.0.2.1", false, now);
    EXPECT_EQ(turns.Next(now), first);
    standing.NoteFailed("10.0.1.1", now);
    turns.StandingChanged();
    EXPECT_EQ(turns.Next(now), second);
    // A check that gives up takes no turn.
    turns.Leave(second, false);
    EXPECT_EQ(turns.Next(now), first);
}

// An address and a block that proved nothing have only a few checks
// waiting in their turns: the rest wait behind every other check, failed
// sources' included. Known and proved sources and the local checks are not
// bounded.
TEST(CheckTurns, ChecksBeyondTheShareOfAnAddressOrBlockGoLast) {
    TzStanding standing;
    TzCheckTurns turns(standing);
    const auto now = Clock::now();
    standing.NoteProved("bob", "10.0.5.1", now);
    standing.NoteFailed("10.0.9.1", now);
    std::vector<std::pair<std::string, bool>> checks;
    const unsigned perSource = TzCheckTurns::kMaxWaitingPerSource;
    for (unsigned i = 0; i <= perSource; ++i) checks.push_back({"10.0.1.1", false});  // one beyond
    for (int i = 2; checks.size() <= TzCheckTurns::kMaxWaitingPerBlock + 1; ++i)
        checks.push_back({"10.0.1." + std::to_string(i), false});  // the last one beyond the block's
    checks.push_back({"10.0.9.1", false});
    for (unsigned i = 0; i <= perSource; ++i) checks.push_back({"10.0.5.1", false});
    const std::vector<std::string> order = Order(turns, checks, now);
    ASSERT_EQ(order.size(), checks.size());
    // The proved address's checks first, all of them; the two beyond the
    // shares take places in them as the first checks get their turns, all
    // before the failed source.
    for (unsigned i = 0; i <= perSource; ++i) EXPECT_EQ(order[i], "10.0.5.1") << i;
    EXPECT_EQ(order.back(), "10.0.9.1");
    EXPECT_EQ(turns.Waiting(), 0u);
}

// A penalty ranks its address below one never seen, a proof from it
// included, and the proof counts again once the penalty has passed. A block
// is penalised only when several of its addresses are and none of it proved
// (its other addresses then stand as in a failed block).
TEST(Standing, PenaltiesRankLowestAndKeepWhatWasProved) {
    TzStanding standing;
    const auto now = Clock::now();
    standing.NoteProved("ann", "10.0.1.1", now);
    standing.NoteFault("10.0.1.1", now);
    standing.NoteProved("ann", "10.0.1.1", now + std::chrono::milliseconds(10));  // a proof does not lift it
    standing.NoteFailed("10.0.5.1", now);
    for (const char* address : {"10.0.2.1", "10.0.2.2"}) standing.NoteFault(address, now);
    for (const char* address : {"10.0.3.1", "10.0.3.2", "10.0.3.3"}) standing.NoteFault(address, now);
    for (const char* address : {"10.0.4.1", "10.0.4.2", "10.0.4.3"}) standing.NoteFault(address, now);
    standing.NoteProved("bob", "10.0.4.9", now);  // a proved block keeps its other addresses' standing

    const auto during = now + std::chrono::milliseconds(500);
    const struct {
        const char* user;
        const char* address;
        Rank rank;
    } cases[] = {
        {"ann", "10.0.1.1", Rank::Penalised}, {"bob", "10.0.1.1", Rank::Penalised},
        {"ann", "10.0.1.2", Rank::ProvedBlock}, {"ann", "10.0.2.1", Rank::Penalised},
        {"ann", "10.0.2.9", Rank::Unknown},   {"ann", "10.0.3.9", Rank::Failed},  // did nothing wrong itself
        {"ann", "10.0.4.1", Rank::Penalised}, {"ann", "10.0.4.8", Rank::ProvedBlock},
        {"bob", "10.0.4.9", Rank::ProvedUser}, {"ann", "10.0.5.1", Rank::Failed},
        {"ann", "10.0.9.9", Rank::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(standing.Of(c.user, c.address, during), c.rank) << c.user << " at " << c.address;
    EXPECT_LT(Rank::Penalised, Rank::Failed);

    const auto after = now + std::chrono::seconds(1);
    EXPECT_EQ(standing.Of("ann", "10.0.1.1", after), Rank::ProvedUser);
    EXPECT_EQ(standing.Of("10.0.3.9", after), Rank::Unknown);
    standing.Forget();
    EXPECT_EQ(standing.Of("10.0.2.1", during), Rank::Unknown);
}

// The checks of a penalised address wait behind every other, its known
// user's included.
TEST(CheckTurns, PenalisedSourcesGoLast) {
    TzStanding standing;
    TzCheckTurns turns(standing);
    const auto now = Clock::now();
    standing.NoteFailed("10.0.3.1", now);
    standing.NoteProved("ann", "10.0.1.1", now);
    standing.NoteFault("10.0.1.1", now);
    EXPECT_EQ(Order(turns, {{"10.0.1.1", true}, {"10.0.3.1", false}, {"10.0.2.1", false}}, now),
              (std::vector<std::string>{"10.0.2.1", "10.0.3.1", "10.0.1.1"}));
}

// The failures of an address lower it only for those who proved nothing
// there: a proved pair keeps its rank beside any number of failures of
// other names (or of no name), and beside a few of its own user's; once
// kPairFailures of those came, it stands as its address does until it
// proves again. Its own failures are forgotten in time like any other.
TEST(Standing, AProvedPairKeepsItsRankBesideFailuresAtItsAddress) {
    TzStanding standing;
    const auto now = Clock::now();
    standing.NoteProved("ann", "10.0.1.1", now);
    standing.NoteProved("bob", "10.0.1.1", now);
    standing.NoteFailed("10.0.1.1", now);  // a name no record has
    for (int i = 0; i < 20; ++i) standing.NoteFailed("carl", "10.0.1.1", now);
    for (std::size_t i = 1; i < TzStanding::kPairFailures; ++i) standing.NoteFailed("Ann", "10.0.1.1", now);
    for (std::size_t i = 0; i < TzStanding::kPairFailures; ++i) standing.NoteFailed("bob", "10.0.1.1", now);
    const struct {
        const char* user;
        Rank rank;
    } cases[] = {
        {"ann", Rank::ProvedUser}, {"bob", Rank::Failed}, {"carl", Rank::Failed}, {"", Rank::Failed},
    };
    for (const auto& c : cases) EXPECT_EQ(standing.Of(c.user, "10.0.1.1", now), c.rank) << c.user;
    EXPECT_EQ(standing.Of("10.0.1.1", now), Rank::Failed);

    const auto later = now + TzStanding::kFailureMemory;
    EXPECT_EQ(standing.Of("bob", "10.0.1.1", later), Rank::ProvedUser);
    standing.NoteFailed("bob", "10.0.1.1", now);
    EXPECT_EQ(standing.Of("bob", "10.0.1.1", now), Rank::Failed);
    standing.NoteProved("BOB", "10.0.1.1", now);
    EXPECT_EQ(standing.Of("bob", "10.0.1.1", now), Rank::ProvedUser);
    standing.NoteFailed("bob", "10.0.1.1", now);
    EXPECT_EQ(standing.Of("bob", "10.0.1.1", now), Rank::ProvedUser);
}

// One user proving from ever new addresses keeps only its share of the
// proofs, its latest: the other users' proofs stay.
TEST(Standing, OneUserProvingFromManyAddressesKeepsOnlyItsShareOfTheProofs) {
    TzStanding standing;
    const auto now = Clock::now();
    standing.NoteProved("bob", "10.0.9.1", now);
    const auto address = [](std::size_t i) { return "10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1); };
    for (std::size_t i = 0; i < TzStanding::kMaxKept; ++i)
        standing.NoteProved(i % 2 ? "ann" : "ANN", address(i), now + std::chrono::seconds(i + 1));
    EXPECT_TRUE(standing.Proved("bob", "10.0.9.1"));
    EXPECT_EQ(standing.Of("10.0.9.1", now), Rank::ProvedAddress);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < TzStanding::kMaxKept; ++i) kept += standing.Proved("ann", address(i)) ? 1 : 0;
    EXPECT_EQ(kept, TzStanding::kPairsPerUser);
    EXPECT_TRUE(standing.Proved("ann", address(TzStanding::kMaxKept - 1)));
    EXPECT_FALSE(standing.Proved("ann", address(TzStanding::kMaxKept - 1 - TzStanding::kPairsPerUser)));
    EXPECT_EQ(standing.Of(address(0), now), Rank::Unknown);  // gone with what its address and block counted
}

// A known check goes by its user's proof at the source: first, beside the
// failures of other names there, which put that source's other checks last.
TEST(CheckTurns, AProvedUsersCheckGoesFirstFromAnAddressWithOthersFailures) {
    TzStanding standing;
    TzCheckTurns turns(standing);
    const auto now = Clock::now();
    standing.NoteProved("ann", "10.0.1.1", now);
    standing.NoteFailed("carl", "10.0.1.1", now);
    const auto other = turns.Join("10.0.1.1", false, now, "carl");
    const auto clean = turns.Join("10.0.2.1", false, now, "dan");
    const auto ann = turns.Join("10.0.1.1", true, now, "ann");
    std::vector<TzCheckTurns::Ticket> order;
    while (const TzCheckTurns::Ticket next = turns.Next(now)) {
        order.push_back(next);
        turns.Leave(next, true);
    }
    EXPECT_EQ(order, (std::vector<TzCheckTurns::Ticket>{ann, clean, other}));
}

// One user's known checks, from all its sources and however its name is
// written, have only a few waiting in their turns: the rest wait behind
// every other check, a failed source's included, so that a runaway account
// never keeps the others from their turns.
TEST(CheckTurns, AUsersKnownChecksBeyondItsShareGoLast) {
    TzStanding standing;
    TzCheckTurns turns(standing);
    const auto now = Clock::now();
    standing.NoteProved("ann", "10.0.1.1", now);
    standing.NoteProved("ann", "10.0.2.1", now);
    standing.NoteFailed("10.0.9.1", now);
    std::vector<TzCheckTurns::Ticket> ann;
    for (unsigned i = 0; i <= TzCheckTurns::kMaxKnownPerUser; ++i)
        ann.push_back(turns.Join(i % 2 ? "10.0.1.1" : "10.0.2.1", true, now, i % 2 ? "ann" : "ANN"));
    const auto failed = turns.Join("10.0.9.1", false, now, "carl");
    std::vector<TzCheckTurns::Ticket> order;
    while (const TzCheckTurns::Ticket next = turns.Next(now)) {
        order.push_back(next);
        turns.Leave(next, true);
    }
    ASSERT_EQ(order.size(), ann.size() + 1);
    EXPECT_EQ(order[order.size() - 2], failed);
    EXPECT_EQ(order.back(), ann.back());
    EXPECT_EQ(turns.Waiting(), 0u);
}

// Once many of one user's known checks were let in within a short time, its
// next ones wait behind all others until that time has passed: a runaway
// account's logons, however few wait at once, do not keep a newcomer from
// its turn.
TEST(CheckTurns, AUsersKnownChecksLetInTooOftenGoLastForAWhile) {
    TzStanding standing;
    TzCheckTurns turns(standing);
    const auto now = Clock::now();
    standing.NoteProved("ann", "10.0.1.1", now);
    for (unsigned i = 0; i < TzCheckTurns::kMaxServedPerUser; ++i) {
        const auto ticket = turns.Join("10.0.1.1", true, now, "ann");
        ASSERT_EQ(turns.Next(now), ticket);
        turns.Leave(ticket, true, now);
    }
    const auto ann = turns.Join("10.0.1.1", true, now, "ann");
    const auto newcomer = turns.Join("10.0.2.1", false, now, "bob");
    EXPECT_EQ(turns.Next(now), newcomer);
    turns.Leave(newcomer, true, now);
    turns.Leave(ann, false, now);
    const auto later = now + TzCheckTurns::kServedWindow;
    const auto again = turns.Join("10.0.1.1", true, later, "ann");
    const auto other = turns.Join("10.0.2.1", false, later, "bob");
    EXPECT_EQ(turns.Next(later), again);
    turns.Leave(again, true, later);
    turns.Leave(other, false, later);
    EXPECT_EQ(turns.Waiting(), 0u);
}

// A block under penalty keeps out its addresses that faulted or failed; one
// that did nothing wrong may connect, behind all but the faulting ones.
TEST(Standing, ABlockPenaltyKeepsOutOnlyItsAddressesThatDidWrong) {
    TzStanding standing;
    const auto now = Clock::now();
    for (const char* address : {"10.0.2.2", "10.0.2.3", "10.0.2.4"}) {
        standing.NoteFailed(address, now);
        standing.NoteFault(address, now);
    }
    standing.NoteFailed("10.0.2.5", now);  // a wrong token, no fault
    standing.NoteFault("10.0.2.6", now - std::chrono::minutes(1));  // its own penalty passed
    const auto during = now + std::chrono::milliseconds(500);
    EXPECT_EQ(standing.Of("10.0.2.2", during), Rank::Penalised);
    EXPECT_EQ(standing.Of("10.0.2.5", during), Rank::Penalised);
    EXPECT_EQ(standing.Of("10.0.2.6", during), Rank::Penalised);
    EXPECT_EQ(standing.Of("ann", "10.0.2.1", during), Rank::Failed);

    // Her check goes behind a block never seen, ahead of the faulting ones.
    TzCheckTurns turns(standing);
    EXPECT_EQ(Order(turns, {{"10.0.2.3", false}, {"10.0.2.1", false}, {"10.0.9.1", false}}, during),
              (std::vector<std::string>{"10.0.9.1", "10.0.2.1", "10.0.2.3"}));
    // Once she proved, the block's penalty is over for its other clean
    // addresses; the faulting ones wait out their own.
    standing.NoteProved("ann", "10.0.2.1", during);
    EXPECT_EQ(standing.Of("ann", "10.0.2.1", during), Rank::ProvedUser);
    EXPECT_EQ(standing.Of("10.0.2.9", during), Rank::ProvedBlock);
    EXPECT_EQ(standing.Of("10.0.2.2", during), Rank::Penalised);
}

// The network blocks take turns before their sources, a few checks each: a
// crowd of many addresses of one block, each with a check, delays a check
// of another block by a few of its checks, not by one of each address.
TEST(CheckTurns, BlocksTakeTurnsBeforeTheirSources) {
    TzStanding standing;
    TzCheckTurns turns(standing);
    const auto now = Clock::now();
    std::vector<std::pair<std::string, bool>> checks;
    for (unsigned i = 1; i <= TzCheckTurns::kMaxWaitingPerBlock; ++i) checks.push_back({"10.0.1." + std::to_string(i), false});
    checks.push_back({"10.0.2.1", false});
    checks.push_back({"10.0.3.1", false});
    const std::vector<std::string> order = Order(turns, checks, now);
    ASSERT_EQ(order.size(), checks.size());
    const unsigned turn = TzCheckTurns::kTurnsPerBlock;
    ASSERT_LT(turn + 2, TzCheckTurns::kMaxWaitingPerBlock);
    EXPECT_EQ(order[turn - 1], "10.0.1." + std::to_string(turn));
    EXPECT_EQ(order[turn], "10.0.2.1");
    EXPECT_EQ(order[turn + 1], "10.0.3.1");
    EXPECT_EQ(order[turn + 2], "10.0.1." + std::to_string(turn + 1));
}

// A check beyond its source's share takes a place of the share as one frees,
// in its source's turns: it is not left behind every later check.
TEST(CheckTurns, ChecksBeyondAShareTakeItsPlacesAsTheyFree) {
    TzStanding standing;
    TzCheckTurns turns(standing);
    const auto now = Clock::now();
    standing.NoteFailed("10.0.9.1", now);
    std::vector<std::pair<std::string, bool>> checks(TzCheckTurns::kMaxWaitingPerSource + 1, {"10.0.1.1", false});
    checks.push_back({"10.0.9.1", false});
    std::vector<std::string> expected(TzCheckTurns::kMaxWaitingPerSource + 1, "10.0.1.1");
    expected.push_back("10.0.9.1");
    EXPECT_EQ(Order(turns, checks, now), expected);
    EXPECT_EQ(turns.Waiting(), 0u);
}
