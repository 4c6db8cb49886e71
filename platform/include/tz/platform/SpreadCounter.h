// A counter that many threads add to often and that is seldom read: a
// thread adds to one of several slots, each on a cache line of its own, so
// adding threads seldom take a line from one another; the value is the
// slots' sum, exact once the adding has stopped.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

class TzSpreadCounter {
public:
    void Add() { m_slots[SlotOfThisThread()].value.fetch_add(1, std::memory_order_relaxed); }
    unsigned Load() const {
        unsigned sum = 0;
        for (const Slot& slot : m_slots) sum += slot.value.load(std::memory_order_relaxed);
        return sum;
    }

private:
    static constexpr std::size_t kSlots = 16;
    struct alignas(64) Slot {
        std::atomic<unsigned> value{0};
    };
    // Threads' stacks lie megabytes apart, so a local's address tells the
    // threads apart without a look-up of thread-local storage. Threads that
    // meet on a slot (or a thread deep enough to cross to the next) only
    // share its line; the sum stays exact.
    static std::size_t SlotOfThisThread() {
        const char here = 0;
        return (reinterpret_cast<std::uintptr_t>(&here) >> 23) % kSlots;
    }
    std::array<Slot, kSlots> m_slots;
};
