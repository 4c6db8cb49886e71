// The window of dialog 282: two read-only lines (1066 the current step, 1067
// the file being processed) and a Cancel button. With a QApplication it is a
// Qt dialog on the user-interface thread, driven by queued calls that never
// wait; without one it only remembers its lines. Ending the dialog (Cancel,
// close box, Close) posts WM_CLOSE to its owner once, until the owner lets
// go of it.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "TzSleepModule.h"
#include "tz/platform/MessageTarget.h"

class TzSleepWindow : public TzSleepProgress, public std::enable_shared_from_this<TzSleepWindow> {
public:
    // The window (shown); null when none can be made.
    static std::shared_ptr<TzSleepWindow> Create(TzMessageTarget* owner);

    void SetLine(int control, const std::string& text) override;
    std::string Line(int control) const;
    // Ends the dialog as Cancel does.
    void Close();
    // The owner lets go: no more posts to it; the dialog is deleted.
    void Release();

    struct State;
    explicit TzSleepWindow(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};
