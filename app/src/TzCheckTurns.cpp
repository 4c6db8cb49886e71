#include "tz/core/TzCheckTurns.h"

#include <algorithm>

namespace {

bool BelowProved(TzStanding::Rank rank) { return rank < TzStanding::Rank::ProvedAddress; }

unsigned Count(const std::unordered_map<std::string, unsigned>& counts, const std::string& key) {
    const auto counted = counts.find(key);
    return counted == counts.end() ? 0 : counted->second;
}

}  // namespace

TzCheckTurns::Ticket TzCheckTurns::Join(const std::string& source, bool known, Clock::time_point now) {
    const std::string block = source.empty() ? std::string() : TzNetBlock(source);
    const bool bounded = !source.empty() && !known && BelowProved(m_standing.Of(source, now));
    // Beyond its share a check waits in a queue of its own that goes last.
    const bool beyond = bounded && (Count(m_boundedAt, source) >= kMaxWaitingPerSource ||
                                    Count(m_boundedIn, block) >= kMaxWaitingPerBlock);
    m_next.reset();
    const Ticket ticket = ++m_last;
    const std::string key = std::string(known ? "+" : "-") + (beyond ? "!" : "") + source;
    Queue& queue = m_queues[key];
    if (queue.tickets.empty()) {
        queue.source = source;
        queue.block = block;
        queue.known = known;
        queue.beyond = beyond;
        m_turns.push_back(key);
    }
    queue.tickets.push_back(ticket);
    m_queueOf.emplace(ticket, Place{key, bounded && !beyond});
    if (bounded && !beyond) {
        ++m_boundedAt[source];
        ++m_boundedIn[block];
    }
    return ticket;
}

int TzCheckTurns::Standing(const Queue& queue, Clock::time_point now) const {
    using Rank = TzStanding::Rank;
    if (queue.beyond) return 6;
    switch (m_standing.Of(queue.source, now)) {
        // A penalised address goes last, whatever it proved.
        case Rank::Penalised: return 6;
        case Rank::Failed: return queue.known ? 4 : 5;
        case Rank::Unknown: return queue.known ? 0 : 3;
        case Rank::ProvedBlock: return queue.known ? 0 : 2;
        default: return queue.known ? 0 : 1;
    }
}

TzCheckTurns::Ticket TzCheckTurns::Next(Clock::time_point now) const {
    if (m_next && now - m_next->first < std::chrono::seconds(1)) return m_next->second;
    const Queue* next = nullptr;
    int best = 0;
    for (const std::string& key : m_turns) {
        const Queue& queue = m_queues.at(key);
        const int standing = Standing(queue, now);
        if (next && standing >= best) continue;
        next = &queue;
        best = standing;
        if (best == 0) break;
    }
    m_next.emplace(now, next ? next->tickets.front() : 0);
    return m_next->second;
}

namespace {

void Uncount(std::unordered_map<std::string, unsigned>& counts, const std::string& key) {
    const auto counted = counts.find(key);
    if (counted != counts.end() && --counted->second == 0) counts.erase(counted);
}

}  // namespace

void TzCheckTurns::Leave(Ticket ticket, bool served) {
    const auto found = m_queueOf.find(ticket);
    if (found == m_queueOf.end()) return;
    m_next.reset();
    const Place place = found->second;
    m_queueOf.erase(found);
    Queue& queue = m_queues.at(place.key);
    if (place.bounded) {
        Uncount(m_boundedAt, queue.source);
        Uncount(m_boundedIn, queue.block);
    }
    queue.tickets.erase(std::find(queue.tickets.begin(), queue.tickets.end(), ticket));
    const auto turn = std::find(m_turns.begin(), m_turns.end(), place.key);
    if (queue.tickets.empty()) {
        m_queues.erase(place.key);
        m_turns.erase(turn);
    } else if (served) {
        m_turns.splice(m_turns.end(), m_turns, turn);
    }
}
