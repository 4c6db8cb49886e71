#include "tz/core/TzMsgDlg.h"

#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Thread.h"

CTzMsgDlg::CTzMsgDlg(int templateId, CTzThread* thread)
    : m_thread(thread), m_window(TzGetMsgWindowFactory().CreateMsgWindow(templateId, thread)) {}

CTzMsgDlg::~CTzMsgDlg() { DestroyWindow(); }

void CTzMsgDlg::SetMessageText(const std::string& text) {
    if (m_window) m_window->SetText(text);
}

void CTzMsgDlg::SetWindowText(const std::string& caption) {
    if (m_window) m_window->SetCaption(caption);
}

bool CTzMsgDlg::OnWindowMessage(unsigned message, TzWParam wParam) {
    if (message == WM_CLOSE) {
        OnCancel();
        return true;
    }
    if (message != WM_COMMAND) return false;
    if (wParam == IDOK)
        OnOK();
    else if (wParam == IDCANCEL)
        OnCancel();
    else
        return false;
    return true;
}

void CTzMsgDlg::OnOK() {
    if (m_thread) m_thread->PostThreadMessage(WM_TZ_TASK_COMMAND, TASK_CMD_REFRESH, 0);
}

void CTzMsgDlg::OnCancel() { DestroyWindow(); }

void CTzMsgDlg::DestroyWindow() {
    if (!m_window) return;
    m_window.reset();
    OnDestroy();
}

void CTzMsgDlg::OnDestroy() {
    TzLog("COS900 CTzMsgDlg OnDestroy.", 43);
    if (m_thread) m_thread->PostQuitMessage(0);
}
