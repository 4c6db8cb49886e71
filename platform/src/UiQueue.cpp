#include "tz/platform/UiQueue.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<TzUiLoop*> g_loop{nullptr};
}

TzUiLoop* TzGetUiLoop() { return g_loop.load(); }
TzUiLoop* TzSetUiLoop(TzUiLoop* loop) { return g_loop.exchange(loop); }

TzUiQueue::TzUiQueue() : m_previous(TzSetUiLoop(this)) {}

TzUiQueue::~TzUiQueue() {
    TzUiLoop* self = this;
    g_loop.compare_exchange_strong(self, m_previous);
}

void TzUiQueue::Post(TzMessageHandler* handler, unsigned message, TzWParam wParam, TzLParam lParam,
                     TzPayloadDeleter dropPayload) {
    m_queue.Post({handler, message, wParam, lParam, dropPayload});
}

void TzUiQueue::Forget(const TzMessageHandler* handler) { m_queue.Forget(handler); }

std::size_t TzUiQueue::Pump() {
    std::size_t handled = 0;
    for (const TzMessage& msg : m_queue.TakeAll()) {
        if (msg.target) msg.target->OnMessage(msg.message, msg.wParam, msg.lParam);
        ++handled;
    }
    return handled;
}

bool TzUiQueue::RunUntil(const std::function<bool()>& done, unsigned timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Pump();
        if (done()) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        if (std::optional<TzMessage> msg = m_queue.Take(static_cast<unsigned>(left))) {
            if (msg->target) msg->target->OnMessage(msg->message, msg->wParam, msg->lParam);
        }
    }
}

TzUiTarget::~TzUiTarget() {
    if (TzUiLoop* loop = TzGetUiLoop()) loop->Forget(this);
}

bool TzUiTarget::PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    TzUiLoop* loop = TzGetUiLoop();
    if (!loop) return false;
    loop->Post(this, message, wParam, lParam);
    return true;
}
