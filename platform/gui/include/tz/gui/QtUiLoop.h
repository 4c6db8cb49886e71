// The user-interface loop on Qt: messages posted from any thread are queued
// and a queued Qt event wakes the user-interface thread, which handles them
// one per event, oldest first. Installs itself for its lifetime (create it
// after the QApplication, on the user-interface thread).
#pragma once

#include <functional>
#include <memory>

#include "tz/platform/UiQueue.h"

class TzQtUiLoop final : public TzUiLoop {
public:
    TzQtUiLoop();
    ~TzQtUiLoop() override;
    TzQtUiLoop(const TzQtUiLoop&) = delete;
    TzQtUiLoop& operator=(const TzQtUiLoop&) = delete;

    void Post(TzMessageHandler* handler, unsigned message, TzWParam wParam, TzLParam lParam,
              TzPayloadDeleter dropPayload = nullptr) override;
    void Forget(const TzMessageHandler* handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    TzUiLoop* m_previous;
};

// True on the thread that runs the QApplication (false without one).
bool TzIsUiThread();
// Runs the function on the user-interface thread and waits for it; runs it
// at once when called there. False when there is no QApplication.
bool TzRunOnUiThread(const std::function<void()>& fn);
// Queues the function to the user-interface thread without waiting, also
// when called there. False when there is no QApplication.
bool TzPostToUiThread(std::function<void()> fn);
// Runs the Qt loop until done() is true or timeoutMs passed; true when done.
bool TzPumpUntil(const std::function<bool()>& done, unsigned timeoutMs);
// Lets the user-interface thread run what was queued to it before the call
// (a plug-in's windows' last work, before its library goes): on that thread
// it runs the Qt loop until then (at most timeoutMs), elsewhere it waits.
// True when done, and without a QApplication.
bool TzFlushUiThread(unsigned timeoutMs);
