// The server's memory budget: its pass, which lets one logged-on connection
// at a time complete a record it began past half the budget, goes in turn,
// and a holder whose record comes too slowly gives it on.
#include "tz/net/TzServerBudget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using tz::net::TzBudgetAccount;
using tz::net::TzServerBudget;

namespace {

constexpr std::size_t kLimit = 4 * TzServerBudget::kMiB;

}  // namespace

// Turns of a millisecond: whenever another asks, the holder's turn is up
// once a few milliseconds have passed, and what came in since it began
// decides.
TEST(ServerBudget, AHolderWhoseRecordComesTooSlowlyGivesThePassToTheNextInLine) {
    auto budget = std::make_shared<TzServerBudget>(kLimit, std::chrono::milliseconds(1));
    TzBudgetAccount a(budget), b(budget), c(budget);
    auto aTurn = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    EXPECT_TRUE(a.TakePass());
    // Nothing came in within its turn: the one that asks has it, and the
    // holder, asking again, waits at the end of the line.
    aTurn();
    EXPECT_TRUE(b.TakePass());
    b.Received(TzServerBudget::kPassPace);
    EXPECT_FALSE(a.TakePass());
    // A holder whose record comes at the pace keeps it for another turn.
    b.Received(TzServerBudget::kPassPace);
    aTurn();
    EXPECT_FALSE(c.TakePass());
    EXPECT_TRUE(b.HasPass());
    // Then too slowly: the first in line has it.
    b.Received(TzServerBudget::kPassPace / 2);
    aTurn();
    EXPECT_FALSE(c.TakePass());
    EXPECT_TRUE(a.HasPass());
    EXPECT_FALSE(b.TakePass());
    // Its record complete (or, with nothing come in, its turn up), it goes
    // to the next in line, in the order they came to it.
    a.DropPass();
    EXPECT_TRUE(c.HasPass());
    c.DropPass();
    EXPECT_TRUE(b.HasPass());
}

// Turns longer than the test: the order alone decides.
TEST(ServerBudget, ThePassGoesInTheOrderAskedAndAnAccountThatGoesLeavesTheLine) {
    auto budget = std::make_shared<TzServerBudget>(kLimit, std::chrono::hours(1));
    TzBudgetAccount a(budget);
    auto b = std::make_optional<TzBudgetAccount>(budget);
    auto c = std::make_optional<TzBudgetAccount>(budget);
    TzBudgetAccount d(budget);
    EXPECT_TRUE(a.TakePass());
    EXPECT_FALSE(b->TakePass());
    EXPECT_FALSE(c->TakePass());
    EXPECT_FALSE(d.TakePass());
    // However slowly its record comes, the holder keeps it within its turn.
    EXPECT_FALSE(b->TakePass());
    EXPECT_TRUE(a.HasPass());
    // One in line goes: it is passed over.
    c.reset();
    a.DropPass();
    EXPECT_TRUE(b->HasPass());
    // The holder goes: the next has the pass.
    b.reset();
    EXPECT_TRUE(d.HasPass());
    // One that completed its record before its turn leaves the line.
    EXPECT_FALSE(a.TakePass());
    a.DropPass();
    d.DropPass();
    EXPECT_FALSE(a.HasPass());
    EXPECT_FALSE(d.HasPass());
    EXPECT_TRUE(a.TakePass());
}

// The servers of the process share one budget: what one holds counts
// against the others, the latest server's setting is the limit, and a new
// budget is made only once none is in use.
TEST(ServerBudget, TheServersOfTheProcessShareOneBudget) {
    auto node = TzServerBudget::ForProcess(kLimit);
    auto chat = TzServerBudget::ForProcess(2 * kLimit);
    ASSERT_EQ(node, chat);
    EXPECT_EQ(node->Limit(), 2 * kLimit);
    {
        TzBudgetAccount atNode(node), atChat(chat);
        atNode.Add(TzBudgetAccount::Output, kLimit);
        EXPECT_FALSE(chat->Full());
        atChat.Add(TzBudgetAccount::Output, kLimit);
        EXPECT_TRUE(node->Full());
    }
    EXPECT_EQ(node->Held(), 0u);
    node.reset();
    chat.reset();
    EXPECT_EQ(TzServerBudget::ForProcess(kLimit)->Limit(), kLimit);
}

// A session's task that outlives its connection counts towards the limit,
// but its part is the same for every connection and is not weighed
// against a connection's share: a connection with nothing else held may
// still grow while the server is tight.
TEST(ServerBudget, ASessionsPartCountsTowardsTheLimitButNotAgainstTheShare) {
    auto budget = std::make_shared<TzServerBudget>(kLimit, std::chrono::hours(1));
    TzBudgetAccount ending(budget), other(budget);
    ending.Add(TzBudgetAccount::Session, kLimit / 2);
    EXPECT_TRUE(budget->Tight());
    EXPECT_TRUE(ending.MayGrow());
    other.Add(TzBudgetAccount::Output, kLimit / 2);
    EXPECT_TRUE(budget->Full());
    EXPECT_FALSE(other.MayGrow());
    ending.Remove(TzBudgetAccount::Session, kLimit / 2);
    EXPECT_FALSE(budget->Full());
}
