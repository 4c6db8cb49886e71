// Puts the desktop's windows in place of the headless stand-ins of the
// application core for its lifetime: the progress window, the status
// monitor windows and the logon dialog. The program makes one after its
// QApplication and user-interface loop; destroying it puts the previous
// ones back.
#pragma once

#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzPrgDlg.h"
#include "tz/ui/TzQtMsgWindows.h"
#include "tz/core/TzUserDlg.h"

class TzCoreDialogs {
public:
    TzCoreDialogs();
    ~TzCoreDialogs();
    TzCoreDialogs(const TzCoreDialogs&) = delete;
    TzCoreDialogs& operator=(const TzCoreDialogs&) = delete;

private:
    TzQtMsgWindows m_msgWindows;
    CTzPrgDlg::WindowFactory m_previousProgress;
    TzMsgWindowFactory* m_previousMsg;
    TzUserDlgFactory m_previousUser;
};
