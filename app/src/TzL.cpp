#include "tz/core/TzL.h"

#include <algorithm>
#include <cctype>

#include "tz/kb/TzTableSupport.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"

TZ_IMPLEMENT_SERIAL(CTzL, CObject, 1)

using tztable::Format;
using tztable::Held;
using tztable::SameName;

namespace {

constexpr const char* kArchiveName = "TzL.LL1";
constexpr const char* kTextName = "TzB.LL1";
constexpr int kMaxNameList = 100;
constexpr size_t kMaxListLines = 500;
constexpr const char* kMissingFile = "**error*";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The text before its first ";;" when that is not at the start.
std::string CutAtDoubleSemicolon(const std::string& text) {
    const auto at = text.find(";;");
    return at == std::string::npos || at == 0 ? text : text.substr(0, at);
}

}  // namespace

class CTzL::Guard : public Held<CTzL> {
public:
    explicit Guard(CTzL& table) : Held<CTzL>(&table) {}
};

CTzL::CTzL() : m_pApp(TzGetApp()), m_pTzBMgr(nullptr) {
    for (const char* name : {"Alias List", "NodeIndex", "TOC"}) m_reserved.AddKeyNext(name, 0);
    if (m_pApp) m_pTzBMgr = dynamic_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr"));
}

CTzL::~CTzL() {
    if (!m_pApp || !m_pApp->IsU3Device()) SaveIfModified();
    m_list.Clear();
    Log(Format("KCS990 TzL Find/Add/Lock Count %d %d %d.", m_nFindCount, m_nAddCount, m_nLockCount), 20);
}

void CTzL::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

void CTzL::SetMessage(const std::string& text, int level) {
    {
        Guard lock(*this);
        m_message = text;
    }
    Log(text, level);
}

std::string CTzL::BasePath(const char* fileName) const {
    return (m_pApp ? m_pApp->GetTzBaseDir() : std::string()) + fileName;
}

// ---------------------------------------------------------------- lock

int CTzL::TzLock() {
    ++m_nLockCount;
    return tztable::LockWithQuestion(m_mutex, m_pApp, "KCS162 CTzL::TzLock Ignore Timeout.");
}

void CTzL::TzUnLock() { m_mutex.Unlock(); }

// ---------------------------------------------------------------- walking

int CTzL::GetCount() { return int(m_list.Count()); }

bool CTzL::GetPositionAt(int index, Position& pos) {
    Guard lock(*this);
    pos = index < 0 ? Position() : m_list.PositionAt(size_t(index));
    return bool(pos);
}

CTzLLE* CTzL::GetLinkAt(int index, Position& pos) {
    Guard lock(*this);
    GetPositionAt(index, pos);
    return List::At(pos);
}

CTzLLE* CTzL::GetNext(Position& pos) {
    Guard lock(*this);
    return m_list.Next(pos);
}

bool CTzL::IsModified() { return m_bModified; }

// ---------------------------------------------------------------- finding

CTzLLE* CTzL::FindByName(const std::string& name, Position& pos) {
    Guard lock(*this);
    ++m_nFindCount;
    pos = m_list.FirstNotLess(name);
    CTzLLE* entry = List::At(pos);
    if (!entry || TzKeyCompare(entry->m_strName, name) != 0) return nullptr;
    pos = m_list.After(pos);
    return entry;
}

CTzLLE* CTzL::FindById(uint32_t id) {
    Guard lock(*this);
    return m_list.FindId(id);
}

// ---------------------------------------------------------------- changing

void CTzL::SetModified(bool modified) {
    m_bModified = modified;
    if (modified && m_pTzBMgr) m_pTzBMgr->SetFlagOnce(TZB_TABLES_CHANGED);
}

void CTzL::Append(std::unique_ptr<CTzLLE> entry) {
    m_nHighestId = std::max(m_nHighestId, entry->m_nLID);
    m_list.Insert({}, std::move(entry));
}

// AddLink walks from the first name that is not smaller: an equal name with
// an equal file id is a duplicate, with a smaller one it goes on; the new
// entry goes in front of an equal name with a greater file id or a greater
// name (a smaller name, which only an unsorted list has, is passed).
bool CTzL::AddLink(const CTzLLE& given) {
    ++m_nAddCount;
    const std::string name = tztable::StripBlanks(given.m_strName);
    if (name.empty() || m_reserved.Lookup(name)) return false;
    Guard lock(*this);
    if (m_nHighestId == UINT32_MAX) return false;  // no link id left
    Position pos = m_list.FirstNotLess(name);
    for (; pos; pos = m_list.After(pos)) {
        const CTzLLE* held = List::At(pos);
        const int order = TzKeyCompare(held->m_strName, name);
        if (order > 0) break;
        if (order < 0) continue;
        if (held->m_nFID == given.m_nFID) return false;
        if (held->m_nFID > given.m_nFID) break;
    }
    auto entry = std::make_unique<CTzLLE>();
    entry->m_nLID = ++m_nHighestId;
    entry->m_nFID = given.m_nFID;
    entry->m_cFlag = given.m_cFlag;
    entry->m_strName = name;
    m_list.Insert(pos, std::move(entry));
    SetModified(true);
    return true;
}

bool CTzL::UpdateLink(const CTzLLE& given) {
    if (given.m_strName.empty()) return false;
    Guard lock(*this);
    CTzLLE* entry = List::At(m_list.FirstNotLess(given.m_strName));
    if (!entry || TzKeyCompare(entry->m_strName, given.m_strName) != 0) return false;
    entry->m_nFID = given.m_nFID;
    entry->m_cFlag = given.m_cFlag;
    SetModified(true);
    return true;
}

bool CTzL::RemoveLink(const std::string& name, uint16_t fileId) {
    Guard lock(*this);
    for (Position pos = m_list.FirstNotLess(name); pos; pos = m_list.After(pos)) {
        const CTzLLE* entry = List::At(pos);
        if (TzKeyCompare(entry->m_strName, name) != 0) break;
        if (entry->m_nFID != fileId) continue;
        m_list.Take(pos);
        SetModified(true);
        return true;
    }
    return false;
}

bool CTzL::RemoveLinkOfFile(const std::string& linkName, const std::string& fileName) {
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!files) return false;
    Held<CTzF> fileLock(files);
    Guard own(*this);
    CTzF::Position pos;
    const CTzFLE* file = files->FindByName(fileName, pos);
    return file && RemoveLink(linkName, file->m_nFID);
}

bool CTzL::RemoveAll() {
    Guard lock(*this);
    m_list.Clear();
    m_nHighestId = 0;
    return true;
}

// ---------------------------------------------------------------- lists

void CTzL::BuildNameList(CTzNetMsg* msg) {
    if (!msg) return;
    msg->m_List1.clear();
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!paths || !files) return;
    const std::string key = CutAtDoubleSemicolon(msg->m_strText);

    Held<CTzD> pathLock(paths);
    Held<CTzF> fileLock(files);
    Guard own(*this);
    Position pos;
    const CTzLLE* entry = FindByName(key, pos);
    for (int n = 0; entry && n < kMaxNameList; ++n) {
        const CTzFLE* file = files->FindById(entry->m_nFID);
        if (!file) break;
        if (SameName(CutAtDoubleSemicolon(entry->m_strName), key))
            msg->m_List1.push_back(file->m_strName + "\t" + entry->m_strName);
        entry = m_list.Next(pos);
        if (entry && !SameName(entry->m_strName.substr(0, key.size()), key)) break;
    }
}

// One link as the selection sees it.
struct CTzL::Candidate {
    const CTzLLE* link = nullptr;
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
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!paths || !files) return;

    const uint32_t selector = (msg.m_nType >> 16) & 0xFFF;
    const unsigned view = selector >> 8;
    const int8_t leastLevel = int8_t(selector & 0xFF);
    const std::string key = Lower(msg.m_strText);
    auto place = [&](size_t n) { return n < msg.m_List2.size() ? msg.m_List2[n] : std::string(); };
    const std::string group = place(0), subject = place(1), topic = place(2);

    Held<CTzD> pathLock(paths);
    Held<CTzF> fileLock(files);
    Guard own(*this);
    for (Position pos = m_list.Head(); pos;) {
        Candidate c;
        c.link = m_list.Next(pos);
        if (useKey && Lower(c.link->m_strName).find(key) == std::string::npos) continue;
        c.file = files->FindById(c.link->m_nFID);
        c.fileName = c.file ? c.file->m_strName : kMissingFile;
        paths->GetDirParts(files->GetDirId(c.fileName), c.subject, c.group);
        bool taken = view == 1 || (view == 2 && SameName(c.group, group)) ||
                     (view == 3 && SameName(c.subject, subject)) || (view == 4 && SameName(c.fileName, topic));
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
        msg->m_List1.push_back(Format("%5u %3d %c %4d %-12s %s", unsigned(c.link->m_nLID),
                                      int(c.link->m_strName.size()), c.link->m_cFlag, int(c.link->m_nFID),
                                      c.fileName.c_str(), c.link->m_strName.c_str()));
        return msg->m_List1.size() < kMaxListLines;
    });
}

void CTzL::GetFilteredList(CTzNetMsg* msg) {
    Log("KCS127 Start TzL::GetFilteredList.", 29);
    if (!msg) return;
    Select(*msg, false, [&](const Candidate& c, bool taken) {
        if (taken && c.file) msg->m_List1.push_back(c.link->m_strName);
        return true;
    });
}

void CTzL::GetNodeList(CTzNetMsg* msg, CTzStatPak* counters) {
    const bool timing = m_pApp && m_pApp->IsOpt(TZOPT_TEST);
    if (timing) m_pApp->LogTiming("S", "TzL_GetNodeList", 20);
    if (!msg) return;
    CTzStatPak topics, subjects, groups;
    Select(*msg, true, [&](const Candidate& c, bool taken) {
        topics.AddKey(c.fileName, 1);
        if (!c.subject.empty()) subjects.AddKey(c.subject, 1);
        if (!c.group.empty()) groups.AddKey(c.group, 1);
        if (!taken) return true;
        msg->m_List1.push_back(Format("%5u %3d %c %4d %-12s %-8s %-8s %s", unsigned(c.link->m_nLID),
                                      int(c.link->m_strName.size()), c.link->m_cFlag, int(c.link->m_nFID),
                                      c.fileName.c_str(), c.subject.c_str(), c.group.c_str(),
                                      c.link->m_strName.c_str()));
        return msg->m_List1.size() < kMaxListLines;
    });
    if (timing) m_pApp->LogTiming("E", "TzL_GetNodeList", 20);
    if (!counters) return;
    counters->AddCount("Topics", uint32_t(topics.GetCount()));
    counters->AddCount("Subjects", uint32_t(subjects.GetCount()));
    counters->AddCount("Groups", uint32_t(groups.GetCount()));
}

bool CTzL::GetStatusText(std::string& text) {
    Guard lock(*this);
    text = tztable::StatusLines("KCS118 Link List", "nLID", int(m_list.Count()), m_nHighestId, m_bModified);
    return true;
}

// ---------------------------------------------------------------- sorting

template <class Less>
void CTzL::SortWith(const char* startLine, const char* noChangeLine, const char* endLine, Less less) {
    Log(startLine, 16);
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!m_pTzBMgr || !paths || !files) return;
    bool moved = false;
    {
        Held<CTzBSelf> state(m_pTzBMgr);
        Held<CTzD> pathLock(paths);
        Held<CTzF> fileLock(files);
        Guard own(*this);
        moved = m_list.Sort(less);
    }
    if (!moved && noChangeLine) Log(noChangeLine, 4);
    Log(endLine, 16);
}

void CTzL::SortByLinkId() {
    SortWith("KCS107 Sort TzL on Link id.", nullptr, "KCS107 ------------------------------------",
             [](const CTzLLE& a, const CTzLLE& b) { return a.m_nLID < b.m_nLID; });
}

void CTzL::SortByFileId() {
    SortWith("KCS109 Sort TzL on File id.", nullptr, "KCS109 ------------------------------------",
             [](const CTzLLE& a, const CTzLLE& b) { return a.m_nFID < b.m_nFID; });
}

void CTzL::SortByName() {
    SortWith("KCS110 Sort TzL on Name.", "KCS110 No change to TzL sort order.",
             "KCS110 ------------------------------------",
             [](const CTzLLE& a, const CTzLLE& b) { return TzKeyCompare(a.m_strName, b.m_strName) < 0; });
}

void CTzL::SortByFlag() {
    SortWith("KCS108 Sort TzL on Flag.", nullptr, "KCS108 ------------------------------------",
             [](const CTzLLE& a, const CTzLLE& b) { return uint8_t(a.m_cFlag) < uint8_t(b.m_cFlag); });
}

// ---------------------------------------------------------------- stored forms

void CTzL::Serialize(CArchive& ar) {
    Log("KCS123 Start CTzL::Serialize.", 57);
    Guard lock(*this);
    if (ar.IsStoring()) {
        tztable::WriteEntries(ar, m_list);
        return;
    }
    for (auto& entry : tztable::ReadEntries<CTzLLE>(ar)) Append(std::move(entry));
}

bool CTzL::StoreLinkList() {
    Log("KCS121 Start CTzL StoreLinkList.", 3);
    if (m_pApp) m_pApp->LogTiming("S", "StoreLinkList", 31);
    bool stored = false;
    {
        Guard lock(*this);
        stored = tztable::StoreArchive(BasePath(kArchiveName), [this](CArchive& ar) { Serialize(ar); }, nullptr);
        if (stored) m_bModified = false;
    }
    if (stored) SetMessage("KCS121 Link Table Stored.", 3);
    if (m_pApp) m_pApp->LogTiming("E", "StoreLinkList", 31);
    Log("KCS121 End CTzL StoreLinkList.", 3);
    return stored;
}

bool CTzL::LoadLinkList() {
    const std::string path = BasePath(kArchiveName);
    std::string bytes;
    if (!tztable::ReadWhole(path, bytes) || bytes.empty()) return false;
    Guard lock(*this);
    std::string damage;
    if (!tztable::LoadArchive(std::move(bytes), [this](CArchive& ar) { Serialize(ar); }, &damage)) {
        Log(Format("KCE120 TzL: %s is damaged, no entries loaded: %s.", path.c_str(), damage.c_str()), 2);
        if (m_pApp) m_pApp->SetTzBaseValid(0);
        return false;
    }
    Log(Format("KCS120 TzL: with %d entries is loaded.", int(m_list.Count())), 3);
    return true;
}

bool CTzL::ExportLinkTable() {
    const std::string path = BasePath(kTextName);
    std::string text;
    bool hadEntries = false;
    {
        Guard lock(*this);
        hadEntries = !m_list.Empty();
        for (Position pos = m_list.Head(); pos;) {
            const CTzLLE* e = m_list.Next(pos);
            text += Format("%5u %c %3d %s\r\n", unsigned(e->m_nLID), e->m_cFlag, int(e->m_nFID), e->m_strName.c_str());
        }
    }
    if (!tz::SaveFileAtomic(path, text)) {
        SetMessage(Format("KCE102 Unable to open file %s.", path.c_str()), 2);
        return false;
    }
    SetMessage("KCP103 Link Table Exported.", 3);
    return hadEntries;
}

int CTzL::ParseTextLine(const std::string& line, CTzLLE& entry) {
    if (line.size() < 5) return 0;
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
    if (!number(UINT32_MAX, id) || at >= line.size()) return -1;
    ++at;  // the blank after the id
    if (at + 1 >= line.size() || line[at + 1] != ' ') return -1;
    entry.m_cFlag = line[at];
    at += 2;
    skipBlanks();
    if (!number(0xFFFF, fileId)) return -1;
    skipBlanks();
    if (at >= line.size()) return 0;  // no name
    entry.m_nLID = id;
    entry.m_nFID = uint16_t(fileId);
    entry.m_strName = line.substr(at);
    return 1;
}

bool CTzL::ReadLinkTable() {
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!m_pTzBMgr || !paths || !files) return false;
    const std::string path = BasePath(kTextName);
    std::string bytes;
    if (!tztable::ReadWhole(path, bytes)) {
        SetMessage(Format("KCE101 Error opening file %s.", path.c_str()), 2);
        return false;
    }
    if (GetCount() != 0) Log("KCS102 Re-building Link List One from disk copy.", 8);
    int count = 0;
    {
        Held<CTzBSelf> state(m_pTzBMgr);
        Held<CTzD> pathLock(paths);
        Held<CTzF> fileLock(files);
        Guard own(*this);
        RemoveAll();
        int lineNumber = 0;
        for (const std::string& line : tztable::SplitLines(bytes)) {
            ++lineNumber;
            auto entry = std::make_unique<CTzLLE>();
            const int parsed = ParseTextLine(line, *entry);
            if (parsed < 0)
                Log(Format("KCW101 Line %d of %s is not a link entry, skipped.", lineNumber, path.c_str()), 2);
            if (parsed > 0) Append(std::move(entry));
        }
        count = int(m_list.Count());
    }
    SetMessage(Format("KCP101 TzL: %d Links loaded.", count), 3);
    return true;
}

bool CTzL::SaveIfModified() {
    if (!m_bModified) return true;
    if (tztable::IsAutoSave(m_pApp)) {
        StoreLinkList();
        return true;
    }
    const std::string question = "KCS111 Save changes to Link Table?";
    {
        Guard lock(*this);
        m_message = question;
    }
    if (TzMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES) StoreLinkList();
    m_bModified = false;
    return true;
}
