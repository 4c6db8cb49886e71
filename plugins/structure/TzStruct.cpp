#include "TzStruct.h"

#include <strings.h>

#include <cstdlib>
#include <memory>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TopicFormat.h"
#include "tz/platform/Format.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

namespace {

constexpr int kStructFields = 9;
constexpr int kLevelField = 7;
constexpr int kPointerField = 8;
constexpr int kTargetField = 9;
constexpr unsigned kWalkMask = 0x5F;
constexpr int kDeepestCountedLevel = 8;

// The first piece of `text` up to `separator` and the rest behind it, both
// trimmed (all of it and nothing without a separator).
std::pair<std::string, std::string> SplitAtFirst(const std::string& text, char separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string::npos) return {tz::Trimmed(text), {}};
    return {tz::Trimmed(text.substr(0, at)), tz::Trimmed(text.substr(at + 1))};
}

// The record in the current line is in use.
bool InUse(CTzString& table) {
    const std::string* flag = table.GetField(1);
    return flag && *flag == "0";
}

std::unique_ptr<CTzSDoc> WalkDocument() {
    auto doc = std::make_unique<CTzSDoc>();
    doc->SetMode8(false);
    doc->SetMode(0, SDOC_MODE_QUIET);
    return doc;
}

bool Stopped(const TzStructHooks& hooks) { return hooks.stopped && hooks.stopped(); }

void Status(const TzStructHooks& hooks, const std::string& text) {
    if (hooks.status) hooks.status(text);
}

// The walk's state between topics.
class StructWalk {
public:
    StructWalk(CTzStruct& table, const TzStructHooks& hooks) : m_table(table), m_hooks(hooks) {}

    int Run(TzStructCounts& counts);

private:
    void ScanTopic();
    // The next unvisited target, read on from the cursor; false at the end.
    bool ChooseNext(std::string& next);
    int Finish();

    CTzStruct& m_table;
    const TzStructHooks& m_hooks;
    std::unique_ptr<CTzSDoc> m_doc = WalkDocument();
    CTzEList m_visited;
    TzStructCounts m_counts;
    std::string m_topic;     // the topic being walked
    bool m_opened = false;   // it could be opened
    int m_level = 0;         // the level of the record that led to it
    int m_cursor = 1;        // the next table line to read
};

int StructWalk::Run(TzStructCounts& counts) {
    m_table.Reset();
    std::string start = "Top.top";
    if (m_hooks.askStartTopic && !m_hooks.askStartTopic(start)) return -1;
    TzLog(TzFormat("LIS121 BldStruct is starting for %s.", start.c_str()), 3);
    // A name that is no plain name never reaches a topic switch.
    if (!tz::IsPlainName(start) || !m_doc->ChangeFile(start, {})) {
        TzMessageBox(TzFormat("LIS121 File %s was not found.", start.c_str()), MB_OK | MB_ICONINFORMATION);
        return -1;
    }
    m_visited.AddKeyNext(start, 0);
    m_topic = start;
    m_opened = true;
    m_counts.opened = 1;
    int result = 0;
    for (;;) {
        if (Stopped(m_hooks)) {
            result = -10;
            break;
        }
        if (m_opened) ScanTopic();
        std::string next;
        if (!ChooseNext(next)) {
            counts = m_counts;
            return Finish();
        }
        if (Stopped(m_hooks)) {
            result = -10;
            break;
        }
        Status(m_hooks, next);
        m_opened = m_doc->ChangeFile(next, {});
        m_topic = next;
        ++m_counts.opened;
        m_visited.AddKeyNext(next, 0);
    }
    counts = m_counts;
    TzLog("LIS990 ScanAllFiles has been cancelled", 43);
    return result;
}

void StructWalk::ScanTopic() {
    TzLinePos position = 0;
    do {
        int kind = 0;
        const std::string* name = m_doc->ScanStatements(position, kind, kWalkMask);
        if (!name || name->empty()) break;
        ++m_counts.statements;
        if (kind == SDOC_KIND_NO_END) continue;
        if (kind == static_cast<int>(SDOC_SCAN_TEXT)) {
            ++m_counts.textNodes;
        } else if (kind == tz::TZPTR_FILE) {
            ++m_counts.pointerNodes;
            const std::string pointer = *name;
            std::string file, node;
            uint8_t type = 0;
            const CTzNode* header = m_doc->GetCNode();
            if (!header || !header->GetPointer(file, node, type)) continue;
            // A pointer to another workstation names no topic of this base.
            if (type & tz::TZPTR_REMOTE) continue;
            // A pointer to its own topic is no step outward; a target that
            // is no plain name never reaches the table.
            if (tz::EqualNoCase(file, m_topic) || !tz::IsPlainName(file)) continue;
            if (m_table.AddPointerRecord(pointer, file, node, m_level) == 1) {
                ++m_counts.added;
            } else {
                ++m_counts.refused;
            }
        }
    } while (position != 0);
}

bool StructWalk::ChooseNext(std::string& next) {
    for (;;) {
        ++m_counts.linesRead;
        if (!m_table.GetLine(m_cursor)) return false;
        ++m_cursor;
        if (!InUse(m_table)) continue;
        const std::string* level = m_table.GetField(kLevelField);
        m_level = level ? std::atoi(level->c_str()) : 0;
        const std::string* target = m_table.GetField(kTargetField);
        next = target ? CTzStruct::TargetFile(*target) : std::string();
        if (next.empty() || m_visited.Lookup(next)) continue;
        return true;
    }
}

int StructWalk::Finish() {
    m_table.Save();
    const TzStructCounts& c = m_counts;
    TzLog(TzFormat("LIS990 BldStruct %d %d %d %d %d %d %d", c.opened, c.added, c.statements, c.textNodes,
                   c.pointerNodes, c.refused, c.linesRead),
          3);
    const double iq = TopicIQ(c.textNodes / c.opened, c.pointerNodes / c.opened);
    TzLog(TzFormat("LIS990 Average TzB File IQ = %.1f ", iq), 3);
    if (Stopped(m_hooks)) return -10;
    Status(m_hooks, "Build complete.");
    return 0;
}

}  // namespace

std::string TzStructTablePath() {
    std::string folder = kTzStructDefaultFolder;
    if (CTzApp* app = TzGetApp()) folder = app->GetProfileString(kTzStructSection, kTzStructFolderKey, folder);
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    return folder + kTzStructFileName;
}

CTzStruct::CTzStruct(std::string path) : m_path(std::move(path)) {
    LoadTzStr(m_path, true);
    m_delimiter = ',';
}

void CTzStruct::Reset() {
    Clear();
    m_delimiter = ',';
    m_recorded.clear();
}

bool CTzStruct::Save() { return SaveTzStr(m_path); }

std::string CTzStruct::TargetFile(const std::string& target) {
    return SplitAtFirst(SplitAtFirst(target, ',').second, ',').first;
}

std::string CTzStruct::Key(const std::string& pointer, const std::string& file) {
    // MatchKey texts hold no NUL, so the pair cannot run together.
    return MatchKey(pointer) + '\0' + MatchKey(file);
}

bool CTzStruct::IsDuplicate(const std::string& pointer, const std::string& file) {
    return m_recorded.count(Key(pointer, file)) != 0;
}

void CTzStruct::IndexCurrentLine() {
    // Filed under the fields as a later search reads them back.
    const std::string* pointer = GetField(kPointerField);
    const std::string name = pointer ? *pointer : std::string();
    const std::string* target = GetField(kTargetField);
    m_recorded.insert(Key(name, target ? TargetFile(*target) : std::string()));
}

int CTzStruct::AddPointerRecord(const std::string& pointer, const std::string& file, const std::string& node,
                                int parentLevel) {
    if (IsDuplicate(pointer, file)) {
        ++m_refused;
        return 0;
    }
    NewRecord(CountLines() + 1, "Tree", kStructFields);
    SetField(TzFormat("%03d", parentLevel + 1), kLevelField);
    SetField(pointer, kPointerField);
    SetField(node.empty() ? "," + file : "," + file + "," + node, kTargetField);
    if (AppendLine(GetCurrentLine())) {
        ++m_added;
        IndexCurrentLine();
    }
    return 1;
}

bool CTzStruct::FindNextRecord(const std::string& value, int field, std::ptrdiff_t& offset) {
    if (offset < 0) return false;
    const std::string wanted = MatchKey(value);
    std::size_t at = static_cast<std::size_t>(offset);
    while (at < GetLength()) {
        GetNextLine(at);
        if (!InUse(*this)) continue;
        const std::string* found = GetField(field);
        if (found && MatchKey(*found) == wanted) {
            offset = static_cast<std::ptrdiff_t>(at == 0 ? GetLength() : at);
            return true;
        }
    }
    offset = static_cast<std::ptrdiff_t>(GetLength());
    return false;
}

int TzBuildStructure(CTzStruct& table, const TzStructHooks& hooks, TzStructCounts* counts) {
    TzStructCounts local;
    StructWalk walk(table, hooks);
    return walk.Run(counts ? *counts : local);
}

int TzAnalyzeStructure(CTzStruct& table) {
    const int lines = table.CountLines();
    if (lines == 0) return -3;
    int levels[kDeepestCountedLevel + 1] = {};
    int total = 0;
    for (int n = 1; n <= lines; ++n) {
        if (!table.GetLine(n) || !InUse(table)) continue;
        ++total;
        const std::string* level = table.GetField(kLevelField);
        const int value = level ? std::atoi(level->c_str()) : 0;
        if (value >= 1 && value <= kDeepestCountedLevel) ++levels[value];
    }
    std::string report;
    for (int level = 1; level <= kDeepestCountedLevel; ++level)
        report += TzFormat("LIS122 %5d Pointers at Level %d\n", levels[level], level);
    report += TzFormat("LIS122 %5d Pointers in Structure", total);
    TzMessageBox(report, MB_OK | MB_ICONINFORMATION, "AnalyzeStructure");
    auto doc = WalkDocument();
    doc->WriteToWorkArea("AnalyzeStructure", report, "WorkArea.htx");
    TzLog(TzFormat("LIS990 TzBLvLs %d %d %d %d %d %d %d %d %d", levels[1], levels[2], levels[3], levels[4],
                   levels[5], levels[6], levels[7], levels[8], total),
          3);
    return 3;
}
