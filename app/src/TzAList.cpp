#include "tz/core/TzAList.h"

#include <strings.h>

#include <cstdio>

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzMainApp.h"

TZ_IMPLEMENT_DYNCREATE(CTzAList, CObject)
TZ_IMPLEMENT_COMPONENT(CTzAList)

namespace {

constexpr int kFieldState = 1;
constexpr int kFieldFirstArgument = 7;
constexpr int kFieldCount = 9;
constexpr const char* kPending = "0";

constexpr const char* kActionNames[] = {"MoveFile",    "ChangeFileName", "MoveNode",
                                        "CopyPointer", "NormalizeTopic", "RemovePointer"};

bool IsActionName(const std::string& action) {
    for (const char* name : kActionNames)
        if (strcasecmp(name, action.c_str()) == 0) return true;
    return false;
}

// A field may hold neither the field separator nor a line end: either would
// split the record when the table is read back.
bool FitsInField(const std::string& value) {
    return value.find("<>") == std::string::npos && value.find_first_of("\r\n") == std::string::npos;
}

// The record without its state field: what identifies a record across a
// reload (its id, date, time, action and arguments).
std::string RecordBody(const std::string& line) {
    const size_t separator = line.find("<>");
    return separator == std::string::npos ? line : line.substr(separator);
}

// The record with `state` in place of its state field.
std::string WithState(const std::string& line, const std::string& state) { return state + RecordBody(line); }

}  // namespace

CTzAList::CTzAList() { SetFileName(kFileName); }

CTzAList::CTzAList(uint8_t mode) : m_mode(mode) { SetFileName(kRelocationFileName); }

CTzAList::~CTzAList() {
    if (MayWrite() && m_modified) SaveModified();
}

void CTzAList::SetFileName(const std::string& name) {
    CTzApp* app = TzGetApp();
    const std::string folder = app ? app->GetTzBaseDir() : std::string();
    // Without a knowledge-base folder there is no file to read or write (a
    // bare name would land in whatever the current folder is).
    m_filePath = folder.empty() ? std::string() : folder + name;
    Reload();
    m_modified = false;
}

bool CTzAList::Reload() {
    m_added.clear();
    m_states.clear();
    m_table.Clear();
    const bool loaded = !m_filePath.empty() && m_table.LoadTzStr(m_filePath, true);
    RebuildPendingIndex();
    return loaded;
}

std::string CTzAList::CurrentFirstArgument() {
    const std::string* first = m_table.GetField(kFieldFirstArgument);
    return first ? *first : std::string();
}

void CTzAList::RebuildPendingIndex() {
    m_pending.clear();
    const int records = m_table.CountLines();
    for (int n = 1; n <= records; ++n) {
        const std::string* line = m_table.GetLine(n);
        if (!line || line->empty()) continue;
        const std::string* state = m_table.GetField(kFieldState);
        if (state && *state == kPending) ++m_pending[CTzDBFile::MatchKey(CurrentFirstArgument())];
    }
    m_pendingVersion = m_table.GetTextVersion();
}

std::unordered_map<std::string, int>& CTzAList::PendingIndex() {
    if (m_pendingVersion != m_table.GetTextVersion()) RebuildPendingIndex();
    return m_pending;
}

void CTzAList::IndexPending(const std::string& first, int delta) {
    const std::string key = CTzDBFile::MatchKey(first);
    const int count = (m_pending[key] += delta);
    if (count <= 0) m_pending.erase(key);
}

bool CTzAList::SaveModified() {
    if (!MayWrite() || !m_modified || m_filePath.empty()) return false;
    if (m_mode == 1) MergeWithFile();
    if (!m_table.SaveTzStr(m_filePath)) return false;
    m_added.clear();
    m_states.clear();
    return true;
}

bool CTzAList::MergeWithFile() {
    CTzDBFile file;
    if (!file.LoadTzStr(m_filePath, true)) return false;
    // State changes of records that are there: a state only moves on from
    // pending, so a record the other list already stamped keeps its state.
    const int lines = file.CountLines();
    for (const auto& [body, state] : m_states) {
        for (int n = 1; n <= lines; ++n) {
            const std::string* line = file.GetLine(n);
            if (!line || RecordBody(*line) != body) continue;
            const std::string* current = file.GetField(kFieldState);
            if (current && *current == kPending) file.ReplaceLine(WithState(*line, state), n);
            break;
        }
    }
    // Additions go to the end, numbered by their new line; a pending one
    // whose first argument the file already has pending is planned twice.
    CTzApp* app = TzGetApp();
    for (const std::string& added : m_added) {
        file.SetCurrentLine(added);
        const std::string state = file.GetField(kFieldState) ? file.GetCurrentField() : std::string();
        const std::string first = file.GetField(kFieldFirstArgument) ? file.GetCurrentField() : std::string();
        int line = 0;
        if (state == kPending && file.FindRecord(first, kFieldFirstArgument, line)) {
            if (app) app->LogMsg("KTW124 Action for '" + first + "' is already pending in " + m_filePath + ", not added.", 2);
            continue;
        }
        file.SetCurrentLine(added);
        char id[16];
        std::snprintf(id, sizeof id, "%03d", file.CountLines() + 1);
        file.SetField(id, 3);
        file.AppendLine(file.GetCurrentLine());
    }
    m_table.SetText(file.GetText());
    RebuildPendingIndex();
    return true;
}

bool CTzAList::SetState(int line, const std::string& state) {
    PendingIndex();
    const std::string* record = m_table.GetLine(line);
    if (!record || record->empty()) return false;
    const std::string before = *record;
    const std::string* current = m_table.GetField(kFieldState);
    const bool wasPending = current && *current == kPending;
    const std::string first = CurrentFirstArgument();
    const std::string after = WithState(before, state);
    if (!m_table.ReplaceLine(after, line)) return false;
    m_modified = true;
    if (m_table.GetLine(line) && m_table.GetField(kFieldState)) {
        const bool isPending = m_table.GetCurrentField() == kPending;
        if (wasPending != isPending) IndexPending(first, isPending ? 1 : -1);
    }
    m_pendingVersion = m_table.GetTextVersion();
    // A record added since the last load or save carries its state itself.
    for (std::string& added : m_added)
        if (added == before) {
            added = after;
            return true;
        }
    const std::string body = RecordBody(before);
    for (auto& change : m_states)
        if (change.first == body) {
            change.second = state;
            return true;
        }
    m_states.emplace_back(body, state);
    return true;
}

bool CTzAList::EditActionList() {
    CTzApp* app = TzGetApp();
    CTzMFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (!frame) return false;
    return frame->RunTextEditor(
        "KTS123 Run NotePad to change Action List?"
        "\nRemember to re-Load List if modified.",
        m_filePath);
}

bool CTzAList::AddAction(const std::string& action, const std::string& first, const std::string& second,
                         const std::string& third) {
    if (!IsActionName(action)) return false;
    if (!FitsInField(first) || !FitsInField(second) || !FitsInField(third)) return false;
    if (PendingIndex().count(CTzDBFile::MatchKey(first))) return false;
    if (!m_table.NewRecord(m_table.CountLines() + 1, action, kFieldCount)) return false;
    m_table.SetField(first, kFieldFirstArgument);
    m_table.SetField(second, kFieldFirstArgument + 1);
    m_table.SetField(third, kFieldFirstArgument + 2);
    m_table.AppendLine(m_table.GetCurrentLine());
    m_added.push_back(m_table.GetCurrentLine());
    m_modified = true;
    // The new record is pending under its first argument as read back.
    m_table.SetCurrentLine(m_added.back());
    IndexPending(CurrentFirstArgument(), 1);
    m_pendingVersion = m_table.GetTextVersion();
    return true;
}

bool CTzAList::FindPending(const std::string& first, int& count) {
    count = m_table.CountLines();
    int line = 0;
    return m_table.FindRecord(first, kFieldFirstArgument, line);
}

bool CTzAList::GetStatusText(std::string& text) {
    const int records = m_table.CountLines();
    if (records == 0) {
        text = "KTS121 Action List is empty.\n";
        return true;
    }
    int pending = 0;
    for (int n = 1; n <= records; ++n) {
        if (!m_table.GetLine(n)) continue;
        const std::string* state = m_table.GetField(kFieldState);
        if (state && *state == kPending) ++pending;
    }
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "KTS121 Action List has %d entries: with %d pending.\n", records, pending);
    text = buffer;
    return true;
}
