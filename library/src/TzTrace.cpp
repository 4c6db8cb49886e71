#include "tz/kb/TzTrace.h"

#include "TzDailyFile.h"

TZ_IMPLEMENT_DYNCREATE(CTzTrace, CObject)

CTzTrace::CTzTrace() : m_file(std::make_unique<CTzDailyFile>("TR%y%m%d.LOG")) {}

CTzTrace::~CTzTrace() = default;

uint32_t CTzTrace::GetLineCount() const { return m_added; }

int CTzTrace::GetTraceLevel() const { return 99; }

bool CTzTrace::IsAvailable() const { return true; }

void CTzTrace::AddLine(const std::string& line) {
    ++m_added;
    m_lines.push_back(line);
    if (m_lines.size() > kLineLimit) m_lines.pop_front();
}

bool CTzTrace::Flush() {
    if (!OpenFile(true)) return false;
    while (!m_lines.empty()) {
        m_file->Write(m_lines.front());
        m_lines.pop_front();
        ++m_written;
    }
    CloseFile();
    return true;
}

bool CTzTrace::OpenFile(bool emptyLine) { return m_file->Open(emptyLine); }

void CTzTrace::CloseFile() { m_file->Close(); }
