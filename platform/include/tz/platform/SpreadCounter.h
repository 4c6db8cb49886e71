// A counter that many threads add to often and that is seldom read: each
// thread adds to a slot on a cache line of its own, so adding threads do
// not take the line from one another; the value is the slots' sum, exact
// once the adding has stopped.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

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
    // Threads take the slots in turn as they first add.
    static std::size_t SlotOfThisThread() {
        static std::atomic<std::size_t> next{0};
        thread_local const std::size_t slot = next.fetch_add(1, std::memory_order_relaxed) % kSlots;
        return slot;
    }
    std::array<Slot, kSlots> m_slots;
};
