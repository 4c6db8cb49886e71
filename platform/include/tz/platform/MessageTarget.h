// Posted messages: a message number and two parameters, queued to a target
// and handled later, in the order posted, on the target's own thread. A
// framework thread is a target (its thread messages); so is a window, whose
// messages the user-interface thread handles (tz/platform/UiQueue.h).
#pragma once

#include <cstdint>

using TzWParam = uintptr_t;
using TzLParam = intptr_t;

// The framework's own message numbers that the system posts.
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_CLOSE = 0x0010;   // a window's close box
inline constexpr unsigned WM_QUIT = 0x0012;    // ends a thread's loop; wParam is the exit code
inline constexpr unsigned WM_COMMAND = 0x0111; // a button: wParam is its id (IDOK, IDCANCEL)

class TzMessageTarget {
public:
    virtual ~TzMessageTarget() = default;
    // Queues the message; false when the target takes no more messages.
    // Safe from any thread.
    virtual bool PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) = 0;
};

// What handles a message once it has reached its thread.
class TzMessageHandler {
public:
    virtual ~TzMessageHandler() = default;
    virtual void OnMessage(unsigned message, TzWParam wParam, TzLParam lParam) = 0;
};
