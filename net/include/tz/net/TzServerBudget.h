// What the servers of the process hold for all of their clients, counted
// against one limit ("Network"/"MaxServerMemory"; every server of the
// process shares one budget, TzServerBudget::ForProcess, so that crowds at
// several ports at once stay within it; the token checks may hold a quarter
// of it more): the records read and not yet handled (in
// the connection and in the session's task), the answers not yet taken
// by the peer, and what a session's task itself holds (its thread, its user
// and document) from the end of its connection until the task has ended.
// Each connection has an account of
// its own; the account gives back what it holds when it goes, so the count
// falls as connections and their tasks end.
//
// Past half the limit the connections that hold more than a small share
// (a quarter of the limit split over the connections) stop growing: they
// read no more and their answers wait, until the count is below half again;
// the others go on, so a new client's logon still gets through. One
// logged-on connection at a time may still complete a record it has begun
// (a record may be larger than the share), so that no connection waits
// forever on the others: it holds the budget's pass. The pass goes in turn,
// to those that asked for it in the order they asked; a holder keeps it
// while its record comes in at kPassPace at least in each kPassTurn, and
// one that comes slower while others wait gives it to the next and waits at
// the end of the line, so that one slow sender never holds up the others.
// At the limit itself the server takes no new connection; what the
// connections waiting for their logon hold does not count for that (each
// holds one small record's worth at most), so a crowd that never logs on
// cannot keep a newcomer out. All of it is safe from any thread.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace tz::net {

class TzBudgetAccount;

class TzServerBudget {
public:
    // The default limit, and the setting's unit (the setting names MiB).
    static constexpr std::size_t kDefaultMiB = 256;
    static constexpr std::size_t kMiB = std::size_t(1) << 20;

    // A turn of the pass, and what a holder's record must bring in within
    // it to keep the pass while others wait for it.
    static constexpr std::chrono::milliseconds kPassTurn{250};
    static constexpr std::size_t kPassPace = kMiB;

    explicit TzServerBudget(std::size_t limitBytes, std::chrono::milliseconds passTurn = kPassTurn)
        : m_limit(limitBytes ? limitBytes : 1), m_passTurnLength(passTurn) {}

    // What the token checks may hold beside the budget (one kChecksPart of
    // its limit): a check holds tens of megabytes while it runs, outside
    // the heap, and only as many run at once as fit in that part, one at
    // least (TzSetHashCheckMemory).
    static constexpr std::size_t kChecksPart = 4;

    // The budget the process's servers share: the one in use, its limit set
    // to this one (the setting as the latest server read it), or a new one
    // when none is in use.
    static std::shared_ptr<TzServerBudget> ForProcess(std::size_t limitBytes);

    std::size_t Limit() const { return m_limit.load(std::memory_order_relaxed); }
    std::size_t Held() const { return m_held.load(std::memory_order_relaxed); }
    std::size_t Accounts() const { return m_accounts.load(std::memory_order_relaxed); }
    // What the accounts of connections waiting for their logon hold of
    // their input.
    std::size_t AwaitingLogon() const { return m_awaiting.load(std::memory_order_relaxed); }
    // The connections waiting for their logon hold their part of the budget
    // (an eighth): past it each holds what a logon needs at most.
    bool AwaitingFull() const { return AwaitingLogon() >= Limit() / 8; }
    // At the limit, not counting the connections that wait for their logon:
    // new connections are refused.
    bool Full() const {
        const std::size_t held = Held();
        return held - std::min(held, AwaitingLogon()) >= Limit();
    }
    // Past half the limit: connections that hold more than their share wait.
    bool Tight() const { return Held() >= Limit() / 2; }
    // The share a connection may always hold.
    std::size_t Share() const;

private:
    friend class TzBudgetAccount;
    using Clock = std::chrono::steady_clock;
    // Under m_passMutex: the holder whose turn is up and whose record came
    // too slowly while others wait loses the pass; a free pass goes to the
    // first in line.
    void PassOnLocked(Clock::time_point now);
    void GiveLocked(TzBudgetAccount* account, Clock::time_point now);

    std::atomic<std::size_t> m_limit;
    std::chrono::milliseconds m_passTurnLength;
    std::atomic<std::size_t> m_held{0};
    std::atomic<std::size_t> m_awaiting{0};
    std::atomic<std::size_t> m_accounts{0};
    std::atomic<TzBudgetAccount*> m_pass{nullptr};  // the account that may complete its record
    std::mutex m_passMutex;                         // changes of the pass and its line
    std::deque<TzBudgetAccount*> m_passLine;        // those waiting for the pass, first come first
    Clock::time_point m_passTurn{};                 // when the holder's turn began
    std::size_t m_passMark = 0;                     // what the holder had received then
};

// What one connection holds, in four parts. The session's part is the same
// for every connection and is not weighed against the connection's share.
class TzBudgetAccount {
public:
    enum Part { Input, Queued, Output, Session, kParts };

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
    // share (its session's part not counted), or while it has the pass.
    bool MayGrow() const;
    // A logged-on connection that has begun a record asks for the pass;
    // true when it has it (held by at most one account at a time). One that
    // does not get it waits in line for its turn, asking again.
    bool TakePass();
    // The record is complete (or the connection ends): the pass goes to the
    // next in line, and the account leaves the line.
    void DropPass();
    bool HasPass() const { return m_budget->m_pass.load() == this; }
    // The connection received bytes of its records (how fast a holder's
    // record comes in).
    void Received(std::size_t bytes) { m_received.fetch_add(bytes, std::memory_order_relaxed); }

private:
    friend class TzServerBudget;
    std::shared_ptr<TzServerBudget> m_budget;
    std::atomic<std::size_t> m_part[kParts] = {};
    std::atomic<std::size_t> m_received{0};
    std::atomic<bool> m_inLine{false};  // waits in the pass's line
    bool m_awaiting = false;
};

}  // namespace tz::net
