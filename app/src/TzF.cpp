#include "tz/core/TzF.h"

#include <cctype>
#include <filesystem>

#include "tz/kb/TzTableSupport.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

TZ_IMPLEMENT_SERIAL(CTzF, CObject, 1)

using tztable::Format;
using tztable::Held;
using tztable::SameName;

namespace {

constexpr const char* kArchiveName = "TzF.FL1";
constexpr const char* kTextName = "TzB.FL1";

bool IsUnreadFlag(char flag) { return flag == '1' || flag == '2'; }

// A name that can stand for a topic file of one folder: not empty, no folder
// separator and no drive.
bool IsFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos;
}

// Index files are never listed.
bool IsIndexFile(const std::string& name) {
    CTzPath path;
    path.SetFilePath(name);
    return SameName(path.GetExtension(), "IDX") || SameName(path.GetExtension(), "LDX");
}

}  // namespace

class CTzF::Guard : public Held<CTzF> {
public:
    explicit Guard(CTzF& table) : Held<CTzF>(&table) {}
};

CTzF::CTzF() : m_pApp(TzGetApp()), m_pTzBMgr(nullptr) {
    if (m_pApp) m_pTzBMgr = dynamic_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr"));
}

CTzF::~CTzF() {
    if (!m_pApp || !m_pApp->IsU3Device()) SaveIfModified();
    {
        Guard lock(*this);
        m_list.Clear();
    }
    Log(Format("HLS990 TzF Find/Add/Lock Count %d %d %d.", m_nFindCount, m_nAddCount, m_nLockCount), 20);
}

void CTzF::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

void CTzF::SetMessage(const std::string& text, int level) {
    {
        Guard lock(*this);
        m_message = text;
    }
    Log(text, level);
}

std::string CTzF::BasePath(const char* fileName) const {
    return (m_pApp ? m_pApp->GetTzBaseDir() : std::string()) + fileName;
}

bool CTzF::HasTables() const { return m_pTzBMgr && m_pApp && m_pApp->GetPathTable(); }

// ---------------------------------------------------------------- lock

int CTzF::TzLock() {
    ++m_nLockCount;
    return tztable::LockWithQuestion(m_mutex, m_pApp, "HLS162 CTzF::TzLock Ignore Timeout.");
}

void CTzF::TzUnLock() { m_mutex.Unlock(); }

// ---------------------------------------------------------------- walking

int CTzF::GetCount() {
    Guard lock(*this);
    return int(m_list.Count());
}

CTzFLE* CTzF::GetFileAt(int index) {
    if (index < 0) return nullptr;
    Guard lock(*this);
    return List::At(m_list.PositionAt(size_t(index)));
}

CTzF::Position CTzF::GetPositionAt(uint16_t index) {
    Guard lock(*this);
    return m_list.PositionAt(index);
}

CTzFLE* CTzF::GetNext(Position& pos) {
    Guard lock(*this);
    if (!pos) pos = m_list.Head();
    return m_list.Next(pos);
}

bool CTzF::IsModified() { return m_bModified; }

// ---------------------------------------------------------------- finding

CTzFLE* CTzF::FindByName(const std::string& name, Position& pos) {
    Guard lock(*this);
    ++m_nFindCount;
    pos = m_list.FirstNotLess(name);
    CTzFLE* entry = List::At(pos);
    if (!entry || TzKeyCompare(entry->m_strName, name) != 0) return nullptr;
    pos = m_list.After(pos);
    return IsUnreadFlag(entry->m_cFlag) ? nullptr : entry;
}

CTzFLE* CTzF::FindById(uint16_t id) {
    Guard lock(*this);
    ++m_nFindCount;
    return m_list.FindId(id);
}

bool CTzF::GetFileId(uint16_t& id, const std::string& name) {
    Position pos;
    const CTzFLE* entry = FindByName(name, pos);
    if (!entry) return false;
    id = entry->m_nFID;
    return true;
}

bool CTzF::GetFileName(uint16_t id, std::string& name) {
    name.clear();
    Guard lock(*this);
    const CTzFLE* entry = FindById(id);
    if (!entry) return false;
    name = entry->m_strName;
    return true;
}

uint16_t CTzF::GetDirId(const std::string& name) {
    Guard lock(*this);
    uint16_t dirId = 0;
    m_list.ForEachNamed(name, [&](const CTzFLE& entry) {
        if (IsUnreadFlag(entry.m_cFlag)) return false;
        dirId = entry.m_nDID;
        return true;
    });
    return dirId;
}

bool CTzF::FindFile(CTzFLE& given) {
    if (!IsFileName(given.m_strName)) return false;
    Guard lock(*this);
    CTzFLE* entry = List::At(m_list.FindName(given.m_strName));
    if (!entry) return false;
    entry->m_nDID = given.m_nDID;
    entry->m_cFlag = given.m_cFlag;
    entry->m_strName = given.m_strName;  // same name, the caller's spelling
    SetModified(true);
    given.m_nFID = entry->m_nFID;
    return true;
}

// ---------------------------------------------------------------- changing

void CTzF::SetModified(bool modified) {
    m_bModified = modified;
    if (modified && m_pTzBMgr) m_pTzBMgr->SetFlagOnce(TZB_TABLES_CHANGED);
}

uint16_t CTzF::NextFileId() const {
    const uint32_t highest = m_list.HighestId();
    if (highest < 0xFFFF) return uint16_t(highest + 1);
    return uint16_t(m_list.LowestFreeId(0xFFFF));
}

// AddFile: the name (stripped of blanks) is looked for from the start of the
// list in name order.
// - Same name, same directory id: nothing changes (entry.m_nFID untouched).
// - Same name, other directory id: refused when the entry was read ('3') or
//   already has a directory; an entry without a directory (0) takes the
//   given directory id and flag.
// - Otherwise a new entry with the next file id goes in front of the first
//   greater name, or at the end.
bool CTzF::AddFile(CTzFLE& entry) {
    ++m_nAddCount;
    if (!IsFileName(entry.m_strName)) return false;
    const std::string name = tztable::StripBlanks(entry.m_strName);
    if (name.empty() || IsIndexFile(name)) return false;
    Guard lock(*this);
    return AddFileLocked(name, entry);
}

bool CTzF::AddFileLocked(const std::string& name, CTzFLE& entry) {
    const Position pos = m_list.FirstNotLess(name);
    if (CTzFLE* held = List::At(pos); held && TzKeyCompare(held->m_strName, name) == 0) {
        if (held->m_nDID == entry.m_nDID) return true;
        if (held->m_cFlag == '3' || held->m_nDID != 0) return false;
        held->m_nDID = entry.m_nDID;
        held->m_cFlag = entry.m_cFlag;
        SetModified(true);
        entry.m_nFID = held->m_nFID;
        return true;
    }
    const uint16_t id = NextFileId();
    if (id == 0) return false;
    auto added = std::make_unique<CTzFLE>();
    added->m_nFID = id;
    added->m_nDID = entry.m_nDID;
    added->m_cFlag = entry.m_cFlag;
    added->m_strName = name;
    m_list.Insert(pos, std::move(added));
    SetModified(true);
    entry.m_nFID = id;
    return true;
}

bool CTzF::InsertEntry(std::unique_ptr<CTzFLE>& entry) {
    ++m_nAddCount;
    if (!entry || !IsFileName(entry->m_strName)) return false;
    entry->m_strName = tztable::StripBlanks(entry->m_strName);
    if (entry->m_strName.empty() || IsIndexFile(entry->m_strName)) return false;
    Guard lock(*this);
    const Position pos = m_list.FirstNotLess(entry->m_strName);
    if (const CTzFLE* held = List::At(pos); held && TzKeyCompare(held->m_strName, entry->m_strName) == 0)
        return false;
    m_list.Insert(pos, std::move(entry));
    SetModified(true);
    return true;
}

bool CTzF::RemoveFile(const std::string& name) {
    Guard lock(*this);
    const Position pos = m_list.FirstNotLess(name);
    const CTzFLE* entry = List::At(pos);
    if (!entry || TzKeyCompare(entry->m_strName, name) != 0) return false;
    m_list.Take(pos);
    return true;
}

bool CTzF::RemoveAll() {
    Guard lock(*this);
    m_list.Clear();
    return true;
}

bool CTzF::RenameAt(Position pos, const std::string& newName) {
    const Position after = m_list.After(pos);
    std::unique_ptr<CTzFLE> entry = m_list.Take(pos);
    const std::string oldName = entry->m_strName;
    entry->m_strName = newName;
    if (InsertEntry(entry)) return true;
    entry->m_strName = oldName;
    m_list.Insert(after, std::move(entry));
    return false;
}

// RenameFile: every entry found under the old name is renamed once. A
// rename that changes only the case renames the one entry found.
bool CTzF::RenameFile(const std::string& oldName, const std::string& newName) {
    Guard lock(*this);
    Position pos;
    if (!FindByName(oldName, pos)) return false;
    const bool caseOnly = SameName(oldName, newName);
    do {
        Position at = m_list.FirstNotLess(oldName);
        if (!RenameAt(at, newName)) {
            if (m_pApp) m_pApp->SetTzBaseValid(0);
            return false;
        }
    } while (!caseOnly && FindByName(oldName, pos));
    SetModified(true);
    return true;
}

bool CTzF::MoveTopicFile(const std::string& name, const std::string& sourceDir, const std::string& targetDir) {
    if (!IsFileName(name) || name == "." || name == "..") return false;
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    const int target = paths ? paths->FindDirIndex(targetDir) : 0;
    if (target == 0) return false;

    Guard lock(*this);
    Position pos;
    CTzFLE* entry = FindByName(name, pos);
    if (!entry) return false;

    namespace fs = std::filesystem;
    const std::string from = sourceDir + name;
    const std::string to = targetDir + name;
    std::error_code ec;
    if (!fs::copy_file(tz::NativePath(from), tz::NativePath(to), fs::copy_options::none, ec) || ec) return false;
    if (!fs::remove(tz::NativePath(from), ec) || ec) {
        TzMessageBox(Format("HLS117 Unable to delete %s", from.c_str()), MB_OK);
        if (!fs::remove(tz::NativePath(to), ec) || ec)
            TzMessageBox(Format("HLS117 Unable to delete %s", to.c_str()), MB_OK);
        return false;
    }
    entry->m_nDID = uint16_t(target);
    SetModified(true);
    if (m_pTzBMgr) m_pTzBMgr->SetFlags(0, TZB_STRUCTURE_MODIFIED);
    return true;
}

// ---------------------------------------------------------------- listing

void CTzF::ListDirFiles(CTzNetMsg* msg) {
    if (!msg) return;
    msg->m_List1.clear();
    const uint16_t dirId = uint16_t(msg->m_nType >> 16);
    Guard lock(*this);
    for (Position pos = m_list.Head(); pos;) {
        const CTzFLE* entry = m_list.Next(pos);
        if (entry->m_nDID != dirId || entry->m_strName.empty()) continue;
        const auto dot = entry->m_strName.rfind('.');
        msg->m_List1.push_back(dot == std::string::npos || dot == 0 ? entry->m_strName
                                                                    : entry->m_strName.substr(0, dot));
    }
}

bool CTzF::GetStatusText(std::string& text) {
    Guard lock(*this);
    text = tztable::StatusLines("HLS126 File List", "nFID", int(m_list.Count()), m_list.HighestId(), m_bModified);
    return true;
}

// ---------------------------------------------------------------- sorting

template <class Less>
void CTzF::SortWith(const char* startLine, const char* noChangeLine, const char* endLine, Less less) {
    Log(startLine, 16);
    if (!HasTables()) return;
    bool moved = false;
    {
        Held<CTzBSelf> state(m_pTzBMgr);
        Held<CTzD> paths(m_pApp->GetPathTable());
        Guard own(*this);
        moved = m_list.Sort(less);
    }
    if (!moved && noChangeLine) Log(noChangeLine, 4);
    Log(endLine, 16);
}

void CTzF::SortByDirId() {
    SortWith("HLS107 Sort TzF on directory id.", nullptr, "HLS107 ------------------------------------",
             [](const CTzFLE& a, const CTzFLE& b) { return a.m_nDID < b.m_nDID; });
}

void CTzF::SortByFileId() {
    SortWith("HLS109 Sort TzF on file id.", nullptr, "HLS109 ------------------------------------",
             [](const CTzFLE& a, const CTzFLE& b) { return a.m_nFID < b.m_nFID; });
}

void CTzF::SortByName() {
    SortWith("HLS110 Sort TzF on Name.", "HLS110 No change to TzF sort order.",
             "HLS110 ------------------------------------",
             [](const CTzFLE& a, const CTzFLE& b) { return TzKeyCompare(a.m_strName, b.m_strName) < 0; });
}

void CTzF::SortByFlag() {
    SortWith("HLS108 Sort TzF on Flag.", nullptr, "HLS108 ------------------------------------",
             [](const CTzFLE& a, const CTzFLE& b) { return uint8_t(a.m_cFlag) < uint8_t(b.m_cFlag); });
}

// ---------------------------------------------------------------- stored forms

void CTzF::Serialize(CArchive& ar) {
    Log("HLS124 Start CTzF::Serialize.", 57);
    if (ar.IsStoring()) {
        tztable::WriteEntries(ar, m_list);
        return;
    }
    for (auto& entry : tztable::ReadEntries<CTzFLE>(ar)) m_list.Insert({}, std::move(entry));
}

bool CTzF::StoreFileList() {
    Log("HLS120 Start CTzF StoreFileList.", 3);
    if (m_pApp) m_pApp->LogTiming("S", "StoreFileList", 31);
    bool stored = false;
    {
        Guard lock(*this);
        stored = tztable::StoreArchive(BasePath(kArchiveName), [this](CArchive& ar) { Serialize(ar); }, nullptr);
        if (stored) m_bModified = false;
    }
    if (stored) SetMessage("HLS120 File Table Stored.", 3);
    if (m_pApp) m_pApp->LogTiming("E", "StoreFileList", 31);
    Log("HLS120 End CTzF StoreFileList.", 3);
    return stored;
}

bool CTzF::LoadFileList() {
    if (!HasTables()) return false;
    const std::string path = BasePath(kArchiveName);
    std::string bytes;
    if (!tztable::ReadWhole(path, bytes) || bytes.empty()) return false;
    {
        Held<CTzBSelf> state(m_pTzBMgr);
        Held<CTzD> paths(m_pApp->GetPathTable());
        Guard own(*this);
        std::string damage;
        if (!tztable::LoadArchive(std::move(bytes), [this](CArchive& ar) { Serialize(ar); }, &damage)) {
            Log(Format("HLE119 TzF: %s is damaged, no entries loaded: %s.", path.c_str(), damage.c_str()), 2);
            m_pApp->SetTzBaseValid(0);
            return false;
        }
    }
    Log(Format("HLS119 TzF: with %d entries is loaded.", int(m_list.Count())), 3);
    return true;
}

bool CTzF::ExportFileTable() {
    const std::string path = BasePath(kTextName);
    std::string text;
    bool hadEntries = false;
    {
        Guard lock(*this);
        hadEntries = !m_list.Empty();
        for (Position pos = m_list.Head(); pos;) {
            const CTzFLE* e = m_list.Next(pos);
            text += Format("%4d %c %2d %-13s\r\n", int(e->m_nFID), e->m_cFlag, int(e->m_nDID), e->m_strName.c_str());
        }
    }
    if (!tz::SaveFileAtomic(path, text)) {
        SetMessage(Format("KBE102 Unable to open file %s.", path.c_str()), 2);
        return false;
    }
    SetMessage("KBP103 File Table Stored.", 3);
    return hadEntries;
}

// One "TzB.FL1" line: file id, flag (the next non-blank character),
// directory id, then the rest of the line as the name.
bool CTzF::ParseTextLine(const std::string& line, CTzFLE& entry) {
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    };
    auto number = [&](uint16_t& out) {
        skipBlanks();
        const size_t start = at;
        uint32_t value = 0;
        while (at < line.size() && std::isdigit(uint8_t(line[at])) && value <= 0xFFFF)
            value = value * 10 + uint32_t(line[at++] - '0');
        if (at == start || value > 0xFFFF) return false;
        out = uint16_t(value);
        return true;
    };
    if (!number(entry.m_nFID)) return false;
    skipBlanks();
    if (at >= line.size()) return false;
    entry.m_cFlag = line[at++];
    if (!number(entry.m_nDID)) return false;
    skipBlanks();
    const size_t end = line.find_last_not_of(" \t");
    if (at >= line.size() || end == std::string::npos || end < at) return false;
    entry.m_strName = line.substr(at, end - at + 1);
    return true;
}

bool CTzF::ReadFileTable() {
    if (!HasTables()) return false;
    const std::string path = BasePath(kTextName);
    std::string bytes;
    if (!tztable::ReadWhole(path, bytes)) {
        SetMessage(Format("KBE101 Error opening file %s.", path.c_str()), 2);
        return false;
    }
    if (GetCount() != 0) Log("HLS102 Re-building File List One from disk copy.", 6);
    int count = 0;
    {
        Held<CTzBSelf> state(m_pTzBMgr);
        Held<CTzD> paths(m_pApp->GetPathTable());
        Guard own(*this);
        m_list.Clear();
        int lineNumber = 0;
        for (const std::string& line : tztable::SplitLines(bytes)) {
            ++lineNumber;
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            auto entry = std::make_unique<CTzFLE>();
            if (!ParseTextLine(line, *entry)) {
                Log(Format("KBW501 Line %d of %s is not a file entry, skipped.", lineNumber, path.c_str()), 2);
                continue;
            }
            m_list.Insert({}, std::move(entry));
        }
        count = int(m_list.Count());
    }
    SetMessage(Format("KBP501 TzF: %d Files loaded.", count), 3);
    return true;
}

bool CTzF::SaveIfModified() {
    if (!m_bModified) return true;
    if (tztable::IsAutoSave(m_pApp)) {
        StoreFileList();
        return true;
    }
    const std::string question = "HLS114 Save changes to File Table?";
    {
        Guard lock(*this);
        m_message = question;
    }
    if (TzMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) StoreFileList();
    m_bModified = false;
    return true;
}
