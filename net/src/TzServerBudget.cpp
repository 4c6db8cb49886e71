#include "tz/net/TzServerBudget.h"

#include <algorithm>

namespace tz::net {

std::size_t TzServerBudget::Share() const {
    return m_limit / (4 * std::max<std::size_t>(1, Accounts()));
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
    return !m_budget->Tight() || Held() <= m_budget->Share() || HasPass();
}

bool TzBudgetAccount::TakePass() {
    const void* none = nullptr;
    return m_budget->m_pass.compare_exchange_strong(none, this) || HasPass();
}

void TzBudgetAccount::DropPass() {
    const void* mine = this;
    m_budget->m_pass.compare_exchange_strong(mine, nullptr);
}

}  // namespace tz::net
