// The order of many named entries by name without regard to case
// (TzKeyCompare), as a stable sort gives it, for tables that take a whole
// list at once. Each entry is sorted by a copy of the first 16 bytes of its
// name, folded as TzKeyCompare folds them and packed so that comparing the
// numbers compares the bytes, and sorted on those bytes by a radix sort; only
// entries whose first 16 bytes agree compare their next 16 (kept beside the
// keys), then their names. The sort thus runs over a small array and seldom
// touches the names themselves.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tz/kb/TzEList.h"
#include "tz/platform/Pages.h"
#include "tz/platform/WorkPool.h"

namespace tz {

namespace detail {

// Up to eight bytes of the name from `from` on as loaded little-endian (zero
// past its end), ASCII letters folded to lower case all at once: a byte
// below 0x80 that lies in 'A'..'Z' gains 0x20.
inline uint64_t FoldedBytes(std::string_view name, size_t from) {
    uint64_t bytes = 0;
    if (from + 8 <= name.size())
        std::memcpy(&bytes, name.data() + from, 8);  // one load
    else if (from < name.size())
        std::memcpy(&bytes, name.data() + from, name.size() - from);
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t low7 = bytes & ~kHigh;
    const uint64_t fromA = low7 + (0x80 - 'A') * kOnes;      // high bit: at least 'A'
    const uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * kOnes;  // high bit: past 'Z'
    return bytes | ((fromA & ~pastZ & ~bytes & kHigh) >> 2);
}

// The same eight bytes with the first byte highest, so that comparing two
// such words compares the folded bytes.
inline uint64_t FoldedPrefix(std::string_view name, size_t from) { return __builtin_bswap64(FoldedBytes(name, from)); }

// Sorts keys[0, n), whose members high and low hold 16 bytes most
// significant first, by `less`, which orders by those bytes first and then
// as it will (no two keys equal): a radix sort on the bytes, most
// significant first, so that the buckets soon fit the cache, on only the
// bytes where a run's keys differ (`byte`: the bytes before it are alike in
// all); a run of a few keys, and one whose 16 bytes all agree, is ordered
// by `less` itself.
// Each pass deals the keys into `spare` (room for n) and the next pass
// deals them back, so no pass copies them back; the sorted keys end in
// `keys` when keysHome, else in `spare`.
template <class Keyed, class Less>
void RadixSortKeys(Keyed* keys, Keyed* spare, size_t n, size_t byte, const Less& less, bool keysHome = true) {
    constexpr size_t kFew = 32;
    const auto digit = [](const Keyed& key, size_t at) {
        return size_t(at < 8 ? (key.high >> (56 - 8 * at)) & 0xFF : (key.low >> (56 - 8 * (at - 8))) & 0xFF);
    };
    for (;;) {
        if (n <= kFew || byte == 16) {
            if (n <= kFew) {
                for (size_t i = 1; i < n; ++i) {
                    const Keyed key = keys[i];
                    size_t j = i;
                    for (; j > 0 && less(key, keys[j - 1]); --j) keys[j] = keys[j - 1];
                    keys[j] = key;
                }
            } else {
                std::sort(keys, keys + n, less);
            }
            if (!keysHome) std::copy(keys, keys + n, spare);
            return;
        }
        // The first byte the keys do not all have alike: the bytes they share
        // are stepped over at once.
        uint64_t high = 0, low = 0;
        for (size_t i = 1; i < n; ++i) {
            high |= keys[i].high ^ keys[0].high;
            low |= keys[i].low ^ keys[0].low;
        }
        byte = high != 0 ? size_t(__builtin_clzll(high)) / 8 : low != 0 ? 8 + size_t(__builtin_clzll(low)) / 8 : 16;
        if (byte == 16) continue;
        size_t count[257] = {};
        for (size_t i = 0; i < n; ++i) ++count[digit(keys[i], byte) + 1];
        for (size_t c = 1; c < 257; ++c) count[c] += count[c - 1];
        size_t next[256];
        std::copy(count, count + 256, next);
        for (size_t i = 0; i < n; ++i) spare[next[digit(keys[i], byte)]++] = keys[i];
        for (size_t c = 0; c < 256; ++c) {
            const size_t from = count[c], size = count[c + 1] - count[c];
            if (size > 1)
                RadixSortKeys(spare + from, keys + from, size, byte + 1, less, !keysHome);
            else if (size == 1 && keysHome)
                keys[from] = spare[from];
        }
        return;
    }
}

}  // namespace detail

// The threads worth ordering a list of `count` entries on: one for a short
// list, for a long one up to four as the shared work pool has.
inline unsigned TzKeyOrderThreads(size_t count) {
    constexpr size_t kPartsFrom = 16384;
    return count < kPartsFrom ? 1u : TzWorkPool::Shared().Parts(4);
}

// The indices in `indices` ordered by the name nameOf(index) gives
// (TzKeyCompare), equal names by tie(a, b) (negative, 0 or positive), and
// entries equal in both in the order of `indices`: the order
// std::stable_sort gives with that comparison. With samePrefix, (*samePrefix)[k]
// tells whether the name at place k of the order may equal the one before
// it: 0 when their first 16 bytes differ once folded, so that the names
// differ (TzKeyCompare is not 0). With threads above 1, a long list is
// sorted in that many parts at once, then merged: the same order (no two
// entries compare equal), for nameOf and tie that may be called from several
// threads at once: the caller's and those of the shared work pool.
template <class NameOf, class Tie>
std::vector<uint32_t> TzKeyOrder(const std::vector<uint32_t>& indices, NameOf nameOf, Tie tie,
                                 std::vector<char>* samePrefix = nullptr, unsigned threads = 1) {
    struct Keyed {
        uint64_t high, low;
        uint32_t place;  // in `indices`, so that equal entries keep their order
    };
    constexpr size_t kPartFrom = 1 << 12;  // the least entries a part is worth a thread for
    const size_t parts = std::min<size_t>(std::max(threads, 1u), indices.size() / kPartFrom);
    // The keys and the room the sort deals them into, neither set before
    // it is written.
    const size_t n = indices.size();
    const std::unique_ptr<Keyed[]> keyed = std::make_unique_for_overwrite<Keyed[]>(n);
    const std::unique_ptr<Keyed[]> other = std::make_unique_for_overwrite<Keyed[]>(n);
    PrepareWrite(keyed.get(), n * sizeof(Keyed));
    PrepareWrite(other.get(), n * sizeof(Keyed));
    // By place, the folded bytes 16 to 31 of names longer than 16 bytes,
    // taken while the name is at hand: names that agree in their first 16
    // bytes compare these before they are fetched again. Sorted in parts,
    // each part makes its own keys, so the room is made for all at once.
    struct Next {
        uint64_t high = 0, low = 0;
    };
    std::vector<Next> next = PreparedVector<Next>(parts > 1 ? indices.size() : 0);
    const auto makeKeys = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) {
            const std::string_view name = nameOf(indices[k]);
            keyed[k] = {detail::FoldedPrefix(name, 0), detail::FoldedPrefix(name, 8), static_cast<uint32_t>(k)};
            if (name.size() > 16) {
                if (next.empty()) next = PreparedVector<Next>(indices.size());
                next[k] = {detail::FoldedPrefix(name, 16), detail::FoldedPrefix(name, 24)};
            }
        }
    };
    const auto less = [&](const Keyed& a, const Keyed& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        if (!next.empty()) {
            const Next &nextA = next[a.place], &nextB = next[b.place];
            if (nextA.high != nextB.high) return nextA.high < nextB.high;
            if (nextA.low != nextB.low) return nextA.low < nextB.low;
        }
        const uint32_t x = indices[a.place], y = indices[b.place];
        if (const int names = TzKeyCompareFrom(nameOf(x), nameOf(y), 16); names != 0) return names < 0;
        if (const int ties = tie(x, y); ties != 0) return ties < 0;
        return a.place < b.place;
    };
    Keyed* sorted = keyed.get();  // where the sorted keys lie
    if (parts <= 1) {
        makeKeys(0, n);
        detail::RadixSortKeys(keyed.get(), other.get(), n, 0, less);
    } else {
        // Parts sorted side by side, then merged two by two, side by side.
        std::vector<size_t> bounds;
        for (size_t p = 0; p <= parts; ++p) bounds.push_back(n * p / parts);
        TzWorkPool& pool = TzWorkPool::Shared();
        pool.Split(parts, [&](size_t p) {
            makeKeys(bounds[p], bounds[p + 1]);
            detail::RadixSortKeys(keyed.get() + bounds[p], other.get() + bounds[p], bounds[p + 1] - bounds[p], 0,
                                  less);
        });
        // Then the sorted runs are merged two by two into the second array
        // and back, each level of merges cut into as many pieces as there
        // are parts, so that every level keeps the threads busy: a piece is
        // the stretch of a merge's output from one cut to the next, and
        // which entries of the two runs go there is found by bisection (no
        // two entries compare equal).
        Keyed* from = keyed.get();
        Keyed* to = other.get();
        struct Piece {
            size_t a, aEnd, b, bEnd, out;
        };
        for (size_t width = 1; width < parts; width *= 2) {
            const size_t merges = (parts + 2 * width - 1) / (2 * width);
            std::vector<Piece> pieces;
            for (size_t m = 0; m < merges; ++m) {
                const size_t begin = bounds[m * 2 * width];
                const size_t middle = bounds[std::min(parts, m * 2 * width + width)];
                const size_t end = bounds[std::min(parts, m * 2 * width + 2 * width)];
                const size_t sizeA = middle - begin, sizeB = end - middle;
                // The entries of the first run among the merge's first k.
                const auto fromA = [&](size_t k) {
                    size_t low = k > sizeB ? k - sizeB : 0, high = std::min(k, sizeA);
                    while (low < high) {
                        const size_t i = (low + high) / 2;
                        if (less(from[begin + i], from[middle + k - i - 1]))
                            low = i + 1;
                        else
                            high = i;
                    }
                    return low;
                };
                const size_t cuts = std::max<size_t>(1, parts / merges);
                for (size_t c = 0; c < cuts; ++c) {
                    const size_t k = (end - begin) * c / cuts, kEnd = (end - begin) * (c + 1) / cuts;
                    const size_t i = fromA(k), iEnd = fromA(kEnd);
                    pieces.push_back({begin + i, begin + iEnd, middle + k - i, middle + kEnd - iEnd, begin + k});
                }
            }
            pool.Split(pieces.size(), [&](size_t p) {
                const Piece& piece = pieces[p];
                std::merge(from + piece.a, from + piece.aEnd, from + piece.b, from + piece.bEnd, to + piece.out, less);
            });
            std::swap(from, to);
        }
        sorted = from;
    }
    std::vector<uint32_t> order;
    order.reserve(n);
    PrepareWrite(order);
    for (size_t k = 0; k < n; ++k) order.push_back(indices[sorted[k].place]);
    if (samePrefix) {
        samePrefix->assign(n, 0);
        for (size_t k = 1; k < n; ++k)
            (*samePrefix)[k] = sorted[k].high == sorted[k - 1].high && sorted[k].low == sorted[k - 1].low;
    }
    return order;
}

}  // namespace tz
