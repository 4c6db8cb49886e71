// Penalties of addresses whose connections a server failed for a protocol
// fault: a record of a code nobody takes, an over-size or malformed record,
// a record before the logon where that ends the connection, or the logon
// time passing without a logon.
//
// A fault starts a penalty of kFirst; the next fault once a penalty has
// passed starts one twice as long as the last, up to kLongest. Faults while
// a penalty runs neither lengthen it nor count again (connections opened
// before it may still fail). The length fades: each kFade without a fault
// after a penalty ended halves what the next one grows from, until the
// address starts again at kFirst.
//
// A network block (TzNetBlock) counts how many of its addresses are under a
// running penalty; TzStanding decides what that means for the block.
//
// At most kMaxKept addresses are kept: past that the one whose penalty ended
// first goes. Not locked: its owner (TzStanding) locks it. The clock is
// passed in.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>

class TzPenalties {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kFirst{1};
    static constexpr std::chrono::seconds kLongest{60};
    static constexpr std::chrono::seconds kFade{60};
    static constexpr std::size_t kMaxKept = 4096;

    // A protocol fault of a connection from the address; the end of the
    // penalty that now runs. Nothing is noted of an empty address.
    Clock::time_point NoteFault(const std::string& address, Clock::time_point now);

    // Whether a penalty of the address runs.
    bool Penalised(const std::string& address, Clock::time_point now) const;
    // Whether the address had a penalty that is still remembered (running
    // or passed).
    bool Faulted(const std::string& address) const { return m_addresses.contains(address); }
    // How many addresses of the block have a penalty running.
    std::size_t PenalisedIn(const std::string& block, Clock::time_point now) const;

    void Forget();

private:
    struct Penalty {
        Clock::time_point until{};
        Clock::duration length{};  // of the last penalty
    };
    Clock::duration NextLength(const Penalty& last, Clock::time_point now) const;
    void DropEarliestEnded();

    std::unordered_map<std::string, Penalty> m_addresses;
    // Per block, its addresses' penalties' ends (the latest few).
    std::unordered_map<std::string, std::map<std::string, Clock::time_point>> m_blocks;
};
