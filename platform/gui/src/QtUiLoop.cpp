#include "tz/gui/QtUiLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

#include "tz/gui/QtSocketLoop.h"
#include "tz/platform/MessageQueue.h"

namespace {
const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the user-interface thread; each wake event handles one message.
class TzWakeReceiver : public QObject {
public:
    explicit TzWakeReceiver(TzMessageQueue& queue) : m_queue(queue) {}
    bool event(QEvent* e) override {
        if (e->type() != kWakeEvent) return QObject::event(e);
        if (std::optional<TzMessage> msg = m_queue.Take(0)) {
            if (msg->target) msg->target->OnMessage(msg->message, msg->wParam, msg->lParam);
        }
        return true;
    }

private:
    TzMessageQueue& m_queue;
};
}  // namespace

struct TzQtUiLoop::Impl {
    TzMessageQueue queue;
    TzWakeReceiver receiver{queue};
};

// The sockets of the user-interface thread are watched by the Qt loop too.
TzQtUiLoop::TzQtUiLoop() : m_impl(std::make_unique<Impl>()), m_previous(TzSetUiLoop(this)) {
    tz::net::TzSocketLoop::SetForThisThread(std::make_shared<TzQtSocketLoop>());
}

TzQtUiLoop::~TzQtUiLoop() {
    tz::net::TzSocketLoop::SetForThisThread(nullptr);
    if (TzGetUiLoop() == this) TzSetUiLoop(m_previous);
}

void TzQtUiLoop::Post(TzMessageHandler* handler, unsigned message, TzWParam wParam, TzLParam lParam,
                      TzPayloadDeleter dropPayload) {
    m_impl->queue.Post({handler, message, wParam, lParam, dropPayload});
    QCoreApplication::postEvent(&m_impl->receiver, new QEvent(kWakeEvent));
}

void TzQtUiLoop::Forget(const TzMessageHandler* handler) { m_impl->queue.Forget(handler); }

bool TzIsUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool TzRunOnUiThread(const std::function<void()>& fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    if (TzIsUiThread()) {
        fn();
        return true;
    }
    return QMetaObject::invokeMethod(app, fn, Qt::BlockingQueuedConnection);
}

bool TzPostToUiThread(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool TzFlushUiThread(unsigned timeoutMs) {
    if (!QCoreApplication::instance()) return true;
    if (!TzIsUiThread()) return TzRunOnUiThread([] {});
    auto done = std::make_shared<std::atomic<bool>>(false);
    return TzPostToUiThread([done] { *done = true; }) && TzPumpUntil([done] { return done->load(); }, timeoutMs);
}

bool TzPumpUntil(const std::function<bool()>& done, unsigned timeoutMs) {
    QDeadlineTimer deadline(static_cast<qint64>(timeoutMs));
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
