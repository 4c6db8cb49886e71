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

// What the thread and its object share. The thread keeps its own reference,
// so it can report its end after the object has been deleted.
struct CTzThread::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool created = false;
    bool entered = false;    // the thread has passed its first gate
    bool abandoned = false;  // the object went away before the thread ran
    bool done = false;
    bool autoDelete = true;
    unsigned suspendCount = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    pid_t tid = 0;
    uint32_t exitCode = STILL_ACTIVE;
};

CTzThread::CTzThread() : m_state(std::make_shared<State>()) {}

CTzThread::~CTzThread() {
    if (!m_thread.joinable()) return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();  // deleting itself at its end
        return;
    }
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->entered) m_state->abandoned = true;
    }
    m_state->changed.notify_all();
    m_thread.join();
}

bool CTzThread::CreateThread(bool suspended, int priority) {
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->created) return false;
        m_state->created = true;
        m_state->suspendCount = suspended ? 1 : 0;
        m_state->priority = priority;
    }
    m_nThreadID = NewThreadId();
    try {
        m_thread = std::thread(&CTzThread::ThreadMain, this, m_state);
    } catch (const std::system_error&) {
        std::lock_guard lock(m_state->mutex);
        m_state->created = false;
        return false;
    }
    return true;
}

void CTzThread::ThreadMain(CTzThread* self, std::shared_ptr<State> state) {
    t_threadId = self->m_nThreadID;
    t_current = self;
    {
        std::lock_guard lock(state->mutex);
        state->tid = gettid();
    }
    self->ApplyPriority();
    if (!self->PassGate()) {
        t_current = nullptr;
        {
            std::lock_guard lock(state->mutex);
            state->exitCode = 0;
            state->done = true;
        }
        state->changed.notify_all();
        return;
    }
    int exitCode = self->InitInstance() ? self->Run() : self->ExitInstance();
    self->Finish(state, exitCode);
}

int CTzThread::Run() {
    for (;;) {
        std::optional<TzMessage> msg = m_queue.Take(TZ_INFINITE);
        PassGate();
        if (msg->message == WM_QUIT) {
            m_quitCode = static_cast<int>(msg->wParam);
            break;
        }
        OnThreadMessage(msg->message, msg->wParam, msg->lParam);
    }
    return ExitInstance();
}

bool CTzThread::PassGate() {
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait(lock, [this] { return m_state->suspendCount == 0 || m_state->abandoned; });
    if (m_state->abandoned) return false;
    m_state->entered = true;
    return true;
}

void CTzThread::Finish(const std::shared_ptr<State>& state, int exitCode) {
    t_current = nullptr;
    bool autoDelete;
    {
        std::lock_guard lock(state->mutex);
        autoDelete = state->autoDelete;
        if (!autoDelete) {
            state->exitCode = static_cast<uint32_t>(exitCode);
            state->done = true;
        }
    }
    // From here on the object may be deleted by its owner: only the shared
    // state is touched.
    if (autoDelete) {
        delete this;
        std::lock_guard lock(state->mutex);
        state->exitCode = static_cast<uint32_t>(exitCode);
        state->done = true;
    }
    state->changed.notify_all();
}

void CTzThread::OnThreadMessage(unsigned, TzWParam, TzLParam) {}

unsigned CTzThread::SuspendThread() {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created) return TZ_THREAD_FAILED;
    return m_state->suspendCount++;
}

unsigned CTzThread::ResumeThread() {
    unsigned previous;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->created) return TZ_THREAD_FAILED;
        previous = m_state->suspendCount;
        if (previous > 0) --m_state->suspendCount;
    }
    m_state->changed.notify_all();
    return previous;
}

bool CTzThread::PostThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->created || m_state->done) return false;
    }
    m_queue.Post({nullptr, message, wParam, lParam});
    return true;
}

bool CTzThread::GetExitCode(uint32_t& code) const {
    std::lock_guard lock(m_state->mutex);
    if (!m_state->created) return false;
    code = m_state->done ? m_state->exitCode : STILL_ACTIVE;
    return true;
}

bool CTzThread::IsRunning() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->created && !m_state->done;
}

bool CTzThread::WaitForEnd(unsigned timeoutMs) const {
    if (Current() == this) return false;
    std::unique_lock lock(m_state->mutex);
    if (!m_state->created) return false;
    auto ended = [this] { return m_state->done; };
    if (timeoutMs == TZ_INFINITE) {
        m_state->changed.wait(lock, ended);
        return true;
    }
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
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
