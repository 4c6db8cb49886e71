#include "tz/core/TzSTM.h"

#include "tz/kb/TzApp.h"
#include "tz/kb/TzMessages.h"
#include "tz/core/TzMsgDlg.h"
#include "tz/core/TzTaskMgr.h"

TZ_IMPLEMENT_DYNCREATE(CTzSTM, CTzTask)

CTzSTM::CTzSTM() = default;

CTzSTM::~CTzSTM() { TzLog("KZS999 CTzSTM is released.", 43); }

bool CTzSTM::HasDialog() const { return m_pDlg && m_pDlg->IsWindow(); }

bool CTzSTM::InitInstance() {
    m_pDlg = std::make_unique<CTzMsgDlg>(m_nDlgId, this);
    if (HasDialog()) {
        m_pDlg->SetMessageText(m_strText);
        m_strText.clear();
        if (!m_strCaption.empty()) m_pDlg->SetWindowText(m_strCaption);
    }
    // Without a window the thread still runs, so that a stop request can
    // end it.
    return true;
}

int CTzSTM::ExitInstance() {
    TzLog("KZS122 CTzSTM ExitInstance", 43);
    if (CTzApp* app = TzGetApp()) app->RemoveThread(this);
    return CTzTask::ExitInstance();
}

void CTzSTM::OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    if (message == WM_TZ_TASK_COMMAND) {
        if (wParam == TASK_CMD_STOP)
            StopSubTask();
        else if (wParam == TASK_CMD_REFRESH)
            RefreshStatus();
        return;
    }
    if (HasDialog() && m_pDlg->OnWindowMessage(message, wParam)) return;
    CTzTask::OnThreadMessage(message, wParam, lParam);
}

void CTzSTM::StopSubTask() {
    TzLog("KZS121 Start CTzSTM StopSubTask.", 43);
    if (HasDialog())
        PostThreadMessage(WM_CLOSE, 0, 0);
    else
        PostQuitMessage(0);
}

void CTzSTM::RefreshStatus() {
    CTzApp* app = TzGetApp();
    if (m_nMode == TZ_STM_TASK_STATUS && app) {
        if (CTzTaskMgr* mgr = app->GetTaskMgr()) mgr->ShowActiveTasks(m_strText, m_strCaption);
    }
    std::string dateTime;
    if (app) app->GetDateTimeText(dateTime);
    std::string caption;
    if (!m_strText.empty()) caption = "KZS123 " + m_strCaption + " At " + dateTime;
    if (!HasDialog()) return;
    if (m_strText.empty()) m_strText = "KZS123 No additional information available.";
    m_pDlg->SetMessageText(m_strText);
    m_strText.clear();
    if (!caption.empty()) m_pDlg->SetWindowText(caption);
}

void CTzSTM::ShowText(const std::string& text) {
    if (HasDialog()) m_pDlg->SetMessageText(text);
}
