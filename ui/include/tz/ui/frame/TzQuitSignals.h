// The orderly end of the program on SIGTERM, SIGINT and SIGHUP and at the
// end of the desktop session: the signal handler only notes the signal
// (one byte into a pipe); the user-interface loop reads it at its next turn
// and closes the main window the way the user does (save-all, documents
// closed, then the application's end with its log lines), so work under way,
// a save among it, always finishes first.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

class TzQuitSignals {
public:
    using Handler = std::function<void(int signal)>;
    // Installs the handlers (the previous ones come back on destruction);
    // `onQuit` runs on the user-interface thread, once per signal received.
    // One instance at a time.
    explicit TzQuitSignals(Handler onQuit = &TzQuitSignals::CloseMainWindow);
    ~TzQuitSignals();
    TzQuitSignals(const TzQuitSignals&) = delete;
    TzQuitSignals& operator=(const TzQuitSignals&) = delete;

    // While held (the program's start, whose steps may show pages and boxes
    // of their own), a signal is kept and every box or page open then or
    // later in the start is cancelled; the release hands a kept signal to
    // `onQuit`.
    void Hold(bool held);

    // Logs "WAS161 Signal %d: closing." and closes the main window at the
    // loop's next turn once no modal box or page is open (each open one is
    // cancelled first, so no window closes under a box); a second request
    // while it is closing does nothing more. The end is unattended (see
    // TzSaveQuestion.h): questions about changes are answered Yes. A close
    // that is refused all the same is logged, and the next request closes
    // again.
    static void CloseMainWindow(int signal);

    // The display went away under the program: Qt leaves through exit when
    // the X connection breaks, with the main window still there. While an
    // instance exists this runs at that exit (and does nothing after the
    // loop ended the usual way): an unattended end (questions answered Yes,
    // a box that cannot show logged with its text) saves every place of
    // typed text and every document as the close would, then logs
    // "WAS162 The display went away: the program ends." and writes the log.
    static void EndWithoutDisplay();

private:
    void Drain();
    Handler m_onQuit;
    bool m_held = false;
    int m_kept = -1;
    std::unique_ptr<QTimer> m_canceller;  // while a kept signal waits
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
