// Work split over a few threads: a pool of threads that sleep until work is
// handed to them. Work is either split into parts that the calling thread
// does together with the pool's free threads (Split), or posted to be done
// by a pool thread while the caller goes on (Post). Work no pool thread has
// begun is done by the thread that waits for it, so a busy pool, a pool
// without threads, and work that splits work on the same pool in turn never
// wait for one another: they run on the calling thread. A failure (an
// exception) in the work is raised in the thread that waits for it, once the
// work has ended.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tz {

class TzWorkPool;

// Work posted to a pool, until its end is waited for or it is withdrawn; a
// ticket that goes away withdraws its work. Tickets end before their pool.
class TzWorkTicket {
public:
    TzWorkTicket() = default;
    TzWorkTicket(TzWorkTicket&& other) noexcept = default;
    TzWorkTicket& operator=(TzWorkTicket&& other) noexcept;
    ~TzWorkTicket() { Withdraw(); }

    // True when no thread had begun the work: it is not done at all. False
    // once it has been done (waited for here when a pool thread is at it);
    // the failure it ended with is dropped.
    bool Withdraw();
    // Waits for the end of the work, and does it on this thread when no pool
    // thread has begun it (thread number: the pool's Threads()); the failure
    // it ended with is raised here. Nothing for an empty ticket.
    void Wait();

private:
    friend class TzWorkPool;
    struct Task;
    TzWorkTicket(TzWorkPool* pool, std::shared_ptr<Task> task) : m_pool(pool), m_task(std::move(task)) {}
    TzWorkPool* m_pool = nullptr;
    std::shared_ptr<Task> m_task;
};

class TzWorkPool {
public:
    // At most `limit` threads, and no more than the cores this process may
    // run on beside the one of the thread handing out work (three when the
    // cores are not known), named `name` (15 bytes shown). They are started
    // as work comes and then kept, asleep while there is none; one that
    // cannot be started is done without.
    explicit TzWorkPool(unsigned limit, std::string name = "tz work");
    // Ends the threads once they have finished the work they are at.
    ~TzWorkPool();
    TzWorkPool(const TzWorkPool&) = delete;
    TzWorkPool& operator=(const TzWorkPool&) = delete;

    // The pool for work that any part of the program splits: as many threads
    // as there are cores beside one. It is never destroyed, so that work
    // split while the program ends still finds it.
    static TzWorkPool& Shared();

    // The most threads the pool runs.
    unsigned Threads() const { return m_limit; }
    // The parts worth splitting work into: one for each thread that may do
    // one (the pool's and the caller), at most `most`.
    unsigned Parts(unsigned most) const { return std::min(m_limit + 1, std::max(most, 1u)); }

    // Does work(part) for every part below `parts`, on this thread and on
    // the pool's free threads, and returns once all have ended; a part is
    // done once, by whichever thread takes it first, in part order. Each part
    // is to touch only what is its own and never to wait for another part.
    // The failure of the first part (by number) that failed is raised here.
    void Split(std::size_t parts, const std::function<void(std::size_t part)>& work);

    // Hands work to the pool: a pool thread does it, given its number (below
    // Threads()), when one is free, else the ticket's Wait does it.
    TzWorkTicket Post(std::function<void(unsigned thread)> work);
    // The same for several works at once, queued in their order with one
    // wake of the threads: their tickets, in that order.
    std::vector<TzWorkTicket> Post(std::vector<std::function<void(unsigned thread)>> works);

private:
    friend class TzWorkTicket;
    struct Batch;
    // What the queue holds: the parts of a Split, or posted work.
    struct Entry {
        Batch* batch = nullptr;
        std::shared_ptr<TzWorkTicket::Task> task;
    };

    // Wakes sleeping threads for `wanted` pieces of work, and starts new
    // ones for those no sleeper takes, as far as the limit lets.
    void Wake(std::size_t wanted, std::unique_lock<std::mutex>& lock);
    void Serve(unsigned number);
    // One part of the batch at the queue's front, taken under the lock.
    void RunPart(Batch& batch, std::unique_lock<std::mutex>& lock);
    // Runs a task that was queued, under the lock on entry and exit.
    void RunTask(TzWorkTicket::Task& task, unsigned number, std::unique_lock<std::mutex>& lock);
    // Takes the batch's or the task's entry out of the queue, if there.
    void Unqueue(const Batch* batch, const TzWorkTicket::Task* task);
    bool Withdraw(TzWorkTicket::Task& task);
    void Wait(TzWorkTicket::Task& task);

    const unsigned m_limit;
    const std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;   // work was queued, or the pool ends
    std::condition_variable m_ended;  // a posted work that is waited for ended
    std::deque<Entry> m_queue;
    std::vector<std::thread> m_threads;
    unsigned m_sleeping = 0;  // threads waiting for work
    bool m_stop = false;
};

}  // namespace tz
