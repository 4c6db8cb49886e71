// The order in which token checks that wait get their turn (the gate of
// tz/core/TzUserToken.h lets only a few run at once).
//
// The checks wait in queues by source (the peer's address, empty for the
// local checks) and the queues take turns, one check each, so that one
// source's flood delays another source's check by a few checks only. The
// network blocks take turns first, a check of each of their sources in a
// turn but kTurnsPerBlock at most, and their sources within them: a crowd of many addresses of one
// block delays a check of another block by a few checks, not by one of each
// of its addresses, and a block of many users (an office) still has a few
// checks in each round. A source's standing (tz/core/TzStanding.h) goes
// before its turn:
//   1. a source from which the check's user has proved a logon (known),
//      unless that user's proof there lost its rank (TzStanding::Of):
//      failures of other names at the source do not move it;
//   2. a source from which anyone proved a logon; then one in a network
//      block from which anyone did; then sources nothing is known of;
//   3. sources whose checks failed, or whose block lost its standing,
//      known ones first;
//   4. sources under a penalty for protocol faults, with the checks beyond
//      the shares below.
// A source below the proved ones has only kMaxWaitingPerSource checks
// waiting in its turns, and all such sources of one block
// kMaxWaitingPerBlock; the known checks of one user (case ignored), from
// all its sources, kMaxKnownPerUser, and once kMaxServedPerUser of them
// were let in within kServedWindow its next ones go as beyond, so that a
// runaway account's logons never keep the others' from their turns: a
// check beyond that waits behind all others, until a check of its source's
// share leaves and it takes the place (the first beyond of the block that
// fits).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "tz/core/TzStanding.h"

// The waiting checks in their order (see above). Not locked: its owner
// locks it.
class TzCheckTurns {
public:
    using Ticket = unsigned long long;
    using Clock = TzStanding::Clock;
    static constexpr unsigned kMaxWaitingPerSource = 4;
    static constexpr unsigned kMaxWaitingPerBlock = 16;
    static constexpr unsigned kMaxKnownPerUser = 4;
    static constexpr unsigned kMaxServedPerUser = 32;
    static constexpr std::chrono::seconds kServedWindow{10};
    static constexpr unsigned kTurnsPerBlock = 4;

    explicit TzCheckTurns(TzStanding& standing) : m_standing(standing) {}

    // `user` is the user named, whose proof at the source ranks a known
    // check (and whose share it counts in); none: the source's own standing
    // ranks it.
    Ticket Join(const std::string& source, bool known, Clock::time_point now, const std::string& user = {});
    // The ticket whose turn it is; 0 when none waits. Worked out again after
    // every change, and at least once a second as failures age.
    Ticket Next(Clock::time_point now) const;
    // A check leaves; one that was let in (served) puts its queue at the
    // back of the turns, one that gave up takes no turn from it.
    void Leave(Ticket ticket, bool served, Clock::time_point now = Clock::now());
    unsigned Waiting() const { return static_cast<unsigned>(m_queueOf.size()); }
    // The standing changed: the order is worked out again.
    void StandingChanged() { m_next.reset(); }

private:
    struct Queue {
        std::string source;
        std::string user;  // of a known queue, in lower case
        std::string block;
        bool known = false;
        bool beyond = false;  // its checks came beyond their source's or block's share
        std::deque<Ticket> tickets;
    };
    // Lower goes first.
    int Standing(const Queue& queue, Clock::time_point now) const;
    // A check of the block within the shares left: the first beyond them
    // that fits takes its place in its source's turns.
    void Promote(const std::string& block);
    // The queue of the key, put in the turns when it is new.
    Queue& QueueOf(const std::string& key, const std::string& source, const std::string& block,
                   const std::string& user, bool known, bool beyond);
    void Drop(const std::string& key);

    std::unordered_map<std::string, Queue> m_queues;  // by key: known mark and user, beyond mark, source
    std::list<std::string> m_turns;                    // keys of the queues with checks, whose turn first
    std::list<std::string> m_blockTurns;               // blocks of the queues, whose turn first
    std::unordered_map<std::string, unsigned> m_queuesIn;  // queues by block
    std::unordered_map<std::string, unsigned> m_turnsTaken;  // checks the first block took in its turn
    struct Place {
        std::string key;       // of its queue
        bool bounded = false;  // counted in m_boundedAt and m_boundedIn
        bool ofUser = false;   // counted in m_knownOf
    };
    std::unordered_map<Ticket, Place> m_queueOf;
    // Checks waiting by source and by block, of sources below the proved.
    std::unordered_map<std::string, unsigned> m_boundedAt;
    std::unordered_map<std::string, unsigned> m_boundedIn;
    // Known checks waiting by user (lower case), within its share, and when
    // the latest were let in.
    std::unordered_map<std::string, unsigned> m_knownOf;
    std::unordered_map<std::string, std::deque<Clock::time_point>> m_servedOf;
    bool ServedEnough(const std::string& user, Clock::time_point now);
    Ticket m_last = 0;
    TzStanding& m_standing;
    mutable std::optional<std::pair<Clock::time_point, Ticket>> m_next;  // worked out then
};
