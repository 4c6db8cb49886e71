// Reading the system's font configuration is a good part of a window's
// first start: every configuration file of the font library is read and
// parsed before the first text can be measured. A TzFontWarmUp made first
// thing in main, before the application object, has that done on a thread
// of its own while the application starts; the first menu or bar that
// measures text then finds it done.
//
// The font library makes its configuration once per process whichever
// thread asks first, so the warm-up needs no order with the window system:
// Wait() is only there to keep the first window from doing the same work
// twice. Without the font library (a build of the window system that does
// not use it) the warm-up does nothing.
#pragma once

#include <thread>

class TzFontWarmUp {
public:
    TzFontWarmUp();
    ~TzFontWarmUp();  // waits
    TzFontWarmUp(const TzFontWarmUp&) = delete;
    TzFontWarmUp& operator=(const TzFontWarmUp&) = delete;

    // Waits for the warm-up of this process, if one is running.
    static void Wait();

private:
    std::thread m_thread;
};
