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
std::string UserOf(const std::string& pairKey) { return pairKey.substr(0, pairKey.find('\n')); }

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
    m_pairFailures.erase(key);
    if (const auto known = m_pairs.find(key); known != m_pairs.end()) {
        known->second = now;
        return;
    }
    // A user past its share makes room with its own oldest proof.
    const std::string owner = UserOf(key);
    if (const auto held = m_pairsOfUser.find(owner); held != m_pairsOfUser.end() && held->second >= kPairsPerUser)
        DropPair(std::min_element(m_pairs.begin(), m_pairs.end(), [&owner](const auto& a, const auto& b) {
            const bool aOwn = UserOf(a.first) == owner, bOwn = UserOf(b.first) == owner;
            return aOwn != bOwn ? aOwn : a.second < b.second;
        }));
    else if (m_pairs.size() >= kMaxKept)
        DropOldestPair();
    m_pairs.emplace(key, now);
    ++m_pairsOfUser[owner];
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

void TzStanding::NoteFailed(const std::string& user, const std::string& address, Clock::time_point now) {
    NoteFailed(address, now);
    if (user.empty() || address.empty()) return;
    std::lock_guard lock(m_mutex);
    const std::string key = PairKey(user, address);
    if (!m_pairs.contains(key)) return;
    std::vector<Clock::time_point>& failures = m_pairFailures[key];
    failures.push_back(now);
    if (failures.size() > kPairFailures) failures.erase(failures.begin());
}

TzStanding::Clock::time_point TzStanding::NoteFault(const std::string& address, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    return m_penalties.NoteFault(address, now);
}

// Under the lock: the pair proved longest ago goes, and what its address and
// block counted of it.
void TzStanding::DropOldestPair() { DropPair(Oldest(m_pairs)); }

// Under the lock: the pair goes, with what its user, address and block
// counted of it.
void TzStanding::DropPair(std::unordered_map<std::string, Clock::time_point>::iterator pair) {
    const std::string address = AddressOf(pair->first);
    if (const auto held = m_pairsOfUser.find(UserOf(pair->first)); held != m_pairsOfUser.end() && --held->second == 0)
        m_pairsOfUser.erase(held);
    m_pairFailures.erase(pair->first);
    m_pairs.erase(pair);
    DropProof(address);
}

// Under the lock: failures naming the pair's user at its address took its
// proof's rank (until it proves again).
bool TzStanding::PairFailed(const std::string& pairKey, Clock::time_point now) const {
    const auto failures = m_pairFailures.find(pairKey);
    if (failures == m_pairFailures.end()) return false;
    const auto recent = std::count_if(failures->second.begin(), failures->second.end(),
                                      [now](Clock::time_point failed) { return now - failed < kFailureMemory; });
    return static_cast<std::size_t>(recent) >= kPairFailures;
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
    // The address's failures lower it for the others only.
    const std::string key = PairKey(user, address);
    if (rank == Rank::Penalised || !m_pairs.contains(key) || PairFailed(key, now)) return rank;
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
    m_pairsOfUser.clear();
    m_pairFailures.clear();
    m_provedAddresses.clear();
    m_failedAddresses.clear();
    m_blocks.clear();
    m_penalties.Forget();
}

TzStanding& TzProcessStanding() {
    static TzStanding standing;
    return standing;
}
