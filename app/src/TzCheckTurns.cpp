#include "tz/core/TzCheckTurns.h"

#include <arpa/inet.h>

#include <algorithm>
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

// ------------------------------------------------------------ failures

void TzCheckFailures::Keep(Kept& kept, const std::string& key, Clock::time_point now) {
    if (!kept.contains(key) && kept.size() >= kMaxSources) {
        const auto oldest = std::min_element(kept.begin(), kept.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
        kept.erase(oldest);
    }
    kept[key] = now;
}

bool TzCheckFailures::Recent(const Kept& kept, const std::string& key, Clock::time_point now) {
    const auto found = kept.find(key);
    return found != kept.end() && now - found->second < kFailureMemory;
}

void TzCheckFailures::Note(const std::string& source, bool failed, Clock::time_point now) {
    if (source.empty()) return;
    if (!failed) {
        m_sources.erase(source);
        return;
    }
    Keep(m_sources, source, now);
    Keep(m_blocks, TzNetBlock(source), now);
}

bool TzCheckFailures::SourceFailed(const std::string& source, Clock::time_point now) const {
    return Recent(m_sources, source, now);
}

bool TzCheckFailures::BlockFailed(const std::string& block, Clock::time_point now) const {
    return !block.empty() && Recent(m_blocks, block, now);
}

// ------------------------------------------------------------ turns

TzCheckTurns::Ticket TzCheckTurns::Join(const std::string& source, bool known) {
    m_next.reset();
    const Ticket ticket = ++m_last;
    const std::string key = (known ? "+" : "-") + source;
    Queue& queue = m_queues[key];
    if (queue.tickets.empty()) {
        queue.source = source;
        queue.block = source.empty() ? std::string() : TzNetBlock(source);
        queue.known = known;
        m_turns.push_back(key);
    }
    queue.tickets.push_back(ticket);
    m_queueOf.emplace(ticket, key);
    return ticket;
}

int TzCheckTurns::Standing(const Queue& queue, Clock::time_point now) const {
    if (m_failures.SourceFailed(queue.source, now)) return queue.known ? 3 : 4;
    if (queue.known) return 0;
    return m_failures.BlockFailed(queue.block, now) ? 2 : 1;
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

void TzCheckTurns::NoteOutcome(const std::string& source, bool failed, Clock::time_point now) {
    m_failures.Note(source, failed, now);
    m_next.reset();
}

void TzCheckTurns::ForgetFailures() {
    m_failures = {};
    m_next.reset();
}

void TzCheckTurns::Leave(Ticket ticket, bool served) {
    const auto found = m_queueOf.find(ticket);
    if (found == m_queueOf.end()) return;
    m_next.reset();
    const std::string key = found->second;
    m_queueOf.erase(found);
    Queue& queue = m_queues.at(key);
    queue.tickets.erase(std::find(queue.tickets.begin(), queue.tickets.end(), ticket));
    const auto turn = std::find(m_turns.begin(), m_turns.end(), key);
    if (queue.tickets.empty()) {
        m_queues.erase(key);
        m_turns.erase(turn);
    } else if (served) {
        m_turns.splice(m_turns.end(), m_turns, turn);
    }
}
