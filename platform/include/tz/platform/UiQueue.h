// Messages to the user-interface thread: application thread messages and
// window messages (to the main frame, a view, a dialog) are posted from any
// thread and handled in order on the user-interface thread.
//
// TzUiLoop is how a message gets there. With the desktop running, its loop
// implements it with a queued event of the toolkit; without one (tests,
// tools) a TzUiQueue stands in and the owning thread pumps it.
#pragma once

#include <cstddef>
#include <functional>

#include "tz/platform/MessageQueue.h"
#include "tz/platform/MessageTarget.h"

class TzUiLoop {
public:
    virtual ~TzUiLoop() = default;
    // Queues a message for the handler; safe from any thread. With
    // dropPayload the handler owns lParam, and a message that is dropped
    // unhandled (its handler forgotten, the loop gone) has it deleted.
    virtual void Post(TzMessageHandler* handler, unsigned message, TzWParam wParam, TzLParam lParam,
                      TzPayloadDeleter dropPayload = nullptr) = 0;
    // Drops what is still queued for a handler that is being destroyed
    // (called on the user-interface thread).
    virtual void Forget(const TzMessageHandler* handler) = 0;
};

// The loop in use; null when there is none. Setting returns the previous one.
TzUiLoop* TzGetUiLoop();
TzUiLoop* TzSetUiLoop(TzUiLoop* loop);

// The stand-in loop: installs itself for its lifetime. Pump and RunUntil are
// called on the thread that owns it.
class TzUiQueue final : public TzUiLoop {
public:
    TzUiQueue();
    ~TzUiQueue() override;
    TzUiQueue(const TzUiQueue&) = delete;
    TzUiQueue& operator=(const TzUiQueue&) = delete;

    void Post(TzMessageHandler* handler, unsigned message, TzWParam wParam, TzLParam lParam,
              TzPayloadDeleter dropPayload = nullptr) override;
    void Forget(const TzMessageHandler* handler) override;

    // Handles the messages queued now, oldest first (those posted meanwhile
    // wait for the next call); returns how many.
    std::size_t Pump();
    // Pumps, waiting for messages, until done() is true (true) or timeoutMs
    // has passed (false).
    bool RunUntil(const std::function<bool()>& done, unsigned timeoutMs);

private:
    TzMessageQueue m_queue;
    TzUiLoop* m_previous;
};

// A window: a message target whose messages the user-interface thread
// handles in OnMessage. Messages still queued when it is destroyed are
// dropped.
class TzUiTarget : public TzMessageTarget, public TzMessageHandler {
public:
    ~TzUiTarget() override;
    // False when no user-interface loop runs.
    bool PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;
};
