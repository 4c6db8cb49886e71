// The order in which token checks that wait get their turn (the gate of
// tz/core/TzUserToken.h lets only a few run at once).
//
// The checks wait in queues by source (the peer's address, empty for the
// local checks) and the queues take turns, one check each, so that one
// source's flood delays another source's check by a few checks only. A
// source's standing goes before its turn:
//   1. a source whose own checks have not failed, from which the check's
//      user has logged on rightly before (a known source);
//   2. other sources whose checks have not failed: first those whose
//      network block (IPv4 /24, IPv6 /64) has no failed check either;
//   3. sources whose checks failed, known ones first.
// A failed check counts for its source and its block for kFailureMemory
// after the last one; a right token clears its source (not its block). At
// most kMaxSources sources and as many blocks are remembered; past that the
// one that failed longest ago is forgotten.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

// The network block of an address: "a.b.c.0/24" of an IPv4 address (also
// one written as IPv6, "::ffff:a.b.c.d"), the first 64 bits of an IPv6
// address followed by "::/64"; anything else is its own block.
std::string TzNetBlock(const std::string& address);

// Which sources and blocks had checks fail, and when last.
class TzCheckFailures {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes kFailureMemory{15};
    static constexpr std::size_t kMaxSources = 4096;

    // The outcome of a check from the source (nothing is noted of the
    // empty source).
    void Note(const std::string& source, bool failed, Clock::time_point now);
    bool SourceFailed(const std::string& source, Clock::time_point now) const;
    // Of the block as TzNetBlock names it.
    bool BlockFailed(const std::string& block, Clock::time_point now) const;

private:
    using Kept = std::unordered_map<std::string, Clock::time_point>;
    static void Keep(Kept& kept, const std::string& key, Clock::time_point now);
    static bool Recent(const Kept& kept, const std::string& key, Clock::time_point now);
    Kept m_sources;
    Kept m_blocks;
};

// The waiting checks in their order (see above). Not locked: its owner
// locks it.
class TzCheckTurns {
public:
    using Ticket = unsigned long long;
    using Clock = TzCheckFailures::Clock;

    Ticket Join(const std::string& source, bool known);
    // The ticket whose turn it is; 0 when none waits. Worked out again after
    // every change, and at least once a second as failures age.
    Ticket Next(Clock::time_point now) const;
    // A check leaves; one that was let in (served) puts its queue at the
    // back of the turns, one that gave up takes no turn from it.
    void Leave(Ticket ticket, bool served);
    unsigned Waiting() const { return static_cast<unsigned>(m_queueOf.size()); }
    // The outcome of a check that ran (TzCheckFailures::Note).
    void NoteOutcome(const std::string& source, bool failed, Clock::time_point now);
    void ForgetFailures();

private:
    struct Queue {
        std::string source;
        std::string block;
        bool known = false;
        std::deque<Ticket> tickets;
    };
    // Lower goes first.
    int Standing(const Queue& queue, Clock::time_point now) const;

    std::unordered_map<std::string, Queue> m_queues;  // by key: known mark and source
    std::list<std::string> m_turns;                    // keys of the queues with checks, whose turn first
    std::unordered_map<Ticket, std::string> m_queueOf;
    Ticket m_last = 0;
    TzCheckFailures m_failures;
    mutable std::optional<std::pair<Clock::time_point, Ticket>> m_next;  // worked out then
};
