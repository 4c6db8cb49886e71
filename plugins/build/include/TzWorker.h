// The worker side of an analysis task: the control block that a dialog's
// thread and its worker share, the progress sink through which a worker
// reports, what a worker procedure sees while it runs (TzWork), and the
// plug-in's worker threads.
//
// The block's state word is the only signal between the two sides:
//   0 idle, 2 running, 1 stop requested.
// A start claims the word (0 -> 2, compare-exchange), so of two starts that
// race only one wins; nothing else sets it to 2. A stop turns 2 into 1; the
// worker sets 0 as it ends, stopped or not. Workers are never suspended:
// they poll the word between units of work and leave when it is 1.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "tz/platform/MessageBox.h"

inline constexpr int32_t TZ_WORKER_IDLE = 0;
inline constexpr int32_t TZ_WORKER_STOP = 1;
inline constexpr int32_t TZ_WORKER_RUNNING = 2;

// Bit of the options word: ask before starting, show the result.
inline constexpr uint32_t TZ_WORK_INTERACTIVE = 0x1000000;

// Where a worker's progress goes: the dialog of its task, or nowhere. Every
// call returns at once (the dialog's thread applies it later) and is safe
// from any thread; once the dialog has let the worker go, calls do nothing.
class TzProgressSink {
public:
    virtual ~TzProgressSink() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    // One line of a dialog with several (by its control id); a dialog with
    // one line shows the text as its status.
    virtual void SetLine(int control, const std::string& text) {
        (void)control;
        SetStatus(text);
    }
    virtual void SetPercent(int percent) = 0;
    virtual void Show() = 0;   // shows the dialog and gives it the focus
    virtual void Close() = 0;  // asks the dialog to close (as its close box)
};

class TzWorkerBlock {
public:
    int32_t State() const { return m_state.load(); }
    bool IsStopRequested() const { return m_state.load() == TZ_WORKER_STOP; }

    // 0 -> 2; false (nothing changed) when the word is not 0.
    bool Claim();
    // 2 -> 1; false when the word is not 2.
    bool RequestStop();
    // Back to 0: the worker's end, or a start that failed after its claim.
    void Release();
    // Blocks while the state word equals value.
    void WaitWhile(int32_t value) const { m_state.wait(value); }

    // The sink the next worker takes; null: no dialog.
    void SetSink(std::shared_ptr<TzProgressSink> sink);
    std::shared_ptr<TzProgressSink> Sink() const;

    // The caller's type word and text (index kinds); copied, never shared.
    void SetOptions(uint32_t options) { m_options.store(options); }
    uint32_t Options() const { return m_options.load(); }
    void SetText(const std::string& text);
    std::string Text() const;

private:
    void Store(int32_t value);

    std::atomic<int32_t> m_state{TZ_WORKER_IDLE};
    std::atomic<uint32_t> m_options{0};
    mutable std::mutex m_mutex;
    std::shared_ptr<TzProgressSink> m_sink;
    std::string m_text;
};

// What a worker procedure sees: its block, the sink it took when it began,
// and the prompter for its questions.
class TzWork {
public:
    explicit TzWork(TzWorkerBlock& block);

    TzWorkerBlock& Block() { return m_block; }
    bool HasDialog() const { return m_sink != nullptr; }

    // Between units of work: yields, then true when the stop was requested.
    bool Stopped() const;

    // Progress, only with a dialog and only while no stop was requested.
    void Caption(const std::string& caption);
    void Status(const std::string& text);
    void Percent(int percent);
    void Show();

    // A question through the message box (safe from any thread). Once a
    // stop was requested, before the box or while it was open, the answer
    // is IDCANCEL.
    int Ask(const std::string& text, unsigned style, const std::string& caption = {});

    // The sink, handed over once the procedure has returned (the worker's
    // end closes the dialog through it).
    std::shared_ptr<TzProgressSink> TakeSink();

private:
    bool Reporting() const { return m_sink && !m_block.IsStopRequested(); }

    TzWorkerBlock& m_block;
    std::shared_ptr<TzProgressSink> m_sink;
};

// A worker procedure: the work of one kind. Returns 0 when done, a negative
// value when it failed or was stopped.
using TzWorkerProc = int (*)(TzWork& work);

class TzWorkerThread;

// One worker thread's life, shared by its owner (a dialog, or nobody) and
// the plug-in's list of workers, so a worker that outlives a stop keeps its
// thread object until it ends.
class TzWorkerRun {
public:
    // True while the worker procedure runs (until it has set the word to 0).
    bool IsActive() const;
    // Waits up to timeoutMs for the procedure to end; true when it has.
    bool WaitForEnd(unsigned timeoutMs) const;
    // Under the run's lock: when the worker is still active, raises its
    // priority and turns the block's 2 into 1 (true); false when it has
    // ended or is ending.
    bool RequestStop();
    int Result() const;

private:
    friend class TzWorkerThread;
    friend class TzWorkers;
    void End(int result);  // the procedure returned: word to 0, under the lock

    TzWorkerBlock* m_block = nullptr;
    TzWorkerThread* m_thread = nullptr;  // owned by the plug-in's list
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_ended;
    bool m_active = true;
    int m_result = 0;
};

// The line a task logs (level 2) after its start line when the worker's
// thread could not be created.
inline constexpr const char* kTzWorkerNotStarted = "LIE100 The worker thread could not be started.";

// The worker threads of one plug-in. Each runs below normal priority; its
// thread object stays in the list until the thread has ended, and is
// deleted then, never earlier.
class TzWorkers {
public:
    TzWorkers() = default;
    ~TzWorkers();  // joins every worker
    TzWorkers(const TzWorkers&) = delete;
    TzWorkers& operator=(const TzWorkers&) = delete;

    // Runs proc on a block that the caller has claimed. Null when the
    // thread cannot be started: the claim is then the caller's to release.
    // A worker asked to stop before it began leaves without running proc,
    // unless `evenIfStopped` is set: proc then runs and finds the stop itself
    // (a procedure whose refusal has work of its own).
    std::shared_ptr<TzWorkerRun> Start(TzWorkerBlock& block, TzWorkerProc proc, bool evenIfStopped = false);
    // Waits for every worker to end and deletes their thread objects.
    void JoinAll();
    // Worker threads not yet deleted (ended ones are deleted at the next
    // start or JoinAll).
    std::size_t Count() const;

    // For tests: a start whose thread cannot be created.
    void FailNextStart() { m_failNext = true; }

private:
    void Reap(bool all);

    mutable std::mutex m_mutex;
    std::list<std::pair<std::shared_ptr<TzWorkerRun>, TzWorkerThread*>> m_list;
    std::atomic<bool> m_failNext{false};
};
