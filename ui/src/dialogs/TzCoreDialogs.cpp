#include "tz/ui/dialogs/TzCoreDialogs.h"

#include "tz/ui/dialogs/TzQtItemDlg.h"
#include "tz/ui/frame/TzQtPrgWnd.h"
#include "tz/ui/dialogs/TzQtUserDlg.h"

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
