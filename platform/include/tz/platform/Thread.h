// The framework thread: a thread of its own with a message queue. It is
// created (usually suspended), resumed, runs InitInstance, then handles its
// posted messages one by one in OnThreadMessage until it gets WM_QUIT, and
// ends with ExitInstance, whose result is the thread's exit code.
//
// Suspending takes effect at the thread's next message (or before
// InitInstance when it was created suspended), never in the middle of the
// thread's work. Priorities are recorded; the native thread's nice value
// follows them as far as the process may change it.
//
// Lifetime: with the auto-delete flag set (the default) the object deletes
// itself on its own thread when the thread ends; otherwise its owner deletes
// it once the thread has ended (WaitForEnd). Once an auto-delete thread may
// end, its object pointer may dangle: a TzThreadHandle taken while the
// object was known to live still reaches the thread (resume, post, wait for
// its end), and answers false once the thread has ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>

#include "tz/platform/MessageQueue.h"
#include "tz/platform/MessageTarget.h"
#include "tz/platform/Object.h"

// The exit code of a thread that still runs.
inline constexpr uint32_t STILL_ACTIVE = 259;

inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;

// The result of SuspendThread and ResumeThread when there is no thread.
inline constexpr unsigned TZ_THREAD_FAILED = 0xFFFFFFFFu;

// A process-wide number for the calling thread, framework thread or not;
// never 0 and never reused.
unsigned TzGetCurrentThreadId();

// What a framework thread waits on besides its queue (the sockets the
// thread owns, for example). Installed by the thread itself; the thread keeps
// it to its very end, after its object's end-of-thread step and deletion.
class TzThreadWaiter {
public:
    virtual ~TzThreadWaiter() = default;
    // Called on the thread before each message: handles the thread's other
    // work that is ready and returns once the queue holds a message; with
    // an urgent message next (PostUrgentThreadMessage), it gives way to it
    // at once, also in the middle of that work.
    virtual void WaitForMessage(TzMessageQueue& queue) = 0;
};

// What a thread, its object and its handles share; it lives as long as any
// of them.
struct TzThreadState;

// A hold on a framework thread that stays valid after the thread object is
// gone. Every operation is safe from any thread; an empty handle fails them
// all.
class TzThreadHandle {
public:
    TzThreadHandle() = default;
    explicit operator bool() const { return m_state != nullptr; }

    // As CTzThread::ResumeThread.
    unsigned ResumeThread() const;
    // Queues a message; false (nothing queued) once the thread has finished
    // its end-of-thread step, or with no thread. With dropPayload the thread
    // owns lParam (see CTzThread::PostThreadMessage).
    bool PostThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam,
                           TzPayloadDeleter dropPayload = nullptr) const;
    bool IsRunning() const;
    // True once the thread has ended, an auto-delete thread's object
    // deleted; false on time-out, with no thread, or on the thread itself.
    bool WaitForEnd(unsigned timeoutMs) const;

private:
    friend class CTzThread;
    explicit TzThreadHandle(std::shared_ptr<TzThreadState> state) : m_state(std::move(state)) {}
    std::shared_ptr<TzThreadState> m_state;
};

// Waits until no framework thread is ending: between leaving its message
// loop (or a failed InitInstance) and its end, ExitInstance and the
// auto-delete included. True when none is left; false on time-out. What
// runs a thread's last work (the log, the plug-ins) stays until then. An
// ending thread that calls it does not wait for itself.
bool TzWaitForEndingThreads(unsigned timeoutMs);
// How many framework threads are ending now.
std::size_t TzEndingThreads();

class CTzThread : public CObject, public TzMessageTarget {
    TZ_DECLARE_DYNCREATE(CTzThread)

public:
    CTzThread();
    // Deleting the object of a thread that still runs waits for it to end
    // (a thread that was never resumed is let go without running).
    ~CTzThread() override;
    CTzThread(const CTzThread&) = delete;
    CTzThread& operator=(const CTzThread&) = delete;

    // Starts the thread, suspended when asked; false when it already has
    // one or the system cannot start one.
    bool CreateThread(bool suspended = false, int priority = THREAD_PRIORITY_NORMAL);

    // Both return the suspend count before the call (TZ_THREAD_FAILED with
    // no thread). The thread runs while the count is 0.
    unsigned SuspendThread();
    unsigned ResumeThread();

    // Queues a message for the thread; false when it has no thread or its
    // thread has ended. Safe from any thread. With dropPayload the thread
    // owns lParam once the post succeeds: its handler deletes it, and a
    // message still queued when the thread ends has it deleted by
    // dropPayload then. A refused post leaves lParam with the caller.
    bool PostThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam,
                           TzPayloadDeleter dropPayload = nullptr);
    bool PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) override {
        return PostThreadMessage(message, wParam, lParam);
    }
    // Queues a message ahead of the ordinary ones (behind the urgent ones
    // posted before it): the thread takes it next, and its other work (its
    // sockets) gives way to it. For a command that ends the thread's work.
    bool PostUrgentThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam);
    // Ends the thread's message loop after the messages queued before it.
    bool PostQuitMessage(int exitCode) { return PostThreadMessage(WM_QUIT, static_cast<TzWParam>(exitCode), 0); }

    // STILL_ACTIVE while the thread runs, then its exit code; false when
    // the object has no thread.
    bool GetExitCode(uint32_t& code) const;
    bool IsRunning() const;
    // True once the thread has ended; false on time-out, with no thread, or
    // when the thread would wait for itself. TZ_INFINITE waits for ever.
    bool WaitForEnd(unsigned timeoutMs) const;

    bool SetThreadPriority(int priority);
    int GetThreadPriority() const;

    void SetAutoDelete(bool autoDelete);
    bool IsAutoDelete() const;
    // Hands the object to its thread, which deletes it when it ends. False
    // when the thread has already ended (or never existed): the caller
    // deletes the object then.
    bool DeleteWhenEnded();

    unsigned GetThreadId() const { return m_nThreadID; }
    std::size_t QueuedMessages() const;
    // A hold that outlives the object (see TzThreadHandle); take it while
    // the object surely lives, for example before resuming an auto-delete
    // thread.
    TzThreadHandle GetHandle() const { return TzThreadHandle(m_state); }

    // The framework thread object running the caller; null on other threads.
    static CTzThread* Current();
    // Makes the calling framework thread wait on the waiter too; false on
    // other threads or when the thread has a waiter already.
    static bool InstallWaiter(std::shared_ptr<TzThreadWaiter> waiter);

protected:
    // First thing on the new thread; false ends the thread at once (after
    // ExitInstance).
    virtual bool InitInstance() { return true; }
    // Last thing on the thread, its end-of-thread step; the result is the
    // exit code (by default the code that came with WM_QUIT).
    virtual int ExitInstance() { return m_quitCode; }
    // One posted message; messages nobody handles are dropped.
    virtual void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam);

private:
    static void ThreadMain(CTzThread* self, std::shared_ptr<TzThreadState> state);
    void RunLoop();   // handles messages until WM_QUIT
    bool PassGate();  // waits while suspended; false when the object is going away
    static void Finish(CTzThread* self, const std::shared_ptr<TzThreadState>& state, int exitCode);
    void ApplyPriority() const;

    // The thread's state and message queue are shared with the thread and
    // its handles, so a poster never touches a deleted object.
    std::shared_ptr<TzThreadState> m_state;
    std::thread m_thread;
    unsigned m_nThreadID = 0;
    int m_quitCode = 0;
};

// Creates a framework thread object of a run-time class derived from
// CTzThread and starts its thread (suspended when asked). Null when the class
// is no thread class or the thread cannot be started.
CTzThread* TzBeginThread(const CRuntimeClass* cls, int priority = THREAD_PRIORITY_NORMAL, bool suspended = false);
