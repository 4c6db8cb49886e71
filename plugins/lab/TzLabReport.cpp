#include "TzLabReport.h"

#include <utility>

CTzLabPagedListing::CTzLabPagedListing(CTzLabReportSink& sink, std::vector<std::string> header, std::string dashes)
    : m_sink(sink), m_header(std::move(header)), m_dashes(std::move(dashes)) {}

void CTzLabPagedListing::WriteHeader() {
    for (const std::string& line : m_header) m_sink.WriteLine(line);
}

void CTzLabPagedListing::Begin() {
    WriteHeader();
    m_sink.WriteLine(m_dashes);
}

bool CTzLabPagedListing::Add(const std::string& entry) {
    m_sink.WriteLine(entry);
    if (!m_ask) {
        if (m_form == LimitForm::kAfterAdding) return ++m_count < m_limit;
        return m_count++ < m_limit;
    }
    if (++m_count % kPageEntries != 0) return true;
    m_sink.WriteLine(m_dashes);
    if (!m_ask()) return false;
    m_sink.BeginReport();
    WriteHeader();
    return true;
}

void CTzLabPagedListing::End(const std::vector<std::string>& closing) {
    m_sink.WriteLine(m_dashes);
    WriteHeader();
    for (const std::string& line : closing) m_sink.WriteLine(line);
}
