#include "TzBackupForm.h"

#include "TzBackup.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

std::string TzBackupForm::Parm(const char* name) const {
    std::string text;
    if (m_pApp) m_pApp->GetParmValue(name, text);
    return text;
}

std::string TzBackupForm::Key(bool sameDevice) const {
    if (m_kind == Kind::KnowledgeBase) return sameDevice ? "BackupPath1" : "BackupPath2";
    return sameDevice ? "BackupPath3" : "BackupPath4";
}

std::string TzBackupForm::StoredTarget() const {
    return m_pApp ? m_pApp->GetProfileString("Files", Key(m_bSameDevice), m_strTarget) : m_strTarget;
}

std::string TzBackupForm::DefaultTarget() const {
    if (!m_pApp) return {};
    if (m_pApp->IsU3Device()) {
        std::string documents;
        m_pApp->GetU3DocumentPath(documents);
        if (m_kind == Kind::KnowledgeBase) return documents + "\\TzB\\" + m_pApp->GetTzBaseID() + "\\";
        return documents + "\\TzB\\EXE\\";
    }
    if (m_kind == Kind::KnowledgeBase) return Parm("TzBFolder") + "Bkp\\";
    CTzPath folder;
    folder.SetFilePath(Parm("AppFolder"));
    return folder.m_drive + "\\Bkp" + folder.m_directory.substr(folder.m_drive.size());
}

void TzBackupForm::Init() {
    m_strTarget = DefaultTarget();
    m_bSameDevice = m_kind == Kind::Application;
    m_strTarget = StoredTarget();
    m_bCopyAll = false;
    m_strErrors.clear();
    if (m_kind != Kind::KnowledgeBase || !m_pApp) return;
    if (CTzLog* log = m_pApp->GetLog()) {
        const unsigned errors = log->GetErrorCount();
        m_strErrors = (errors ? "WARNING: " : "") + std::to_string(errors) + " TzB errors reported";
    }
}

void TzBackupForm::SetSameDevice(bool on) {
    m_bSameDevice = on;
    m_strTarget = StoredTarget();
}

void TzBackupForm::Browsed(const std::string& file) {
    // A file outside every mapped drive keeps its native form.
    const std::string chosen = tz::DrivePath(file);
    if (chosen.find('\\') == std::string::npos) {
        m_strTarget = chosen.substr(0, chosen.rfind('/') + 1);
    } else {
        CTzPath path;
        path.SetFilePath(chosen);
        m_strTarget = path.m_directory;
    }
    if (m_pApp) m_pApp->WriteProfileString("Files", Key(m_bSameDevice), m_strTarget);
}

void TzBackupForm::Confirm() {
    if (m_pApp) m_pApp->WriteProfileString("Files", Key(m_bSameDevice), m_strTarget);
}

int TzRunBackup(CTzApp* app, CTzNetMsg* request, TzBackupForm::Kind kind, bool (*ask)(TzBackupForm&)) {
    const bool base = kind == TzBackupForm::Kind::KnowledgeBase;
    const int number = base ? 37 : 38;
    if (!request) return -number;
    if (!app) return number;
    TzBackupForm form(app, kind);
    auto parm = [app](const char* name) {
        std::string text;
        app->GetParmValue(name, text);
        return text;
    };
    std::string folder = parm(base ? "TzBFolder" : "AppFolder");
    std::string sourceText = base ? folder + "\\*.* " : folder + "*.* ";
    std::string target;
    bool copyAll = false;
    if (request->m_nType & 1) {
        form.Init();
        if (!ask || !ask(form)) return number;
        if (base && app->IsOpt(TZOPT_PRODUCTION)) {
            folder = parm("TzBBase");
            sourceText = folder + "*.* ";
        }
        target = form.m_strTarget;
        copyAll = form.m_bCopyAll;
    } else if (request->m_nType & 6) {
        target = app->GetProfileString("Files", form.Key((request->m_nType & 2) != 0), "");
        if (target.empty()) return number;
    } else {
        return number;
    }
    const std::string command = TzBackupCommand(sourceText, target, copyAll);
    app->LogMsg((base ? "LBS132 Run " : "LBS133 Run ") + command, 0);
    // Without its folder parameter the source would be the drive's root.
    TzBackupJob job;
    if (folder.empty() || !TzParseBackupCommand(command, sourceText, target, job)) {
        // Nothing was copied and nothing is damaged: the user is told what
        // is missing, and the log counts no error that would hold back the
        // next backup.
        const std::string text =
            folder.empty() ? "LBX132 Backup not started: no folder to copy. Open a topic of the knowledge base first."
                           : "LBX132 Backup not started: no target folder. Enter the folder to copy to in the "
                             "backup dialog (it is kept as \"Files\"/\"" + form.Key(form.m_bSameDevice) + "\").";
        app->LogMsg(text, 3);
        if (request->m_nType & 1) TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return number;
    }
    TzStartBackup(app, job, base);
    return number;
}
