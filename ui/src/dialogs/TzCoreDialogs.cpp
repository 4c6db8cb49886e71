#include "tz/ui/TzCoreDialogs.h"

#include "tz/ui/TzQtItemDlg.h"
#include "tz/ui/TzQtPrgWnd.h"
#include "tz/ui/TzQtUserDlg.h"

TzCoreDialogs::TzCoreDialogs()
    : m_previousProgress(CTzPrgDlg::SetWindowFactory(&TzQtProgressWindow::Make)),
      m_previousMsg(TzSetMsgWindowFactory(&m_msgWindows)),
      m_previousUser(TzSetUserDlgFactory(&CTzQtUserDlg::Make)),
      m_previousItem(TzSetItemDlgFactory(&CTzQtItemDlg::Make)) {}

TzCoreDialogs::~TzCoreDialogs() {
    TzSetItemDlgFactory(m_previousItem);
    TzSetUserDlgFactory(m_previousUser);
    TzSetMsgWindowFactory(m_previousMsg);
    CTzPrgDlg::SetWindowFactory(m_previousProgress);
}
