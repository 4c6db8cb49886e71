// The main frame's Time, Toggle Logging and log viewer, and its support menu: behind the support access code, which is a
// setting ("Configuration"/"SupportCode") holding the salted hash of the code
// (tz/core/TzUserToken.h), by default that of the code the program ships with. The code is typed into the masked password field
// of the logon dialog; a refused code is logged and shows nothing. Once the
// code was accepted the menu comes straight up for the rest of the run.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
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
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/frame/TzPopupMenus.h"

namespace {
constexpr unsigned kSupportMenu = 232;
constexpr int kSupportModeItem = 13;
}  // namespace

bool CTzMFrameWnd::CheckSupportCode(CTzApp* app, const std::string& code) {
    const std::string stored =
        app ? app->GetProfileString("Configuration", "SupportCode", kTzSupportCodeDefault) : std::string();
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

namespace {
// The one file chosen in the dialog. The dialog reads a typed name that
// holds '"' as a list of quoted names and answers with a piece of it; this
// dialog takes a single file, so such a name counts whole, as it stands
// (with the default suffix when it has no '.'), in the dialog's folder.
std::string ChosenFile(const QFileDialog& dlg) {
    QString path;
    const auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit && edit->text().contains(u'"')) {
        path = QDir(dlg.directory()).absoluteFilePath(edit->text());
        if (!QFileInfo(path).fileName().contains(u'.') && !dlg.defaultSuffix().isEmpty())
            path += u'.' + dlg.defaultSuffix();
    } else if (!dlg.selectedFiles().isEmpty()) {
        path = dlg.selectedFiles().front();
    }
    return QFile::encodeName(path).toStdString();
}
}  // namespace

void CTzMFrameWnd::OnViewLogRecords() {
    const std::string today = TodaysLogPath(m_pApp);
    QFileDialog dlg(GetWidget(), "Knowledge Base Log File Name", QFile::decodeName(today.c_str()),
                    "Log files (*.log);;All files (*.*)");
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix("Log");
    dlg.selectFile(QFile::decodeName(today.c_str()));
    if (dlg.exec() != QDialog::Accepted) return;
    const std::string chosen = ChosenFile(dlg);
    if (chosen.empty()) return;
    if (m_pApp) {
        CTzLog* log = m_pApp->GetLog();
        // Today's file gets the latest counts before it is shown.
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
