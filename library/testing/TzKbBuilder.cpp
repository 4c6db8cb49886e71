#include "TzKbBuilder.h"

#include "TzTestFiles.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

TzKbBuilder::TzKbBuilder(fs::path root, char drive)
    : m_root(std::move(root)), m_drive(drive), m_previousMapping(tz::DriveMapping(drive)) {
    fs::remove_all(m_root);
    fs::create_directories(m_root / "KB1");
    tz::SetDriveMapping(m_drive, m_root.string());
}

TzKbBuilder::~TzKbBuilder() {
    tz::SetDriveMapping(m_drive, m_previousMapping);
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

fs::path TzKbBuilder::Kb(const std::string& rel) const {
    return rel.empty() ? m_root / "KB1" : m_root / "KB1" / rel;
}

std::string TzKbBuilder::Base() const { return std::string(1, m_drive) + ":\\KB1\\"; }

void TzKbBuilder::Write(const std::string& rel, const std::string& bytes) const { TzWriteFile(Kb(rel), bytes); }

std::string TzKbBuilder::Read(const std::string& rel) const { return TzReadFile(Kb(rel)); }

void TzKbBuilder::WritePathTable(const std::vector<std::string>& dirs) const {
    std::string text;
    for (const auto& dir : dirs) text += dir + "\r\n";
    Write("TzB.PTH", text);
}

std::string TzKbBuilder::AddSubject(const std::string& group, const std::string& subject) {
    fs::create_directories(SubjectFolder(group, subject));
    m_subjects.push_back(Base() + group + "\\HTX\\" + subject + "\\");
    WritePathTable(m_subjects);
    return m_subjects.back();
}

fs::path TzKbBuilder::SubjectFolder(const std::string& group, const std::string& subject) const {
    return Kb(group + "/HTX/" + subject);
}

void TzKbBuilder::CopySample() const {
    fs::copy(fs::path(TZ_SOURCE_DIR) / "samples" / "KB1", Kb(), fs::copy_options::recursive);
}

std::string TzKbBuilder::WriteTopic(const std::string& folder, const std::string& name,
                                    const std::string& bytes) const {
    const std::string path = folder + name;
    TzWriteFile(tz::NativePath(path), bytes);
    return path;
}

TzTopicText& TzTopicText::Node(const std::string& name, const std::vector<std::string>& lines) {
    m_bytes += ";start(" + name + ")\r\n";
    for (const auto& line : lines) m_bytes += line + "\r\n";
    m_bytes += ";end(" + name + ")\r\n";
    m_bytes += kSeparator;
    m_bytes += "\r\n";
    return *this;
}
