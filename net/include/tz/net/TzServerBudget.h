// What one server holds for all of its clients, counted against one limit
// ("Network"/"MaxServerMemory"): the records read and not yet handled (in
// the connection and in the session's task) and the answers not yet taken
// by the peer. Each connection has an account of its own; the account gives
// back what it holds when it goes, so the count falls as connections end.
//
// Past half the limit the connections that hold more than a small share
// (a quarter of the limit split over the connections) stop growing: they
// read no more and their answers wait, until the count is below half again;
// the others go on, so a new client's logon still gets through. One
// logged-on connection at a time may still complete a record it has begun
// (a record may be larger than the share), so that no connection waits
// forever on the others. At the limit itself the server takes no new
// connection; what the connections waiting for their logon hold does not
// count for that (each holds one small record's worth at most), so a crowd
// that never logs on cannot keep a newcomer out. All of it is safe from any
// thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>

namespace tz::net {

class TzServerBudget {
public:
    // The default limit, and the setting's unit (the setting names MiB).
    static constexpr std::size_t kDefaultMiB = 256;
    static constexpr std::size_t kMiB = std::size_t(1) << 20;

    explicit TzServerBudget(std::size_t limitBytes) : m_limit(limitBytes ? limitBytes : 1) {}

    std::size_t Limit() const { return m_limit; }
    std::size_t Held() const { return m_held.load(std::memory_order_relaxed); }
    std::size_t Accounts() const { return m_accounts.load(std::memory_order_relaxed); }
    // What the accounts of connections waiting for their logon hold of
    // their input.
    std::size_t AwaitingLogon() const { return m_awaiting.load(std::memory_order_relaxed); }
    // The connections waiting for their logon hold their part of the budget
    // (an eighth): past it each holds what a logon needs at most.
    bool AwaitingFull() const { return AwaitingLogon() >= m_limit / 8; }
    // At the limit, not counting the connections that wait for their logon:
    // new connections are refused.
    bool Full() const {
        const std::size_t held = Held();
        return held - std::min(held, AwaitingLogon()) >= m_limit;
    }
    // Past half the limit: connections that hold more than their share wait.
    bool Tight() const { return Held() >= m_limit / 2; }
    // The share a connection may always hold.
    std::size_t Share() const;

private:
    friend class TzBudgetAccount;
    std::size_t m_limit;
    std::atomic<std::size_t> m_held{0};
    std::atomic<std::size_t> m_awaiting{0};
    std::atomic<std::size_t> m_accounts{0};
    std::atomic<const void*> m_pass{nullptr};  // the account that may complete its record
};

// What one connection holds, in three parts.
class TzBudgetAccount {
public:
    enum Part { Input, Queued, Output, kParts };

    explicit TzBudgetAccount(std::shared_ptr<TzServerBudget> budget);
    ~TzBudgetAccount();  // gives back what it holds and its pass
    TzBudgetAccount(const TzBudgetAccount&) = delete;
    TzBudgetAccount& operator=(const TzBudgetAccount&) = delete;

    void Add(Part part, std::size_t bytes);
    void Remove(Part part, std::size_t bytes);
    std::size_t Held(Part part) const { return m_part[part].load(std::memory_order_relaxed); }
    std::size_t Held() const;
    const TzServerBudget& Budget() const { return *m_budget; }
    // The connection waits for its logon (or no longer does); its input is
    // told apart while it waits. On the connection's own thread, as its
    // input.
    void SetAwaitingLogon(bool awaiting);

    // Whether this connection may take more now (read or queue answers):
    // while the server is not tight, or while it holds no more than its
    // share, or while it has the pass.
    bool MayGrow() const;
    // A logged-on connection that has begun a record asks for the pass;
    // true when it has it (held by at most one account at a time).
    bool TakePass();
    // The record is complete (or the connection ends): the pass goes.
    void DropPass();
    bool HasPass() const { return m_budget->m_pass.load() == this; }

private:
    std::shared_ptr<TzServerBudget> m_budget;
    std::atomic<std::size_t> m_part[kParts] = {};
    bool m_awaiting = false;
};

}  // namespace tz::net
