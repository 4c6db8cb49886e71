#include "tz/core/TzStanding.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

std::string TzNetBlock(const std::string& address) {
    unsigned char v4[4];
    unsigned char v6[16];
    const unsigned char* quad = nullptr;
    if (inet_pton(AF_INET, address.c_str(), v4) == 1) {
        quad = v4;
    } else if (inet_pton(AF_INET6, address.c_str(), v6) == 1) {
        static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (!std::equal(kMapped, kMapped + 12, v6)) {
            char text[64];
            std::snprintf(text, sizeof text, "%x:%x:%x:%x::/64", v6[0] << 8 | v6[1], v6[2] << 8 | v6[3],
                          v6[4] << 8 | v6[5], v6[6] << 8 | v6[7]);
            return text;
        }
        quad = v6 + 12;
    } else {
        return address;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.0/24", quad[0], quad[1], quad[2]);
    return text;
}

namespace {

// A block keeps at most this many of its failed addresses, the latest.
constexpr std::size_t kFailuresPerBlock = 8;

std::string PairKey(const std::string& user, const std::string& address) {
    std::string key = user;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return key + '\n' + address;
}

std::string AddressOf(const std::string& pairKey) { return pairKey.substr(pairKey.find('\n') + 1); }

template <class Map>
typename Map::iterator Oldest(Map& map) {
    return std::min_element(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
}

}  // namespace

void TzStanding::NoteProved(const std::string& user, const std::string& address, Clock::time_point now) {
    if (address.empty()) return;
    std::lock_guard lock(m_mutex);
    ++m_proofsNoted;
    m_failedAddresses.erase(address);
    const std::string key = PairKey(user, address);
    if (const auto known = m_pairs.find(key); known != m_pairs.end()) {
        known->second = now;
        return;
    }
    if (m_pairs.size() >= kMaxKept) DropOldestPair();
    m_pairs.emplace(key, now);
    ++m_provedAddresses[address];
    ++m_blocks[TzNetBlock(address)].proved;
}

void TzStanding::NoteFailed(const std::string& address, Clock::time_point now) {
    if (address.empty()) return;
    std::lock_guard lock(m_mutex);
    if (!m_failedAddresses.contains(address) && m_failedAddresses.size() >= kMaxKept) DropOldestFailure();
    m_failedAddresses[address] = now;
    Block& block = m_blocks[TzNetBlock(address)];
    block.last = now;
    block.failed[address] = now;
    if (block.failed.size() > kFailuresPerBlock) block.failed.erase(Oldest(block.failed));
}

TzStanding::Clock::time_point TzStanding::NoteFault(const std::string& address, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    return m_penalties.NoteFault(address, now);
}

// Under the lock: the pair proved longest ago goes, and what its address and
// block counted of it.
void TzStanding::DropOldestPair() {
    const auto oldest = Oldest(m_pairs);
    const std::string address = AddressOf(oldest->first);
    m_pairs.erase(oldest);
    DropProof(address);
}

void TzStanding::DropProof(const std::string& address) {
    if (const auto counted = m_provedAddresses.find(address); counted != m_provedAddresses.end() && --counted->second == 0)
        m_provedAddresses.erase(counted);
    const auto block = m_blocks.find(TzNetBlock(address));
    if (block == m_blocks.end()) return;
    if (block->second.proved > 0) --block->second.proved;
    if (block->second.proved == 0 && block->second.failed.empty()) m_blocks.erase(block);
}

// Under the lock: the address that failed longest ago is forgotten, and its
// block's failures with it when the block has nothing else.
void TzStanding::DropOldestFailure() {
    const auto oldest = Oldest(m_failedAddresses);
    const std::string address = oldest->first;
    m_failedAddresses.erase(oldest);
    const auto block = m_blocks.find(TzNetBlock(address));
    if (block == m_blocks.end()) return;
    block->second.failed.erase(address);
    if (block->second.proved == 0 && block->second.failed.empty()) m_blocks.erase(block);
}

bool TzStanding::BlockFailed(const Block& block, Clock::time_point now) const {
    if (block.proved > 0) return false;
    const auto recent = std::count_if(block.failed.begin(), block.failed.end(),
                                      [now](const auto& failed) { return now - failed.second < kFailureMemory; });
    return static_cast<std::size_t>(recent) >= kBlockFailures;
}

// Under the lock: the address's block is under penalty: several of its
// addresses have one running and none of it proved anything.
bool TzStanding::BlockPenalised(const std::string& address, Clock::time_point now) const {
    const std::string blockName = TzNetBlock(address);
    if (m_penalties.PenalisedIn(blockName, now) < kBlockFailures) return false;
    const auto block = m_blocks.find(blockName);
    return block == m_blocks.end() || block->second.proved == 0;
}

bool TzStanding::DidWrong(const std::string& address, Clock::time_point now) const {
    if (m_penalties.Faulted(address)) return true;
    const auto failed = m_failedAddresses.find(address);
    return failed != m_failedAddresses.end() && now - failed->second < kFailureMemory;
}

TzStanding::Rank TzStanding::AddressRank(const std::string& address, Clock::time_point now) const {
    if (address.empty()) return Rank::Unknown;
    if (m_penalties.Penalised(address, now)) return Rank::Penalised;
    // A block's penalty keeps out its addresses that faulted or failed; one
    // that did nothing wrong connects and stands as in a failed block.
    if (BlockPenalised(address, now)) return DidWrong(address, now) ? Rank::Penalised : Rank::Failed;
    if (const auto failed = m_failedAddresses.find(address);
        failed != m_failedAddresses.end() && now - failed->second < kFailureMemory)
        return Rank::Failed;
    if (m_provedAddresses.contains(address)) return Rank::ProvedAddress;
    const auto block = m_blocks.find(TzNetBlock(address));
    if (block == m_blocks.end()) return Rank::Unknown;
    if (block->second.proved > 0) return Rank::ProvedBlock;
    return BlockFailed(block->second, now) ? Rank::Failed : Rank::Unknown;
}

TzStanding::Rank TzStanding::Of(const std::string& address, Clock::time_point now) const {
    std::lock_guard lock(m_mutex);
    return AddressRank(address, now);
}

TzStanding::Rank TzStanding::Of(const std::string& user, const std::string& address, Clock::time_point now) const {
    std::lock_guard lock(m_mutex);
    const Rank rank = AddressRank(address, now);
    if (rank <= Rank::Failed || !m_pairs.contains(PairKey(user, address))) return rank;
    return Rank::ProvedUser;
}

bool TzStanding::Proved(const std::string& user, const std::string& address) const {
    if (address.empty()) return false;
    std::lock_guard lock(m_mutex);
    return m_pairs.contains(PairKey(user, address));
}

std::vector<TzStanding::Proof> TzStanding::Proofs(Clock::time_point now,
                                                   std::chrono::system_clock::time_point wallNow) const {
    std::lock_guard lock(m_mutex);
    std::vector<Proof> proofs;
    proofs.reserve(m_pairs.size());
    for (const auto& [key, when] : m_pairs) {
        const auto ago = std::chrono::duration_cast<std::chrono::system_clock::duration>(now - std::min(now, when));
        proofs.push_back({key.substr(0, key.find('\n')), AddressOf(key), wallNow - ago});
    }
    return proofs;
}

void TzStanding::Restore(std::vector<Proof> proofs, Clock::time_point now,
                         std::chrono::system_clock::time_point wallNow) {
    std::sort(proofs.begin(), proofs.end(), [](const Proof& a, const Proof& b) { return a.when < b.when; });
    for (const Proof& proof : proofs) {
        if (proof.user.empty() || proof.address.empty() || Proved(proof.user, proof.address)) continue;
        const auto ago = std::chrono::duration_cast<Clock::duration>(wallNow - std::min(wallNow, proof.when));
        NoteProved(proof.user, proof.address, now - ago);
    }
}

unsigned long long TzStanding::ProofsNoted() const {
    std::lock_guard lock(m_mutex);
    return m_proofsNoted;
}

void TzStanding::Forget() {
    std::lock_guard lock(m_mutex);
    m_pairs.clear();
    m_provedAddresses.clear();
    m_failedAddresses.clear();
    m_blocks.clear();
    m_penalties.Forget();
}

TzStanding& TzProcessStanding() {
    static TzStanding standing;
    return standing;
}
