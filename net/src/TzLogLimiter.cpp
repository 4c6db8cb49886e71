#include "tz/net/TzLogLimiter.h"

#include <algorithm>

#include "tz/kb/TzApp.h"

namespace tz::net {

const char* const TzLogLimiter::kOtherSources = "other addresses";

namespace {

constexpr std::size_t kMaxCode = 8;
constexpr std::chrono::seconds kSweepEvery{1};

}  // namespace

std::string TzLogLimiter::CodeOf(const std::string& text) {
    const std::size_t end = text.find_first_of(" *");
    return text.substr(0, std::min(end == std::string::npos ? text.size() : end, kMaxCode));
}

std::string TzLogLimiter::Cut(const std::string& text) {
    if (text.size() <= kMaxLine) return text;
    return text.substr(0, kMaxLine - 3) + "...";
}

std::vector<TzLogLimiter::Line> TzLogLimiter::Admit(const std::string& text, const std::string& source, int level,
                                                    Clock::time_point now) {
    std::vector<Line> out;
    std::lock_guard lock(m_mutex);
    if (now - m_lastSweep >= kSweepEvery) DueLocked(now, false, out);
    const std::string code = CodeOf(text);
    Tally& pair = PairTally(code, source, now);
    Tally& all = CodeTally(code, now);
    if (pair.written < kPerSource && all.written < kPerCode) {
        ++pair.written;
        ++all.written;
        out.push_back({Cut(text), level});
    } else if (pair.left++ == 0) {
        pair.level = level;
    }
    return out;
}

std::vector<TzLogLimiter::Line> TzLogLimiter::Due(Clock::time_point now, bool all) {
    std::vector<Line> out;
    std::lock_guard lock(m_mutex);
    DueLocked(now, all, out);
    return out;
}

TzLogLimiter::Tally& TzLogLimiter::PairTally(const std::string& code, const std::string& source,
                                             Clock::time_point now) {
    auto found = m_pairs.find({code, source});
    if (found != m_pairs.end()) return found->second;
    const bool room = m_pairs.size() < kMaxSources;
    return m_pairs.try_emplace({code, room ? source : std::string(kOtherSources)}, Tally{now}).first->second;
}

TzLogLimiter::Tally& TzLogLimiter::CodeTally(const std::string& code, Clock::time_point now) {
    auto found = m_codes.find(code);
    if (found != m_codes.end() && now - found->second.since >= m_interval) found->second = Tally{now};
    if (found != m_codes.end()) return found->second;
    const bool room = m_codes.size() < kMaxSources;
    return m_codes.try_emplace(room ? code : std::string("*"), Tally{now}).first->second;
}

void TzLogLimiter::DueLocked(Clock::time_point now, bool all, std::vector<Line>& out) {
    m_lastSweep = now;
    for (auto it = m_pairs.begin(); it != m_pairs.end();) {
        const Tally& tally = it->second;
        if (!all && now - tally.since < m_interval) {
            ++it;
            continue;
        }
        if (tally.left != 0) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - tally.since).count();
            const char* const lines = tally.left == 1 ? " more line like it from " : " more lines like it from ";
            out.push_back({Cut(it->first.first + " " + std::to_string(tally.left) + lines +
                               it->first.second + " left out in " + std::to_string(seconds) +
                               " s (not logged one by one)."),
                           tally.level});
        }
        it = m_pairs.erase(it);
    }
}

void TzLogLimited(TzLogLimiter* limiter, const std::string& source, const std::string& text, int level) {
    if (!TzLogs(level)) return;
    if (!limiter) return TzLog(text, level);
    for (const auto& line : limiter->Admit(text, source, level, TzLogLimiter::Clock::now())) TzLog(line.text, line.level);
}

void TzLogLeftOut(TzLogLimiter* limiter, bool all) {
    if (!limiter) return;
    for (const auto& line : limiter->Due(TzLogLimiter::Clock::now(), all)) TzLog(line.text, line.level);
}

}  // namespace tz::net
