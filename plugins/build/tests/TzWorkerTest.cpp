#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "ScriptedAnswerer.h"
#include "TzWorker.h"

namespace {

// A gate a worker waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int waiting = 0;
    void Wait() {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void WaitForArrival() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return waiting > 0; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// The worker of these tests: counts units until the limit or the stop; a
// unit may call the hook.
struct Counting {
    static inline std::atomic<int> units{0};
    static inline int limit = 0;
    static inline std::function<void(int)> hook;
    static inline std::atomic<int32_t> seenState{-1};
    static inline std::atomic<int> answer{0};

    static void Reset(int n, std::function<void(int)> h = {}) {
        units = 0;
        limit = n;
        hook = std::move(h);
        seenState = -1;
        answer = 0;
    }
    static int Run(TzWork& work) {
        seenState = work.Block().State();
        for (int i = 0; limit < 0 || i < limit; ++i) {
            if (work.Stopped()) return -2;
            if (hook) hook(i);
            ++units;
        }
        return 0;
    }
    static int AskOnce(TzWork& work) {
        seenState = work.Block().State();
        answer = work.Ask("Continue?", MB_OKCANCEL);
        return work.Stopped() ? -2 : 0;
    }
};

TEST(WorkerBlock, StateWordTransitions) {
    TzWorkerBlock block;
    struct Step {
        const char* what;
        std::function<bool(TzWorkerBlock&)> op;
        bool result;
        int32_t after;
    } steps[] = {
        {"stop while idle", [](TzWorkerBlock& b) { return b.RequestStop(); }, false, 0},
        {"claim", [](TzWorkerBlock& b) { return b.Claim(); }, true, 2},
        {"second claim refused", [](TzWorkerBlock& b) { return b.Claim(); }, false, 2},
        {"stop", [](TzWorkerBlock& b) { return b.RequestStop(); }, true, 1},
        {"claim while stopping refused", [](TzWorkerBlock& b) { return b.Claim(); }, false, 1},
        {"release", [](TzWorkerBlock& b) { b.Release(); return true; }, true, 0},
        {"claim again", [](TzWorkerBlock& b) { return b.Claim(); }, true, 2},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.op(block), s.result) << s.what;
        EXPECT_EQ(block.State(), s.after) << s.what;
    }
}

TEST(WorkerBlock, OnlyOneOfRacingClaimsWins) {
    TzWorkerBlock block;
    std::atomic<int> wins{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (block.Claim()) ++wins;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wins.load(), 1);
}

TEST(Worker, WithoutDialogGoesZeroTwoZero) {
    TzWorkers workers;
    TzWorkerBlock block;
    Counting::Reset(3);
    ASSERT_TRUE(block.Claim());
    auto run = workers.Start(block, &Counting::Run);
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->WaitForEnd(60000));
    EXPECT_EQ(Counting::seenState.load(), TZ_WORKER_RUNNING);
    EXPECT_EQ(Counting::units.load(), 3);
    EXPECT_EQ(run->Result(), 0);
    EXPECT_EQ(block.State(), TZ_WORKER_IDLE);
    EXPECT_FALSE(run->RequestStop()) << "an ended worker is not active";
    workers.JoinAll();
    EXPECT_EQ(workers.Count(), 0u);
}

TEST(Worker, StopLeavesWithinOneUnit) {
    TzWorkers workers;
    TzWorkerBlock block;
    Gate gate;
    Counting::Reset(-1, [&](int i) {
        if (i == 2) gate.Wait();
    });
    ASSERT_TRUE(block.Claim());
    auto run = workers.Start(block, &Counting::Run);
    gate.WaitForArrival();
    EXPECT_TRUE(run->RequestStop());
    EXPECT_EQ(block.State(), TZ_WORKER_STOP);
    EXPECT_FALSE(block.Claim()) << "no start while the worker stops";
    gate.Open();
    ASSERT_TRUE(run->WaitForEnd(60000));
    EXPECT_EQ(Counting::units.load(), 3) << "the unit under way ends, no further one starts";
    EXPECT_EQ(run->Result(), -2);
    EXPECT_EQ(block.State(), TZ_WORKER_IDLE);
}

TEST(Worker, StoppedBeforeItBeganDoesNoWork) {
    TzWorkers workers;
    TzWorkerBlock block;
    Counting::Reset(5);
    ASSERT_TRUE(block.Claim());
    ASSERT_TRUE(block.RequestStop());
    auto run = workers.Start(block, &Counting::Run);
    ASSERT_TRUE(run->WaitForEnd(60000));
    EXPECT_EQ(Counting::units.load(), 0);
    EXPECT_EQ(run->Result(), -1);
    EXPECT_EQ(block.State(), TZ_WORKER_IDLE);
}

// A worker that does not end within the stop's wait keeps its thread object
// (listed, never deleted) until it has ended.
TEST(Worker, NotEndedAtTheTimeOutKeepsItsThreadUntilItEnds) {
    TzWorkers workers;
    TzWorkerBlock block;
    Gate gate;
    Counting::Reset(-1, [&](int) { gate.Wait(); });
    ASSERT_TRUE(block.Claim());
    auto run = workers.Start(block, &Counting::Run);
    gate.WaitForArrival();
    ASSERT_TRUE(run->RequestStop());
    EXPECT_FALSE(run->WaitForEnd(0));
    run.reset();  // the owner lets go, as a dialog after the time-out
    EXPECT_EQ(workers.Count(), 1u);
    gate.Open();
    workers.JoinAll();
    EXPECT_EQ(workers.Count(), 0u);
    EXPECT_EQ(block.State(), TZ_WORKER_IDLE);
}

TEST(Worker, ThreadThatCannotStartLeavesTheClaimToTheCaller) {
    TzWorkers workers;
    TzWorkerBlock block;
    ASSERT_TRUE(block.Claim());
    workers.FailNextStart();
    EXPECT_EQ(workers.Start(block, &Counting::Run), nullptr);
    EXPECT_EQ(block.State(), TZ_WORKER_RUNNING);
    EXPECT_EQ(workers.Count(), 0u);
}

TEST(Worker, QuestionsAreAnsweredByTheBoxUntilTheStopThenCancel) {
    TzWorkers workers;
    TzWorkerBlock block;
    {
        TzScriptedAnswerer boxes;
        boxes.Answer(IDOK);
        Counting::Reset(0);
        ASSERT_TRUE(block.Claim());
        auto run = workers.Start(block, &Counting::AskOnce);
        ASSERT_TRUE(run->WaitForEnd(60000));
        EXPECT_EQ(Counting::answer.load(), IDOK);
        ASSERT_EQ(boxes.Texts().size(), 1u);
    }
    // The stop comes while the question is open: the box's answer is
    // dropped for Cancel.
    struct PendingBox : TzMessageBoxHandler {
        TzWorkerBlock* block;
        Gate shown;
        int Show(const std::string&, const std::string&, unsigned) override {
            shown.Open();
            block->WaitWhile(TZ_WORKER_RUNNING);
            return IDOK;
        }
    } pending;
    pending.block = &block;
    TzMessageBoxHandler* previous = TzSetMessageBoxHandler(&pending);
    Counting::Reset(0);
    ASSERT_TRUE(block.Claim());
    auto run = workers.Start(block, &Counting::AskOnce);
    {
        std::unique_lock lock(pending.shown.mutex);
        pending.shown.changed.wait(lock, [&] { return pending.shown.open; });
    }
    ASSERT_TRUE(run->RequestStop());
    ASSERT_TRUE(run->WaitForEnd(60000));
    TzSetMessageBoxHandler(previous);
    EXPECT_EQ(Counting::answer.load(), IDCANCEL);
    EXPECT_EQ(run->Result(), -2);

    // Asked after the stop: Cancel without a box.
    TzScriptedAnswerer none;
    TzWorkerBlock stopped;
    ASSERT_TRUE(stopped.Claim());
    ASSERT_TRUE(stopped.RequestStop());
    TzWork work(stopped);
    EXPECT_EQ(work.Ask("Go on?", MB_YESNO), IDCANCEL);
    EXPECT_TRUE(none.Texts().empty());
}

TEST(Worker, FiveHundredStartStopCycles) {
    TzWorkers workers;
    TzWorkerBlock block;
    Counting::Reset(-1);
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(block.Claim()) << i;
        auto run = workers.Start(block, &Counting::Run);
        ASSERT_TRUE(run) << i;
        run->RequestStop();  // false when it could not even begin
        ASSERT_TRUE(run->WaitForEnd(60000)) << i;
        ASSERT_EQ(block.State(), TZ_WORKER_IDLE) << i;
    }
    workers.JoinAll();
    EXPECT_EQ(workers.Count(), 0u);
}

}  // namespace
