// The line rule of a topic file's bytes, shared by tz::ReadTopicLines and the
// topic document's line list: a line feed ends a line and a carriage return
// directly before it is dropped; a last line without a line feed is still a
// line (a carriage return at its end is kept); a line of exactly Ctrl-Z and
// everything after it is not read.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzLineList.h"

namespace tz::detail {

// Does a text start with a keyword of lower-case letters and signs, a letter
// matching in either case: 1 yes, 0 no, -1 when a byte outside ASCII is where
// they part, which only the locale's case rules can judge. A keyword of up to
// eight bytes is compared in one word where the text has eight bytes.
template <size_t N>
[[gnu::always_inline]] inline int StartsWithAscii(const unsigned char* p, size_t n, const char (&keyword)[N]) {
    constexpr size_t length = N - 1;
    if (n < length) return 0;
    if constexpr (length <= 8 && std::endian::native == std::endian::little) {
        if (n >= 8) {
            // Byte i of the word is p[i]; a letter of the keyword is
            // compared with 0x20 set, which makes the byte's case fall away.
            uint64_t want = 0, fold = 0, mask = 0;
            for (size_t i = 0; i < length; ++i) {
                const char k = keyword[i];
                want |= uint64_t(static_cast<unsigned char>(k)) << (8 * i);
                if (k >= 'a' && k <= 'z') fold |= uint64_t(0x20) << (8 * i);
                mask |= uint64_t(0xFF) << (8 * i);
            }
            uint64_t word;
            std::memcpy(&word, p, 8);
            const uint64_t diff = ((word | fold) ^ want) & mask;
            if (diff == 0) return 1;
            return p[static_cast<size_t>(std::countr_zero(diff)) / 8] >= 0x80 ? -1 : 0;
        }
    }
    for (size_t i = 0; i < length; ++i) {
        const char k = keyword[i];
        const unsigned char c = k >= 'a' && k <= 'z' ? p[i] | 0x20 : p[i];
        if (c != static_cast<unsigned char>(k)) return p[i] >= 0x80 ? -1 : 0;
    }
    return 1;
}

// The mark of a topic line: 1 a start line, 2 an end line, 0 neither, as
// tz::IsStartLine and tz::IsEndLine tell it; they are asked only where a byte
// outside ASCII leaves the answer open.
[[gnu::always_inline]] inline int TopicLineMarkOf(std::string_view text) {
    const size_t n = text.size();
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (n < 5 || p[0] != ';') return 0;
    const unsigned char second = p[1] | 0x20;
    if (second != 's' && second != 'e' && p[1] < 0x80) return 0;
    const int start = StartsWithAscii(p, n, ";start(");
    if (start == 1 || (start < 0 && IsStartLine(text))) return 1;
    const int end = StartsWithAscii(p, n, ";end(");
    if (end == 1 || (end < 0 && IsEndLine(text))) return 2;
    return 0;
}

// A line of the bytes: bytes.substr(offset, length).
struct TopicLineSpan {
    size_t offset;
    size_t length;
};

// The lines of a topic file's bytes, a batch at a time: first the line feeds
// of a stretch of the bytes are found, then the lines they end are made.
class TopicLineSplitter {
public:
    static constexpr size_t kBatch = 512;

    explicit TopicLineSplitter(std::string_view bytes) : m_data(bytes.data()), m_size(bytes.size()) {}

    // The next lines into spans (room for kBatch + 1); 0 once all are given.
    size_t Next(TopicLineSpan* spans) {
        if (m_done) return 0;
        size_t feeds[kBatch];
        const size_t found = FindFeeds(feeds);
        size_t count = 0;
        for (size_t k = 0; k < found; ++k) {
            const size_t lf = feeds[k];
            const size_t end = lf > m_start && m_data[lf - 1] == '\r' ? lf - 1 : lf;
            if (IsEofLine(m_start, end)) {
                m_done = true;
                return count;
            }
            spans[count++] = {m_start, end - m_start};
            m_start = lf + 1;
        }
        if (m_scan == m_size) {
            // A last line without a line feed keeps all its bytes.
            if (m_start < m_size && !IsEofLine(m_start, m_size)) spans[count++] = {m_start, m_size - m_start};
            m_done = true;
        }
        return count;
    }

private:
    bool IsEofLine(size_t start, size_t end) const { return end - start == 1 && m_data[start] == kTopicEof; }

    // The offsets of the next line feeds, at most kBatch, into feeds.
    size_t FindFeeds(size_t* feeds) {
        size_t n = 0;
        size_t i = m_scan;
#if defined(__SSE2__)
        const __m128i feed = _mm_set1_epi8('\n');
        for (; i + 16 <= m_size && n + 16 <= kBatch; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_data + i));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed)));
            for (; mask != 0; mask &= mask - 1) feeds[n++] = i + static_cast<size_t>(__builtin_ctz(mask));
        }
        if (n + 16 > kBatch) {
            m_scan = i;
            return n;
        }
#endif
        for (; i < m_size && n < kBatch; ++i)
            if (m_data[i] == '\n') feeds[n++] = i;
        m_scan = i;
        return n;
    }

    const char* m_data;
    size_t m_size;
    size_t m_scan = 0;   // where the search for line feeds goes on
    size_t m_start = 0;  // where the next line starts
    bool m_done = false;
};

// Calls take(offset, length) for every line of a topic file's bytes, in
// order, by the same rule as TopicLineSplitter, in one pass over the bytes:
// each line is handed over as soon as its line feed is found.
template <class Take>
[[gnu::always_inline]] inline void ForEachTopicLine(std::string_view bytes, Take&& take) {
    const char* data = bytes.data();
    const size_t size = bytes.size();
    size_t start = 0;
    // The line that the feed at lf ends; false at the end-of-file line.
    const auto feedAt = [&](size_t lf) __attribute__((always_inline)) {
        const size_t end = lf > start && data[lf - 1] == '\r' ? lf - 1 : lf;
        if (end - start == 1 && data[start] == kTopicEof) return false;
        take(start, end - start);
        start = lf + 1;
        return true;
    };
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed)));
        for (; mask != 0; mask &= mask - 1)
            if (!feedAt(i + static_cast<size_t>(__builtin_ctz(mask)))) return;
    }
#endif
    for (; i < size; ++i)
        if (data[i] == '\n' && !feedAt(i)) return;
    // A last line without a line feed keeps all its bytes.
    if (start < size && !(size - start == 1 && data[start] == kTopicEof)) take(start, size - start);
}

// The number of line feeds in bytes: one less than the most lines they hold.
inline size_t CountLineFeeds(std::string_view bytes) {
    const char* data = bytes.data();
    size_t count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Each byte of the sum counts the feeds of its column, for at most 255
    // blocks; then the columns are added up.
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= bytes.size()) {
        __m128i sum = zero;
        for (int blocks = 0; blocks < 255 && i + 16 <= bytes.size(); ++blocks, i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            sum = _mm_sub_epi8(sum, _mm_cmpeq_epi8(block, feed));
        }
        const __m128i total = _mm_sad_epu8(sum, zero);
        count += static_cast<size_t>(_mm_cvtsi128_si32(total)) + static_cast<size_t>(_mm_extract_epi16(total, 4));
    }
#endif
    for (; i < bytes.size(); ++i) count += data[i] == '\n';
    return count;
}

// What one pass over a topic file's bytes tells without making a record for
// each line: how many lines they hold, by the rule of ForEachTopicLine, and
// which of them are start and end lines. The pass only counts line feeds and
// looks closer at the lines that start with ';' and at Ctrl-Z bytes.
struct TopicLineSurvey {
    size_t lines = 0;
    std::vector<TopicMarkedLine> marked;  // in line order
};

// The survey of a stretch of the bytes: its marked lines, with their lines
// counted from the stretch's start, the line feeds in it, and whether a
// Ctrl-Z line ends the bytes in it (then `feeds` are those before that line).
struct TopicLineStretch {
    std::vector<TopicMarkedLine> marked;
    size_t feeds = 0;
    bool ended = false;
};

// The survey of bytes of less than 4 GiB: by blocks of bytes where the
// processor can (blocks), else one byte at a time; in `stretches` stretches
// surveyed side by side on the shared work pool and then joined (0: as many
// as the bytes' size is worth). Every way gives one answer.
TopicLineSurvey SurveyTopicLines(std::string_view bytes, bool blocks = true, size_t stretches = 0);

}  // namespace tz::detail
