#include "tz/platform/WorkPool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace tz {

struct TzWorkTicket::Task {
    enum State { kQueued, kRunning, kDone, kWithdrawn };
    std::function<void(unsigned)> work;
    State state = kQueued;       // under the pool's lock
    bool waited = false;         // a thread waits for its end
    std::exception_ptr failure;  // read once the state is kDone
};

// The parts of one Split, on the stack of the thread that split the work:
// it returns only once no other thread is at one of them.
struct TzWorkPool::Batch {
    Batch(const std::function<void(std::size_t)>& w, std::vector<std::exception_ptr>& f, std::size_t n)
        : work(w), failures(f), parts(n) {}
    const std::function<void(std::size_t)>& work;
    std::vector<std::exception_ptr>& failures;
    const std::size_t parts;
    std::size_t next = 0;     // the first part no thread has taken
    std::size_t running = 0;  // parts begun and not yet ended
    bool queued = false;      // in the pool's queue, for its threads to take parts
    std::condition_variable ended;
};

namespace {

// Cores assumed where the machine does not tell.
constexpr unsigned kUnknownCores = 4;

// The cores this process may run on (a machine's share given to a container
// or a process bound to some cores has fewer than the machine).
unsigned Cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    const unsigned told = std::thread::hardware_concurrency();
    return told == 0 ? kUnknownCores : told;
}

unsigned ThreadsFor(unsigned limit) { return std::min(limit, Cores() - 1); }

}  // namespace

// ---------------------------------------------------------------- TzWorkTicket

TzWorkTicket& TzWorkTicket::operator=(TzWorkTicket&& other) noexcept {
    if (this != &other) {
        Withdraw();
        m_pool = other.m_pool;
        m_task = std::move(other.m_task);
    }
    return *this;
}

bool TzWorkTicket::Withdraw() {
    if (!m_task) return false;
    const std::shared_ptr<Task> task = std::move(m_task);
    return m_pool->Withdraw(*task);
}

void TzWorkTicket::Wait() {
    if (!m_task) return;
    const std::shared_ptr<Task> task = std::move(m_task);
    m_pool->Wait(*task);
}

// ---------------------------------------------------------------- TzWorkPool

TzWorkPool::TzWorkPool(unsigned limit, std::string name) : m_limit(ThreadsFor(limit)), m_name(std::move(name)) {
    // The threads are numbered by their place: the room is there before any
    // starts, so that starting one never moves the others.
    m_threads.reserve(m_limit);
}

TzWorkPool::~TzWorkPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

TzWorkPool& TzWorkPool::Shared() {
    static TzWorkPool* const pool = new TzWorkPool(UINT_MAX);
    return *pool;
}

void TzWorkPool::Wake(std::size_t wanted, std::unique_lock<std::mutex>&) {
    const std::size_t sleepers = std::min<std::size_t>(wanted, m_sleeping);
    if (sleepers == m_sleeping) {
        if (sleepers > 0) m_wake.notify_all();
    } else {
        for (std::size_t n = 0; n < sleepers; ++n) m_wake.notify_one();
    }
    for (std::size_t more = wanted - sleepers; more > 0 && m_threads.size() < m_limit; --more) {
        try {
            m_threads.emplace_back(&TzWorkPool::Serve, this, unsigned(m_threads.size()));
        } catch (const std::exception&) {
            return;  // the threads there are, and the callers, do the work
        }
    }
}

void TzWorkPool::Serve(unsigned number) {
    pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_queue.empty() && !m_stop) {
            ++m_sleeping;
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            --m_sleeping;
        }
        if (m_stop) return;
        Entry& front = m_queue.front();
        if (front.batch) {
            RunPart(*front.batch, lock);
        } else {
            const std::shared_ptr<TzWorkTicket::Task> task = std::move(front.task);
            m_queue.pop_front();
            RunTask(*task, number, lock);
        }
    }
}

void TzWorkPool::Split(std::size_t parts, const std::function<void(std::size_t)>& work) {
    if (parts == 0) return;
    std::vector<std::exception_ptr> failures(parts);
    Batch batch(work, failures, parts);
    std::unique_lock lock(m_mutex);
    if (parts > 1 && m_limit > 0) {
        try {
            m_queue.push_back({&batch, nullptr});
            batch.queued = true;
            Wake(parts - 1, lock);
        } catch (const std::exception&) {
            // Not queued: every part is done here.
        }
    }
    while (batch.next < parts) RunPart(batch, lock);
    batch.ended.wait(lock, [&] { return batch.running == 0; });
    lock.unlock();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

void TzWorkPool::RunPart(Batch& batch, std::unique_lock<std::mutex>& lock) {
    const std::size_t part = batch.next++;
    if (batch.next == batch.parts && batch.queued) {
        Unqueue(&batch, nullptr);
        batch.queued = false;
    }
    ++batch.running;
    lock.unlock();
    try {
        batch.work(part);
    } catch (...) {
        batch.failures[part] = std::current_exception();
    }
    lock.lock();
    if (--batch.running == 0 && batch.next == batch.parts) batch.ended.notify_all();
}

void TzWorkPool::Unqueue(const Batch* batch, const TzWorkTicket::Task* task) {
    const auto at = std::find_if(m_queue.begin(), m_queue.end(),
                                 [&](const Entry& e) { return e.batch == batch && e.task.get() == task; });
    if (at != m_queue.end()) m_queue.erase(at);
}

TzWorkTicket TzWorkPool::Post(std::function<void(unsigned)> work) {
    std::vector<std::function<void(unsigned)>> works;
    works.push_back(std::move(work));
    return std::move(Post(std::move(works)).front());
}

std::vector<TzWorkTicket> TzWorkPool::Post(std::vector<std::function<void(unsigned)>> works) {
    std::vector<TzWorkTicket> tickets;
    tickets.reserve(works.size());
    for (std::function<void(unsigned)>& work : works) {
        auto task = std::make_shared<TzWorkTicket::Task>();
        task->work = std::move(work);
        tickets.push_back(TzWorkTicket(this, std::move(task)));
    }
    // Without threads the tasks are not queued: the tickets' Wait does them.
    if (m_limit == 0 || tickets.empty()) return tickets;
    std::unique_lock lock(m_mutex);
    for (const TzWorkTicket& ticket : tickets) m_queue.push_back({nullptr, ticket.m_task});
    Wake(tickets.size(), lock);
    return tickets;
}

void TzWorkPool::RunTask(TzWorkTicket::Task& task, unsigned number, std::unique_lock<std::mutex>& lock) {
    if (task.state != TzWorkTicket::Task::kQueued) return;
    task.state = TzWorkTicket::Task::kRunning;
    lock.unlock();
    try {
        task.work(number);
    } catch (...) {
        task.failure = std::current_exception();
    }
    task.work = nullptr;  // what it holds goes with it, outside the lock
    lock.lock();
    task.state = TzWorkTicket::Task::kDone;
    if (task.waited) m_ended.notify_all();
}

bool TzWorkPool::Withdraw(TzWorkTicket::Task& task) {
    std::function<void(unsigned)> dropped;  // goes after the lock
    std::unique_lock lock(m_mutex);
    switch (task.state) {
    case TzWorkTicket::Task::kQueued: {
        Unqueue(nullptr, &task);
        task.state = TzWorkTicket::Task::kWithdrawn;
        dropped = std::move(task.work);
        lock.unlock();
        return true;
    }
    case TzWorkTicket::Task::kRunning:
        task.waited = true;
        m_ended.wait(lock, [&] { return task.state == TzWorkTicket::Task::kDone; });
        return false;
    case TzWorkTicket::Task::kDone:
        return false;
    case TzWorkTicket::Task::kWithdrawn:
        break;
    }
    return true;
}

void TzWorkPool::Wait(TzWorkTicket::Task& task) {
    std::unique_lock lock(m_mutex);
    if (task.state == TzWorkTicket::Task::kQueued) {
        Unqueue(nullptr, &task);
        RunTask(task, m_limit, lock);
    } else if (task.state == TzWorkTicket::Task::kRunning) {
        task.waited = true;
        m_ended.wait(lock, [&] { return task.state == TzWorkTicket::Task::kDone; });
    }
    lock.unlock();
    if (task.failure) std::rethrow_exception(task.failure);
}

}  // namespace tz
