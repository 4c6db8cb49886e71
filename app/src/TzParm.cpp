#include "tz/core/TzParm.h"

#include <mutex>
#include <strings.h>

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"
#include "tz/core/TzD.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzParm, CObject)
TZ_IMPLEMENT_COMPONENT(CTzParm)

namespace {

constexpr const char* kStateSection = "Configuration";
constexpr const char* kStateKey = "SystemState";

// Serialises the read-change-write of SystemState between all parameter
// objects of the process.
std::mutex& SystemStateGuard() {
    static std::mutex guard;
    return guard;
}


}  // namespace

CTzParm::CTzParm() : m_pApp(TzGetApp()) {
    if (!m_pApp) return;
    m_systemState = static_cast<uint32_t>(m_pApp->GetProfileInt(kStateSection, kStateKey, 0));
    m_dateText = m_pApp->GetDateText();
    m_timeText = m_pApp->GetTimeText();
    m_programPath.SetFilePath(m_pApp->GetProgramDir());
    m_startDate = m_pApp->GetDateText();
    m_startTime = m_pApp->GetTimeText();
    if (m_pApp->IsOpt(TZOPT_TEST)) Log("KVS100 CTzParm Constructor.", 25);
}

CTzParm::~CTzParm() {
    if (m_pApp && m_pApp->IsOpt(TZOPT_TEST)) Log("KVS999 TzParm is released.", 25);
}

void CTzParm::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

std::string CTzParm::GetHomePrefix() { return m_homePath.m_prefix; }

void CTzParm::GetEditionCode(std::string& code) {
    code = m_pApp ? m_pApp->GetProfileString(kStateSection, "Edition", "") : std::string();
}

bool CTzParm::TestSystemState(uint32_t bits) { return (m_systemState & bits) != 0; }

bool CTzParm::SetSystemState(uint32_t clear, uint32_t set, int) {
    std::lock_guard guard(SystemStateGuard());
    // The stored word is the one truth: another parameters object may have
    // changed it since this one read it.
    uint32_t stored = m_systemState;
    if (m_pApp) stored = static_cast<uint32_t>(m_pApp->GetProfileInt(kStateSection, kStateKey, 0));
    m_systemState = (stored & ~clear) | set;
    if (m_systemState == stored || !m_pApp) return true;
    return m_pApp->WriteProfileInt(kStateSection, kStateKey, static_cast<int>(m_systemState));
}

std::string CTzParm::GetHomePage() { return m_homePage; }

void CTzParm::SetHome(const std::string& page) {
    m_homePath.SetTzBPath(page);
    m_homePage = m_homePath.m_fileName;
    if (!m_pApp) return;
    if (m_pApp->IsStarted() && !m_bStartUp) m_pApp->WriteProfileString("StartUp", "FirstPage", m_homePage);
    if (CTzD* table = m_pApp->GetPathTable()) {
        // A page the table does not know keeps the path it was given.
        if (const std::string* folder = table->FindTopicDir(m_homePage))
            m_homePath.SetTzBPath(*folder + m_homePage);
        Log("KVS101 SetHomePage to " + m_homePage, 25);
        Log("KVS101 SetHomePath to " + m_homePath.m_path, 25);
        Log("KVS101 Home Prefix is " + m_homePath.m_prefix, 25);
        Log("KVS101 Home Device is " + m_homePath.m_drive, 25);
        Log("KVS101 Home TzB is " + m_homePath.m_base, 25);
    }
    std::string base;
    if (GetParmValue("TzBBase", base)) m_pApp->WriteProfileString("TzBase", "TzBFolder", base);
}

void CTzParm::SetStartUpHome(const std::string& page) {
    m_bStartUp = true;
    SetHome(page);
    m_bStartUp = false;
}

void CTzParm::SetDateTime(const std::string& date, const std::string& time, int live) {
    m_dateText = date;
    m_timeText = time;
    m_live = live;
}

std::string CTzParm::GetTimeText() {
    if (m_live && m_pApp) m_timeText = m_pApp->GetTimeText();
    return m_timeText;
}

std::string CTzParm::GetDateText() {
    if (m_live && m_pApp) return m_pApp->GetDateText();
    return m_dateText;
}

std::string CTzParm::GetStartTime() { return m_startTime; }
std::string CTzParm::GetStartDate() { return m_startDate; }

bool CTzParm::SetParmOpt(uint32_t clear, uint32_t set) {
    m_parmOpt = (m_parmOpt & ~clear) | set;
    return true;
}

bool CTzParm::TestParmOpt(uint32_t bits) { return (m_parmOpt & bits) != 0; }

// The folder that holds the knowledge base: drive + "\" + prefix + "\".
std::string CTzParm::HomeBase() const {
    std::string base = m_homePath.m_drive + "\\";
    if (!m_homePath.m_prefix.empty()) base += m_homePath.m_prefix + "\\";
    return base;
}

bool CTzParm::GetParmValue(const std::string& name, std::string& text) {
    if (tz::EqualNoCase(name, "TzBPrefix")) {
        text = m_homePath.m_prefix;
    } else if (tz::EqualNoCase(name, "TzBFolder")) {
        text = HomeBase() + m_homePath.m_base;
    } else if (tz::EqualNoCase(name, "TzBBase")) {
        text = HomeBase();
    } else if (tz::EqualNoCase(name, "TzBDrive")) {
        text = m_homePath.m_drive;
    } else if (tz::EqualNoCase(name, "AppFolder")) {
        text = m_pApp ? m_pApp->GetAppFolder() : std::string();
    } else if (tz::EqualNoCase(name, "AppDrive")) {
        text = m_programPath.m_drive;
    } else if (tz::EqualNoCase(name, "HomePage")) {
        text = m_homePath.m_path;
    } else {
        return false;
    }
    return true;
}
