#include "tz/platform/MessageQueue.h"

#include <algorithm>
#include <chrono>

#include "tz/platform/Mutex.h"

// The taker is woken once the lock is let go: woken under it, it would at
// once wait again for the lock the poster still holds.
bool TzMessageQueue::Post(const TzMessage& msg) { return Queue(msg, false); }

bool TzMessageQueue::PostFirst(const TzMessage& msg) { return Queue(msg, true); }

bool TzMessageQueue::Queue(TzMessage msg, bool urgent) {
    std::shared_ptr<const std::function<void()>> wake;
    bool waiting;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed) return false;
        msg.urgent = urgent;
        if (urgent) {
            // The urgent messages stay at the head, in the order posted.
            auto at = std::find_if(m_items.begin(), m_items.end(), [](const TzMessage& m) { return !m.urgent; });
            m_items.insert(at, msg);
        } else {
            m_items.push_back(msg);
        }
        waiting = m_waiters > 0;
        wake = m_wake;
    }
    if (waiting) m_posted.notify_one();
    if (wake) (*wake)();
    return true;
}

void TzMessageQueue::SetWake(std::function<void()> wake) {
    auto shared = wake ? std::make_shared<const std::function<void()>>(std::move(wake)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_wake = std::move(shared);
}

void TzMessageQueue::Close() {
    std::lock_guard lock(m_mutex);
    m_closed = true;
}

void TzMessageQueue::Open() {
    std::lock_guard lock(m_mutex);
    m_closed = false;
}

std::optional<TzMessage> TzMessageQueue::Take(unsigned timeoutMs) {
    std::unique_lock lock(m_mutex);
    auto ready = [this] { return !m_items.empty(); };
    if (!ready()) {
        ++m_waiters;
        bool got = true;
        if (timeoutMs == TZ_INFINITE)
            m_posted.wait(lock, ready);
        else
            got = m_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
        --m_waiters;
        if (!got) return std::nullopt;
    }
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

TzMessageQueue::~TzMessageQueue() { Clear(); }

void TzMessageQueue::Drop(const std::deque<TzMessage>& dropped) {
    for (const TzMessage& msg : dropped)
        if (msg.dropPayload) msg.dropPayload(msg.lParam);
}

void TzMessageQueue::Forget(const TzMessageHandler* target) {
    std::deque<TzMessage> dropped;
    {
        std::lock_guard lock(m_mutex);
        auto kept = std::stable_partition(m_items.begin(), m_items.end(),
                                          [target](const TzMessage& m) { return m.target != target; });
        dropped.assign(kept, m_items.end());
        m_items.erase(kept, m_items.end());
    }
    Drop(dropped);
}

void TzMessageQueue::Clear() { Drop(TakeAll()); }

bool TzMessageQueue::UrgentNext() const {
    std::lock_guard lock(m_mutex);
    return !m_items.empty() && m_items.front().urgent;
}

std::size_t TzMessageQueue::Size() const {
    std::lock_guard lock(m_mutex);
    return m_items.size();
}
