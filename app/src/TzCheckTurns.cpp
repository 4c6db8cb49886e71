#include "tz/core/TzCheckTurns.h"

#include <algorithm>
#include <cctype>

namespace {

bool BelowProved(TzStanding::Rank rank) { return rank < TzStanding::Rank::ProvedAddress; }

unsigned Count(const std::unordered_map<std::string, unsigned>& counts, const std::string& key) {
    const auto counted = counts.find(key);
    return counted == counts.end() ? 0 : counted->second;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

TzCheckTurns::Ticket TzCheckTurns::Join(const std::string& source, bool known, Clock::time_point now,
                                        const std::string& owner) {
    const std::string block = source.empty() ? std::string() : TzNetBlock(source);
    const std::string user = Lower(owner);
    const bool bounded = !source.empty() && !known && BelowProved(m_standing.Of(source, now));
    const bool ofUser = known && !user.empty();
    // Beyond its share a check waits in a queue of its own that goes last.
    const bool beyond = (bounded && (Count(m_boundedAt, source) >= kMaxWaitingPerSource ||
                                     Count(m_boundedIn, block) >= kMaxWaitingPerBlock)) ||
                        (ofUser && (Count(m_knownOf, user) >= kMaxKnownPerUser || ServedEnough(user, now)));
    m_next.reset();
    const Ticket ticket = ++m_last;
    // The known checks of each user wait apart: their user's proof ranks them.
    const std::string key = (known ? "+" + user + '\n' : std::string("-")) + (beyond ? "!" : "") + source;
    Queue& queue = m_queues[key];
    if (queue.tickets.empty()) {
        queue.source = source;
        if (known) queue.user = user;
        queue.block = block;
        queue.known = known;
        queue.beyond = beyond;
        m_turns.push_back(key);
    }
    queue.tickets.push_back(ticket);
    m_queueOf.emplace(ticket, Place{key, bounded && !beyond, ofUser && !beyond});
    if (bounded && !beyond) {
        ++m_boundedAt[source];
        ++m_boundedIn[block];
    }
    if (ofUser && !beyond) ++m_knownOf[user];
    return ticket;
}

// Whether kMaxServedPerUser of the user's known checks were let in within
// the window; forgets those let in before it.
bool TzCheckTurns::ServedEnough(const std::string& user, Clock::time_point now) {
    const auto found = m_servedOf.find(user);
    if (found == m_servedOf.end()) return false;
    std::deque<Clock::time_point>& served = found->second;
    while (!served.empty() && now - served.front() >= kServedWindow) served.pop_front();
    if (!served.empty()) return served.size() >= kMaxServedPerUser;
    m_servedOf.erase(found);
    return false;
}

int TzCheckTurns::Standing(const Queue& queue, Clock::time_point now) const {
    using Rank = TzStanding::Rank;
    if (queue.beyond) return 6;
    switch (queue.known ? m_standing.Of(queue.user, queue.source, now) : m_standing.Of(queue.source, now)) {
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

void TzCheckTurns::Leave(Ticket ticket, bool served, Clock::time_point now) {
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
    if (place.ofUser) Uncount(m_knownOf, queue.user);
    if (served && queue.known && !queue.user.empty()) {
        std::deque<Clock::time_point>& times = m_servedOf[queue.user];
        times.push_back(now);
        if (times.size() > kMaxServedPerUser) times.pop_front();
        // Past as many users as the standing keeps, those not let in lately go.
        if (m_servedOf.size() > TzStanding::kMaxKept)
            std::erase_if(m_servedOf, [now](const auto& user) { return now - user.second.back() >= kServedWindow; });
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
