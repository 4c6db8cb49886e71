// The desktop's "Progress Report" window (dialog 144) behind CTzPrgDlg: a
// modeless dialog with the progress line (edit field 1067) and a Cancel
// button, which hides the window until the next line comes. The window shows
// from its creation; each line shows at once and the window is repainted on
// the spot, so it shows while the caller keeps the user-interface thread
// busy. Called from another thread, the window's work is queued to the
// user-interface thread and the caller does not wait.
#pragma once

#include <memory>
#include <string>

#include "tz/core/TzPrgDlg.h"

class QDialog;

class TzQtProgressWindow : public TzProgressWindow {
public:
    TzQtProgressWindow();
    ~TzQtProgressWindow() override;  // destroys the window
    TzQtProgressWindow(const TzQtProgressWindow&) = delete;
    TzQtProgressWindow& operator=(const TzQtProgressWindow&) = delete;

    void ShowLine(const std::string& text) override;

    // The window (user-interface thread only); null before it was made.
    QDialog* Dialog() const;

    // The factory for CTzPrgDlg::SetWindowFactory: null (a headless window
    // then stands in) when no desktop runs.
    static std::unique_ptr<TzProgressWindow> Make();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
