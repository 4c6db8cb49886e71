// The one pass over a topic file's bytes that counts its lines and notes its
// start and end lines (TopicLineSplit.h). Where the processor has AVX2,
// blocks of 32 bytes are compared at once and only the few places where a
// start or end line may begin are looked at closer; elsewhere, and for the
// last bytes, one byte at a time. Large files are cut into stretches that
// are surveyed on the shared work pool side by side and then joined.
#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "TopicLineSplit.h"
#include "tz/platform/WorkPool.h"

namespace tz::detail {
namespace {

class Survey {
public:
    explicit Survey(std::string_view bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    // About one start or end line in a hundred bytes: one reserve for most
    // topics, not a row of ever larger ones.
    void Reserve(size_t bytes) { m_out.marked.reserve(bytes / 96 + 16); }
    // Looks at the first line; false when the bytes end before it.
    bool Begin() {
        if (m_size > 0 && IsEofLine(0)) {
            m_out.ended = true;
            return false;
        }
        Candidate(0, 0);
        return true;
    }
    // A line feed followed by ';', or a Ctrl-Z, at pos, with `feeds` line
    // feeds before pos (from where the survey began); false when the bytes
    // end at pos.
    [[gnu::always_inline]] bool Rare(size_t pos, size_t feeds) {
        if (m_data[pos] == '\n') {
            Candidate(pos + 1, feeds + 1);
            return true;
        }
        if (!IsEofLine(pos)) return true;
        // Every line before the Ctrl-Z line ended with a line feed.
        m_out.feeds = feeds;
        m_out.ended = true;
        return false;
    }
    // The stretch ended after `feeds` line feeds.
    void End(size_t feeds) { m_out.feeds = feeds; }
    TopicLineStretch Take() { return std::move(m_out); }

private:
    // A line of exactly Ctrl-Z at pos: it and all after it are not read.
    bool IsEofLine(size_t pos) const {
        if (m_data[pos] != kTopicEof || (pos > 0 && m_data[pos - 1] != '\n')) return false;
        const size_t rest = m_size - pos - 1;
        return rest == 0 || m_data[pos + 1] == '\n' || (rest >= 2 && m_data[pos + 1] == '\r' && m_data[pos + 2] == '\n');
    }
    // The line `line` starting at offset: noted, with its length, when it is
    // a start or end line. The keywords are compared with the bytes from
    // there on, which needs no search for the line's end: a keyword holds no
    // line end. Only a byte outside ASCII where they part needs the line
    // itself.
    [[gnu::always_inline]] void Candidate(size_t offset, size_t line) {
        if (m_size - offset < 5 || m_data[offset] != ';') return;
        const auto* p = reinterpret_cast<const unsigned char*>(m_data + offset);
        const size_t n = m_size - offset;
        // The second byte tells the one keyword that can match, unless it
        // is outside ASCII.
        const unsigned char second = p[1] | 0x20;
        int mark = 0;
        if (second == 's') mark = StartsWithAscii(p, n, ";start(");
        else if (second == 'e') mark = StartsWithAscii(p, n, ";end(") * 2;
        else if (p[1] < 0x80) return;
        else mark = -1;
        if (mark == 0) return;
        const std::string_view text = Line(offset);
        if (mark < 0) mark = TopicLineMarkOf(text);
        if (mark != 0) m_out.marked.emplace_back(offset, text.size(), line, mark);
    }
    // The text of the line starting at offset. Start and end lines are
    // short: the line feed is looked for in blocks of 16 bytes from there.
    [[gnu::always_inline]] std::string_view Line(size_t offset) const {
        size_t end = offset;
#if defined(__SSE2__)
        const __m128i feed = _mm_set1_epi8('\n');
        const auto feedsIn = [&](size_t at) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + at));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed)));
        };
        // Two blocks at once: most start and end lines end within them.
        for (; end + 32 <= m_size; end += 32) {
            const unsigned mask = feedsIn(end) | feedsIn(end + 16) << 16;
            if (mask != 0) return Trimmed(offset, end + static_cast<size_t>(std::countr_zero(mask)));
        }
        for (; end + 16 <= m_size; end += 16) {
            const unsigned mask = feedsIn(end);
            if (mask != 0) return Trimmed(offset, end + static_cast<size_t>(std::countr_zero(mask)));
        }
#endif
        const void* found = std::memchr(m_data + end, '\n', m_size - end);
        if (!found) return std::string_view(m_data + offset, m_size - offset);
        return Trimmed(offset, static_cast<size_t>(static_cast<const char*>(found) - m_data));
    }
    // The line from offset to the line feed at lf, without a carriage
    // return before the feed.
    std::string_view Trimmed(size_t offset, size_t lf) const {
        const size_t end = lf > offset && m_data[lf - 1] == '\r' ? lf - 1 : lf;
        return std::string_view(m_data + offset, end - offset);
    }

    const char* m_data;
    size_t m_size;
    TopicLineStretch m_out;
};

// From byte `from` up to `to`, one byte at a time, with `feeds` line feeds
// before `from`.
TopicLineStretch SurveyBytes(Survey& survey, std::string_view bytes, size_t from, size_t to, size_t feeds) {
    const char* data = bytes.data();
    for (size_t i = from; i < to; ++i) {
        const char c = data[i];
        const bool rare = c == kTopicEof || (c == '\n' && i + 1 < bytes.size() && data[i + 1] == ';');
        if (rare && !survey.Rare(i, feeds)) return survey.Take();
        feeds += c == '\n';
    }
    survey.End(feeds);
    return survey.Take();
}

#if defined(__x86_64__)
constexpr size_t kEnded = ~size_t(0);

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                            __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return has;
}

// The bytes of a block of 64 that matter to the survey, a bit for each:
// line feeds, ';', the letters 's' and 'e' of either case and bytes outside
// ASCII (what a start or end line goes on with), and Ctrl-Z.
struct BlockMasks {
    uint64_t feeds;
    uint64_t semicolons;
    uint64_t letters;
    uint64_t eofs;
};

__attribute__((target("avx2"), always_inline)) inline uint64_t Equal32(__m256i block, char c) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(c))));
}

__attribute__((target("avx2"), always_inline)) inline uint64_t Letters32(__m256i block) {
    const __m256i folded = _mm256_or_si256(block, _mm256_set1_epi8(0x20));
    const __m256i letter = _mm256_or_si256(_mm256_cmpeq_epi8(folded, _mm256_set1_epi8('s')),
                                           _mm256_cmpeq_epi8(folded, _mm256_set1_epi8('e')));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(letter, block)));
}

__attribute__((target("avx2"), always_inline)) inline BlockMasks Masks64(const char* at) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    return {Equal32(low, '\n') | Equal32(high, '\n') << 32, Equal32(low, ';') | Equal32(high, ';') << 32,
            Letters32(low) | Letters32(high) << 32, Equal32(low, kTopicEof) | Equal32(high, kTopicEof) << 32};
}

// Blocks of 64 bytes from `from` up to `to`, while a block after them is
// left: each block is read once, and the places where a start or end line
// may begin (a line feed followed by ';' and one of the letters) are found
// from its bits and the first of the next block's. The places a block holds
// are handed to the survey at once, while its bytes are at hand. Where the
// blocks stopped, with `feeds` the line feeds before it; kEnded when the
// bytes end at a Ctrl-Z line.
__attribute__((target("avx2,popcnt,bmi,bmi2"))) size_t SurveyBlocks(Survey& survey, std::string_view bytes,
                                                                    size_t from, size_t to, size_t& feeds) {
    const char* data = bytes.data();
    const size_t size = bytes.size();
    uint64_t count = 0;
    size_t i = from;
    if (i + 128 <= size && i + 64 <= to) {
        BlockMasks block = Masks64(data + i);
        for (; i + 128 <= size && i + 64 <= to; i += 64) {
            const BlockMasks next = Masks64(data + i + 64);
            const uint64_t bits = block.feeds;
            const uint64_t statements = bits & (block.semicolons >> 1 | next.semicolons << 63) &
                                        (block.letters >> 2 | next.letters << 62);
            for (uint64_t rare = statements | block.eofs; rare != 0; rare &= rare - 1) {
                const uint64_t place = _tzcnt_u64(rare);
                if (!survey.Rare(i + place, count + _mm_popcnt_u64(_bzhi_u64(bits, static_cast<unsigned>(place)))))
                    return kEnded;
            }
            count += _mm_popcnt_u64(bits);
            block = next;
        }
    }
    feeds = count;
    return i;
}
#endif

// The stretch [from, to) of the bytes, its line feeds counted from `from`.
TopicLineStretch SurveyStretch(std::string_view bytes, size_t from, size_t to, bool blocks) {
    Survey survey(bytes);
    // The first stretch's lines are joined by those of the others.
    survey.Reserve(from == 0 ? bytes.size() : to - from);
    if (from == 0 && !survey.Begin()) return survey.Take();
    size_t feeds = 0;
    size_t at = from;
#if defined(__x86_64__)
    if (blocks && HasAvx2()) {
        at = SurveyBlocks(survey, bytes, from, to, feeds);
        if (at == kEnded) return survey.Take();
    }
#endif
    return SurveyBytes(survey, bytes, at, to, feeds);
}

// Large files are cut into stretches of at least kStretch bytes, as many as
// the pool has threads to take them.
constexpr size_t kStretch = size_t(256) << 10;
constexpr size_t kMostStretches = 8;

// The stretches' surveys, in order, as one survey of all the bytes.
TopicLineSurvey JoinStretches(std::string_view bytes, std::vector<TopicLineStretch> stretches) {
    TopicLineSurvey out;
    // The first stretch's lines are kept where they are (it made room for
    // those of all the bytes) and the others' put after them.
    size_t marked = 0;
    for (const TopicLineStretch& stretch : stretches) marked += stretch.marked.size();
    size_t before = 0;  // the line feeds of the stretches before
    for (TopicLineStretch& stretch : stretches) {
        if (before == 0 && out.marked.empty()) {
            out.marked = std::move(stretch.marked);
            out.marked.reserve(marked);
        } else {
            const size_t first = out.marked.size();
            out.marked.insert(out.marked.end(), stretch.marked.begin(), stretch.marked.end());
            for (size_t k = first; k < out.marked.size(); ++k) out.marked[k].MoveDown(before);
        }
        if (stretch.ended) {
            out.lines = before + stretch.feeds;
            return out;
        }
        before += stretch.feeds;
    }
    out.lines = before + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
    return out;
}

}  // namespace

TopicLineSurvey SurveyTopicLines(std::string_view bytes, bool blocks, size_t stretches) {
    const size_t size = bytes.size();
    if (stretches == 0) {
        stretches = size < kLargeTopicBytes ? 1
                                      : tz::TzWorkPool::Shared().Parts(
                                            static_cast<unsigned>(std::min(kMostStretches, size / kStretch)));
    }
    stretches = std::max<size_t>(1, std::min(stretches, size));
    std::vector<TopicLineStretch> parts(stretches);
    const auto survey = [&](size_t k) {
        parts[k] = SurveyStretch(bytes, size * k / stretches, size * (k + 1) / stretches, blocks);
    };
    if (stretches == 1) survey(0);
    else tz::TzWorkPool::Shared().Split(stretches, survey);
    return JoinStretches(bytes, std::move(parts));
}

}  // namespace tz::detail
