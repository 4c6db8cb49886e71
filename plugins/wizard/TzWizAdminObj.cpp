#include "TzWizAdminObj.h"

#include <filesystem>
#include <system_error>

#include "../admin/TzSAdminObj.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PathMap.h"

namespace {
// GetSysAdmin hands out the administration plug-in's own object.
CTzSAdminObj* Obj(CTzSAdmin* admin) { return static_cast<CTzSAdminObj*>(admin); }
}  // namespace

TzWizAdminObj::TzWizAdminObj(CTzApp* app, CTzSAdmin* admin) : m_app(app), m_admin(admin) {
    if (!m_app) return;
    place.libraryDrive = m_app->GetProfileString("Configuration", "LibraryDrive", "L:");
    place.currentDrive = m_app->GetProfileString("Configuration", "DefaultDrive", "C:");
    place.baseId = m_app->GetProfileString("TzBase", "TzBaseID", "KB1");
    if (CTzParm* parm = m_app->GetParm()) place.prefix = parm->GetHomePrefix();
}

int TzWizAdminObj::Mode() const { return Obj(m_admin)->m_nMode; }
void TzWizAdminObj::SetMode(int mode) { Obj(m_admin)->m_nMode = mode; }
// The object's last wizard choice.
int TzWizAdminObj::LastChoice() const { return Obj(m_admin)->m_nReserved2; }
void TzWizAdminObj::SetLastChoice(int choice) { Obj(m_admin)->m_nReserved2 = choice; }
bool TzWizAdminObj::Load() { return m_admin->LoadSAdmin(); }

bool TzWizAdminObj::Store() {
    m_admin->SetModified(true);
    return m_admin->StoreSAdmin();
}

bool TzWizAdminObj::HasUserTable() const {
    if (!m_app) return false;
    std::string folder = m_app->GetUserBaseDir();
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    const std::string path = tz::NativePath(folder + "TzBUsr.utf");
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

TzWizSystemDef TzWizAdminObj::System() const {
    const CTzSAdminObj* o = Obj(m_admin);
    TzWizSystemDef d;
    d.type = o->m_nSystemType;
    d.orgName = o->m_strOwnerName;
    d.adminName = o->m_strSysAdminName;
    d.adminId = o->m_strSysAdminID;
    // Until a system definition names it, this workstation's user is the
    // current user.
    d.workstationId = m_workstationId;
    if (d.workstationId.empty() && m_app && m_app->GetUser()) d.workstationId = m_app->GetUser()->GetUserID();
    d.users = o->m_nUsers;
    d.sites = o->m_nSites;
    d.groups = o->m_nGroups;
    d.lans = o->m_nLANs;
    d.servers = o->m_nFileServers;
    d.siteGroups = o->m_nSiteGroups;
    d.siteLans = o->m_nSiteLANs;
    d.siteServers = o->m_nSiteFileServers;
    return d;
}

void TzWizAdminObj::SetSystem(const TzWizSystemDef& d) {
    CTzSAdminObj* o = Obj(m_admin);
    o->m_nSystemType = d.type;
    o->m_strOwnerName = d.orgName;
    o->m_strSysAdminName = d.adminName;
    o->m_strSysAdminID = d.adminId;
    m_workstationId = d.workstationId;
    o->m_nUsers = d.users;
    o->m_nSites = d.sites;
    o->m_nGroups = d.groups;
    o->m_nLANs = d.lans;
    o->m_nFileServers = d.servers;
    o->m_nSiteGroups = d.siteGroups;
    o->m_nSiteLANs = d.siteLans;
    o->m_nSiteFileServers = d.siteServers;
}

void TzWizAdminObj::MarkModified() { m_admin->SetModified(true); }
bool TzWizAdminObj::StoreIfModified() { return m_admin->IsModified() && m_admin->StoreSAdmin(); }

bool TzWizAdminObj::LoadUserTable() { return m_admin->LoadUserTable(); }
bool TzWizAdminObj::SaveUserTable() { return m_admin->SaveUserTable(); }
bool TzWizAdminObj::LoadSubjectTable() { return m_admin->LoadSubjectTable(); }
bool TzWizAdminObj::SaveSubjectTable() { return m_admin->SaveSubjectTable(); }
bool TzWizAdminObj::LoadGACFile(const std::string& groupId) { return m_admin->LoadGACFile(groupId); }
CTzDBFile* TzWizAdminObj::UserTable() { return m_admin->GetUserTable(); }
CTzDBFile* TzWizAdminObj::SubjectTable() { return m_admin->GetSubjectTable(); }
CTzDBFile* TzWizAdminObj::GACTable() { return m_admin->GetGACTable(); }
std::string TzWizAdminObj::UserTableFile() const { return Obj(m_admin)->m_strUserFile; }
std::string TzWizAdminObj::SubjectTableFile() const { return Obj(m_admin)->m_strSubjectFile; }
bool TzWizAdminObj::SaveGroup(CTzNetMsg& record, bool active) { return m_admin->SaveGroup(&record, active); }
bool TzWizAdminObj::SaveSubject(CTzNetMsg& record, bool active) { return m_admin->SaveSubject(&record, active); }
bool TzWizAdminObj::FindGroupPath(std::string& drive, const std::string& groupId, const std::string& subjectId) {
    return m_admin->FindGroupPath(drive, groupId, subjectId);
}
