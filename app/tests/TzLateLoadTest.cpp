// The late load: real threads, the stand-in user-interface queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "tz/core/TzLateLoad.h"
#include "tz/platform/UiQueue.h"

namespace {

using namespace std::chrono_literals;

// A read step that ends when the test lets it, with the result given then.
class HeldRead {
public:
    TzLateLoad::Read operator()() { return m_result.get_future().get(); }
    void Release(TzLateLoad::Read result) { m_result.set_value(result); }

private:
    std::promise<TzLateLoad::Read> m_result;
};

// Handles the queued messages until `done` or the time is up; whether done.
template <class Done>
bool PumpUntil(TzUiQueue& queue, Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        queue.Pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
}

struct Counts {
    std::atomic<int> finished{0};
    std::atomic<int> reported{0};
};

TzLateLoad::Steps StepsOf(HeldRead& read, Counts& counts, bool finishLoads) {
    return {.read = [&read] { return read(); },
            .finish =
                [&counts, finishLoads] {
                    ++counts.finished;
                    return finishLoads;
                },
            .report = [&counts] { ++counts.reported; }};
}

}  // namespace

// A thread that needs what loads waits until the read has ended, however
// long it takes; the end reaches the user-interface thread, which reports
// nothing for a load that succeeded.
TEST(TzLateLoad, OtherThreadsWaitForTheReadToEnd) {
    TzUiQueue queue;
    HeldRead read;
    Counts counts;
    TzLateLoad load(StepsOf(read, counts, true));
    load.Start();
    std::atomic<bool> through{false};
    std::thread waiter([&] {
        load.Wait();
        through = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(through) << "a waiter went on before the read ended";
    read.Release(TzLateLoad::Read::kLoaded);
    waiter.join();
    EXPECT_TRUE(through);
    EXPECT_TRUE(load.Loaded());
    PumpUntil(queue, [] { return false; }, 50ms);  // the load's end reaches this thread
    EXPECT_EQ(counts.finished, 0);
    EXPECT_EQ(counts.reported, 0);
}

// What the read leaves to the user-interface thread: that thread finishes it
// when it waits itself (other waiters are let go then), or when the end
// reaches it; a failure is reported there once.
TEST(TzLateLoad, TheUserInterfaceThreadFinishesAndReportsOnce) {
    struct Case {
        const char* name;
        TzLateLoad::Read read;
        bool finishLoads;
        bool waitOnUiThread;
        int finished, reported;
        bool loaded;
    };
    const Case cases[] = {
        {"finished by the posted end", TzLateLoad::Read::kUnfinished, true, false, 1, 0, true},
        {"finished by a wait", TzLateLoad::Read::kUnfinished, true, true, 1, 0, true},
        {"finish fails", TzLateLoad::Read::kUnfinished, false, false, 1, 1, false},
        {"read fails", TzLateLoad::Read::kFailed, false, true, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TzUiQueue queue;
        HeldRead read;
        Counts counts;
        TzLateLoad load(StepsOf(read, counts, c.finishLoads));
        load.Start();
        std::atomic<bool> through{false};
        std::thread waiter([&] {
            load.Wait();
            through = true;
        });
        read.Release(c.read);
        if (c.read == TzLateLoad::Read::kUnfinished) {
            std::this_thread::sleep_for(30ms);
            EXPECT_FALSE(through) << "a waiter went on before the load was finished";
        }
        if (c.waitOnUiThread) load.Wait();
        EXPECT_TRUE(PumpUntil(
            queue, [&] { return through && counts.finished + counts.reported == c.finished + c.reported; }, 5000ms));
        PumpUntil(queue, [] { return false; }, 20ms);  // nothing more comes
        waiter.join();
        EXPECT_EQ(counts.finished, c.finished);
        EXPECT_EQ(counts.reported, c.reported);
        EXPECT_EQ(load.Loaded(), c.loaded);
    }
}
