#include "tz/platform/Thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

#include "tz/platform/Mutex.h"

TZ_IMPLEMENT_DYNCREATE(CTzThread, CObject)

namespace {

std::atomic<unsigned> g_nextThreadId{1};
thread_local unsigned t_threadId = 0;
thread_local CTzThread* t_current = nullptr;
thread_local TzThreadState* t_state = nullptr;  // the framework thread's own, while it runs

unsigned NewThreadId() { return g_nextThreadId.fetch_add(1); }

// The nice value the process started with; priorities are steps from it.
int BaseNice() {
    static const int base = getpriority(PRIO_PROCESS, 0);
    return base;
}

}  // namespace

unsigned TzGetCurrentThreadId() {
    if (t_threadId == 0) t_threadId = NewThreadId();
    return t_threadId;
}

// What the thread, its object and its handles share. The thread keeps its
// own reference, so it can report its end after the object has been
// deleted, and a handle can still post to the queue or wait.
struct TzThreadState {
    TzThreadState() { queue.Close(); }  // opened when the thread is created

    std::mutex mutex;
    std::condition_variable changed;
    // Closed while there is no thread to take messages and from the thread's
    // end-of-thread step on: posts are refused then. It has its own lock, so
    // a post does not take the state's.
    TzMessageQueue queue;
    bool created = false;
    bool launched = false;   // the object knows its thread: the thread may run
    bool entered = false;    // the thread has passed its first gate
    bool abandoned = false;  // the object went away before the thread ran
    bool ending = false;     // past the message loop
    bool done = false;
    bool counted = false;    // counted among the ending threads
    bool autoDelete = true;
    unsigned suspendCount = 0;
    // Entered and not suspended: the thread passes its gate without the
    // lock. Written under the lock.
    std::atomic<bool> open{false};
    unsigned threadId = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    pid_t tid = 0;
    uint32_t exitCode = STILL_ACTIVE;
    std::shared_ptr<TzThreadWaiter> waiter;  // set and used on the thread only
};

namespace {

// The threads that are ending. Never destroyed: a thread may end while the
// process runs its exit handlers.
struct EndingThreads {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t count = 0;
};

EndingThreads& Ending() {
    static EndingThreads* ending = new EndingThreads;
    return *ending;
}

// Brings the count up to date with the state; called under the state's lock.
void Recount(TzThreadState& s) {
    const bool ending = s.ending && !s.done;
    if (ending == s.counted) return;
    s.counted = ending;
    EndingThreads& all = Ending();
    std::lock_guard lock(all.mutex);
    if (ending) {
        ++all.count;
    } else {
        --all.count;
        all.changed.notify_all();
    }
}

// The operations that work on the state alone. Each caller holds its own
// reference to the state: once the lock is let go, an auto-delete thread
// may delete its object, but not the state.
unsigned Resume(const std::shared_ptr<TzThreadState>& s) {
    std::lock_guard lock(s->mutex);
    if (!s->created) return TZ_THREAD_FAILED;
    const unsigned previous = s->suspendCount;
    if (previous > 0) --s->suspendCount;
    if (previous == 1) {
        s->open.store(s->entered);
        s->changed.notify_all();
    }
    return previous;
}

// The queue refuses the message when the thread is not created or has
// closed; the caller's share of the state keeps the queue alive meanwhile.
bool Post(const std::shared_ptr<TzThreadState>& s, unsigned message, TzWParam wParam, TzLParam lParam,
          TzPayloadDeleter dropPayload) {
    return s->queue.Post({nullptr, message, wParam, lParam, dropPayload});
}

bool Running(const TzThreadState& s) { return s.created && !s.done; }

bool WaitDone(TzThreadState& s, unsigned timeoutMs) {
    std::unique_lock lock(s.mutex);
    if (!s.created) return false;
    auto ended = [&s] { return s.done; };
    if (timeoutMs == TZ_INFINITE) {
        s.changed.wait(lock, ended);
        return true;
    }
    return s.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

}  // namespace

unsigned TzThreadHandle::ResumeThread() const { return m_state ? Resume(m_state) : TZ_THREAD_FAILED; }

bool TzThreadHandle::PostThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam,
                                       TzPayloadDeleter dropPayload) const {
    return m_state && Post(m_state, message, wParam, lParam, dropPayload);
}

bool TzThreadHandle::IsRunning() const {
    if (!m_state) return false;
    std::lock_guard lock(m_state->mutex);
    return Running(*m_state);
}

bool TzThreadHandle::WaitForEnd(unsigned timeoutMs) const {
    if (!m_state) return false;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->threadId == TzGetCurrentThreadId()) return false;
    }
    return WaitDone(*m_state, timeoutMs);
}

bool TzWaitForEndingThreads(unsigned timeoutMs) {
    // An ending thread that asks does not wait for itself.
    std::size_t self = 0;
    if (t_state) {
        std::lock_guard lock(t_state->mutex);
        self = t_state->counted ? 1 : 0;
    }
    EndingThreads& all = Ending();
    std::unique_lock lock(all.mutex);
    auto none = [&all, self] { return all.count <= self; };
    if (timeoutMs == TZ_INFINITE) {
        all.changed.wait(lock, none);
        return true;
    }
    return all.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), none);
}

std::size_t TzEndingThreads() {
    EndingThreads& all = Ending();
    std::lock_guard lock(all.mutex);
    return all.count;
}

CTzThread::CTzThread() : m_state(std::make_shared<TzThreadState>()) {}

CTzThread::~CTzThread() {
    if (!m_thread.joinable()) return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();  // deleting itself at its end
        return;
    }
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->entered) m_state->abandoned = true;
        m_state->changed.notify_all();
    }
    m_thread.join();
}

bool CTzThread::CreateThread(bool suspended, int priority) {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->created) return false;
        m_state->created = true;
        m_state->suspendCount = suspended ? 1 : 0;
        m_state->priority = priority;
        m_state->queue.Open();
    }
    m_nThreadID = NewThreadId();
    try {
        m_thread = std::thread(&CTzThread::ThreadMain, this, m_state);
    } catch (const std::system_error&) {
        std::lock_guard lock(m_state->mutex);
        m_state->created = false;
        m_state->queue.Close();
        return false;
    }
    // The thread waits for this before it runs any of its own code, so it
    // cannot end and delete the object while m_thread is being set.
    std::lock_guard lock(m_state->mutex);
    m_state->threadId = m_nThreadID;
    m_state->launched = true;
    m_state->changed.notify_all();
    return true;
}

void CTzThread::ThreadMain(CTzThread* self, std::shared_ptr<TzThreadState> state) {
    t_threadId = self->m_nThreadID;
    t_current = self;
    t_state = state.get();
    {
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&state] { return state->launched || state->abandoned; });
        state->tid = gettid();
    }
    self->ApplyPriority();
    if (!self->PassGate()) {
        t_current = nullptr;
        t_state = nullptr;
        {
            std::lock_guard lock(state->mutex);
            state->queue.Close();
        }
        state->queue.Clear();
        std::lock_guard lock(state->mutex);
        state->exitCode = 0;
        state->done = true;
        state->changed.notify_all();
        return;
    }
    if (self->InitInstance()) self->RunLoop();
    {
        std::lock_guard lock(state->mutex);
        state->ending = true;
        Recount(*state);
    }
    Finish(self, state, self->ExitInstance());
}

void CTzThread::RunLoop() {
    for (;;) {
        if (m_state->waiter) m_state->waiter->WaitForMessage(m_state->queue);
        std::optional<TzMessage> msg = m_state->queue.Take(TZ_INFINITE);
        PassGate();
        if (msg->message == WM_QUIT) {
            m_quitCode = static_cast<int>(msg->wParam);
            return;
        }
        OnThreadMessage(msg->message, msg->wParam, msg->lParam);
    }
}

bool CTzThread::PassGate() {
    if (m_state->open.load()) return true;
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->suspendCount == 0 || m_state->abandoned; });
    if (m_state->abandoned) return false;
    m_state->entered = true;
    m_state->open.store(true);
    return true;
}

// The thread's last step. Messages are refused from here on, and those still
// queued are dropped with the payloads they own, while the code that made
// them is surely loaded. Without the auto-delete the owner may delete the
// object as soon as the end is reported; with it, the object is deleted first
// and the end reported after. Only the shared state is touched once the
// object may be gone.
void CTzThread::Finish(CTzThread* self, const std::shared_ptr<TzThreadState>& state, int exitCode) {
    t_current = nullptr;
    // The waiter ends with the thread's work, outside the state's lock;
    // what it watched for the object finds it gone.
    state->waiter.reset();
    auto reportEnd = [&] {
        state->exitCode = static_cast<uint32_t>(exitCode);
        state->done = true;
        Recount(*state);
        state->changed.notify_all();
        t_state = nullptr;
    };
    {
        std::lock_guard lock(state->mutex);
        state->queue.Close();
    }
    state->queue.Clear();
    {
        std::lock_guard lock(state->mutex);
        if (!state->autoDelete) {
            reportEnd();
            return;
        }
    }
    delete self;
    std::lock_guard lock(state->mutex);
    reportEnd();
}

void CTzThread::OnThreadMessage(unsigned, TzWParam, TzLParam) {}

unsigned CTzThread::SuspendThread() {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created) return TZ_THREAD_FAILED;
    m_state->open.store(false);
    return m_state->suspendCount++;
}

unsigned CTzThread::ResumeThread() {
    const std::shared_ptr<TzThreadState> state = m_state;  // outlives a thread that ends at once
    return Resume(state);
}

bool CTzThread::PostThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam,
                                  TzPayloadDeleter dropPayload) {
    const std::shared_ptr<TzThreadState> state = m_state;
    return Post(state, message, wParam, lParam, dropPayload);
}

bool CTzThread::PostUrgentThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    const std::shared_ptr<TzThreadState> state = m_state;
    return state->queue.PostFirst({nullptr, message, wParam, lParam, nullptr});
}

std::size_t CTzThread::QueuedMessages() const { return m_state->queue.Size(); }

bool CTzThread::GetExitCode(uint32_t& code) const {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created) return false;
    code = m_state->done ? m_state->exitCode : STILL_ACTIVE;
    return true;
}

bool CTzThread::IsRunning() const {
    std::lock_guard lock(m_state->mutex);
    return Running(*m_state);
}

bool CTzThread::WaitForEnd(unsigned timeoutMs) const {
    if (Current() == this) return false;
    return WaitDone(*m_state, timeoutMs);
}

bool CTzThread::SetThreadPriority(int priority) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->priority = priority;
    }
    ApplyPriority();
    return true;
}

int CTzThread::GetThreadPriority() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->priority;
}

// Best effort: raising a thread above the process's own nice value needs a
// privilege that a user's process usually lacks; the recorded priority
// stands either way.
void CTzThread::ApplyPriority() const {
    pid_t tid;
    int priority;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->done) return;
        tid = m_state->tid;
        priority = m_state->priority;
    }
    if (tid == 0) return;
    int nice = std::clamp(BaseNice() - 5 * priority, -20, 19);
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

void CTzThread::SetAutoDelete(bool autoDelete) {
    std::lock_guard lock(m_state->mutex);
    m_state->autoDelete = autoDelete;
}

bool CTzThread::IsAutoDelete() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->autoDelete;
}

bool CTzThread::DeleteWhenEnded() {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created || m_state->done) return false;
    m_state->autoDelete = true;
    return true;
}

CTzThread* CTzThread::Current() { return t_current; }

bool CTzThread::InstallWaiter(std::shared_ptr<TzThreadWaiter> waiter) {
    if (!t_current || !t_state || t_state->waiter || !waiter) return false;
    t_state->waiter = std::move(waiter);
    return true;
}

CTzThread* TzBeginThread(const CRuntimeClass* cls, int priority, bool suspended) {
    if (!cls || !cls->IsDerivedFrom(TZ_RUNTIME_CLASS(CTzThread))) return nullptr;
    CObject* object = cls->CreateObject();
    auto* thread = dynamic_cast<CTzThread*>(object);
    if (!thread) {
        delete object;
        return nullptr;
    }
    if (!thread->CreateThread(suspended, priority)) {
        delete thread;
        return nullptr;
    }
    return thread;
}
