#include "tz/platform/Clock.h"

#include <chrono>
#include <locale.h>
#include <mutex>

namespace tz {
namespace {
std::mutex g_mutex;
std::function<std::time_t()> g_clock;
std::function<uint64_t()> g_ticks;

locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}
}  // namespace

std::time_t Now() {
    std::lock_guard lock(g_mutex);
    return g_clock ? g_clock() : std::time(nullptr);
}

void SetClock(std::function<std::time_t()> clock) {
    std::lock_guard lock(g_mutex);
    g_clock = std::move(clock);
}

uint64_t TickCount() {
    {
        std::lock_guard lock(g_mutex);
        if (g_ticks) return g_ticks();
    }
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetTickSource(std::function<uint64_t()> ticks) {
    std::lock_guard lock(g_mutex);
    g_ticks = std::move(ticks);
}

std::tm LocalTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string FormatTime(const char* format, std::time_t t) {
    std::tm tm = LocalTime(t);
    char buf[256];
    size_t n = strftime_l(buf, sizeof buf, format, &tm, CLocale());
    return std::string(buf, n);
}

}  // namespace tz
