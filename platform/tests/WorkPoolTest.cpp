#include "tz/platform/WorkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tz::TzWorkPool;
using tz::TzWorkTicket;

// Each part done once, on the caller and at most the pool's threads: many
// parts and few threads, one part, pools without threads and with one.
TEST(WorkPool, SplitDoesEveryPartOnceOnTheCallerAndThePoolsThreads) {
    struct Case {
        unsigned limit;
        std::size_t parts;
    };
    for (const Case c : {Case{0, 50}, Case{1, 1}, Case{1, 50}, Case{3, 2}, Case{3, 50}}) {
        TzWorkPool pool(c.limit);
        ASSERT_LE(pool.Threads(), c.limit);
        std::vector<int> done(c.parts, 0);
        std::mutex mutex;
        for (int round = 0; round < 3; ++round) {
            std::set<std::thread::id> threads;
            pool.Split(c.parts, [&](std::size_t part) {
                ++done[part];
                std::this_thread::sleep_for(200us);
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            });
            EXPECT_LE(threads.size(), std::min<std::size_t>(pool.Threads() + 1, c.parts)) << c.limit << " " << c.parts;
            if (pool.Threads() == 0 || c.parts == 1) EXPECT_EQ(threads, std::set{std::this_thread::get_id()});
        }
        EXPECT_EQ(done, std::vector<int>(c.parts, 3)) << c.limit << " " << c.parts;
    }
    // Parts long enough that the pool's threads take some.
    TzWorkPool pool(3);
    if (pool.Threads() == 0) return;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    pool.Split(40, [&](std::size_t) {
        std::this_thread::sleep_for(2ms);
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_GT(threads.size(), 1u);
}

// Work split inside a part, and posted work waited for there, on a pool
// whose threads are all busy: what no thread is free for is done by the
// thread that waits, so nothing waits for ever.
TEST(WorkPool, NestedUseOfABusyPoolEnds) {
    TzWorkPool pool(2);
    std::atomic<int> inner{0}, posted{0};
    pool.Split(6, [&](std::size_t) {
        pool.Split(5, [&](std::size_t) {
            std::this_thread::sleep_for(100us);
            ++inner;
        });
        TzWorkTicket ticket = pool.Post([&](unsigned) {
            pool.Split(3, [&](std::size_t) { ++inner; });
            ++posted;
        });
        ticket.Wait();
    });
    EXPECT_EQ(inner, 6 * 8);
    EXPECT_EQ(posted, 6);
}

// A failing part does not stop the others: the failure is raised once all
// have ended, that of the lowest part when several fail; posted work's
// failure is raised by Wait, whichever thread did it.
TEST(WorkPool, FailuresAreRaisedInTheCallerAfterAllPartsEnd) {
    for (const unsigned limit : {0u, 3u}) {
        TzWorkPool pool(limit);
        std::atomic<int> ended{0};
        try {
            pool.Split(8, [&](std::size_t part) {
                std::this_thread::sleep_for(part == 5 ? 0ms : 2ms);
                if (part == 2 || part == 5) throw std::runtime_error("part " + std::to_string(part));
                ++ended;
            });
            ADD_FAILURE() << "no failure raised";
        } catch (const std::runtime_error& failure) {
            EXPECT_STREQ(failure.what(), "part 2");
            EXPECT_EQ(ended, 6) << "raised before every part ended";
        }
        TzWorkTicket ticket = pool.Post([](unsigned) { throw std::logic_error("posted"); });
        EXPECT_THROW(ticket.Wait(), std::logic_error);
        ticket.Wait();  // raised once: the ticket is empty now
        pool.Split(3, [](std::size_t) {});  // the pool goes on
    }
}

// Posted work: done by a pool thread (numbered below Threads()) or, when
// none has begun it, by Wait on the waiting thread (numbered Threads()) or
// not at all once withdrawn; withdrawing work a thread is at waits for its
// end; a ticket that goes away withdraws its work.
TEST(WorkPool, PostedWorkIsDoneOnceOrWithdrawn) {
    {
        TzWorkPool none(0);
        int runs = 0;
        unsigned number = 99;
        TzWorkTicket done = none.Post([&](unsigned n) { ++runs, number = n; });
        TzWorkTicket withdrawn = none.Post([&](unsigned) { ++runs; });
        { TzWorkTicket dropped = none.Post([&](unsigned) { ++runs; }); }
        EXPECT_TRUE(withdrawn.Withdraw());
        done.Wait();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(number, none.Threads());
        EXPECT_FALSE(done.Withdraw()) << "nothing left to withdraw";
    }
    TzWorkPool pool(2);
    if (pool.Threads() == 0) GTEST_SKIP() << "one core: no pool threads";
    // A thread at the work: Withdraw waits for its end.
    std::atomic<bool> begun{false}, ended{false};
    unsigned number = 99;
    TzWorkTicket ticket = pool.Post([&](unsigned n) {
        number = n;
        begun = true;
        std::this_thread::sleep_for(20ms);
        ended = true;
    });
    while (!begun) std::this_thread::sleep_for(100us);
    EXPECT_FALSE(ticket.Withdraw());
    EXPECT_TRUE(ended);
    EXPECT_LT(number, pool.Threads());
    // Many handed over at once, each done once, by whichever thread.
    std::vector<std::atomic<int>> runs(200);
    std::vector<std::function<void(unsigned)>> works;
    for (std::atomic<int>& run : runs) works.push_back([&run](unsigned) { ++run; });
    std::vector<TzWorkTicket> tickets = pool.Post(std::move(works));
    ASSERT_EQ(tickets.size(), runs.size());
    for (std::size_t k = 0; k < tickets.size(); k += 2) tickets[k].Wait();
    for (std::size_t k = 1; k < tickets.size(); k += 2) {
        const bool withdrawn = tickets[k].Withdraw();
        EXPECT_EQ(runs[k], withdrawn ? 0 : 1) << k;
    }
    for (std::size_t k = 0; k < tickets.size(); k += 2) EXPECT_EQ(runs[k], 1) << k;
}

// What the scheduler tells of one thread: whether it is asleep and how
// often it has left the processor (voluntary and forced switches).
struct ThreadState {
    bool sleeping = false;
    uint64_t switches = 0;
};

// The state of each thread of the process named `name`, by thread id.
std::map<std::string, ThreadState> ThreadStates(const std::string& name) {
    std::map<std::string, ThreadState> states;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(entry.path() / "status");
        std::string line;
        bool named = false;
        ThreadState state;
        while (std::getline(status, line)) {
            const auto value = [&line] { return line.substr(line.find(':') + 1); };
            if (line.rfind("Name:", 0) == 0) named = value().find(name) != std::string::npos;
            else if (line.rfind("State:", 0) == 0) state.sleeping = value().find('S') != std::string::npos;
            else if (line.find("ctxt_switches:") != std::string::npos) state.switches += std::stoull(value());
        }
        if (named) states[entry.path().filename().string()] = state;
    }
    return states;
}

// Between pieces of work the pool's threads sleep: after a split or a
// posted work has ended, each falls asleep (a thread that spins never does)
// and then stays asleep, not waking to look for work (one that polls would
// leave the processor again and again). Judged by the scheduler's counts, not
// by time, so a busy machine that runs a thread late changes nothing.
TEST(WorkPool, IdleThreadsSleep) {
    if (!std::ifstream("/proc/thread-self/status")) GTEST_SKIP() << "no thread status";
    const std::string name = "tz pool idle";
    TzWorkPool pool(3, name);
    if (pool.Threads() == 0) GTEST_SKIP() << "one core: no pool threads";
    const auto busy = [] {
        const auto until = std::chrono::steady_clock::now() + 1ms;
        while (std::chrono::steady_clock::now() < until) {
        }
    };
    for (int round = 0; round < 6; ++round) {
        if (round % 2 == 0) {
            pool.Split(8, [&](std::size_t) { busy(); });
        } else {
            std::vector<TzWorkTicket> tickets;
            for (int k = 0; k < 4; ++k) tickets.push_back(pool.Post([&](unsigned) { busy(); }));
            for (TzWorkTicket& ticket : tickets) ticket.Wait();
        }
        // Every pool thread (each names itself once it runs), asleep.
        std::map<std::string, ThreadState> asleep = ThreadStates(name);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        const auto allAsleep = [&asleep, &pool] {
            if (asleep.size() < pool.Threads()) return false;
            for (const auto& [tid, state] : asleep)
                if (!state.sleeping) return false;
            return true;
        };
        while (!allAsleep() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            asleep = ThreadStates(name);
        }
        ASSERT_EQ(asleep.size(), pool.Threads()) << "pool threads named \"" << name << "\"";
        for (const auto& [tid, state] : asleep) EXPECT_TRUE(state.sleeping) << "thread " << tid << " never slept after round " << round;
        std::this_thread::sleep_for(50ms);
        for (const auto& [tid, state] : ThreadStates(name)) {
            const auto before = asleep.find(tid);
            if (before == asleep.end()) continue;
            EXPECT_LE(state.switches - before->second.switches, 1u) << "thread " << tid << " woke after round " << round;
        }
    }
}

}  // namespace
