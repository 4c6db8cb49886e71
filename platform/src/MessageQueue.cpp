#include "tz/platform/MessageQueue.h"

#include <algorithm>
#include <chrono>

#include "tz/platform/Mutex.h"

// The taker is woken under the lock: once the lock is let go, the queue's
// owner may take the message and destroy the queue.
void TzMessageQueue::Post(const TzMessage& msg) {
    std::lock_guard lock(m_mutex);
    m_items.push_back(msg);
    m_posted.notify_one();
    if (m_wake) m_wake();
}

void TzMessageQueue::SetWake(std::function<void()> wake) {
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

std::optional<TzMessage> TzMessageQueue::Take(unsigned timeoutMs) {
    std::unique_lock lock(m_mutex);
    auto ready = [this] { return !m_items.empty(); };
    if (timeoutMs == TZ_INFINITE)
        m_posted.wait(lock, ready);
    else if (!m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready))
        return std::nullopt;
    TzMessage msg = m_items.front();
    m_items.pop_front();
    return msg;
}

std::deque<TzMessage> TzMessageQueue::TakeAll() {
    std::lock_guard lock(m_mutex);
    std::deque<TzMessage> all;
    all.swap(m_items);
    return all;
}

void TzMessageQueue::Forget(const TzMessageHandler* target) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_items, [target](const TzMessage& m) { return m.target == target; });
}

std::size_t TzMessageQueue::Size() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}
