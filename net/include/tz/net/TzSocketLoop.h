// The socket loop of a thread: it watches the sockets that the thread owns
// and calls their handlers on that thread, one at a time, between the
// thread's messages. A framework thread gets a poll loop on first use and
// waits on its message queue and its sockets together; the user-interface
// thread's loop comes from the user-interface layer (set with
// SetForThisThread). Every operation but Wake is called on the owning thread.
#pragma once

#include <poll.h>
#include <sys/epoll.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "tz/platform/Thread.h"

namespace tz::net {

// What a handler is told; a handler may watch, unwatch or close sockets,
// its own included.
inline constexpr unsigned kSockRead = 1;     // readable, or the peer closed or failed
inline constexpr unsigned kSockWrite = 2;    // writable
inline constexpr unsigned kSockTimeout = 4;  // the socket's deadline has passed
// The peer ended its stream or broke off, what it sent before perhaps still
// unread: told, by a loop that can tell it, to a watch that asks for it, also
// while it asks for no reads.
inline constexpr unsigned kSockPeerEnded = 8;

using TzSockClock = std::chrono::steady_clock;

class TzSocketLoop {
public:
    using Handler = std::function<void(unsigned ready)>;
    virtual ~TzSocketLoop() = default;

    // Watches fd for the events (kSockRead, kSockWrite, kSockPeerEnded), replacing an earlier
    // watch of fd; without a deadline.
    virtual void Watch(int fd, unsigned events, Handler handler) = 0;
    // Changes the events of a watched fd.
    virtual void SetEvents(int fd, unsigned events) = 0;
    // The handler gets kSockTimeout once at the deadline; none clears it.
    virtual void SetDeadline(int fd, std::optional<TzSockClock::time_point> deadline) = 0;
    // Forgets fd (before it is closed); its handler is not called again.
    virtual void Unwatch(int fd) = 0;

    // The calling thread's loop: the one set for it, else on a framework
    // thread a poll loop made now, which the thread then waits on with its
    // messages; null on other threads.
    static std::shared_ptr<TzSocketLoop> ForThisThread();
    // Sets (or, with null, clears) the calling thread's loop.
    static void SetForThisThread(std::shared_ptr<TzSocketLoop> loop);
};

// The loop of poll(2) and an eventfd that wakes it.
class TzPollLoop final : public TzSocketLoop, public TzThreadWaiter {
public:
    TzPollLoop();
    ~TzPollLoop() override;
    TzPollLoop(const TzPollLoop&) = delete;
    TzPollLoop& operator=(const TzPollLoop&) = delete;

    void Watch(int fd, unsigned events, Handler handler) override;
    void SetEvents(int fd, unsigned events) override;
    void SetDeadline(int fd, std::optional<TzSockClock::time_point> deadline) override;
    void Unwatch(int fd) override;

    // Waits as long as timeoutMs (-1: until something happens) for ready
    // sockets, a passed deadline or a wake, and calls the handlers; returns
    // how many calls were made.
    std::size_t RunOnce(int timeoutMs);
    // Ends a wait of RunOnce early; safe from any thread.
    void Wake();

    // As a framework thread's waiter: runs the sockets that are ready, then
    // waits for sockets and messages until a message is queued. An urgent
    // message of the thread (CTzThread::PostUrgentThreadMessage) ends the
    // round at the next handler, before any other is called.
    void WaitForMessage(TzMessageQueue& queue) override;

private:
    struct Entry {
        int fd;
        unsigned events;
        std::optional<TzSockClock::time_point> deadline;
        Handler handler;
        bool alive = true;
        uint32_t registered = 0;  // the events the epoll set has for the descriptor (0: not in it)
    };
    // Brings the epoll set in line with the entry's events.
    void Register(Entry& e);
    int TimeoutFor(int timeoutMs) const;
    bool GivesWay() const;
    std::size_t RunDeadlines();

    // The eventfd that wakes the poll and the flag of a wait in it, shared
    // with the queue's wake: a post that began before this loop went away
    // may still use them.
    struct WakeSignal;
    std::shared_ptr<WakeSignal> m_signal;
    int m_wakeFd;
    int m_epollFd;
    TzMessageQueue* m_queue = nullptr;
    std::map<int, std::shared_ptr<Entry>> m_entries;
    // How many of the entries have a deadline: without any, a round looks
    // at none of them for one.
    std::size_t m_deadlines = 0;
    // The event lists, kept between rounds for their room (a nested round
    // finds them taken and makes its own).
    std::vector<epoll_event> m_events;
    std::vector<std::shared_ptr<Entry>> m_polled;
};

}  // namespace tz::net
