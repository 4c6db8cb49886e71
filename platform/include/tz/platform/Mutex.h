// A process-local mutex with time-outs, recursive for the owning thread.
#pragma once

#include <chrono>
#include <mutex>

inline constexpr unsigned TZ_INFINITE = 0xFFFFFFFFu;

class CTzMutex {
public:
    // True when the lock was taken within the time (TZ_INFINITE: wait for ever).
    bool Lock(unsigned timeoutMs = TZ_INFINITE) {
        if (timeoutMs == TZ_INFINITE) {
            m_mutex.lock();
            return true;
        }
        return m_mutex.try_lock_for(std::chrono::milliseconds(timeoutMs));
    }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_timed_mutex m_mutex;
};
