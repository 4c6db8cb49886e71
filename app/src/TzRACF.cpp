#include "tz/core/TzRACF.h"

#include <strings.h>

#include <memory>

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"
#include "tz/core/TzD.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"

TZ_IMPLEMENT_DYNCREATE(CTzRACF, CObject)
TZ_IMPLEMENT_COMPONENT(CTzRACF)

namespace {

constexpr int8_t kOpenToAll = 127;  // a second subject with this level is open to every first
constexpr int8_t kReachesAll = 1;   // a first subject with this level reaches every second

int8_t Signed(uint8_t byte) { return static_cast<int8_t>(byte); }

}  // namespace

CTzRACF::CTzRACF() : m_pApp(TzGetApp()) {}

bool CTzRACF::LevelAllows(const uint8_t& level, const uint8_t& required, const uint8_t& exact) {
    if (exact != 0) return exact == required;
    return Signed(level) >= Signed(required);
}

bool CTzRACF::SubjectOfDir(uint16_t n, int8_t& level, bool& exempt) {
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    if (!paths) return false;
    std::string subject, group;
    paths->GetDirParts(n, subject, group);
    const CTzSLE* entry = paths->FindSubject(subject);
    if (!entry) return false;
    level = entry->m_nShareLevel;
    const std::string exemptGroup = m_pApp->GetProfileString("TzBase", "ShareExemptGroup", "HLS");
    exempt = strcasecmp(group.c_str(), exemptGroup.c_str()) == 0;
    return true;
}

bool CTzRACF::CanAccessSubject(uint8_t check, uint16_t first, uint16_t second) {
    if (check == 0) return true;
    int8_t firstLevel = 0, secondLevel = 0;
    bool firstExempt = false, secondExempt = false;
    if (!SubjectOfDir(first, firstLevel, firstExempt)) return false;
    if (!SubjectOfDir(second, secondLevel, secondExempt)) return false;
    if (firstExempt || secondExempt) return true;
    if (firstLevel == kReachesAll || secondLevel == kOpenToAll) return true;
    return firstLevel <= secondLevel;
}

bool CTzRACF::GetFileShareLevel(const std::string& file, uint8_t& level) {
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!paths || !files) return false;
    std::string subject, group;
    paths->GetDirParts(files->GetDirId(file), subject, group);
    const CTzSLE* entry = paths->FindSubject(subject);
    if (!entry) return false;
    level = static_cast<uint8_t>(entry->m_nShareLevel);
    return true;
}

void CTzRACF::SecurityAudit(std::string& report) {
    if (!m_pApp) return;
    if (CTzD* paths = m_pApp->GetPathTable()) {
        std::string shareLevels;
        paths->ShowShareLevelReport(shareLevels);
        report += shareLevels;
    }
    // The pointer scan leaves its findings in the message's text; without the
    // plug-in the loader has said so and the text stays empty.
    CTzNetMsg scan;
    m_pApp->CallDll("TzBDLL15", "ScanAllPointers", &scan);
    report += "\n" + scan.m_strText;

    const auto workArea = std::make_unique<CTzSDoc>();
    workArea->WriteToWorkArea("SecurityAudit", report, "WorkArea.htx");
}
