// What the peers of this process's servers have proved, and the standing
// that follows from it for an address and for a user at an address.
//
// Standing is earned only by a right token: a (user, address) pair is
// proved when a token check of the user from the address matched. Nothing
// else moves it, neither a logon without a token nor the user list's record
// of where a user last logged on. A failed token check counts against its
// address, and against the address's network block (IPv4 /24, IPv6 /64)
// only once several addresses of the block failed and none of its addresses
// has proved anything. The failures of an address lower it only for those
// who proved nothing there: a proved pair keeps its rank beside the
// failures of other names, and beside a few of its own user's (a typo),
// until kPairFailures of them came since its last proof.
//
// A connection the servers failed for a protocol fault puts a penalty on
// its address (TzPenalties). While it runs the address stands lowest of all,
// below an address never seen, a proof from it included (what it proved is
// kept for when the penalty has passed). So does every address of a block
// that faulted or failed itself, once kBlockFailures of the block's
// addresses have penalties running and none of its addresses has proved
// anything; the block's other addresses stand as Failed then (they may
// connect and have their checks, behind all but the faulting addresses).
//
// From highest to lowest:
//   ProvedUser     the user named has proved a logon from this address;
//   ProvedAddress  some user has proved a logon from this address;
//   ProvedBlock    some user has proved a logon from this address's block;
//   Unknown        nothing proved and nothing failed (a block never seen);
//   Failed         the address's own checks failed (until it proves again),
//                  or its block lost its standing or is under penalty;
//   Penalised      a penalty of the address runs, or of its block while the
//                  address faulted or failed itself.
// A failure counts for kFailureMemory after it. At most kMaxKept proved
// pairs and as many failed addresses and blocks are kept: past that the
// oldest goes, proofs and failures apart, so that a crowd's failures never
// push out what users proved. One user keeps at most kPairsPerUser pairs:
// past them its own oldest goes, so that an account proving from thousands
// of addresses never pushes out what the other users proved.
//
// Safe from any thread. One instance serves the whole process
// (TzProcessStanding), both servers and the token checks.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tz/core/TzPenalties.h"

// The network block of an address: "a.b.c.0/24" of an IPv4 address (also
// one written as IPv6, "::ffff:a.b.c.d"), the first 64 bits of an IPv6
// address followed by "::/64"; anything else is its own block.
std::string TzNetBlock(const std::string& address);

class TzStanding {
public:
    using Clock = std::chrono::steady_clock;
    enum class Rank { Penalised = -1, Failed = 0, Unknown = 1, ProvedBlock = 2, ProvedAddress = 3, ProvedUser = 4 };

    static constexpr std::chrono::minutes kFailureMemory{15};
    static constexpr std::size_t kMaxKept = 4096;
    // Addresses of one block whose checks failed, none of the block having
    // proved anything, before the block loses its standing.
    static constexpr std::size_t kBlockFailures = 3;
    // Failures naming the user of a proved pair, at its address, before the
    // pair falls to its address's standing (until it proves again).
    static constexpr std::size_t kPairFailures = 3;
    // The proved pairs one user keeps (a share of kMaxKept).
    static constexpr std::size_t kPairsPerUser = kMaxKept / 16;

    // A right token of the user from the address (clears the address's
    // failures); a wrong one. Nothing is noted of an empty address.
    void NoteProved(const std::string& user, const std::string& address, Clock::time_point now);
    void NoteFailed(const std::string& address, Clock::time_point now);
    // A wrong token naming the user: a failure of the address, and of the
    // user's proof there when it has one. An empty user names nobody.
    void NoteFailed(const std::string& user, const std::string& address, Clock::time_point now);
    // A connection from the address failed for a protocol fault; the end of
    // the penalty that runs.
    Clock::time_point NoteFault(const std::string& address, Clock::time_point now);

    // The standing of anyone at the address, and of the user named there.
    Rank Of(const std::string& address, Clock::time_point now) const;
    Rank Of(const std::string& user, const std::string& address, Clock::time_point now) const;
    // Whether the user has proved a logon from the address.
    bool Proved(const std::string& user, const std::string& address) const;

    void Forget();

    // A proved pair as the table of proofs keeps it (tz/core/TzProofTable.h):
    // the user (in lower case), the address and the wall-clock time of its
    // last proof.
    struct Proof {
        std::string user, address;
        std::chrono::system_clock::time_point when;
    };
    // The proved pairs, their times on the wall clock as `now` is `wallNow`.
    std::vector<Proof> Proofs(Clock::time_point now, std::chrono::system_clock::time_point wallNow) const;
    // Pairs kept before: each is noted as proved at its time (none later
    // than now), oldest first, so that past kMaxKept the latest stay; a pair
    // proved since keeps its later time.
    void Restore(std::vector<Proof> proofs, Clock::time_point now, std::chrono::system_clock::time_point wallNow);
    // Counts the proofs noted: it changes whenever the pairs or their times do.
    unsigned long long ProofsNoted() const;

private:
    struct Block {
        std::size_t proved = 0;                          // proved pairs of its addresses
        std::map<std::string, Clock::time_point> failed;  // its failed addresses, when last
        Clock::time_point last{};                        // the last failure noted
    };
    Rank AddressRank(const std::string& address, Clock::time_point now) const;
    bool BlockFailed(const Block& block, Clock::time_point now) const;
    bool BlockPenalised(const std::string& address, Clock::time_point now) const;
    bool DidWrong(const std::string& address, Clock::time_point now) const;
    void DropOldestPair();
    void DropOldestFailure();
    void DropProof(const std::string& address);
    void DropPair(std::unordered_map<std::string, Clock::time_point>::iterator pair);
    bool PairFailed(const std::string& pairKey, Clock::time_point now) const;

    mutable std::mutex m_mutex;
    // Proved pairs ("user\naddress", the user in lower case) and when.
    std::unordered_map<std::string, Clock::time_point> m_pairs;
    std::unordered_map<std::string, std::size_t> m_provedAddresses;  // pairs per address
    std::unordered_map<std::string, std::size_t> m_pairsOfUser;      // pairs per user (lower case)
    // The latest failures naming the user of a proved pair, by its key; a
    // proof of the pair clears them.
    std::unordered_map<std::string, std::vector<Clock::time_point>> m_pairFailures;
    std::unordered_map<std::string, Clock::time_point> m_failedAddresses;
    std::unordered_map<std::string, Block> m_blocks;
    TzPenalties m_penalties;
    unsigned long long m_proofsNoted = 0;
};

// The standing of the process's servers.
TzStanding& TzProcessStanding();
