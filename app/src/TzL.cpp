#include "tz/core/TzL.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "TzTableEngine.h"
#include "tz/kb/TzKeyOrder.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/File.h"
#include "tz/platform/Pages.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_SERIAL(CTzL, CObject, 1)

using tztable::Format;
using tztable::Held;

namespace {

constexpr int kMaxNameList = 100;
constexpr size_t kMaxListLines = 500;
constexpr const char* kMissingFile = "**error*";

// The names the table never holds.
constexpr std::string_view kReservedNames[] = {"Alias List", "NodeIndex", "TOC"};

// Whether a name has the length of a reserved name: only such a name can be
// equal to one (names equal without regard to case have equal lengths).
bool HasReservedLength(const std::string& name) {
    for (const std::string_view reserved : kReservedNames)
        if (reserved.size() == name.size()) return true;
    return false;
}

// The text before its first ";;" when that is not at the start.
std::string_view CutAtDoubleSemicolon(std::string_view text) {
    const auto at = text.find(";;");
    return at == std::string_view::npos || at == 0 ? text : text.substr(0, at);
}

bool SameKey(std::string_view a, std::string_view b) { return TzKeyCompareFrom(a, b, 0) == 0; }

}  // namespace

// The link table's specifics for the engine.
struct CTzL::Traits {
    using Table = CTzL;
    using Entry = CTzLLE;
    using List = CTzL::List;
    static constexpr bool kAfterFileTable = true;
    static constexpr bool kLoadHoldsTablesBefore = false;
    static constexpr const char* kArchiveName = "TzL.LL1";
    static constexpr const char* kTextName = "TzB.LL1";
    static constexpr TzTableTexts kTexts{
        .lockQuestion = "KCS162 CTzL::TzLock Ignore Timeout.",
        .counts = "KCS990 TzL Find/Add/Lock Count %d %d %d.",
        .statusTitle = "KCS118 Link List",
        .statusIdName = "nLID",
        .storeStart = "KCS121 Start CTzL StoreLinkList.",
        .storeTiming = "StoreLinkList",
        .stored = "KCS121 Link Table Stored.",
        .storeEnd = "KCS121 End CTzL StoreLinkList.",
        .damaged = "KCE120 TzL: %s is damaged, no entries loaded: %s.",
        .loaded = "KCS120 TzL: with %d entries is loaded.",
        .exportFailed = "KCE102 Unable to open file %s.",
        .exported = "KCP103 Link Table Exported.",
        .readFailed = "KCE101 Error opening file %s.",
        .rebuilding = "KCS102 Re-building Link List One from disk copy.",
        .rebuildingLevel = 8,
        .badLine = "KCW101 Line %d of %s is not a link entry, skipped.",
        .linesRead = "KCP101 TzL: %d Links loaded.",
        .saveQuestion = "KCS111 Save changes to Link Table?",
        .byFileId = {"KCS109 Sort TzL on File id.", nullptr, "KCS109 ------------------------------------"},
        .byName = {"KCS110 Sort TzL on Name.", "KCS110 No change to TzL sort order.",
                   "KCS110 ------------------------------------"},
        .byFlag = {"KCS108 Sort TzL on Flag.", nullptr, "KCS108 ------------------------------------"},
    };

    // A loaded entry raises the highest link id to its own.
    static void Loaded(CTzL& table, const CTzLLE& entry) {
        table.m_nHighestId = std::max(table.m_nHighestId, entry.m_nLID);
    }
    static void Reset(CTzL& table, List&) { table.RemoveAll(); }
    static uint32_t HighestId(const CTzL& table, const List&) { return table.m_nHighestId; }
    static bool Store(CTzL& table) { return table.StoreLinkList(); }
    // The name goes in whole: a NUL byte in it does not cut it short.
    static std::string TextLine(const CTzLLE& e) {
        return Format("%5u %c %3d ", unsigned(e.m_nLID), e.m_cFlag, int(e.m_nFID)) + e.m_strName;
    }
    static TzTextLine ParseTextLine(const std::string& line, CTzLLE& entry);
};

// One "TzB.LL1" line, whole: link id up to a blank, the flag after it, one
// more character, file id up to a blank, then the rest of the line as the
// name. Lines shorter than 5 characters and lines without a name are passed
// over.
TzTextLine CTzL::Traits::ParseTextLine(const std::string& line, CTzLLE& entry) {
    if (line.size() < 5) return TzTextLine::Skip;
    size_t at = 0;
    auto skipBlanks = [&] {
        while (at < line.size() && line[at] == ' ') ++at;
    };
    // Digits up to the next blank or the end of the line, within `max`.
    auto number = [&](uint32_t max, uint32_t& out) {
        const size_t start = at;
        uint64_t value = 0;
        while (at < line.size() && std::isdigit(uint8_t(line[at])) && value <= max)
            value = value * 10 + uint64_t(line[at++] - '0');
        if (at == start || value > max || (at < line.size() && line[at] != ' ')) return false;
        out = uint32_t(value);
        return true;
    };
    skipBlanks();
    uint32_t id = 0, fileId = 0;
    if (!number(UINT32_MAX, id) || at >= line.size()) return TzTextLine::NotEntry;
    ++at;  // the blank after the id
    if (at + 1 >= line.size() || line[at + 1] != ' ') return TzTextLine::NotEntry;
    entry.m_cFlag = line[at];
    at += 2;
    skipBlanks();
    if (!number(0xFFFF, fileId)) return TzTextLine::NotEntry;
    skipBlanks();
    if (at >= line.size()) return TzTextLine::Skip;  // no name
    entry.m_nLID = id;
    entry.m_nFID = uint16_t(fileId);
    entry.m_strName = line.substr(at);
    return TzTextLine::Entry;
}

CTzL::CTzL() : m_engine(std::make_unique<Engine>(*this)) {
    for (const std::string_view name : kReservedNames) m_reserved.AddKeyNext(std::string(name), 0);
}

CTzL::~CTzL() { m_engine->Close(/*clearUnderLock=*/false); }

const std::string& CTzL::GetMessage() const { return m_engine->Message(); }

CTzL::List& CTzL::Entries() const { return m_engine->Entries(); }

// ---------------------------------------------------------------- lock

int CTzL::TzLock() { return m_engine->Lock(); }

void CTzL::TzUnLock() { m_engine->Unlock(); }

// ---------------------------------------------------------------- walking

int CTzL::GetCount() { return m_engine->Count(); }

bool CTzL::GetPositionAt(int index, Position& pos) {
    Engine::Guard lock(*this);
    pos = index < 0 ? Position() : Entries().PositionAt(size_t(index));
    return bool(pos);
}

CTzLLE* CTzL::GetLinkAt(int index, Position& pos) {
    Engine::Guard lock(*this);
    GetPositionAt(index, pos);
    return List::At(pos);
}

CTzLLE* CTzL::GetNext(Position& pos) {
    Engine::Guard lock(*this);
    return Entries().Next(pos);
}

bool CTzL::IsModified() { return m_engine->IsModified(); }

// ---------------------------------------------------------------- finding

CTzLLE* CTzL::FindByName(const std::string& name, Position& pos) {
    Engine::Guard lock(*this);
    m_engine->CountFind();
    pos = Entries().FirstNotLess(name);
    if (!pos || !SameKey(Entries().RefAt(pos).m_strName, name)) return nullptr;
    return Entries().Next(pos);
}

CTzLLE* CTzL::FindById(uint32_t id) {
    Engine::Guard lock(*this);
    return Entries().FindId(id);
}

// ---------------------------------------------------------------- changing

void CTzL::SetModified(bool modified) { m_engine->SetModified(modified); }

// The list places the entry as AddLink's walk from the first name that is
// not smaller does, and refuses a name and file id it holds.
bool CTzL::AddLink(const CTzLLE& given) {
    m_engine->CountAdd();
    const std::string name = tz::Trimmed(given.m_strName, " ");
    if (name.empty() || m_reserved.Lookup(name)) return false;
    Engine::Guard lock(*this);
    if (m_nHighestId == UINT32_MAX) return false;  // no link id left
    if (!Entries().AddInOrder(m_nHighestId + 1, given.m_nFID, given.m_cFlag, name)) return false;
    ++m_nHighestId;
    SetModified(true);
    return true;
}

void CTzL::ReplaceAll(std::vector<CTzLLE> entries) {
    std::vector<uint32_t> taken;
    taken.reserve(entries.size());
    tz::PrepareWrite(taken);
    for (uint32_t n = 0; n < entries.size(); ++n) {
        m_engine->CountAdd();
        std::string& name = entries[n].m_strName;
        if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) name = tz::Trimmed(name, " ");
        if (!name.empty() && !(HasReservedLength(name) && m_reserved.Lookup(name))) taken.push_back(n);
    }
    const auto fileOrder = [&](uint32_t a, uint32_t b) {
        return entries[a].m_nFID < entries[b].m_nFID ? -1 : entries[a].m_nFID > entries[b].m_nFID ? 1 : 0;
    };
    // Equal names and file ids stay in the order given, so the first of each
    // is the one AddLink would have kept; the ids follow the order given.
    // A long list is sorted on a few threads.
    std::vector<char> samePrefix;
    const std::vector<uint32_t> order = tz::TzKeyOrder(
        taken, [&](uint32_t n) -> const std::string& { return entries[n].m_strName; }, fileOrder, &samePrefix,
        tz::TzKeyOrderThreads(taken.size()));
    std::vector<char> kept(entries.size(), 0);
    std::vector<uint32_t> placed;  // the kept entries in list order
    placed.reserve(order.size());
    tz::PrepareWrite(placed);
    for (size_t k = 0; k < order.size(); ++k) {
        // Names whose first bytes differ differ: most entries are told so
        // without being looked at again.
        kept[order[k]] = k == 0 || !samePrefix[k] || fileOrder(order[k - 1], order[k]) != 0 ||
                         TzKeyCompare(entries[order[k - 1]].m_strName, entries[order[k]].m_strName) != 0;
        if (kept[order[k]]) placed.push_back(order[k]);
    }
    uint32_t highest = 0;
    for (uint32_t n = 0; n < entries.size(); ++n)
        if (kept[n]) entries[n].m_nLID = ++highest;
    // The entries stay where they are: the list takes the row whole.
    Engine::Guard lock(*this);
    Entries().Adopt(std::move(entries), placed, /*inKeyOrder=*/true);
    m_nHighestId = highest;
    SetModified(true);
}

bool CTzL::UpdateLink(const CTzLLE& given) {
    if (given.m_strName.empty()) return false;
    Engine::Guard lock(*this);
    const Position pos = Entries().FirstNotLess(given.m_strName);
    if (!pos || !SameKey(Entries().RefAt(pos).m_strName, given.m_strName)) return false;
    Entries().SetFileAndFlag(pos, given.m_nFID, given.m_cFlag);
    SetModified(true);
    return true;
}

bool CTzL::RemoveLink(const std::string& name, uint16_t fileId) {
    Engine::Guard lock(*this);
    for (Position pos = Entries().FirstNotLess(name); pos; pos = Entries().After(pos)) {
        const List::Ref entry = Entries().RefAt(pos);
        if (!SameKey(entry.m_strName, name)) break;
        if (entry.m_nFID != fileId) continue;
        Entries().Take(pos);
        SetModified(true);
        return true;
    }
    return false;
}

bool CTzL::RemoveLinkOfFile(const std::string& linkName, const std::string& fileName) {
    CTzF* files = m_engine->Files();
    if (!files) return false;
    Held<CTzF> fileLock(files);
    Engine::Guard own(*this);
    CTzF::Position pos;
    const CTzFLE* file = files->FindByName(fileName, pos);
    return file && RemoveLink(linkName, file->m_nFID);
}

bool CTzL::RemoveAll() {
    Engine::Guard lock(*this);
    Entries().Clear();
    m_nHighestId = 0;
    return true;
}

// ---------------------------------------------------------------- lists

void CTzL::BuildNameList(CTzNetMsg* msg) {
    if (!msg) return;
    msg->m_List1.clear();
    CTzD* paths = m_engine->Paths();
    CTzF* files = m_engine->Files();
    if (!paths || !files) return;
    const std::string key(CutAtDoubleSemicolon(msg->m_strText));

    Held<CTzD> pathLock(paths);
    Held<CTzF> fileLock(files);
    Engine::Guard own(*this);
    m_engine->CountFind();
    Position pos = Entries().FirstNotLess(key);
    if (!pos || !SameKey(Entries().RefAt(pos).m_strName, key)) return;
    for (int n = 0; pos && n < kMaxNameList; ++n) {
        const List::Ref entry = Entries().RefAt(pos);
        const CTzFLE* file = files->FindById(entry.m_nFID);
        if (!file) break;
        if (SameKey(CutAtDoubleSemicolon(entry.m_strName), key))
            msg->m_List1.push_back(file->m_strName + "\t" + std::string(entry.m_strName));
        pos = Entries().After(pos);
        if (pos && !SameKey(Entries().RefAt(pos).m_strName.substr(0, key.size()), key)) break;
    }
}

// One link as the selection sees it.
struct CTzL::Candidate {
    List::Ref link;
    const CTzFLE* file = nullptr;  // null when the file id has no entry
    std::string fileName;          // kMissingFile when there is no entry
    std::string subject;
    std::string group;
};

// The selection of GetListing, GetNodeList and GetFilteredList. The message
// must be in the extended form. Its type word's bits 24-27 give the view
// (1 all, 2 group of place 0 of the second list, 3 subject of place 1, 4
// topic file of place 2; others none), bits 16-23 the least subject level.
// With `useKey` only links whose lower-case name contains the lower-case
// message text are considered. visit(candidate, taken) sees each considered
// link in list order and returns false to stop; a taken link is dropped again
// when its subject has a level (not 0) below the least level.
template <class Visit>
void CTzL::Select(CTzNetMsg& msg, bool useKey, Visit visit) {
    msg.m_List1.clear();
    if (!(msg.m_nType & NETMSG_EXTENDED)) return;
    CTzD* paths = m_engine->Paths();
    CTzF* files = m_engine->Files();
    if (!paths || !files) return;

    const uint32_t selector = (msg.m_nType >> 16) & 0xFFF;
    const unsigned view = selector >> 8;
    const int8_t leastLevel = int8_t(selector & 0xFF);
    const std::string key = tz::Lowered(msg.m_strText);
    auto place = [&](size_t n) { return n < msg.m_List2.size() ? msg.m_List2[n] : std::string(); };
    const std::string group = place(0), subject = place(1), topic = place(2);

    Held<CTzD> pathLock(paths);
    Held<CTzF> fileLock(files);
    Engine::Guard own(*this);
    for (size_t index = 0; index < Entries().Count(); ++index) {
        Candidate c;
        c.link = Entries().RefAt(index);
        if (useKey && tz::Lowered(c.link.m_strName).find(key) == std::string::npos) continue;
        c.file = files->FindById(c.link.m_nFID);
        c.fileName = c.file ? c.file->m_strName : kMissingFile;
        paths->GetDirParts(files->GetDirId(c.fileName), c.subject, c.group);
        bool taken = view == 1 || (view == 2 && tz::EqualNoCase(c.group, group)) ||
                     (view == 3 && tz::EqualNoCase(c.subject, subject)) || (view == 4 && tz::EqualNoCase(c.fileName, topic));
        uint8_t level = 0;
        if (taken && paths->GetSubjectLevel(c.subject, level) && level != 0 && int8_t(level) < leastLevel)
            taken = false;
        if (!visit(c, taken)) return;
    }
}

void CTzL::GetListing(CTzNetMsg* msg) {
    if (!msg) return;
    Select(*msg, true, [&](const Candidate& c, bool taken) {
        if (!taken) return true;
        msg->m_List1.push_back(Format("%5u %3d %c %4d %-12s %s", unsigned(c.link.m_nLID),
                                      int(c.link.m_strName.size()), c.link.m_cFlag, int(c.link.m_nFID),
                                      c.fileName.c_str(), std::string(c.link.m_strName).c_str()));
        return msg->m_List1.size() < kMaxListLines;
    });
}

void CTzL::GetFilteredList(CTzNetMsg* msg) {
    m_engine->Log("KCS127 Start TzL::GetFilteredList.", 29);
    if (!msg) return;
    Select(*msg, false, [&](const Candidate& c, bool taken) {
        if (taken && c.file) msg->m_List1.emplace_back(c.link.m_strName);
        return true;
    });
}

void CTzL::GetNodeList(CTzNetMsg* msg, CTzStatPak* counters) {
    const bool timing = m_engine->App() && m_engine->App()->IsOpt(TZOPT_TEST);
    if (timing) m_engine->App()->LogTiming("S", "TzL_GetNodeList", 20);
    if (!msg) return;
    CTzStatPak topics, subjects, groups;
    Select(*msg, true, [&](const Candidate& c, bool taken) {
        topics.AddKey(c.fileName, 1);
        if (!c.subject.empty()) subjects.AddKey(c.subject, 1);
        if (!c.group.empty()) groups.AddKey(c.group, 1);
        if (!taken) return true;
        msg->m_List1.push_back(Format("%5u %3d %c %4d %-12s %-8s %-8s %s", unsigned(c.link.m_nLID),
                                      int(c.link.m_strName.size()), c.link.m_cFlag, int(c.link.m_nFID),
                                      c.fileName.c_str(), c.subject.c_str(), c.group.c_str(),
                                      std::string(c.link.m_strName).c_str()));
        return msg->m_List1.size() < kMaxListLines;
    });
    if (timing) m_engine->App()->LogTiming("E", "TzL_GetNodeList", 20);
    if (!counters) return;
    counters->AddCount("Topics", uint32_t(topics.GetCount()));
    counters->AddCount("Subjects", uint32_t(subjects.GetCount()));
    counters->AddCount("Groups", uint32_t(groups.GetCount()));
}

bool CTzL::GetStatusText(std::string& text) { return m_engine->StatusText(text); }

// ---------------------------------------------------------------- sorting

void CTzL::SortByLinkId() {
    m_engine->Sort({"KCS107 Sort TzL on Link id.", nullptr, "KCS107 ------------------------------------"},
                   [](const List::Ref& a, const List::Ref& b) { return a.m_nLID < b.m_nLID; });
}

void CTzL::SortByFileId() { m_engine->SortByFileId(); }

void CTzL::SortByName() { m_engine->SortByName(); }

void CTzL::SortByFlag() { m_engine->SortByFlag(); }

// ---------------------------------------------------------------- stored forms

void CTzL::Serialize(CArchive& ar) {
    m_engine->Log("KCS123 Start CTzL::Serialize.", 57);
    Engine::Guard lock(*this);
    m_engine->Serialize(ar);
}

bool CTzL::StoreLinkList() { return m_engine->StoreArchive(); }

// The file's bytes become the table's block as they are read; bytes that the
// quick pass does not take whole (cut short, damaged, wide names) go through
// the archive, which appends all or none and says what is wrong.
bool CTzL::LoadLinkList() {
    std::string rest;
    switch (LoadStoredLinks(rest)) {
        case StoredLoad::kLoaded: return true;
        case StoredLoad::kNotLoaded: return false;
        case StoredLoad::kNeedsArchive: break;
    }
    return LoadArchiveLinks(std::move(rest));
}

CTzL::StoredLoad CTzL::LoadStoredLinks(std::string& rest) {
    const std::string path = m_engine->ArchivePath();
    size_t size = 0;
    std::unique_ptr<char[]> bytes;
    {
        TzFile file;
        if (!file.Open(path, TzFile::modeRead)) return StoredLoad::kNotLoaded;
        const int64_t length = file.Size();
        if (length <= 0) return StoredLoad::kNotLoaded;
        bytes = std::make_unique_for_overwrite<char[]>(size_t(length));
        for (int64_t got = 0; size < size_t(length); size += size_t(got))
            if ((got = file.Read(bytes.get() + size, size_t(length) - size)) <= 0) break;
        if (size == 0) return StoredLoad::kNotLoaded;
    }
    bool loaded = false;
    {
        Engine::Guard lock(*this);
        uint32_t highest = 0;
        loaded = Entries().AppendStored(bytes, size, CArchive::Limits{}.maxString, highest);
        if (loaded) m_nHighestId = std::max(m_nHighestId, highest);
    }
    if (!loaded) {
        rest.assign(bytes.get(), size);
        return StoredLoad::kNeedsArchive;
    }
    m_engine->Log("KCS123 Start CTzL::Serialize.", 57);
    m_engine->LogLoaded();
    return StoredLoad::kLoaded;
}

bool CTzL::LoadArchiveLinks(std::string bytes) { return m_engine->LoadArchiveBytes(m_engine->ArchivePath(), std::move(bytes)); }

bool CTzL::ExportLinkTable() { return m_engine->ExportText(); }

bool CTzL::ReadLinkTable() { return m_engine->ReadText(); }

bool CTzL::SaveIfModified() { return m_engine->SaveIfModified(); }
