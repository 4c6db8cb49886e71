#include "tz/core/TzLateLoad.h"

#include <utility>

namespace {
constexpr unsigned kLoadEnded = 1;  // the target's own message: the thread's part is done
}  // namespace

TzLateLoad::TzLateLoad(Steps steps) : m_steps(std::move(steps)) {}

TzLateLoad::~TzLateLoad() {
    if (m_thread.joinable()) m_thread.join();
}

void TzLateLoad::Start() {
    m_uiThread = std::this_thread::get_id();
    m_thread = std::thread([this] { Run(); });
}

void TzLateLoad::Run() {
    const Read read = m_steps.read();
    {
        std::lock_guard lock(m_mutex);
        m_loaded = read == Read::kLoaded;
        m_state = read == Read::kUnfinished ? State::kUnfinished : State::kDone;
    }
    m_changed.notify_all();
    PostMessage(kLoadEnded, 0, 0);
}

void TzLateLoad::Wait() {
    std::unique_lock lock(m_mutex);
    if (std::this_thread::get_id() != m_uiThread) {
        m_changed.wait(lock, [this] { return m_state == State::kDone; });
        return;
    }
    m_changed.wait(lock, [this] { return m_state != State::kRunning; });
    if (m_state != State::kUnfinished) return;
    m_state = State::kFinishing;
    lock.unlock();
    const bool loaded = m_steps.finish();
    lock.lock();
    m_loaded = loaded;
    m_state = State::kDone;
    lock.unlock();
    m_changed.notify_all();
}

bool TzLateLoad::Loaded() {
    std::lock_guard lock(m_mutex);
    return m_loaded;
}

void TzLateLoad::OnMessage(unsigned message, TzWParam, TzLParam) {
    if (message != kLoadEnded) return;
    Wait();
    if (Loaded() || m_reported) return;
    m_reported = true;
    if (m_steps.report) m_steps.report();
}
