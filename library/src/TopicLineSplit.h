// The line rule of a topic file's bytes, shared by tz::ReadTopicLines and the
// topic document's line list: a line feed ends a line and a carriage return
// directly before it is dropped; a last line without a line feed is still a
// line (a carriage return at its end is kept); a line of exactly Ctrl-Z and
// everything after it is not read.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tz/kb/TopicFormat.h"

namespace tz::detail {

// Calls take(offset, length) for each line of bytes, in order; the line is
// bytes.substr(offset, length).
template <class Take>
void ForEachTopicLine(std::string_view bytes, Take&& take) {
    const char* data = bytes.data();
    const size_t size = bytes.size();
    size_t start = 0;
    // One line ending in the line feed at lf; false after a Ctrl-Z line.
    auto line = [&](size_t lf) {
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
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed))); mask != 0;
             mask &= mask - 1) {
            if (!line(i + static_cast<size_t>(__builtin_ctz(mask)))) return;
        }
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == '\n' && !line(i)) return;
    }
    if (start < size && !(size - start == 1 && data[start] == kTopicEof)) take(start, size - start);
}

// The number of line feeds in bytes: one less than the most lines they hold.
inline size_t CountLineFeeds(std::string_view bytes) {
    const char* data = bytes.data();
    size_t count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    for (; i + 16 <= bytes.size(); i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        count += static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, feed)))));
    }
#endif
    for (; i < bytes.size(); ++i) count += data[i] == '\n';
    return count;
}

}  // namespace tz::detail
