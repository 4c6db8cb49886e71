#include "TzWizAdminObj.h"

#include <filesystem>
#include <system_error>

#include "../admin/TzSAdminObj.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PathMap.h"

namespace {
// GetSysAdmin hands out the administration plug-in's own object.
CTzSAdminObj* Obj(CTzSAdmin* admin) { return static_cast<CTzSAdminObj*>(admin); }
}  // namespace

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
