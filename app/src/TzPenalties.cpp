#include "tz/core/TzPenalties.h"

#include <algorithm>

#include "tz/core/TzStanding.h"

namespace {

// A block keeps the penalties' ends of at most this many of its addresses,
// the latest.
constexpr std::size_t kPenaltiesPerBlock = 8;

}  // namespace

TzPenalties::Clock::duration TzPenalties::NextLength(const Penalty& last, Clock::time_point now) const {
    if (last.length == Clock::duration::zero()) return kFirst;
    Clock::duration grown = last.length;
    // Each whole kFade of quiet since the last penalty ended halves it.
    for (auto quiet = now - last.until; quiet >= kFade && grown >= kFirst; quiet -= kFade) grown /= 2;
    if (grown < kFirst) return kFirst;
    return std::min<Clock::duration>(grown * 2, kLongest);
}

TzPenalties::Clock::time_point TzPenalties::NoteFault(const std::string& address, Clock::time_point now) {
    if (address.empty()) return now;
    auto found = m_addresses.find(address);
    if (found != m_addresses.end() && now < found->second.until) return found->second.until;
    if (found == m_addresses.end()) {
        if (m_addresses.size() >= kMaxKept) DropEarliestEnded();
        found = m_addresses.emplace(address, Penalty{}).first;
    }
    Penalty& penalty = found->second;
    penalty.length = NextLength(penalty, now);
    penalty.until = now + penalty.length;
    auto& block = m_blocks[TzNetBlock(address)];
    block[address] = penalty.until;
    if (block.size() > kPenaltiesPerBlock)
        block.erase(std::min_element(block.begin(), block.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; }));
    return penalty.until;
}

void TzPenalties::DropEarliestEnded() {
    const auto earliest = std::min_element(m_addresses.begin(), m_addresses.end(),
                                           [](const auto& a, const auto& b) { return a.second.until < b.second.until; });
    const auto block = m_blocks.find(TzNetBlock(earliest->first));
    if (block != m_blocks.end()) {
        block->second.erase(earliest->first);
        if (block->second.empty()) m_blocks.erase(block);
    }
    m_addresses.erase(earliest);
}

bool TzPenalties::Penalised(const std::string& address, Clock::time_point now) const {
    const auto found = m_addresses.find(address);
    return found != m_addresses.end() && now < found->second.until;
}

std::size_t TzPenalties::PenalisedIn(const std::string& block, Clock::time_point now) const {
    const auto found = m_blocks.find(block);
    if (found == m_blocks.end()) return 0;
    return static_cast<std::size_t>(
        std::count_if(found->second.begin(), found->second.end(), [now](const auto& p) { return now < p.second; }));
}

void TzPenalties::Forget() {
    m_addresses.clear();
    m_blocks.clear();
}
