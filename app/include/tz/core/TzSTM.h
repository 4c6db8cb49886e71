// A status monitor: a task thread of its own that shows one modeless
// message window (the task-status window, a reminder, a plain message), so
// the window stays responsive while the main thread is busy. Other threads
// reach it only by thread messages: WM_TZ_TASK_COMMAND with TASK_CMD_STOP
// closes it, TASK_CMD_REFRESH refreshes its text. Its window's buttons and
// close box arrive as WM_COMMAND and WM_CLOSE.
//
// Started like every task (see tz/TzTask.h), created by its run-time class
// at below-normal priority; it unregisters itself when it ends.
#pragma once

#include <memory>
#include <string>

#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzTask.h"

class CTzMsgDlg;

inline constexpr int TZ_STM_MESSAGE = 0;      // a plain message
inline constexpr int TZ_STM_TASK_STATUS = 1;  // refreshes its text from the task manager

class CTzSTM : public CTzTask {
    TZ_DECLARE_DYNCREATE(CTzSTM)

public:
    CTzSTM();
    ~CTzSTM() override;

    // Set by the starter before the thread is resumed.
    int m_nDlgId = IDD_TZ_MESSAGE;
    int m_nMode = TZ_STM_MESSAGE;
    std::string m_strText;     // shown next, emptied once shown
    std::string m_strCaption;  // set as the window caption when not empty

    // On the monitor's own thread.
    void StopSubTask();
    void RefreshStatus();
    // Puts the text into the window at once; the caption stays.
    void ShowText(const std::string& text);

protected:
    bool InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;

private:
    bool HasDialog() const;
    std::unique_ptr<CTzMsgDlg> m_pDlg;
};
