#include "TzSAdminObj.h"

#ifdef TZ_ADMIN_SHEET
#include "tz/gui/ComboBox.h"
#endif

#include <strings.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "TzAdminIds.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/Text.h"

namespace {

constexpr const char* kUserFile = "TzBUsr.utf";
constexpr const char* kSubjectFile = "TzBSub.acf";
constexpr const char* kSAdminFile = "TzSAdmin.bin";

std::string Field(CTzString& table, int n) {
    const std::string* field = table.GetField(n);
    return field ? *field : std::string();
}

// The first line (whatever its state) whose field 6 is the kind and field 7
// the id, as the current line; 0 when none.
int FindKindAndId(CTzDBFile& table, const std::string& kind, const std::string& id) {
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        table.GetLineText(n);
        if (tz::EqualNoCase(Field(table, 6), kind) && tz::EqualNoCase(Field(table, 7), id)) return n;
    }
    return 0;
}

// folder + name, whether or not the folder ends with a backslash.
std::string InFolder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') return folder + "\\" + name;
    return folder + name;
}

std::string Format1(const char* pattern, const std::string& value) {
    std::string text = pattern;
    auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

void Inform(const std::string& text) { TzMessageBox(text, MB_OK | MB_ICONINFORMATION); }

void Beep() { TzLog("KJS142 Beep.", 26); }

}  // namespace

CTzSAdminObj::CTzSAdminObj() : m_pApp(TzGetApp()) {}

// The host may be gone by the time the plug-in is unloaded: log through the
// current application, if any.
CTzSAdminObj::~CTzSAdminObj() { TzLog("KJS129 SysAdmin deleted.", 26); }

CTzUser* CTzSAdminObj::User() const { return m_pApp ? m_pApp->GetUser() : nullptr; }

bool CTzSAdminObj::IsSystemMember() const {
    CTzUser* user = User();
    return user && user->IsSystemMember();
}

bool CTzSAdminObj::LoadFailed(const std::string& message) {
    m_strMessage = message;
    if (m_pApp) m_pApp->LogMsg(message, 10);
    return false;
}

void CTzSAdminObj::MarkDescriptionModified() {
    if (!m_pApp) return;
    if (auto* self = dynamic_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr")))
        self->SetFlags(0, TZB_DESCRIPTION_MODIFIED);
}

void CTzSAdminObj::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_nReserved1 << m_nSystemType << m_strOwnerName << m_strSysAdminName << m_strSysAdminID << m_nUsers
           << m_nSites << m_nGroups << m_nLANs << m_nFileServers << m_nSiteGroups << m_nSiteLANs
           << m_nSiteFileServers << m_nReserved2;
    } else {
        // Read everything first: a short archive throws before any member
        // changes.
        int32_t words[11];
        std::string owner, adminName, adminId;
        words[0] = static_cast<int32_t>(ar.ReadU32());
        words[1] = static_cast<int32_t>(ar.ReadU32());
        ar >> owner >> adminName >> adminId;
        for (int i = 2; i < 11; ++i) words[i] = static_cast<int32_t>(ar.ReadU32());
        m_nReserved1 = words[0];
        m_nSystemType = words[1];
        m_strOwnerName = owner;
        m_strSysAdminName = adminName;
        m_strSysAdminID = adminId;
        int32_t* figures[] = {&m_nUsers,    &m_nSites,     &m_nGroups,           &m_nLANs,     &m_nFileServers,
                              &m_nSiteGroups, &m_nSiteLANs, &m_nSiteFileServers, &m_nReserved2};
        for (int i = 0; i < 9; ++i) *figures[i] = words[i + 2];
    }
    m_bModified = false;
}

bool CTzSAdminObj::SetModified(bool modified) {
    m_bModified = modified;
    return modified;
}

bool CTzSAdminObj::IsModified() { return m_bModified; }

std::string CTzSAdminObj::SAdminFolder() const {
    if (!m_pApp) return {};
    std::string folder = m_pApp->GetTzBaseDir();
    if ((m_nMode & (ADM_MODE_GROUP | ADM_MODE_SYSTEM)) && IsSystemMember()) folder = m_pApp->GetUserBaseDir();
    if (m_nMode & ADM_MODE_CONFIG) folder = m_pApp->GetTzBaseDir();
    return folder;
}

bool CTzSAdminObj::StoreSAdmin() {
    if (!m_bModified) return false;
    const std::string folder = SAdminFolder();
    if (folder.empty()) return false;
    if (User() && !IsSystemMember()) return false;
    TzMemoryStream stream;
    {
        CArchive ar(stream, CArchive::store);
        Serialize(ar);
        ar.Flush();
    }
    if (!tz::SaveFileAtomic(InFolder(folder, kSAdminFile), stream.Data())) {
        m_bModified = true;  // not stored after all
        return false;
    }
    m_bModified = false;
    m_pApp->LogMsg("KJS121 TzSAdmin Stored.", 3);
    return true;
}

bool CTzSAdminObj::LoadSAdmin() {
    CTzUser* user = User();
    if (!user) return false;
    const std::string folder = SAdminFolder();
    if (folder.empty()) return false;
    std::ifstream in(tz::NativePath(InFolder(folder, kSAdminFile)), std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return false;
    try {
        TzMemoryStream stream(bytes);
        CArchive ar(stream, CArchive::load);
        Serialize(ar);
    } catch (const CArchiveException&) {
        m_pApp->LogMsg("KJS128 TzSAdmin.bin is damaged.", 2);
        return false;
    }
    m_pApp->LogMsg("KJS120 TzSAdmin loaded by " + user->GetUserName() + ".", 3);
    return true;
}

bool CTzSAdminObj::LoadUserTable() {
    m_strUserFile.clear();
    if (!m_pApp || !User()) return false;
    m_strTableLabel = (m_nMode == ADM_MODE_SYSTEM || m_nMode == ADM_MODE_GROUP) ? "System " : "";
    const std::string file = InFolder(m_pApp->GetUserBaseDir(), kUserFile);
    if (!m_UserTable.LoadTzStr(file, false))
        return LoadFailed("KJS122 Unable to Load " + m_strTableLabel + "User Table.");
    m_strUserFile = file;
    return true;
}

bool CTzSAdminObj::SaveUserTable() {
    if (m_strUserFile.empty()) return false;
    if (m_UserTable.SaveTzStr(m_strUserFile)) return true;
    Inform("KJS123 Unable to Save " + m_strTableLabel + "User Table.");
    return false;
}

bool CTzSAdminObj::LoadSubjectTable() {
    m_strSubjectFile.clear();
    if (!m_pApp || !User()) return false;
    std::string folder = m_pApp->GetTzBaseDir();
    m_strTableLabel.clear();
    if ((m_nMode & (ADM_MODE_GROUP | ADM_MODE_SYSTEM)) && IsSystemMember()) {
        folder = InFolder(m_pApp->GetUserBaseDir(), m_pApp->GetTzBaseID() + "\\");
        m_strTableLabel = "System ";
    }
    if (m_nMode & ADM_MODE_CONFIG) folder = m_pApp->GetTzBaseDir();
    const std::string file = InFolder(folder, kSubjectFile);
    if (!m_SubjectTable.LoadTzStr(file, false))
        return LoadFailed("KJS124 Unable to Load " + m_strTableLabel + "Subject Table.");
    m_strSubjectFile = file;
    return true;
}

bool CTzSAdminObj::SaveSubjectTable() {
    if (m_strSubjectFile.empty()) return false;
    if (m_SubjectTable.SaveTzStr(m_strSubjectFile)) return true;
    Inform("KJS125 Unable to Save " + m_strTableLabel + "Subject Table.");
    return false;
}

bool CTzSAdminObj::LoadPathTable() {
    m_strPathFile.clear();
    if (!m_pApp) return false;
    std::string file;
    if (m_nMode == ADM_MODE_SYSTEM) file = InFolder(m_pApp->GetUserBaseDir(), "TzBSys.pth");
    if (m_nMode == ADM_MODE_CONFIG) file = InFolder(m_pApp->GetTzBaseDir(), "TzB.pth");
    if (file.empty()) return false;
    const std::string label = m_nMode == ADM_MODE_SYSTEM ? "System " : "";
    if (!m_PathTable.LoadTzStr(file, false)) {
        const std::string message = "KJS126 Unable to Load " + label + "Path Table.";
        Inform(message);
        return LoadFailed(message);
    }
    m_strPathFile = file;
    return true;
}

bool CTzSAdminObj::LoadGACFile(const std::string& groupId) {
    m_strGACFile.clear();
    if (!m_pApp || !(m_nMode & ADM_MODE_GROUP) || groupId.empty()) return false;
    if (!TzIsAdminId(groupId)) return TzRefuseId(groupId);
    const std::string file = InFolder(m_pApp->GetUserBaseDir(), groupId + ".gac");
    if (!m_GACTable.LoadTzStr(file, false)) return LoadFailed(Format1("CNW106 Unable to Load %s GAC File.", groupId));
    m_strGACFile = file;
    return true;
}

bool CTzSAdminObj::SaveGACFile(const std::string& groupId) {
    if (!(m_nMode & ADM_MODE_GROUP) || groupId.empty() || m_strGACFile.empty()) return false;
    if (m_GACTable.SaveTzStr(m_strGACFile)) return true;
    Inform(Format1("CNS107 Unable to Save %s GAC File.", groupId));
    return false;
}

bool CTzSAdminObj::InitSystem() {
    if (m_pApp && !m_pApp->IsOpt(TZOPT_SYSTEM)) return false;
    if (!m_pApp) return false;
    m_pApp->LogMsg("KJS110 SysAdmin Initializing KB System.", 0);
    const std::string file = InFolder(m_pApp->GetUserBaseDir(), kUserFile);
    CTzPath().MakeDirectories(file);
    CTzDBFile table;
    if (!table.LoadTzStr(file, true)) return false;
    if (table.CountLines() > 0) return false;
    // Field 9, the token hash, stays empty: the administrator's first logon
    // stores the hash of the token typed then.
    const std::string record = "0<>0<>001<>" + m_pApp->GetDateText() + "<>" + m_pApp->GetTimeText() +
                               "<>User<>SAD<>System Administrator<><>YYY<>";
    table.InsertLine(record, 1);
    if (table.SaveTzStr(file)) return true;
    m_pApp->LogMsg("KJE110 Unable to save User Table.", 2);
    return false;
}

bool CTzSAdminObj::SaveGroup(CTzNetMsg* record, bool active) {
    if (!record) return false;
    const std::string kind = record->m_strText;
    const bool group = tz::EqualNoCase(kind, "Group");
    const std::size_t need = group ? 5 : 4;
    if (record->m_List1.size() < need) return false;
    const std::vector<std::string> values(record->m_List1.begin(), record->m_List1.begin() + need);
    int line = FindKindAndId(m_UserTable, kind, values[0]);
    if (!line && !active) {
        if (group) MarkDescriptionModified();
        return true;
    }
    for (const auto& value : values) {
        if (value.empty()) {
            Beep();
            Inform("Not saved - empty field.");
            return false;
        }
        if (!TzIsFieldValue(value)) return TzRefuseValue();
    }
    if (!TzIsAdminId(values[0])) return TzRefuseId(values[0]);
    if (group && !TzIsAdminId(values[2])) return TzRefuseId(values[2]);
    const bool isNew = line == 0;
    if (isNew) {
        line = m_UserTable.CountLines() + 1;
        m_UserTable.NewRecord(line, kind, group ? 11 : 10);
    } else {
        m_UserTable.GetLineText(line);
    }
    m_UserTable.SetField(active ? "0" : "1", 1);
    m_UserTable.SetField(m_pApp ? m_pApp->GetDateText() : std::string(), 4);
    m_UserTable.SetField(m_pApp ? m_pApp->GetTimeText() : std::string(), 5);
    for (std::size_t i = 0; i < need; ++i) m_UserTable.SetField(values[i], static_cast<int>(7 + i));
    if (isNew)
        m_UserTable.AppendLine(m_UserTable.GetCurrentLine());
    else
        m_UserTable.StoreCurrentLine(line);
    if (group) MarkDescriptionModified();
    return true;
}

bool CTzSAdminObj::SaveSubject(CTzNetMsg* record, bool active) {
    if (!record || record->m_List1.size() < 4) return false;
    const std::vector<std::string> values(record->m_List1.begin(), record->m_List1.begin() + 4);
    int line = FindKindAndId(m_SubjectTable, "Subject", values[0]);
    if (line && !active) {
        m_SubjectTable.DeleteLine(line);
        MarkDescriptionModified();
        return true;
    }
    if (!line && !active) {
        MarkDescriptionModified();
        return true;
    }
    for (const auto& value : values) {
        if (value.empty()) {
            Beep();
            return false;
        }
        if (!TzIsFieldValue(value)) return TzRefuseValue();
    }
    if (!TzIsAdminId(values[0])) return TzRefuseId(values[0]);
    if (!TzIsAdminId(values[2])) return TzRefuseId(values[2]);
    const bool isNew = line == 0;
    if (isNew) {
        line = m_SubjectTable.CountLines() + 1;
        m_SubjectTable.NewRecord(line, "Subject", 10);
    } else {
        m_SubjectTable.GetLineText(line);
    }
    m_SubjectTable.SetField("0", 1);
    m_SubjectTable.SetField(m_pApp ? m_pApp->GetDateText() : std::string(), 4);
    m_SubjectTable.SetField(m_pApp ? m_pApp->GetTimeText() : std::string(), 5);
    for (int i = 0; i < 4; ++i) m_SubjectTable.SetField(values[i], 7 + i);
    if (isNew)
        m_SubjectTable.AppendLine(m_SubjectTable.GetCurrentLine());
    else
        m_SubjectTable.StoreCurrentLine(line);
    MarkDescriptionModified();
    return true;
}

void CTzSAdminObj::AppendIds(const std::string& file, const char* kind, bool create, CTzDBFile& list) {
    CTzDBFile table;
    if (!table.LoadTzStr(file, create)) return;
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        table.GetLineText(n);
        if (Field(table, 1) != "0" || !tz::EqualNoCase(Field(table, 6), kind)) continue;
        const std::string id = Field(table, 7);
        bool present = false;
        const int listed = list.CountLines();
        for (int i = 1; i <= listed && !present; ++i) present = list.GetLineText(i) == id;
        if (!present) list.AppendLine(id);
    }
}

bool CTzSAdminObj::FillGroupList(CTzDBFile& list) {
    if (!m_pApp) return true;
    AppendIds(InFolder(m_pApp->GetTzBaseDir(), kUserFile), "Group", false, list);
    if (!User() || IsSystemMember()) AppendIds(InFolder(m_pApp->GetUserBaseDir(), kUserFile), "Group", false, list);
    return true;
}

bool CTzSAdminObj::FillSubjectList(CTzDBFile& list) {
    if (!m_pApp) return true;
    AppendIds(InFolder(m_pApp->GetTzBaseDir(), kSubjectFile), "Subject", true, list);
    if (!User() || IsSystemMember())
        AppendIds(InFolder(m_pApp->GetUserBaseDir(), m_pApp->GetTzBaseID() + "\\" + kSubjectFile), "Subject", true,
                  list);
    return true;
}

bool CTzSAdminObj::FillSubjectCombo(CComboBox* combo, const std::string& groupId) {
#ifdef TZ_ADMIN_SHEET
    if (!combo) return false;
    bool added = false;
    const int lines = m_SubjectTable.CountLines();
    for (int n = 1; n <= lines; ++n) {
        m_SubjectTable.GetLineText(n);
        if (Field(m_SubjectTable, 1) != "0" || !tz::EqualNoCase(Field(m_SubjectTable, 6), "Subject")) continue;
        if (Field(m_SubjectTable, 9) != groupId) continue;
        const std::string subject = Field(m_SubjectTable, 7);
        if (combo->FindStringExact(-1, subject) != CB_ERR) continue;
        added = combo->AddString(subject) != CB_ERR || added;
    }
    return added;
#else
    // Without the window layer there is no combo box to fill.
    (void)combo;
    (void)groupId;
    return false;
#endif
}

bool CTzSAdminObj::FindGroupPath(std::string& drive, const std::string& groupId, const std::string& subjectId) {
    if (!LoadPathTable()) return false;
    const int lines = m_PathTable.CountLines();
    for (int n = 1; n <= lines; ++n) {
        const std::string* line = m_PathTable.GetLine(n);
        if (!line || line->empty()) continue;
        CTzPath path;
        path.SetTzBPath(*line);
        if (tz::EqualNoCase(path.m_group, groupId) && tz::EqualNoCase(path.m_subject, subjectId)) {
            drive = path.m_drive;
            return true;
        }
    }
    return false;
}
