#include "tz/net/TzServerBudget.h"

#include <algorithm>

#include "tz/core/TzUserToken.h"

namespace tz::net {

std::size_t TzServerBudget::Share() const {
    return Limit() / (4 * std::max<std::size_t>(1, Accounts()));
}

std::shared_ptr<TzServerBudget> TzServerBudget::ForProcess(std::size_t limitBytes) {
    static std::mutex mutex;
    static std::weak_ptr<TzServerBudget> inUse;
    std::lock_guard lock(mutex);
    TzSetHashCheckMemory(limitBytes / kChecksPart);
    if (std::shared_ptr<TzServerBudget> budget = inUse.lock()) {
        budget->m_limit.store(limitBytes ? limitBytes : 1, std::memory_order_relaxed);
        return budget;
    }
    auto budget = std::make_shared<TzServerBudget>(limitBytes);
    inUse = budget;
    return budget;
}

TzBudgetAccount::TzBudgetAccount(std::shared_ptr<TzServerBudget> budget) : m_budget(std::move(budget)) {
    m_budget->m_accounts.fetch_add(1);
}

TzBudgetAccount::~TzBudgetAccount() {
    SetAwaitingLogon(false);
    DropPass();
    m_budget->m_held.fetch_sub(Held());
    m_budget->m_accounts.fetch_sub(1);
}

void TzBudgetAccount::Add(Part part, std::size_t bytes) {
    if (!bytes) return;
    m_part[part].fetch_add(bytes, std::memory_order_relaxed);
    m_budget->m_held.fetch_add(bytes, std::memory_order_relaxed);
    if (part == Input && m_awaiting) m_budget->m_awaiting.fetch_add(bytes, std::memory_order_relaxed);
}

void TzBudgetAccount::Remove(Part part, std::size_t bytes) {
    if (!bytes) return;
    m_part[part].fetch_sub(bytes, std::memory_order_relaxed);
    m_budget->m_held.fetch_sub(bytes, std::memory_order_relaxed);
    if (part == Input && m_awaiting) m_budget->m_awaiting.fetch_sub(bytes, std::memory_order_relaxed);
}

void TzBudgetAccount::SetAwaitingLogon(bool awaiting) {
    if (awaiting == m_awaiting) return;
    m_awaiting = awaiting;
    const std::size_t input = Held(Input);
    if (awaiting)
        m_budget->m_awaiting.fetch_add(input, std::memory_order_relaxed);
    else
        m_budget->m_awaiting.fetch_sub(input, std::memory_order_relaxed);
}

std::size_t TzBudgetAccount::Held() const {
    std::size_t held = 0;
    for (const auto& part : m_part) held += part.load(std::memory_order_relaxed);
    return held;
}

bool TzBudgetAccount::MayGrow() const {
    return !m_budget->Tight() || Held() - Held(Session) <= m_budget->Share() || HasPass();
}

bool TzBudgetAccount::TakePass() {
    TzServerBudget& budget = *m_budget;
    std::lock_guard lock(budget.m_passMutex);
    if (!HasPass() && !m_inLine.exchange(true)) budget.m_passLine.push_back(this);
    budget.PassOnLocked(TzServerBudget::Clock::now());
    return HasPass();
}

void TzBudgetAccount::DropPass() {
    // Only its own connection puts an account in line (TakePass), and only
    // one in line is given the pass.
    if (!m_inLine.load() && !HasPass()) return;
    TzServerBudget& budget = *m_budget;
    std::lock_guard lock(budget.m_passMutex);
    if (m_inLine.exchange(false)) std::erase(budget.m_passLine, this);
    if (!HasPass()) return;
    budget.m_pass.store(nullptr);
    budget.PassOnLocked(TzServerBudget::Clock::now());
}

void TzServerBudget::PassOnLocked(Clock::time_point now) {
    if (TzBudgetAccount* account = m_pass.load(); account && !m_passLine.empty() && now - m_passTurn >= m_passTurnLength) {
        const std::size_t received = account->m_received.load(std::memory_order_relaxed);
        if (received - m_passMark >= kPassPace) {
            // Fast enough: another turn.
            m_passTurn = now;
            m_passMark = received;
        } else {
            // It asks again, at the end of the line, while its record is
            // not complete.
            m_pass.store(nullptr);
        }
    }
    if (!m_pass.load() && !m_passLine.empty()) {
        TzBudgetAccount* next = m_passLine.front();
        m_passLine.pop_front();
        next->m_inLine.store(false);
        GiveLocked(next, now);
    }
}

void TzServerBudget::GiveLocked(TzBudgetAccount* account, Clock::time_point now) {
    m_pass.store(account);
    m_passTurn = now;
    m_passMark = account->m_received.load(std::memory_order_relaxed);
}

}  // namespace tz::net
