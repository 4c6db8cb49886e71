#include "tz/core/TzProj.h"

#include <strings.h>

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"

TZ_IMPLEMENT_DYNCREATE(CTzProj, CObject)
TZ_IMPLEMENT_COMPONENT(CTzProj)

namespace {
constexpr const char* kSection = "Project";

std::string FirstTwo(const std::string& text) { return text.substr(0, 2); }
}  // namespace

CTzProj::CTzProj() : m_pApp(TzGetApp()) {
    if (!m_pApp) return;
    const auto opt = static_cast<uint32_t>(m_pApp->GetProfileInt("Options", "ProjOpt", 0));
    m_projOptLow = static_cast<uint16_t>(opt & 0xFFFF);
    m_projOptByte3 = static_cast<uint8_t>((opt >> 16) & 0xFF);
    m_projOptByte4 = static_cast<uint8_t>(opt >> 24);
    m_project = m_pApp->GetProfileString(kSection, "PMProj", "");
    m_task = m_pApp->GetProfileString(kSection, "PMTask", "");
    m_prevTask = m_pApp->GetProfileString(kSection, "PMPTask", m_prevTask);
}

void CTzProj::GetTaskCode(std::string& text) { text = FirstTwo(m_task); }
void CTzProj::GetProjectCode(std::string& text) { text = FirstTwo(m_project); }

bool CTzProj::SetValue(int value) {
    m_value = value;
    return true;
}
int CTzProj::GetValue() { return m_value; }

void CTzProj::GetProjectTask(std::string& text) { text = m_project + " " + m_task; }
std::string CTzProj::GetPrevTask() { return m_prevTask; }

bool CTzProj::Write(const char* key, std::string& member, const std::string& text) {
    member = text;
    if (m_pApp) m_pApp->WriteProfileString(kSection, key, text);
    return true;
}

bool CTzProj::SetProject(const std::string& text) { return Write("PMProj", m_project, text); }
bool CTzProj::SetTask(const std::string& text) { return Write("PMTask", m_task, text); }
bool CTzProj::SetPrevTask(const std::string& text) { return Write("PMPTask", m_prevTask, text); }

void CTzProj::SetCode1(const std::string& text) { m_code1 = text; }
void CTzProj::GetCode1(std::string& text) { text = FirstTwo(m_code1); }
void CTzProj::SetCode2(const std::string& text) { m_code2 = text; }
void CTzProj::GetCode2(std::string& text) { text = FirstTwo(m_code2); }

void CTzProj::DefaultCodes() {
    if (strcasecmp(m_code1.c_str(), "00") != 0 || strcasecmp(m_code2.c_str(), "00") != 0) return;
    m_code1 = "01";
    m_code2 = "04";
}

bool CTzProj::SaveProjOpt() {
    const uint32_t opt = (static_cast<uint32_t>(m_projOptByte4) << 24) | (static_cast<uint32_t>(m_projOptByte3) << 16) |
                         m_projOptLow;
    return m_pApp && m_pApp->WriteProfileInt("Options", "ProjOpt", static_cast<int>(opt));
}
