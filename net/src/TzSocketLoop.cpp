#include "tz/net/TzSocketLoop.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace tz::net {

namespace {
thread_local std::shared_ptr<TzSocketLoop> t_set;   // set for the thread
thread_local std::weak_ptr<TzSocketLoop> t_made;    // the framework thread's own
}  // namespace

std::shared_ptr<TzSocketLoop> TzSocketLoop::ForThisThread() {
    if (t_set) return t_set;
    if (auto loop = t_made.lock()) return loop;
    if (!CTzThread::Current()) return nullptr;
    auto loop = std::make_shared<TzPollLoop>();
    if (!CTzThread::InstallWaiter(loop)) return nullptr;
    // The thread keeps the loop to its end (it needs the thread's queue).
    t_made = loop;
    return loop;
}

void TzSocketLoop::SetForThisThread(std::shared_ptr<TzSocketLoop> loop) { t_set = std::move(loop); }

struct TzPollLoop::WakeSignal {
    explicit WakeSignal(int fd) : fd(fd) {}
    ~WakeSignal() {
        if (fd >= 0) close(fd);
    }
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;
    void Wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
    }

    const int fd;
    // Set while WaitForMessage may sleep in poll: only then does a posted
    // message need the wake descriptor.
    std::atomic<bool> waiting{false};
};

// An epoll set (level-triggered, so it tells what poll would), kept in line
// with the entries: a round costs the ready descriptors, not all watched ones.
TzPollLoop::TzPollLoop()
    : m_signal(std::make_shared<WakeSignal>(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))),
      m_wakeFd(m_signal->fd),
      m_epollFd(epoll_create1(EPOLL_CLOEXEC)) {
    if (m_epollFd >= 0 && m_wakeFd >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = m_wakeFd;
        epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &ev);
    }
}

TzPollLoop::~TzPollLoop() {
    if (m_queue) m_queue->SetWake(nullptr);
    if (m_epollFd >= 0) close(m_epollFd);
}

void TzPollLoop::Register(Entry& e) {
    uint32_t want = 0;
    if (e.events & kSockRead) want |= EPOLLIN;
    if (e.events & kSockPeerEnded) want |= EPOLLRDHUP;
    if (e.events & kSockWrite) want |= EPOLLOUT;
    if (want == e.registered || m_epollFd < 0) return;
    epoll_event ev{};
    ev.events = want;
    ev.data.fd = e.fd;
    if (want == 0) {
        // Out of the set: epoll would still tell hang-ups and errors, which
        // no handler takes while the entry wants nothing.
        epoll_ctl(m_epollFd, EPOLL_CTL_DEL, e.fd, nullptr);
    } else if (epoll_ctl(m_epollFd, e.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, e.fd, &ev) != 0) {
        // The set knew better (the descriptor was closed and made again, or
        // is still there from an earlier entry).
        epoll_ctl(m_epollFd, errno == EEXIST ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, e.fd, &ev);
    }
    e.registered = want;
}

void TzPollLoop::Watch(int fd, unsigned events, Handler handler) {
    uint32_t registered = 0;
    if (auto it = m_entries.find(fd); it != m_entries.end()) {
        it->second->alive = false;
        registered = it->second->registered;
        if (it->second->deadline) --m_deadlines;
    }
    auto entry = std::make_shared<Entry>(Entry{fd, events, std::nullopt, std::move(handler)});
    entry->registered = registered;
    Register(*entry);
    m_entries[fd] = std::move(entry);
}

void TzPollLoop::SetEvents(int fd, unsigned events) {
    if (auto it = m_entries.find(fd); it != m_entries.end()) {
        it->second->events = events;
        Register(*it->second);
    }
}

void TzPollLoop::SetDeadline(int fd, std::optional<TzSockClock::time_point> deadline) {
    if (auto it = m_entries.find(fd); it != m_entries.end()) {
        m_deadlines += (deadline ? 1 : 0) - (it->second->deadline ? 1 : 0);
        it->second->deadline = deadline;
    }
}

void TzPollLoop::Unwatch(int fd) {
    if (auto it = m_entries.find(fd); it != m_entries.end()) {
        it->second->alive = false;
        if (it->second->deadline) --m_deadlines;
        if (it->second->registered && m_epollFd >= 0) epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
        m_entries.erase(it);
    }
}

void TzPollLoop::Wake() { m_signal->Wake(); }

// The wait, shortened to the nearest deadline.
int TzPollLoop::TimeoutFor(int timeoutMs) const {
    int timeout = timeoutMs;
    if (m_deadlines == 0) return timeout;
    const auto now = TzSockClock::now();
    for (const auto& [fd, e] : m_entries) {
        if (!e->deadline) continue;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*e->deadline - now).count();
        int ms = left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
        if (timeout < 0 || ms < timeout) timeout = ms;
    }
    return timeout;
}

std::size_t TzPollLoop::RunOnce(int timeoutMs) {
    std::vector<epoll_event> events;
    std::vector<std::shared_ptr<Entry>> polled;
    events.swap(m_events);
    polled.swap(m_polled);
    events.resize(std::max<std::size_t>(16, m_entries.size() + 1));
    polled.clear();
    const int n = m_epollFd < 0 ? -1
                                : epoll_wait(m_epollFd, events.data(), static_cast<int>(events.size()),
                                             TimeoutFor(timeoutMs));
    std::size_t calls = 0;
    if (n > 0) {
        // Every entry is taken before any handler runs: an entry stays alive
        // in `polled` while its handler runs, also when the handler unwatches
        // it; an entry's handler never changes.
        for (int i = 0; i < n; ++i) {
            const int fd = events[std::size_t(i)].data.fd;
            if (fd == m_wakeFd) {
                uint64_t count;
                [[maybe_unused]] ssize_t r = read(m_wakeFd, &count, sizeof count);
                polled.push_back(nullptr);
                continue;
            }
            auto it = m_entries.find(fd);
            polled.push_back(it == m_entries.end() ? nullptr : it->second);
        }
        for (int i = 0; i < n; ++i) {
            const uint32_t re = events[std::size_t(i)].events;
            const std::shared_ptr<Entry>& e = polled[std::size_t(i)];
            if (!e || !e->alive) continue;
            // The rest stay ready (level-triggered) for the next round.
            if (GivesWay()) break;
            unsigned ready = 0;
            if ((re & (EPOLLIN | EPOLLHUP | EPOLLERR)) && (e->events & kSockRead)) ready |= kSockRead;
            if ((re & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) && (e->events & kSockPeerEnded)) ready |= kSockPeerEnded;
            if ((re & (EPOLLOUT | EPOLLERR | EPOLLHUP)) && (e->events & kSockWrite)) ready |= kSockWrite;
            if (!ready) continue;
            e->handler(ready);
            ++calls;
        }
    }
    const bool failed = n < 0 && errno != EINTR;
    polled.clear();  // let go of unwatched entries now, keeping the room
    m_events.swap(events);
    m_polled.swap(polled);
    if (failed) return 0;
    return calls + RunDeadlines();
}

std::size_t TzPollLoop::RunDeadlines() {
    if (m_deadlines == 0) return 0;
    const auto now = TzSockClock::now();
    std::vector<std::shared_ptr<Entry>> due;
    for (const auto& [fd, e] : m_entries)
        if (e->deadline && *e->deadline <= now) due.push_back(e);
    std::size_t calls = 0;
    for (const auto& e : due) {
        if (!e->alive || !e->deadline || *e->deadline > now) continue;
        if (GivesWay()) break;  // the rest are still due in the next round
        e->deadline.reset();
        --m_deadlines;
        e->handler(kSockTimeout);  // `due` keeps the entry alive
        ++calls;
    }
    return calls;
}

// An urgent message of the thread (a stop) goes before any further socket
// handler: a round that has begun ends at the next handler.
bool TzPollLoop::GivesWay() const { return m_queue && m_queue->UrgentNext(); }

void TzPollLoop::WaitForMessage(TzMessageQueue& queue) {
    if (m_queue != &queue) {
        m_queue = &queue;
        queue.SetWake([signal = m_signal] {
            if (signal->waiting.load()) signal->Wake();
        });
    }
    if (queue.UrgentNext()) return;
    RunOnce(0);
    // A post queues under the lock that Size takes and looks at the flag
    // after it: a message that the check below misses sees the flag set and
    // wakes the poll.
    while (queue.Size() == 0) {
        m_signal->waiting.store(true);
        if (queue.Size() == 0) RunOnce(-1);
        m_signal->waiting.store(false);
    }
}

}  // namespace tz::net
