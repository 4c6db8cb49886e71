// Wall time and tick counts that tests can replace, and date/time texts that
// are always formatted in the "C" locale ("%x" is mm/dd/yy).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace tz {

std::time_t Now();
// Replaces the wall clock; an empty function restores the real one.
void SetClock(std::function<std::time_t()> clock);

// Milliseconds of a steady clock (the platform's tick count).
uint64_t TickCount();
void SetTickSource(std::function<uint64_t()> ticks);

std::tm LocalTime(std::time_t t);
// strftime of the local time t in the "C" locale.
std::string FormatTime(const char* format, std::time_t t);
inline std::string FormatNow(const char* format) { return FormatTime(format, Now()); }

}  // namespace tz
