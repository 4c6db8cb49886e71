// A load that runs on a thread of its own while the program goes on starting,
// so that the first window does not wait for it. Whoever needs what it loads
// calls Wait first and then finds it whole.
//
// A load has up to three steps: `read` on the load's thread (it may leave
// the rest to `finish`, for work that belongs to the user-interface thread),
// `finish` on the user-interface thread, and `report` on that thread once
// when the load failed. The user-interface thread is the one that calls
// Start; it runs `finish` and `report` when the load's end reaches it as a
// posted message, or runs `finish` at once when it is the thread that waits.
// Other threads that wait are let go once `finish` has run.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "tz/platform/UiQueue.h"

class TzLateLoad final : public TzUiTarget {
public:
    enum class Read { kLoaded, kFailed, kUnfinished };
    struct Steps {
        std::function<Read()> read;
        std::function<bool()> finish;  // true when the load is whole
        std::function<void()> report;
    };

    explicit TzLateLoad(Steps steps);
    // Waits for the load's thread to end; what is still to be finished or
    // reported is dropped.
    ~TzLateLoad() override;
    TzLateLoad(const TzLateLoad&) = delete;
    TzLateLoad& operator=(const TzLateLoad&) = delete;

    // Begins the load on its own thread; called once, on the user-interface
    // thread.
    void Start();
    // Returns once the load has ended whole (or failed). On the
    // user-interface thread it runs `finish` when that is due; called from
    // within `finish` it returns at once.
    void Wait();
    // After Wait: whether the load succeeded.
    bool Loaded();

    // The load's end on the user-interface thread: finishes it when due and
    // reports a failure, once.
    void OnMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

private:
    enum class State { kRunning, kUnfinished, kFinishing, kDone };

    void Run();

    Steps m_steps;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::kRunning;
    bool m_loaded = false;
    bool m_reported = false;
    std::thread::id m_uiThread;
    std::thread m_thread;
};
