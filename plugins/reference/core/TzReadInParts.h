// Reading a file's records in parts on a few threads at once: each thread
// reads a part and works on it while its bytes are fresh in that thread's
// cache, then takes the next part not yet taken. What is done with each part
// is kept by part, so the caller can put the parts together in file order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "tz/platform/WorkPool.h"

namespace tzref {

// What one read gave: `records` whole records placed in the buffer from
// index `at` on, and the index the next read starts at (at + records, or
// further on past records that could not be read).
struct RecordRun {
    uint32_t records = 0;
    uint32_t next = 0;
};

// The number of parts of perRun records the indices from..to-1 fall into.
inline std::size_t PartCount(uint32_t from, uint32_t to, uint32_t perRun) {
    perRun = std::max<uint32_t>(perRun, 1);
    return to <= from ? 0 : (std::size_t(to - from) + perRun - 1) / perRun;
}

// The threads a reading in parts is worth: up to four, as the shared work
// pool has.
inline unsigned PartThreads() { return tz::TzWorkPool::Shared().Parts(4); }

// Reads the records with indices from..to-1 of `length` bytes in parts of
// perRun records: part k holds the indices from from + k * perRun up to the
// next part's first. A part is read from its first index on:
// read(at, want, buffer) fills the buffer (room for perRun records) and
// gives its RecordRun, use(part, at, buffer, run) takes it, and the part
// goes on at run.next until that is not past `at` or reaches the part's end.
// The parts are taken in order by up to `threads` threads, the calling one
// among them (alone when no other can be started): read and use run on
// several threads at once, but those of one part on one thread in turn.
// What each part is given does not depend on the threads. A failure in
// read or use (or a buffer that cannot be had) ends the taking of parts;
// once every thread has ended, the failure of the first part that failed is
// raised.
template <class Read, class Use>
void ReadRecordsInParts(uint32_t from, uint32_t to, uint32_t length, uint32_t perRun, unsigned threads, Read read,
                        Use use) {
    perRun = std::max<uint32_t>(perRun, 1);
    const std::size_t parts = PartCount(from, to, perRun);
    if (parts == 0) return;
    // By part, and last a buffer that could not be had.
    std::vector<std::exception_ptr> failures(parts + 1);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        std::vector<char> buffer;
        try {
            buffer.resize(std::size_t(perRun) * length);
        } catch (...) {
            if (!failed.exchange(true)) failures[parts] = std::current_exception();
            return;
        }
        for (std::size_t part = next++; part < parts && !failed; part = next++) {
            const uint32_t first = from + uint32_t(part) * perRun;
            const uint32_t end = to - first > perRun ? first + perRun : to;
            try {
                for (uint32_t at = first;;) {
                    const RecordRun run = read(at, end - at, buffer.data());
                    use(part, at, static_cast<const char*>(buffer.data()), run);
                    if (run.next <= at || run.next >= end) break;
                    at = run.next;
                }
            } catch (...) {
                failures[part] = std::current_exception();
                failed = true;
            }
        }
    };
    tz::TzWorkPool::Shared().Split(std::min<std::size_t>(std::max(threads, 1u), parts), [&](std::size_t) { work(); });
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace tzref
