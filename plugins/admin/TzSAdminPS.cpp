#include "TzSAdminPS.h"

#include <strings.h>

#include "TzAdminIds.h"
#include "TzSAdminObj.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"

namespace {

std::string Format1(const char* pattern, const std::string& value) {
    std::string text = pattern;
    if (auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

bool IsComment(const std::string& line) { return !line.empty() && line.front() == ';'; }

// A batch line that names drive C: at positions 6 and 7.
bool Qualifies(const std::string& line) {
    return !IsComment(line) && line.size() > 7 && line[7] == ':' && line[6] == 'C';
}

void PutLetter(std::string& line, std::size_t at, char letter) {
    if (at < line.size()) line[at] = letter;
}

}  // namespace

CTzSAdminPS::CTzSAdminPS(std::string title, CTzApp* app, CTzSAdminObj* admin)
    : m_pApp(app), m_pAdmin(admin), m_strTitle(std::move(title)) {
    if (m_pAdmin) m_nMode = m_pAdmin->m_nMode;
    if (!m_pApp) return;
    if (IsSystemMember() && m_nMode == ADM_MODE_SYSTEM)
        m_strDrive = m_pApp->GetProfileString("Configuration", "LibraryDrive", "L:");
    else
        m_strDrive = m_pApp->GetProfileString("Configuration", "DefaultDrive", "C:");
    m_strTzBaseID = m_pApp->GetProfileString("TzBase", "TzBaseID", "KB1");
    if (CTzUser* user = m_pApp->GetUser()) m_strUserID = user->GetUserID();
}

bool CTzSAdminPS::IsSystemMember() const {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    return user && user->IsSystemMember();
}

bool CTzSAdminPS::Load(const std::string& file, CTzString& text, bool create) {
    CTzDBFile loader;
    if (create) CTzPath().MakeDirectories(file);
    return loader.LoadTzStrInto(file, &text, create);
}

bool CTzSAdminPS::Save(const std::string& file, CTzString& text) {
    CTzDBFile saver;
    return !file.empty() && saver.SaveTzStrFrom(file, &text);
}

bool CTzSAdminPS::Fail(const std::string& message, bool show, bool log) {
    m_strMessage = message;
    if (log && m_pApp) m_pApp->LogMsg(message, 10);
    if (show) TzMessageBox(message, MB_OK | MB_ICONINFORMATION);
    return false;
}

bool CTzSAdminPS::LoadUserTable() {
    if (!m_pAdmin || !m_pApp || !m_pApp->GetUser()) return false;
    m_strUserLabel = (m_nMode == ADM_MODE_SYSTEM || m_nMode == ADM_MODE_GROUP) ? "System " : "";
    const std::string folder = IsSystemMember() ? m_pApp->GetUserBaseDir() : m_pApp->GetTzBaseDir();
    const std::string file = folder + "TzBUsr.utf";
    if (!Load(file, m_UserText, false)) return Fail("CNW102 Unable to Load " + m_strUserLabel + "User Table.", false, true);
    m_strUserFile = file;
    return true;
}

bool CTzSAdminPS::SaveUserTable() {
    if (Save(m_strUserFile, m_UserText)) return true;
    return Fail("CNS103 Unable to Save " + m_strUserLabel + "User Table.", true, false);
}

bool CTzSAdminPS::NewUserRecord(int number, const std::string& kind) {
    if (kind.empty()) return false;
    const int fields = strcasecmp(kind.c_str(), "User") == 0 ? 10 : strcasecmp(kind.c_str(), "Group") == 0 ? 11 : 7;
    std::string line;
    for (int i = 0; i < fields; ++i) line += "<>";
    m_UserText.SetCurrentLine(line);
    char id[16];
    snprintf(id, sizeof id, "%03d", number);
    m_UserText.SetField("0", 1);
    m_UserText.SetField("0", 2);
    m_UserText.SetField(id, 3);
    m_UserText.SetField(m_pApp ? m_pApp->GetDateText() : std::string(), 4);
    m_UserText.SetField(m_pApp ? m_pApp->GetTimeText() : std::string(), 5);
    m_UserText.SetField(kind, 6);
    return true;
}

bool CTzSAdminPS::SetUserField(const std::string& value, int n) {
    if (!TzIsFieldValue(value)) return TzRefuseValue();
    return m_UserText.SetField(value, n);
}

bool CTzSAdminPS::LoadPathTable() {
    if (!m_pAdmin || !m_pApp) return false;
    std::string file;
    m_strPathLabel.clear();
    if (m_nMode == ADM_MODE_SYSTEM) {
        file = m_pApp->GetUserBaseDir() + "TzBSys.pth";
        m_strPathLabel = "System ";
    } else if (m_nMode == ADM_MODE_CONFIG) {
        file = m_pApp->GetTzBaseDir() + "TzB.pth";
    }
    if (file.empty()) return false;
    if (!Load(file, m_PathText, true))
        return Fail("CNX104 Unable to Load " + m_strPathLabel + "Path Table.", true, true);
    m_strPathFile = file;
    return true;
}

bool CTzSAdminPS::SavePathTable() {
    if (Save(m_strPathFile, m_PathText)) return true;
    return Fail("CNS105 Unable to Save " + m_strPathLabel + "Path Table.", true, false);
}

bool CTzSAdminPS::ChangePathEntry(const std::string& entry, bool add) {
    if (entry.empty()) return false;
    if (add && !TzIsFieldValue(entry)) return TzRefuseValue();
    bool placed = false;
    const int lines = m_PathText.CountLines();
    for (int n = 1; n <= lines && !placed; ++n) {
        const std::string* line = m_PathText.GetLine(n);
        if (!line || line->empty() || IsComment(*line)) continue;
        const int order = strcasecmp(line->c_str(), entry.c_str());
        if (order == 0) {
            if (add) return false;
            m_PathText.ReplaceLine(";" + entry, n);
            placed = true;
        } else if (order > 0 && add) {
            m_PathText.InsertLine(entry, n);
            placed = true;
        }
    }
    if (!placed) {
        if (!add) return false;
        m_PathText.AppendLine(entry);
    }
    if (add) CTzPath().MakeDirectories(entry);
    if (m_pApp)
        if (auto* self = dynamic_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr")))
            self->SetFlags(0, TZB_STRUCTURE_MODIFIED);
    return true;
}

bool CTzSAdminPS::LoadGACFile(const std::string& groupId) {
    if (m_nMode != ADM_MODE_GROUP || groupId.empty() || !m_pApp) return false;
    if (!TzIsAdminId(groupId)) return TzRefuseId(groupId);
    const std::string file = m_pApp->GetUserBaseDir() + groupId + ".gac";
    if (!Load(file, m_GACText, true)) return Fail(Format1("CNW106 Unable to Load %s GAC File.", groupId), false, true);
    m_strGACFile = file;
    return true;
}

bool CTzSAdminPS::SaveGACFile(const std::string& groupId) {
    if (m_nMode != ADM_MODE_GROUP || groupId.empty()) return false;
    if (Save(m_strGACFile, m_GACText)) return true;
    return Fail(Format1("CNS107 Unable to Save %s GAC File.", groupId), true, false);
}

std::string CTzSAdminPS::GroupPathTableName(const std::string& drive) const {
    if (!m_pApp || !TzIsAdminId(m_strGroup)) return {};
    return drive + m_pApp->GetSysSubDir() + m_pApp->GetSystemID() + "\\" + m_pApp->GetTzBaseID() + "\\" + m_strGroup +
           ".pth";
}

bool CTzSAdminPS::LoadGPTFile(const std::string& fileName, const std::string& groupId) {
    if (m_nMode != ADM_MODE_GROUP || fileName.empty() || groupId.empty()) return false;
    if (!TzIsAdminId(groupId)) return TzRefuseId(groupId);
    if (!Load(fileName, m_GPTText, true)) return Fail(Format1("CNS108 Unable to Load %s GPT File.", groupId), true, false);
    m_strGPTFile = fileName;
    return true;
}

bool CTzSAdminPS::SaveGPTFile(const std::string& groupId) {
    if (m_nMode != ADM_MODE_GROUP || groupId.empty()) return false;
    if (Save(m_strGPTFile, m_GPTText)) return true;
    return Fail(Format1("CNS109 Unable to Save %s GPT File.", groupId), true, false);
}

bool CTzSAdminPS::PatchPathTableDrive(const std::string& drive) {
    if (!m_pApp) return false;
    const std::string file = m_pApp->GetTzBaseDir() + "TzB.pth";
    CTzString text('\\');
    if (!Load(file, text, true)) {
        m_pApp->LogMsg("CNS110 Unable to Load Path Table.", 2);
        return false;
    }
    const int lines = text.CountLines();
    for (int n = 1; n <= lines; ++n) {
        const std::string* line = text.GetLine(n);
        if (!line || IsComment(*line)) continue;
        CTzPath path;
        path.SetTzBPath(*line);
        path.m_drive = drive;
        text.ReplaceLine(path.BuildTzBPath(), n);
    }
    if (!Save(file, text)) {
        m_pApp->LogMsg("CNS110 Unable to Save Path Table.", 2);
        return false;
    }
    m_pApp->LogMsg("CNS110 Path Table Altered.", 3);
    return true;
}

bool CTzSAdminPS::PatchBackupBatchFiles(const std::string& drive) {
    if (drive.size() != 2 || !m_pApp) return false;
    const char letter = drive[0];
    CTzString backup('\\');
    const std::string backupFile = m_pApp->GetTzBaseDir() + "TzBackup.bat";
    if (!Load(backupFile, backup, true)) return false;
    if (backup.CountLines() >= 1) {
        std::string line = *backup.GetLine(1);
        if (Qualifies(line)) {
            PutLetter(line, 6, letter);
            backup.ReplaceLine(line, 1);
            if (Save(backupFile, backup)) m_pApp->LogMsg("CNS111 TzBackup Altered.", 3);
        }
    }
    CTzString system('\\');
    const std::string systemFile = m_pApp->GetTzBaseDir() + "SysBkp.bat";
    if (!Load(systemFile, system, true)) return false;
    if (system.CountLines() >= 2) {
        std::string first = *system.GetLine(1);
        std::string second = *system.GetLine(2);
        if (Qualifies(first) && Qualifies(second)) {
            PutLetter(first, 6, letter);
            PutLetter(first, 17, letter);
            PutLetter(second, 6, letter);
            PutLetter(second, 21, letter);
            system.ReplaceLine(first, 1);
            system.ReplaceLine(second, 2);
            if (Save(systemFile, system)) m_pApp->LogMsg("CNS111 SysBkpProcess Altered.", 3);
        }
    }
    return true;
}

bool CTzSAdminPS::PatchSAPIBatchFile(const std::string& drive) {
    if (!m_pApp) return false;
    const std::string folder = m_pApp->GetProgramDir();
    if (folder.empty()) return false;
    const std::string file = folder + "SAPI01.bat";
    CTzString text('\\');
    if (!Load(file, text, true)) {
        m_pApp->LogMsg("CNS113 Unable to Load SAPI01 batch file.", 2);
        return false;
    }
    const int lines = text.CountLines();
    for (int n = 1; n <= lines; ++n) {
        const std::string* line = text.GetLine(n);
        if (line && strcasecmp(line->c_str(), "C:") == 0) {
            text.ReplaceLine(drive, n);
            break;
        }
    }
    if (!Save(file, text)) {
        m_pApp->LogMsg("CNS113 Unable to Save SAPI01 batch file.", 2);
        return false;
    }
    m_pApp->LogMsg("CNS113 SAPI01 batch file Altered.", 3);
    return true;
}

void CTzSAdminPS::CreateWorkarea() {
    if (!m_pApp || !m_pApp->IsOpt(TZOPT_KBASE)) return;
    CTzSDoc doc;
    doc.SetMode(SDOC_MODE_LOGGING, SDOC_MODE_QUIET);
    CTzParm* parm = m_pApp->GetParm();
    if (!parm) return;
    std::string home;
    parm->GetParmValue("HomePage", home);
    if (!doc.ChangeFile(home, {})) return;
    CTzPath path;
    path.SetTzBPath(doc.GetPathNameRef());
    path.m_title = "Workarea";
    path.m_extension = "htx";
    path.BuildTzBPath();
    doc.CreateTopic(path);
    m_pApp->LogMsg("CNS114 Create Workarea was run.", 3);
}
