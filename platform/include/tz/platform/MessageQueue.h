// A thread-safe first-in first-out queue of posted messages: any thread
// posts, the owning thread takes them in order, waiting when it is empty.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "tz/platform/MessageTarget.h"

struct TzMessage {
    TzMessageHandler* target;  // null for a thread message
    unsigned message;
    TzWParam wParam;
    TzLParam lParam;
};

class TzMessageQueue {
public:
    // Touches the queue only while holding its lock: the owner may destroy
    // the queue as soon as it has taken the message.
    void Post(const TzMessage& msg);

    // The oldest message, waiting for one as long as timeoutMs
    // (TZ_INFINITE from tz/platform/Mutex.h: for ever); none on time-out.
    std::optional<TzMessage> Take(unsigned timeoutMs);

    // Every message queued now, oldest first; the queue is left empty.
    std::deque<TzMessage> TakeAll();

    // Drops the queued messages for a target that is going away.
    void Forget(const TzMessageHandler* target);

    std::size_t Size() const;

    // Called after every post, under the queue's lock, for a taker that
    // waits on more than the queue (it must not post or take); empty: none.
    void SetWake(std::function<void()> wake);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<TzMessage> m_items;
    std::function<void()> m_wake;
};
