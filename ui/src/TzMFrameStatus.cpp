// The main frame's Time, Toggle Logging and log viewer, and its support menu: behind the support access code, which is a
// setting ("Configuration"/"SupportCode") holding the salted hash of the code
// (tz/core/TzUserToken.h). The code is typed into the masked password field
// of the logon dialog; a refused code is logged and shows nothing. Once the
// code was accepted the menu comes straight up for the rest of the run.
#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QPoint>

#include <strings.h>

#include <memory>

#include "tz/core/TzUserDlg.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/TzMFrameWnd.h"
#include "tz/ui/TzPopupMenus.h"

namespace {
constexpr unsigned kSupportMenu = 232;
constexpr int kSupportModeItem = 13;
}  // namespace

bool CTzMFrameWnd::CheckSupportCode(CTzApp* app, const std::string& code) {
    const std::string stored = app ? app->GetProfileString("Configuration", "SupportCode", "") : std::string();
    if (stored.empty()) {
        if (app) app->LogMsg("WAS911 No support access code is set.", 1);
        return false;
    }
    if (TzVerifyAccessCode(stored, code)) return true;
    if (app) app->LogMsg("WAS911 Support access code refused.", 1);
    return false;
}

bool CTzMFrameWnd::UnlockSupport() {
    if (m_bSupportUnlocked) return true;
    std::unique_ptr<CTzUserDlg> dlg = TzCreateUserDlg();
    dlg->m_strUserID = "Support";
    if (dlg->DoModal() != IDOK) return false;
    m_bSupportUnlocked = CheckSupportCode(m_pApp, dlg->m_strPassword);
    return m_bSupportUnlocked;
}

void CTzMFrameWnd::OnSupport() {
    if (m_pApp) m_pApp->LogMsg("WAS911 Enter OnSupport.", 1);
    if (!UnlockSupport()) return;
    std::unique_ptr<QMenu> menu(TzLoadPopupMenu(kSupportMenu, 0));
    if (!menu) {
        if (m_pApp) m_pApp->LogMsg(TzMenuResource(kSupportMenu).empty() ? "WAS911 LoadMenu failed." : "WAS911 GetSubMenu 0 failed.", 41);
        return;
    }
    const QList<QAction*> actions = menu->actions();
    if (actions.size() > kSupportModeItem) {
        QAction* mode = actions[kSupportModeItem];
        mode->setCheckable(true);
        mode->setChecked(m_pApp && (m_pApp->GetOpt() & TZOPT_SUPPORT) != 0);
    }
    QAction* chosen = menu->exec(QPoint(10, 10));
    const unsigned id = chosen ? chosen->data().toUInt() : 0;
    if (m_pApp) m_pApp->LogMsg("WAS911 ------------------------------------", 41);
    menu.reset();
    if (id != 0) RunFrameCommand(id);
}

// ---- time, logging and the log viewer -------------------------------------

void CTzMFrameWnd::OnShowTime() {
    // The fixed form of asctime without its line end.
    TzMessageBox(tz::FormatNow("%a %b %e %H:%M:%S %Y"), MB_OK, "WAS115 Date and Time");
}

void CTzMFrameWnd::OnToggleLogging() {
    if (!m_pApp || !(m_pApp->GetOpt() & TZOPT_TEST)) return;
    CTzLog* log = m_pApp->GetLog();
    if (!log) return;
    if (log->IsLogging()) {
        log->StopLogging();
        TzMessageBox("Logging is stopped.", MB_OK);
    } else {
        log->StartLogging();
        TzMessageBox("Logging is started.", MB_OK);
    }
}

std::string CTzMFrameWnd::TodaysLogPath(CTzApp* app) {
    return tz::NativePath((app ? app->GetTzBaseDir() : std::string()) + tz::FormatNow("KB%y%m%d.Log"));
}

void CTzMFrameWnd::OnViewLogRecords() {
    const std::string today = TodaysLogPath(m_pApp);
    QFileDialog dlg(GetWidget(), "Knowledge Base Log File Name", QString::fromStdString(today),
                    "Log files (*.log);;All files (*.*)");
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix("Log");
    dlg.selectFile(QString::fromStdString(today));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const std::string chosen = dlg.selectedFiles().front().toStdString();
    if (m_pApp) {
        CTzLog* log = m_pApp->GetLog();
        if (log && strcasecmp(chosen.c_str(), today.c_str()) == 0) {
            std::string status;
            log->GetStatus(status);
            m_pApp->LogMsg(status, 0);
        }
        m_pApp->LogMsg("WAS157 View Log Records for " + chosen, 0);
    }
    // The editor gets the name as one argument, whatever it holds.
    RunTextEditor(std::string(), chosen);
}
