#include "tz/core/TzF.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "TzTableEngine.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_SERIAL(CTzF, CObject, 1)

using tztable::Format;

namespace {

bool IsUnreadFlag(char flag) { return flag == '1' || flag == '2'; }

// A name that can stand for a topic file of one folder: a plain name.
bool IsFileName(const std::string& name) { return tz::IsPlainName(name); }

// Index files are never listed.
bool IsIndexFile(const std::string& name) {
    CTzPath path;
    path.SetFilePath(name);
    return tz::EqualNoCase(path.GetExtension(), "IDX") || tz::EqualNoCase(path.GetExtension(), "LDX");
}

}  // namespace

// The file table's specifics for the engine.
struct CTzF::Traits {
    using Table = CTzF;
    using Entry = CTzFLE;
    using List = CTzF::List;
    static constexpr bool kAfterFileTable = false;
    static constexpr bool kLoadHoldsTablesBefore = true;
    static constexpr const char* kArchiveName = "TzF.FL1";
    static constexpr const char* kTextName = "TzB.FL1";
    static constexpr TzTableTexts kTexts{
        .lockQuestion = "HLS162 CTzF::TzLock Ignore Timeout.",
        .counts = "HLS990 TzF Find/Add/Lock Count %d %d %d.",
        .statusTitle = "HLS126 File List",
        .statusIdName = "nFID",
        .storeStart = "HLS120 Start CTzF StoreFileList.",
        .storeTiming = "StoreFileList",
        .stored = "HLS120 File Table Stored.",
        .storeEnd = "HLS120 End CTzF StoreFileList.",
        .damaged = "HLE119 TzF: %s is damaged, no entries loaded: %s.",
        .loaded = "HLS119 TzF: with %d entries is loaded.",
        .exportFailed = "KBE102 Unable to open file %s.",
        .exported = "KBP103 File Table Stored.",
        .readFailed = "KBE101 Error opening file %s.",
        .rebuilding = "HLS102 Re-building File List One from disk copy.",
        .rebuildingLevel = 6,
        .badLine = "KBW501 Line %d of %s is not a file entry, skipped.",
        .linesRead = "KBP501 TzF: %d Files loaded.",
        .saveQuestion = "HLS114 Save changes to File Table?",
        .byFileId = {"HLS109 Sort TzF on file id.", nullptr, "HLS109 ------------------------------------"},
        .byName = {"HLS110 Sort TzF on Name.", "HLS110 No change to TzF sort order.",
                   "HLS110 ------------------------------------"},
        .byFlag = {"HLS108 Sort TzF on Flag.", nullptr, "HLS108 ------------------------------------"},
    };

    static void Loaded(CTzF&, const CTzFLE&) {}
    static void Reset(CTzF&, List& list) { list.Clear(); }
    static uint32_t HighestId(const CTzF&, const List& list) { return list.HighestId(); }
    static bool Store(CTzF& table) { return table.StoreFileList(); }
    // The name goes in whole (a NUL byte in it does not cut it short) and is
    // padded to 13 characters.
    static std::string TextLine(const CTzFLE& e) {
        std::string line = Format("%4d %c %2d ", int(e.m_nFID), e.m_cFlag, int(e.m_nDID)) + e.m_strName;
        if (e.m_strName.size() < 13) line.append(13 - e.m_strName.size(), ' ');
        return line;
    }
    static TzTextLine ParseTextLine(const std::string& line, CTzFLE& entry);
    // Takes out, after a load of the archive form, every entry whose name is
    // not a file name, each logged with its place in the file.
    static void DropRefusedNames(CTzF& table);
};

// One "TzB.FL1" line: file id, flag (the next non-blank character),
// directory id, then the rest of the line as the name. Blank lines are
// passed over.
TzTextLine CTzF::Traits::ParseTextLine(const std::string& line, CTzFLE& entry) {
    if (line.find_first_not_of(" \t") == std::string::npos) return TzTextLine::Skip;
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
    if (!number(entry.m_nFID)) return TzTextLine::NotEntry;
    skipBlanks();
    if (at >= line.size()) return TzTextLine::NotEntry;
    entry.m_cFlag = line[at++];
    if (!number(entry.m_nDID)) return TzTextLine::NotEntry;
    skipBlanks();
    const size_t end = line.find_last_not_of(" \t");
    if (at >= line.size() || end == std::string::npos || end < at) return TzTextLine::NotEntry;
    entry.m_strName = line.substr(at, end - at + 1);
    return IsFileName(entry.m_strName) ? TzTextLine::Entry : TzTextLine::NotEntry;
}

void CTzF::Traits::DropRefusedNames(CTzF& table) {
    List& list = table.Entries();
    int place = 0;
    for (List::Position pos = list.Head(); pos;) {
        const List::Position at = pos;
        const CTzFLE* entry = list.Next(pos);
        ++place;
        if (IsFileName(entry->m_strName)) continue;
        table.m_engine->Log(Format("KBW502 Entry %d of %s is not a file entry, skipped.", place, kArchiveName), 2);
        list.Take(at);
    }
}

CTzF::CTzF() : m_engine(std::make_unique<Engine>(*this)) {}

CTzF::~CTzF() { m_engine->Close(/*clearUnderLock=*/true); }

const std::string& CTzF::GetMessage() const { return m_engine->Message(); }

CTzF::List& CTzF::Entries() const { return m_engine->Entries(); }

// ---------------------------------------------------------------- lock

int CTzF::TzLock() { return m_engine->Lock(); }

void CTzF::TzUnLock() { m_engine->Unlock(); }

// ---------------------------------------------------------------- walking

int CTzF::GetCount() {
    Engine::Guard lock(*this);
    return int(Entries().Count());
}

CTzFLE* CTzF::GetFileAt(int index) {
    if (index < 0) return nullptr;
    Engine::Guard lock(*this);
    return List::At(Entries().PositionAt(size_t(index)));
}

CTzF::Position CTzF::GetPositionAt(uint16_t index) {
    Engine::Guard lock(*this);
    return Entries().PositionAt(index);
}

CTzFLE* CTzF::GetNext(Position& pos) {
    Engine::Guard lock(*this);
    // A walk that passed the last entry ends there; only a fresh position
    // starts at the first.
    if (!pos && pos.RanOut()) return nullptr;
    if (!pos) pos = Entries().Head();
    return Entries().Next(pos);
}

bool CTzF::IsModified() { return m_engine->IsModified(); }

// ---------------------------------------------------------------- finding

CTzFLE* CTzF::FindByName(const std::string& name, Position& pos) {
    return m_engine->FindNamed(name, pos, [](const CTzFLE& entry) { return !IsUnreadFlag(entry.m_cFlag); });
}

CTzFLE* CTzF::FindById(uint16_t id) {
    Engine::Guard lock(*this);
    m_engine->CountFind();
    return Entries().FindId(id);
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
    Engine::Guard lock(*this);
    const CTzFLE* entry = FindById(id);
    if (!entry) return false;
    name = entry->m_strName;
    return true;
}

uint16_t CTzF::GetDirId(const std::string& name) {
    Engine::Guard lock(*this);
    uint16_t dirId = 0;
    Entries().ForEachNamed(name, [&](const CTzFLE& entry) {
        if (IsUnreadFlag(entry.m_cFlag)) return false;
        dirId = entry.m_nDID;
        return true;
    });
    return dirId;
}

bool CTzF::FindFile(CTzFLE& given) {
    if (!IsFileName(given.m_strName)) return false;
    Engine::Guard lock(*this);
    CTzFLE* entry = List::At(Entries().FindName(given.m_strName));
    if (!entry) return false;
    entry->m_nDID = given.m_nDID;
    entry->m_cFlag = given.m_cFlag;
    entry->m_strName = given.m_strName;  // same name, the caller's spelling
    SetModified(true);
    given.m_nFID = entry->m_nFID;
    return true;
}

// ---------------------------------------------------------------- changing

void CTzF::SetModified(bool modified) { m_engine->SetModified(modified); }

uint16_t CTzF::NextFileId() const {
    const uint32_t highest = Entries().HighestId();
    if (highest < 0xFFFF) return uint16_t(highest + 1);
    return uint16_t(Entries().LowestFreeId(0xFFFF));
}

// AddFile: the name (stripped of blanks) is looked for from the start of the
// list in name order.
// - Same name, same directory id: nothing changes (entry.m_nFID untouched).
// - Same name, other directory id: refused when the entry was read ('3') or
//   already has a directory; an entry without a directory (0) takes the
//   given directory id and flag.
// - Otherwise a new entry with the next file id goes in front of the first
//   greater name, or at the end.
bool CTzF::IsListableName(const std::string& name) {
    const std::string stripped = tz::Trimmed(name, " ");
    return IsFileName(stripped) && !IsIndexFile(stripped);
}

bool CTzF::AddFile(CTzFLE& entry) {
    m_engine->CountAdd();
    const std::string name = tz::Trimmed(entry.m_strName, " ");
    if (!IsListableName(name)) return false;
    Engine::Guard lock(*this);
    return AddFileLocked(name, entry);
}

bool CTzF::AddFileLocked(const std::string& name, CTzFLE& entry) {
    const Position pos = Entries().FirstNotLess(name);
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
    Entries().Insert(pos, std::move(added));
    SetModified(true);
    entry.m_nFID = id;
    return true;
}

bool CTzF::InsertEntry(std::unique_ptr<CTzFLE>& entry) {
    m_engine->CountAdd();
    if (!entry) return false;
    entry->m_strName = tz::Trimmed(entry->m_strName, " ");
    if (!IsFileName(entry->m_strName) || IsIndexFile(entry->m_strName)) return false;
    Engine::Guard lock(*this);
    const Position pos = Entries().FirstNotLess(entry->m_strName);
    if (const CTzFLE* held = List::At(pos); held && TzKeyCompare(held->m_strName, entry->m_strName) == 0)
        return false;
    Entries().Insert(pos, std::move(entry));
    SetModified(true);
    return true;
}

void CTzF::ReplaceAll(std::vector<CTzFLE> entries) {
    std::vector<uint32_t> order;
    order.reserve(entries.size());
    for (uint32_t n = 0; n < entries.size(); ++n) {
        m_engine->CountAdd();
        CTzFLE& entry = entries[n];
        entry.m_strName = tz::Trimmed(entry.m_strName, " ");
        if (IsFileName(entry.m_strName) && !IsIndexFile(entry.m_strName)) order.push_back(n);
    }
    const auto less = [&](uint32_t a, uint32_t b) { return TzKeyCompare(entries[a].m_strName, entries[b].m_strName) < 0; };
    std::stable_sort(order.begin(), order.end(), less);
    // Of equal names the first given is kept, as InsertEntry refuses the others.
    std::vector<char> kept(order.size(), 1);
    for (size_t k = 1; k < order.size(); ++k) kept[k] = less(order[k - 1], order[k]);
    Engine::Guard lock(*this);
    Entries().Clear();
    Entries().Reserve(order.size());
    for (size_t k = 0; k < order.size(); ++k)
        if (kept[k]) Entries().Append(std::move(entries[order[k]]));
    SetModified(true);
}

bool CTzF::RemoveFile(const std::string& name) {
    Engine::Guard lock(*this);
    const Position pos = Entries().FirstNotLess(name);
    const CTzFLE* entry = List::At(pos);
    if (!entry || TzKeyCompare(entry->m_strName, name) != 0) return false;
    Entries().Take(pos);
    return true;
}

bool CTzF::RemoveAll() {
    Engine::Guard lock(*this);
    Entries().Clear();
    return true;
}

bool CTzF::RenameAt(Position pos, const std::string& newName) {
    const Position after = Entries().After(pos);
    std::unique_ptr<CTzFLE> entry = Entries().Take(pos);
    const std::string oldName = entry->m_strName;
    entry->m_strName = newName;
    if (InsertEntry(entry)) return true;
    entry->m_strName = oldName;
    Entries().Insert(after, std::move(entry));
    return false;
}

// RenameFile: every entry found under the old name is renamed once. A
// rename that changes only the case renames the one entry found.
bool CTzF::RenameFile(const std::string& oldName, const std::string& newName) {
    Engine::Guard lock(*this);
    Position pos;
    if (!FindByName(oldName, pos)) return false;
    const bool caseOnly = tz::EqualNoCase(oldName, newName);
    do {
        Position at = Entries().FirstNotLess(oldName);
        if (!RenameAt(at, newName)) {
            if (m_engine->App()) m_engine->App()->SetTzBaseValid(0);
            return false;
        }
    } while (!caseOnly && FindByName(oldName, pos));
    SetModified(true);
    return true;
}

bool CTzF::MoveTopicFile(const std::string& name, const std::string& sourceDir, const std::string& targetDir) {
    if (!IsFileName(name) || name == "." || name == "..") return false;
    CTzD* paths = m_engine->Paths();
    const int target = paths ? paths->FindDirIndex(targetDir) : 0;
    if (target == 0) return false;

    Engine::Guard lock(*this);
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
    if (m_engine->State()) m_engine->State()->SetFlags(0, TZB_STRUCTURE_MODIFIED);
    return true;
}

// ---------------------------------------------------------------- listing

namespace {
// A listed file's name as the lists show it: without its extension (a
// leading dot is no extension).
std::string ListedTitle(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
}  // namespace

void CTzF::ListDirFiles(CTzNetMsg* msg) {
    if (!msg) return;
    msg->m_List1.clear();
    const uint16_t dirId = uint16_t(msg->m_nType >> 16);
    Engine::Guard lock(*this);
    for (Position pos = Entries().Head(); pos;) {
        const CTzFLE* entry = Entries().Next(pos);
        if (entry->m_nDID != dirId || entry->m_strName.empty()) continue;
        msg->m_List1.push_back(ListedTitle(entry->m_strName));
    }
}

std::string CTzF::FindDirFile(uint16_t dirId, const std::string& title) {
    Engine::Guard lock(*this);
    for (Position pos = Entries().Head(); pos;) {
        const CTzFLE* entry = Entries().Next(pos);
        if (entry->m_nDID != dirId || entry->m_strName.empty()) continue;
        if (tz::EqualNoCase(ListedTitle(entry->m_strName), title)) return entry->m_strName;
    }
    return {};
}

bool CTzF::GetStatusText(std::string& text) { return m_engine->StatusText(text); }

// ---------------------------------------------------------------- sorting

void CTzF::SortByDirId() {
    m_engine->Sort({"HLS107 Sort TzF on directory id.", nullptr, "HLS107 ------------------------------------"},
                   [](const CTzFLE& a, const CTzFLE& b) { return a.m_nDID < b.m_nDID; });
}

void CTzF::SortByFileId() { m_engine->SortByFileId(); }

void CTzF::SortByName() { m_engine->SortByName(); }

void CTzF::SortByFlag() { m_engine->SortByFlag(); }

// ---------------------------------------------------------------- stored forms

void CTzF::Serialize(CArchive& ar) {
    m_engine->Log("HLS124 Start CTzF::Serialize.", 57);
    m_engine->Serialize(ar);
    if (!ar.IsStoring()) Traits::DropRefusedNames(*this);
}

bool CTzF::StoreFileList() { return m_engine->StoreArchive(); }

bool CTzF::LoadFileList() { return m_engine->LoadArchive(); }

bool CTzF::ExportFileTable() { return m_engine->ExportText(); }

bool CTzF::ReadFileTable() { return m_engine->ReadText(); }

bool CTzF::SaveIfModified() { return m_engine->SaveIfModified(); }
