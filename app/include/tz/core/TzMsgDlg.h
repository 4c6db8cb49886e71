// The modeless message dialog of a status monitor: it lives on the monitor's
// thread and handles its window's buttons there. OK asks the thread for a
// refresh instead of closing; Cancel and the close box destroy the window,
// which ends the thread's message loop.
#pragma once

#include <memory>
#include <string>

#include "tz/core/TzMsgWindow.h"
#include "tz/platform/MessageTarget.h"

class CTzThread;

class CTzMsgDlg {
public:
    // Creates the window of the template at once, without a parent, through
    // the window factory; IsWindow() tells whether that worked.
    CTzMsgDlg(int templateId, CTzThread* thread);
    ~CTzMsgDlg();
    CTzMsgDlg(const CTzMsgDlg&) = delete;
    CTzMsgDlg& operator=(const CTzMsgDlg&) = delete;

    bool IsWindow() const { return m_window != nullptr; }
    void SetMessageText(const std::string& text);
    void SetWindowText(const std::string& caption);

    // A message from the window (WM_COMMAND IDOK/IDCANCEL, WM_CLOSE); false
    // when it is none of these.
    bool OnWindowMessage(unsigned message, TzWParam wParam);
    void OnOK();
    void OnCancel();
    void DestroyWindow();

private:
    void OnDestroy();

    CTzThread* m_thread;
    std::unique_ptr<TzMsgWindow> m_window;
};
