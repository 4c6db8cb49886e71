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
    QueueOf(key, source, block, known ? user : std::string(), known, beyond).tickets.push_back(ticket);
    m_queueOf.emplace(ticket, Place{key, bounded && !beyond, ofUser && !beyond});
    if (bounded && !beyond) {
        ++m_boundedAt[source];
        ++m_boundedIn[block];
    }
    if (ofUser && !beyond) ++m_knownOf[user];
    return ticket;
}

TzCheckTurns::Queue& TzCheckTurns::QueueOf(const std::string& key, const std::string& source,
                                           const std::string& block, const std::string& user, bool known,
                                           bool beyond) {
    Queue& queue = m_queues[key];
    if (queue.tickets.empty()) {
        queue.source = source;
        queue.user = user;
        queue.block = block;
        queue.known = known;
        queue.beyond = beyond;
        m_turns.push_back(key);
        if (m_queuesIn[block]++ == 0) m_blockTurns.push_back(block);
    }
    return queue;
}

// The queue has no checks left: it leaves the turns, and its block when it
// was the block's last.
void TzCheckTurns::Drop(const std::string& key) {
    const std::string block = m_queues.at(key).block;
    m_queues.erase(key);
    m_turns.erase(std::find(m_turns.begin(), m_turns.end(), key));
    const auto counted = m_queuesIn.find(block);
    if (counted != m_queuesIn.end() && --counted->second == 0) {
        m_queuesIn.erase(counted);
        m_turnsTaken.erase(block);
        m_blockTurns.erase(std::find(m_blockTurns.begin(), m_blockTurns.end(), block));
    }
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
    std::unordered_map<std::string, std::size_t> blockTurn;
    for (const std::string& block : m_blockTurns) blockTurn.emplace(block, blockTurn.size());
    // The highest standing first; of those, the block whose turn it is, and
    // of its queues the one whose turn it is.
    const Queue* next = nullptr;
    std::pair<int, std::size_t> best;
    for (const std::string& key : m_turns) {
        const Queue& queue = m_queues.at(key);
        const std::pair<int, std::size_t> order{Standing(queue, now), blockTurn.at(queue.block)};
        if (next && order >= best) continue;
        next = &queue;
        best = order;
        if (best == std::pair<int, std::size_t>{0, 0}) break;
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
    const std::string block = queue.block;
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
    if (served) m_turns.splice(m_turns.end(), m_turns, std::find(m_turns.begin(), m_turns.end(), place.key));
    // A block's turn passes with a check of each of its sources below the
    // proved, kTurnsPerBlock at most.
    if (served && place.bounded && ++m_turnsTaken[block] >= std::min(kTurnsPerBlock, m_queuesIn.at(block))) {
        m_turnsTaken.erase(block);
        m_blockTurns.splice(m_blockTurns.end(), m_blockTurns, std::find(m_blockTurns.begin(), m_blockTurns.end(), block));
    }
    if (queue.tickets.empty()) Drop(place.key);
    if (place.bounded) Promote(block);
}

void TzCheckTurns::Promote(const std::string& block) {
    if (Count(m_boundedIn, block) >= kMaxWaitingPerBlock) return;
    // The earliest check beyond the shares, of a source of the block with
    // room in its own share.
    const Queue* from = nullptr;
    for (const std::string& key : m_turns) {
        const Queue& queue = m_queues.at(key);
        if (!queue.beyond || queue.block != block || Count(m_boundedAt, queue.source) >= kMaxWaitingPerSource)
            continue;
        if (!from || queue.tickets.front() < from->tickets.front()) from = &queue;
    }
    if (!from) return;
    const Ticket ticket = from->tickets.front();
    const std::string source = from->source;
    const std::string beyondKey = m_queueOf.at(ticket).key;
    m_queues.at(beyondKey).tickets.pop_front();
    if (m_queues.at(beyondKey).tickets.empty()) Drop(beyondKey);
    const std::string key = "-" + source;
    QueueOf(key, source, block, std::string(), false, false).tickets.push_back(ticket);
    m_queueOf.at(ticket) = Place{key, true};
    ++m_boundedAt[source];
    ++m_boundedIn[block];
}
