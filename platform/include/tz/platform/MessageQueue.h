// A thread-safe first-in first-out queue of posted messages: any thread
// posts, the owning thread takes them in order, waiting when it is empty;
// an urgent message goes before the others.
//
// A message may carry a payload (its lParam) that whoever handles it owns:
// it is posted with the payload's deleter, and a message that the queue
// drops without handing it over (Clear, Forget, the queue's end) has its
// payload deleted then. A taken message is the taker's, payload and all.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "tz/platform/MessageTarget.h"

// Deletes a message's payload.
using TzPayloadDeleter = void (*)(TzLParam);

// The deleter of a payload that is a T made with new.
template <class T>
void TzDeletePayload(TzLParam lParam) {
    delete reinterpret_cast<T*>(lParam);
}

struct TzMessage {
    TzMessageHandler* target;  // null for a thread message
    unsigned message;
    TzWParam wParam;
    TzLParam lParam;
    TzPayloadDeleter dropPayload = nullptr;  // set when the handler owns lParam
    bool urgent = false;                     // queued with PostFirst
};

class TzMessageQueue {
public:
    TzMessageQueue() = default;
    ~TzMessageQueue();  // drops what it still holds (Clear)
    TzMessageQueue(const TzMessageQueue&) = delete;
    TzMessageQueue& operator=(const TzMessageQueue&) = delete;

    // Queues the message and wakes the taker; false (nothing queued) once
    // the queue is closed. The taker is woken after the lock is let go, so
    // the caller keeps the queue alive until Post returns (a thread's queue
    // lives in state the poster holds a share of).
    bool Post(const TzMessage& msg);
    // Post, but ahead of every message posted with Post, behind the urgent
    // ones posted before it: for what must not wait behind the queue (a
    // command that ends the taker's work).
    bool PostFirst(const TzMessage& msg);
    // The next message to take is an urgent one.
    bool UrgentNext() const;

    // The oldest message, waiting for one as long as timeoutMs
    // (TZ_INFINITE from tz/platform/Mutex.h: for ever); none on time-out.
    std::optional<TzMessage> Take(unsigned timeoutMs);

    // Every message queued now, oldest first; the queue is left empty.
    std::deque<TzMessage> TakeAll();

    // Drops the queued messages for a target that is going away.
    void Forget(const TzMessageHandler* target);

    // Drops every queued message, deleting the payloads they own.
    void Clear();

    std::size_t Size() const;

    // A closed queue refuses posts; what it holds stays takeable. A queue
    // is open when made.
    void Close();
    void Open();

    // Called after every post, outside the queue's lock, for a taker that
    // waits on more than the queue (it must not post or take); empty: none.
    // A post that began before a change may still call the wake it found,
    // so the wake keeps what it touches alive itself.
    void SetWake(std::function<void()> wake);

private:
    // Deletes the owned payloads of dropped messages; called without the lock.
    static void Drop(const std::deque<TzMessage>& dropped);
    bool Queue(TzMessage msg, bool urgent);

    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<TzMessage> m_items;
    std::shared_ptr<const std::function<void()>> m_wake;
    std::size_t m_waiters = 0;  // takers waiting on m_posted
    bool m_closed = false;
};
