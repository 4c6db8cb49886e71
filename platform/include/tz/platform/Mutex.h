// A process-local mutex with time-outs, recursive for the owning thread.
#pragma once

#include <chrono>
#include <mutex>
#include <thread>

inline constexpr unsigned TZ_INFINITE = 0xFFFFFFFFu;

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TZ_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TZ_THREAD_SANITIZER 1
#endif

class CTzMutex {
public:
    // True when the lock was taken within the time (TZ_INFINITE: wait for ever).
    bool Lock(unsigned timeoutMs = TZ_INFINITE) {
        if (timeoutMs == TZ_INFINITE) {
            m_mutex.lock();
            return true;
        }
        return TryLockFor(std::chrono::milliseconds(timeoutMs));
    }
    void Unlock() { m_mutex.unlock(); }

private:
#ifdef TZ_THREAD_SANITIZER
    // The thread sanitizer does not see a timed lock (pthread_mutex_clocklock)
    // and would report the data it guards as raced: tries with short pauses
    // instead, until the time is up.
    bool TryLockFor(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (m_mutex.try_lock()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
#else
    bool TryLockFor(std::chrono::milliseconds timeout) { return m_mutex.try_lock_for(timeout); }
#endif

    std::recursive_timed_mutex m_mutex;
};
