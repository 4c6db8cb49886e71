// Reading a file's records on a thread of its own, a few runs ahead of the
// calling thread, which takes each run in the order of the file: the copy
// of the bytes overlaps the work done with the runs read before.
#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tzref {

// What one read gave: `records` whole records placed in the buffer from
// index `at` on, and the index the next read starts at (at + records, or
// further on past records that could not be read). A next index not past
// `at`, or not before the end, ends the reading.
struct RecordRun {
    uint32_t records = 0;
    uint32_t next = 0;
};

// Reads the records with indices from..to-1 in runs of at most perRun
// records of `length` bytes. read(at, want, buffer) fills the buffer (room
// for perRun records) and gives its RecordRun; it runs on a thread of its
// own, in the order of the file, and is the only code that reads meanwhile.
// use(at, buffer, run) takes every run on the calling thread, in the same
// order, a few runs behind. What use is given does not depend on the
// threads: it is what read and use called in turn give, which is what runs
// when no thread can be had or there is a single run. An exception from
// read is raised where its run would have been used; one from use stops the
// reading before it goes on.
template <class Read, class Use>
void ReadRecordsAhead(uint32_t from, uint32_t to, uint32_t length, uint32_t perRun, Read read, Use use) {
    if (to <= from) return;
    perRun = std::max<uint32_t>(perRun, 1);
    const std::size_t bytes = std::size_t(perRun) * length;
    auto ended = [to](uint32_t at, const RecordRun& run) { return run.next <= at || run.next >= to; };
    auto inTurn = [&] {
        std::vector<char> buffer(bytes);
        for (uint32_t at = from;;) {
            const RecordRun run = read(at, std::min(perRun, to - at), buffer.data());
            use(at, static_cast<const char*>(buffer.data()), run);
            if (ended(at, run)) return;
            at = run.next;
        }
    };
    if (to - from <= perRun) return inTurn();

    // The runs pass through a ring of buffers: the reader fills a free one,
    // the calling thread uses the full ones in turn and frees them. A
    // slot's contents are written only by the side that holds it, and the
    // flag that hands it over is changed under the lock.
    struct Slot {
        std::vector<char> bytes;
        uint32_t at = 0;
        RecordRun run;
        std::exception_ptr failure;
        bool last = false;
        bool full = false;
    };
    constexpr std::size_t kSlots = 4;
    std::array<Slot, kSlots> ring;
    for (Slot& slot : ring) slot.bytes.resize(bytes);
    std::mutex handover;
    std::condition_variable changed;
    bool stop = false;
    auto produce = [&] {
        uint32_t at = from;
        for (std::size_t i = 0;; ++i) {
            Slot& slot = ring[i % kSlots];
            {
                std::unique_lock<std::mutex> held(handover);
                changed.wait(held, [&] { return !slot.full || stop; });
                if (stop) return;
            }
            slot.at = at;
            slot.failure = nullptr;
            try {
                slot.run = read(at, std::min(perRun, to - at), slot.bytes.data());
            } catch (...) {
                slot.failure = std::current_exception();
            }
            slot.last = slot.failure || ended(at, slot.run);
            {
                std::lock_guard<std::mutex> held(handover);
                slot.full = true;
            }
            changed.notify_all();
            if (slot.last) return;
            at = slot.run.next;
        }
    };
    std::thread reader;
    try {
        reader = std::thread(produce);
    } catch (const std::system_error&) {
        return inTurn();
    }
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> held(handover);
            stop = true;
        }
        changed.notify_all();
        reader.join();
    };
    try {
        for (std::size_t i = 0;; ++i) {
            Slot& slot = ring[i % kSlots];
            {
                std::unique_lock<std::mutex> held(handover);
                changed.wait(held, [&] { return slot.full; });
            }
            if (slot.failure) std::rethrow_exception(slot.failure);
            use(slot.at, static_cast<const char*>(slot.bytes.data()), slot.run);
            const bool last = slot.last;
            {
                std::lock_guard<std::mutex> held(handover);
                slot.full = false;
            }
            changed.notify_all();
            if (last) break;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace tzref
