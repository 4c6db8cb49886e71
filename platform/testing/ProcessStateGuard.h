// Process-wide settings that a test changes for its own run: the drive
// mappings, the injected wall clock and the injected tick source. A guard
// remembers the drive mappings when it is made and puts them back when it
// goes; the clock and the tick source go back to the real ones (the program
// never injects them, so that is where every test starts).
//
// Make the guard the first member of a fixture, so that it goes last, after
// the objects that still write files through the mappings as they go.
#pragma once

#include <array>
#include <string>

#include "tz/platform/Clock.h"
#include "tz/platform/PathMap.h"

class TzProcessStateGuard {
public:
    TzProcessStateGuard() {
        for (size_t i = 0; i < m_drives.size(); ++i) m_drives[i] = tz::DriveMapping(Letter(i));
    }
    ~TzProcessStateGuard() {
        for (size_t i = 0; i < m_drives.size(); ++i) tz::SetDriveMapping(Letter(i), m_drives[i]);
        tz::SetClock({});
        tz::SetTickSource({});
    }
    TzProcessStateGuard(const TzProcessStateGuard&) = delete;
    TzProcessStateGuard& operator=(const TzProcessStateGuard&) = delete;

private:
    static char Letter(size_t index) { return char('A' + index); }
    std::array<std::string, 26> m_drives;
};
