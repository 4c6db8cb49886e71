// Puts the desktop's windows in place of the headless stand-ins of the
// application core for its lifetime: the progress window, the status
// monitor windows, the logon dialog and the Knowledge Item dialog. The program makes one after its
// QApplication and user-interface loop; destroying it puts the previous
// ones back.
#pragma once

#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzPrgDlg.h"
#include "tz/ui/frame/TzQtMsgWindows.h"
#include "tz/core/TzUserDlg.h"
#include "tz/kb/TzItemDlg.h"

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
    TzItemDlgFactory m_previousItem;
};
