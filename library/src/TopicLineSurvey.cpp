// The one pass over a topic file's bytes that counts its lines and notes its
// start and end lines (TopicLineSplit.h). Where the processor has AVX2,
// blocks of 32 bytes are compared at once and only the few places where a
// start or end line may begin are looked at closer; elsewhere, and for the
// last bytes, one byte at a time.
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "TopicLineSplit.h"

namespace tz::detail {
namespace {

class Survey {
public:
    explicit Survey(std::string_view bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    // Looks at the first line; false when the bytes end before it.
    bool Begin() {
        // About one start or end line in a hundred bytes: one reserve for
        // most topics, not a row of ever larger ones.
        m_out.marked.reserve(m_size / 96 + 16);
        if (m_size > 0 && IsEofLine(0)) return false;
        Candidate(0, 0);
        return true;
    }
    // A line feed followed by ';', or a Ctrl-Z, at pos, with `feeds` line
    // feeds before pos; false when the bytes end at pos.
    bool Rare(size_t pos, size_t feeds) {
        if (m_data[pos] == '\n') {
            Candidate(pos + 1, feeds + 1);
            return true;
        }
        if (!IsEofLine(pos)) return true;
        // Every line before the Ctrl-Z line ended with a line feed.
        m_out.lines = feeds;
        return false;
    }
    // The bytes ended after `feeds` line feeds.
    void End(size_t feeds) { m_out.lines = feeds + (m_size > 0 && m_data[m_size - 1] != '\n' ? 1 : 0); }
    TopicLineSurvey Take() { return std::move(m_out); }

private:
    // A line of exactly Ctrl-Z at pos: it and all after it are not read.
    bool IsEofLine(size_t pos) const {
        if (m_data[pos] != kTopicEof || (pos > 0 && m_data[pos - 1] != '\n')) return false;
        const size_t rest = m_size - pos - 1;
        return rest == 0 || m_data[pos + 1] == '\n' || (rest >= 2 && m_data[pos + 1] == '\r' && m_data[pos + 2] == '\n');
    }
    // The line `line` starting at offset: noted when it is a start or end line.
    void Candidate(size_t offset, size_t line) {
        if (m_size - offset < 5 || m_data[offset] != ';') return;
        const auto second = static_cast<unsigned char>(m_data[offset + 1]);
        if ((second | 0x20) != 's' && (second | 0x20) != 'e' && second < 0x80) return;
        const void* feed = std::memchr(m_data + offset, '\n', m_size - offset);
        size_t end = feed ? static_cast<size_t>(static_cast<const char*>(feed) - m_data) : m_size;
        if (feed && end > offset && m_data[end - 1] == '\r') --end;
        const int mark = TopicLineMarkOf(std::string_view(m_data + offset, end - offset));
        if (mark != 0)
            m_out.marked.push_back(TopicMarkedLine{static_cast<uint32_t>(line), static_cast<uint32_t>(offset),
                                                   static_cast<uint32_t>(end - offset), static_cast<uint32_t>(mark)});
    }

    const char* m_data;
    size_t m_size;
    TopicLineSurvey m_out;
};

// From byte `from` on, one byte at a time.
TopicLineSurvey SurveyBytes(Survey& survey, std::string_view bytes, size_t from, size_t feeds) {
    const char* data = bytes.data();
    for (size_t i = from; i < bytes.size(); ++i) {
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
                             __builtin_cpu_supports("bmi");
    return has;
}

// A place in a block of 32 bytes where a start or end line may begin (the
// line feed before it) or a Ctrl-Z is.
struct Hit {
    uint32_t block;   // the block's offset
    uint32_t bit;     // the place in the block
    uint32_t feeds;   // the line feeds before the block
    uint32_t bits;    // the line feeds of the block, a bit each
};

// Hands the hits to the survey in order; false when the bytes end at one.
bool TakeHits(Survey& survey, const Hit* hits, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        const Hit& hit = hits[k];
        const size_t before = hit.feeds + static_cast<size_t>(std::popcount(hit.bits & ((1u << hit.bit) - 1)));
        if (!survey.Rare(size_t(hit.block) + hit.bit, before)) return false;
    }
    return true;
}

// Blocks of 32 bytes while 34 bytes are left: a line feed followed by ';'
// and a letter 's' or 'e' of either case or a byte outside ASCII (what a
// start or end line begins with), or a Ctrl-Z, is a hit. The hits are noted
// without a branch for the first two of a block and handed to the survey a
// batch at a time, so that the pass over the blocks runs on unbroken. Where
// the blocks stopped, with `feeds` the line feeds before it; kEnded when the
// bytes end at a Ctrl-Z line.
__attribute__((target("avx2,popcnt,bmi"))) size_t SurveyBlocks(Survey& survey, const char* data, size_t size,
                                                               size_t& feeds) {
    const __m256i feed = _mm256_set1_epi8('\n');
    const __m256i semicolon = _mm256_set1_epi8(';');
    const __m256i eof = _mm256_set1_epi8(kTopicEof);
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    const __m256i letterS = _mm256_set1_epi8('s');
    const __m256i letterE = _mm256_set1_epi8('e');
    const __m256i zero = _mm256_setzero_si256();
    constexpr size_t kBatch = 256;
    Hit hits[kBatch + 32];
    size_t held = 0;
    uint32_t count = 0;
    size_t i = 0;
    for (; i + 34 <= size; i += 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
        const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 2));
        const __m256i feeds32 = _mm256_cmpeq_epi8(block, feed);
        const __m256i folded = _mm256_or_si256(third, caseBit);
        const __m256i letter = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(folded, letterS), _mm256_cmpeq_epi8(folded, letterE)),
            _mm256_cmpgt_epi8(zero, third));
        const __m256i statement =
            _mm256_and_si256(_mm256_and_si256(feeds32, _mm256_cmpeq_epi8(second, semicolon)), letter);
        const auto bits = static_cast<uint32_t>(_mm256_movemask_epi8(feeds32));
        const auto rare =
            static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(statement, _mm256_cmpeq_epi8(block, eof))));
        const auto block32 = static_cast<uint32_t>(i);
        // The first two places are written whether there are hits or not;
        // only as many as there are count.
        const uint32_t later = rare & (rare - 1);
        hits[held] = Hit{block32, _tzcnt_u32(rare), count, bits};
        hits[held + 1] = Hit{block32, _tzcnt_u32(later), count, bits};
        const auto found = static_cast<size_t>(_mm_popcnt_u32(rare));
        if (found > 2) [[unlikely]] {
            size_t k = held + 2;
            for (uint32_t rest = later & (later - 1); rest != 0; rest &= rest - 1)
                hits[k++] = Hit{block32, _tzcnt_u32(rest), count, bits};
        }
        held += found;
        count += static_cast<uint32_t>(_mm_popcnt_u32(bits));
        if (held >= kBatch) [[unlikely]] {
            if (!TakeHits(survey, hits, held)) return kEnded;
            held = 0;
        }
    }
    if (!TakeHits(survey, hits, held)) return kEnded;
    feeds = count;
    return i;
}
#endif

}  // namespace

TopicLineSurvey SurveyTopicLines(std::string_view bytes) {
    Survey survey(bytes);
    if (!survey.Begin()) return survey.Take();
    size_t feeds = 0;
    size_t from = 0;
#if defined(__x86_64__)
    if (HasAvx2()) {
        from = SurveyBlocks(survey, bytes.data(), bytes.size(), feeds);
        if (from == kEnded) return survey.Take();
    }
#endif
    return SurveyBytes(survey, bytes, from, feeds);
}

}  // namespace tz::detail
