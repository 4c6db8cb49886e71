#include "TzSettingsPS.h"

#include "tz/core/TzMFrame.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageTarget.h"
#include "tz/platform/StringTable.h"
#include "tz/core/TzOwner.h"

namespace {

std::string Str(unsigned id) {
    std::string text;
    TzLoadString(id, text);
    return text;
}

}  // namespace

CTzSettingsPS::CTzSettingsPS(std::string caption, CTzApp* app, int firstPage)
    : m_strCaption(std::move(caption)), m_pApp(app), m_nFirstPage(firstPage) {}

CTzSettingsPS::~CTzSettingsPS() {
    if (m_bRestart != 1 || !m_pApp) return;
    CTzMFrame* frame = m_pApp->GetMainFrame();
    if (!frame) return;
    m_pApp->LogMsg("CKS103 System Initiated Shutdown.", 3);
    frame->PostMessage(WM_CLOSE, 0, 0);
}

void CTzSettingsPS::AddPage(CTzSettingsPage* page) {
    if (page) m_pages.push_back(page);
}

std::string CTzSettingsPS::InstallerKey() {
    return Str(61453) + "\\" + Str(61446) + "\\" + Str(61450) + "\\" + Str(61451);
}

std::string CTzSettingsPS::MachineValue(const std::string& keyPath, const std::string& name) const {
    std::string text;
    m_pApp->GetMachineRegString(keyPath, name, text);
    return text;
}

const std::string& CTzSettingsPS::Lookup(std::string& cache, const char* section, const char* key,
                                         const char* installerValue, unsigned accountValueId, const char* fallback) {
    if (!m_pApp || !cache.empty()) return cache;
    cache = m_pApp->GetProfileString(section, key, "");
    if (!cache.empty()) return cache;
    if (!m_pApp->IsU3Device()) {
        cache = MachineValue(InstallerKey(), installerValue);
        if (!cache.empty()) return cache;
    }
    cache = MachineValue(Str(61447), Str(accountValueId));
    if (cache.empty()) cache = fallback;
    return cache;
}

const std::string& CTzSettingsPS::LookupUserName() {
    return Lookup(m_strUserName, "TzBUser", "UserName", "UserName", 61448, "User Name");
}

const std::string& CTzSettingsPS::LookupOrganization() {
    return Lookup(m_strOrganization, kTzOwnerSection, "OrgName", "Organization", 61449, "Organization Name");
}

const std::string& CTzSettingsPS::LookupTzBDrive() {
    if (!m_pApp) return m_strTzBDrive;
    m_strTzBDrive = MachineValue(InstallerKey(), "TzBDrive");
    return m_strTzBDrive;
}
