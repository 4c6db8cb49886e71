#include "tz/net/TzSocketLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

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

TzPollLoop::TzPollLoop() : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TzPollLoop::~TzPollLoop() {
    if (m_queue) m_queue->SetWake(nullptr);
    if (m_wakeFd >= 0) close(m_wakeFd);
}

void TzPollLoop::Watch(int fd, unsigned events, Handler handler) {
    if (auto it = m_entries.find(fd); it != m_entries.end()) it->second->alive = false;
    m_entries[fd] = std::make_shared<Entry>(Entry{fd, events, std::nullopt, std::move(handler)});
}

void TzPollLoop::SetEvents(int fd, unsigned events) {
    if (auto it = m_entries.find(fd); it != m_entries.end()) it->second->events = events;
}

void TzPollLoop::SetDeadline(int fd, std::optional<TzSockClock::time_point> deadline) {
    if (auto it = m_entries.find(fd); it != m_entries.end()) it->second->deadline = deadline;
}

void TzPollLoop::Unwatch(int fd) {
    if (auto it = m_entries.find(fd); it != m_entries.end()) {
        it->second->alive = false;
        m_entries.erase(it);
    }
}

void TzPollLoop::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
}

// The wait, shortened to the nearest deadline.
int TzPollLoop::TimeoutFor(int timeoutMs) const {
    int timeout = timeoutMs;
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
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Entry>> polled;
    fds.swap(m_fds);
    polled.swap(m_polled);
    fds.clear();
    polled.clear();
    fds.push_back({m_wakeFd, POLLIN, 0});
    polled.push_back(nullptr);
    for (const auto& [fd, e] : m_entries) {
        short events = 0;
        if (e->events & kSockRead) events |= POLLIN;
        if (e->events & kSockWrite) events |= POLLOUT;
        if (!events) continue;
        fds.push_back({fd, events, 0});
        polled.push_back(e);
    }
    int n = poll(fds.data(), fds.size(), TimeoutFor(timeoutMs));
    std::size_t calls = 0;
    if (n > 0) {
        if (fds[0].revents) {
            uint64_t count;
            [[maybe_unused]] ssize_t r = read(m_wakeFd, &count, sizeof count);
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            const short re = fds[i].revents;
            const std::shared_ptr<Entry>& e = polled[i];
            if (!re || !e->alive) continue;
            unsigned ready = 0;
            if ((re & (POLLIN | POLLHUP | POLLERR)) && (e->events & kSockRead)) ready |= kSockRead;
            if ((re & (POLLOUT | POLLERR | POLLHUP)) && (e->events & kSockWrite)) ready |= kSockWrite;
            if (!ready) continue;
            // The entry stays alive in `polled` while its handler runs, also
            // when the handler unwatches it; an entry's handler never changes.
            e->handler(ready);
            ++calls;
        }
    }
    const bool failed = n < 0 && errno != EINTR;
    polled.clear();  // let go of unwatched entries now, keeping the room
    m_fds.swap(fds);
    m_polled.swap(polled);
    if (failed) return 0;
    return calls + RunDeadlines();
}

std::size_t TzPollLoop::RunDeadlines() {
    const auto now = TzSockClock::now();
    std::vector<std::shared_ptr<Entry>> due;
    for (const auto& [fd, e] : m_entries)
        if (e->deadline && *e->deadline <= now) due.push_back(e);
    std::size_t calls = 0;
    for (const auto& e : due) {
        if (!e->alive || !e->deadline || *e->deadline > now) continue;
        e->deadline.reset();
        e->handler(kSockTimeout);  // `due` keeps the entry alive
        ++calls;
    }
    return calls;
}

void TzPollLoop::WaitForMessage(TzMessageQueue& queue) {
    if (m_queue != &queue) {
        m_queue = &queue;
        queue.SetWake([this] {
            if (m_waiting.load()) Wake();
        });
    }
    RunOnce(0);
    // The queue wakes under its lock, and Size takes that lock: a message
    // posted after the check below sees m_waiting set and wakes the poll.
    while (queue.Size() == 0) {
        m_waiting.store(true);
        if (queue.Size() == 0) RunOnce(-1);
        m_waiting.store(false);
    }
}

}  // namespace tz::net
