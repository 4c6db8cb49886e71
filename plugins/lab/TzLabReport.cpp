#include "TzLabReport.h"

#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tz::lab {

std::string ProgramName() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("WinTzB") : self.filename().string();
}

std::string TimeText() {
    const std::time_t now = std::time(nullptr);
    char buffer[64];
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Y\n", &local);
    return buffer;
}

}  // namespace tz::lab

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
        const bool more = m_form == LimitForm::kAfterAdding ? ++m_count < m_limit : m_count++ < m_limit;
        m_ended = !more;
        return more;
    }
    if (++m_count % kPageEntries != 0) return true;
    m_sink.WriteLine(m_dashes);
    if (!m_ask()) {
        m_ended = true;
        return false;
    }
    m_sink.BeginReport();
    WriteHeader();
    return true;
}

void CTzLabPagedListing::End(const std::vector<std::string>& closing) {
    m_sink.WriteLine(m_dashes);
    WriteHeader();
    for (const std::string& line : closing) m_sink.WriteLine(line);
}

void CTzLabPagedListing::ClosePage() {
    if (m_count % kPageEntries != 0) m_sink.WriteLine(m_dashes);
}
