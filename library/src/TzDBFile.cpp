#include "tz/kb/TzDBFile.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "TzWholeFile.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/Clock.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzDBFile, CTzString)
TZ_IMPLEMENT_DYNCREATE(CTzKBFile, CTzString)

namespace {

constexpr uint32_t kSupTopicFileTiming = 0x10;
constexpr int kFieldsOfNewRecord = 6;
}  // namespace

// Two texts have the same key exactly when they have the same length and the
// same bytes once ASCII capitals are lowered, up to a first NUL.
std::string CTzDBFile::MatchKey(const std::string& text) {
    return std::to_string(text.size()) + ':' + tz::Lowered(std::string_view(text).substr(0, text.find('\0')));
}

namespace {

// Field n of a trimmed line as GetField gives it: trimmed, empty past the last.
std::string FieldOf(const std::string& line, int n) {
    std::size_t length = 0;
    const std::ptrdiff_t offset = CTzString::FindSegment(line, n, "<>", length);
    return offset < 0 ? std::string() : tz::Trimmed(line.substr(static_cast<std::size_t>(offset), length));
}

bool IsInUse(const std::string& line) { return !line.empty() && FieldOf(line, 1) == "0"; }

void Report(const std::string& text) {
    TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
    TzLog(text, 2);
}

// Loads a file into a record. A failure is reported only when the caller
// asked for the file to be created; otherwise a missing file is an answer.
bool LoadText(const std::string& fileName, bool create, CTzString& into, bool logSuccess) {
    std::string bytes;
    if (!tz::detail::ReadWholeFile(fileName, create, bytes)) {
        if (create) Report("MAW101 Unable to open " + fileName + ".");
        return false;
    }
    into.SetText(bytes);
    if (logSuccess) TzLog("MAP101 LoadTzStr '" + fileName + "'.", 26);
    return true;
}

bool SaveText(const std::string& fileName, const std::string& text, const char* failureCode) {
    if (tz::detail::WriteWholeFile(fileName, text)) return true;
    Report(std::string(failureCode) + " Unable to open " + fileName + ".");
    return false;
}

std::string DateText() {
    CTzApp* app = TzGetApp();
    return app ? app->GetDateText() : tz::FormatNow("%x");
}

std::string TimeText() {
    CTzApp* app = TzGetApp();
    return app ? app->GetTimeText() : tz::FormatNow("%H:%M:%S");
}

// Where the argument of a statement starts: after its keyword, or for a
// pointer after the keyword and its blank.
std::size_t ArgumentOffset(tz::TopicStmt stmt) {
    for (const tz::TopicKeyword& k : tz::TopicKeywords())
        if (k.stmt == stmt) return k.offset;
    return 0;
}

// The text from `from` up to the first ")" at or after it; nullopt without one.
std::optional<std::string> NameUpToFirstParen(const std::string& line, std::size_t from) {
    if (line.size() < from) return std::nullopt;
    const auto close = line.find(')', from);
    if (close == std::string::npos) return std::nullopt;
    return line.substr(from, close - from);
}

void LogTiming(const char* mark) {
    if (!TzIsSupOpt(kSupTopicFileTiming)) return;
    if (CTzApp* app = TzGetApp()) app->LogTiming(mark, "TzKBFile", 43);
}

}  // namespace

// ---------------------------------------------------------------- CTzDBFile

bool CTzDBFile::SaveTzStr(const std::string& fileName) {
    if (!SaveText(fileName, GetText(), "MAE102")) return false;
    TzLog("MAP102 SaveTzStr '" + fileName + "'.", 26);
    return true;
}

bool CTzDBFile::SaveTzStrFrom(const std::string& fileName, const CTzString* source) {
    if (!source || !SaveText(fileName, source->GetText(), "MAE102")) return false;
    if (TzIsOpt(TZOPT_TEST)) TzLog("MAP102 SaveTzStr '" + fileName + "'.", 26);
    return true;
}

bool CTzDBFile::LoadTzStr(const std::string& fileName, bool create) {
    if (create) CTzPath().MakeDirectories(fileName);
    return LoadText(fileName, create, *this, true);
}

bool CTzDBFile::LoadTzStrInto(const std::string& fileName, CTzString* target, bool create) {
    return target && LoadText(fileName, create, *target, TzIsOpt(TZOPT_TEST));
}

bool CTzDBFile::NewRecord(int id, const std::string& text, int fieldCount) {
    if (text.empty() || fieldCount < kFieldsOfNewRecord) return false;
    std::string empty;
    for (int i = 0; i < fieldCount; ++i) empty += "<>";
    SetCurrentLine(empty);
    char idText[16];
    std::snprintf(idText, sizeof idText, "%03d", id);
    SetField("0", 1);
    SetField("0", 2);
    SetField(idText, 3);
    SetField(DateText(), 4);
    SetField(TimeText(), 5);
    SetField(text, 6);
    return true;
}

std::string CTzDBFile::WalkedLine(int n) {
    const LineSpan& span = Lines()[static_cast<std::size_t>(n) - 1];
    return tz::Trimmed(GetText().substr(span.begin, span.end - span.begin));
}

const CTzDBFile::RecordIndex& CTzDBFile::CurrentIndex() {
    if (m_records.version == GetTextVersion()) return m_records;
    m_records = RecordIndex{};
    m_records.version = GetTextVersion();
    m_records.total = LineTotal();
    m_records.walked = std::min(m_records.total, static_cast<int>(Lines().size()));
    m_records.inUseUpTo.assign(static_cast<std::size_t>(m_records.walked) + 1, 0);
    for (int n = 1; n <= m_records.walked; ++n) {
        const std::string line = WalkedLine(n);
        if (!line.empty()) m_records.lastFilled = n;
        m_records.inUseUpTo[n] = m_records.inUseUpTo[n - 1] + (IsInUse(line) ? 1 : 0);
    }
    return m_records;
}

const std::unordered_map<std::string, int>& CTzDBFile::FieldIndex(int field) {
    const RecordIndex& index = CurrentIndex();
    auto [it, added] = m_records.firstByField.try_emplace(field);
    if (!added || field <= 0) return it->second;  // GetField(0) finds nothing
    for (int n = 1; n <= index.walked; ++n) {
        if (index.inUseUpTo[n] == index.inUseUpTo[n - 1]) continue;
        it->second.try_emplace(MatchKey(FieldOf(WalkedLine(n), field)), n);
    }
    return it->second;
}

void CTzDBFile::ReplayWalkEnd(int stop, int filled, int field) {
    if (filled > 0) {
        GetLine(filled);
        const std::string* state = GetField(1);
        if (state && tz::EqualNoCase(*state, "0")) GetField(field);
    }
    if (stop > 0 && stop != filled) GetLine(stop);
}

bool CTzDBFile::FindRecord(const std::string& value, int field, int& lineNumber) {
    CountLines();
    const std::unordered_map<std::string, int>& first = FieldIndex(field);
    const RecordIndex& index = m_records;
    const auto hit = first.find(MatchKey(value));
    const bool found = hit != first.end();
    // The walk stops at the record found, else reads every line.
    const int stop = found ? hit->second : index.walked;
    const uint32_t lineCalls = m_nGetLine + static_cast<uint32_t>(found ? stop : index.total);
    const uint32_t fieldCalls = m_nGetField + static_cast<uint32_t>(stop + index.inUseUpTo[stop]);
    ReplayWalkEnd(stop, found ? stop : index.lastFilled, field);
    m_nGetLine = lineCalls;
    m_nGetField = fieldCalls;
    if (found) lineNumber = stop;
    return found;
}

// ---------------------------------------------------------------- CTzKBFile

CTzKBFile::CTzKBFile() : CTzString('\\') { LogTiming("S"); }

CTzKBFile::~CTzKBFile() { LogTiming("E"); }

bool CTzKBFile::LoadFile(const std::string& fileName, bool create) {
    return LoadText(fileName, create, *this, false);
}

bool CTzKBFile::SaveFile(const std::string& fileName) { return SaveText(fileName, GetText(), "MFE102"); }

bool CTzKBFile::BeginNode() {
    const auto name = NameUpToFirstParen(GetCurrentLine(), ArgumentOffset(tz::TopicStmt::Start));
    if (!name) return false;
    m_nodeName = *name;
    m_inNode = true;
    m_pointerTaken = false;
    m_hasText = false;
    m_hasPointer = false;  // a pointer of an earlier node is not this node's
    m_pointerFile.clear();
    m_pointerNode.clear();
    return true;
}

void CTzKBFile::ReadPointer() {
    const std::string& line = GetCurrentLine();
    const std::size_t from = ArgumentOffset(tz::TopicStmt::File);
    if (!m_inNode || m_pointerTaken || line.size() <= from) return;
    const std::string pointer = line.substr(from);
    const auto blank = pointer.find(' ');
    m_pointerFile = pointer.substr(0, blank);
    m_pointerNode = blank == std::string::npos ? std::string() : pointer.substr(blank + 1);
    m_hasPointer = true;
    m_pointerTaken = true;
}

bool CTzKBFile::IsNodeEnd() {
    if (!m_inNode) return false;
    const auto name = NameUpToFirstParen(GetCurrentLine(), ArgumentOffset(tz::TopicStmt::End));
    if (!name || !tz::EqualNoCaseToNul(*name, m_nodeName)) return false;
    m_inNode = false;
    return true;
}
