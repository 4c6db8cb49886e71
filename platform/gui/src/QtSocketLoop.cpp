#include "tz/gui/QtSocketLoop.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>

using tz::net::kSockRead;
using tz::net::kSockTimeout;
using tz::net::kSockWrite;
using tz::net::TzSockClock;

// The notifiers and the timer are deleted later: a handler may unwatch its
// own socket from inside their signal.
struct TzQtSocketLoop::Entry {
    Handler handler;
    bool alive = true;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    QTimer* timer = nullptr;

    ~Entry() {
        for (QObject* o : {static_cast<QObject*>(read), static_cast<QObject*>(write), static_cast<QObject*>(timer)})
            if (o) o->deleteLater();
    }
    void Enable(unsigned events) {
        read->setEnabled((events & kSockRead) != 0);
        write->setEnabled((events & kSockWrite) != 0);
    }
};

TzQtSocketLoop::TzQtSocketLoop() = default;
TzQtSocketLoop::~TzQtSocketLoop() {
    for (auto& [fd, e] : m_entries) e->alive = false;
}

void TzQtSocketLoop::Watch(int fd, unsigned events, Handler handler) {
    Unwatch(fd);
    auto e = std::make_shared<Entry>();
    e->handler = std::move(handler);
    e->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    e->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    e->timer = new QTimer;
    e->timer->setSingleShot(true);
    std::weak_ptr<Entry> weak = e;
    auto fire = [weak](unsigned ready) {
        std::shared_ptr<Entry> entry = weak.lock();
        if (!entry || !entry->alive) return;
        Handler h = entry->handler;  // the handler may unwatch itself
        h(ready);
    };
    QObject::connect(e->read, &QSocketNotifier::activated, [fire] { fire(kSockRead); });
    QObject::connect(e->write, &QSocketNotifier::activated, [fire] { fire(kSockWrite); });
    QObject::connect(e->timer, &QTimer::timeout, [fire] { fire(kSockTimeout); });
    e->Enable(events);
    m_entries[fd] = std::move(e);
}

void TzQtSocketLoop::SetEvents(int fd, unsigned events) {
    if (auto it = m_entries.find(fd); it != m_entries.end()) it->second->Enable(events);
}

void TzQtSocketLoop::SetDeadline(int fd, std::optional<TzSockClock::time_point> deadline) {
    auto it = m_entries.find(fd);
    if (it == m_entries.end()) return;
    QTimer* timer = it->second->timer;
    if (!deadline) {
        timer->stop();
        return;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - TzSockClock::now()).count();
    timer->start(static_cast<int>(std::clamp<long long>(left, 0, 1 << 30)));
}

void TzQtSocketLoop::Unwatch(int fd) {
    auto it = m_entries.find(fd);
    if (it == m_entries.end()) return;
    it->second->alive = false;
    it->second->read->setEnabled(false);
    it->second->write->setEnabled(false);
    it->second->timer->stop();
    m_entries.erase(it);
}
