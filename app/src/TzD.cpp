#include "tz/core/TzD.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "tz/kb/TzApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzF.h"
#include "tz/core/TzMainApp.h"
#include "tz/kb/TzLineRule.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/core/TzUser.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"
#include "tz/platform/WorkPool.h"

TZ_IMPLEMENT_DYNCREATE(CTzD, CObject)

namespace {

constexpr unsigned kLockWaitMs = 2000;
constexpr auto kIgnoredTimeoutPause = std::chrono::milliseconds(600000);
constexpr uint8_t kKindNoShareCheck = 8;

// Hands each line of a list file to take(line), from the first, until take
// returns false. False when the file did not load.
template <class Take>
bool ForEachListLine(const std::string& file, bool create, Take take) {
    CTzDBFile list;
    if (!list.LoadTzStr(file, create)) return false;
    const int lines = list.CountLines();
    for (int n = 1; n <= lines; ++n)
        if (!take(list.GetLineText(n))) break;
    return true;
}

bool IsCommentOrEmpty(const std::string& line) { return line.empty() || line[0] == ';'; }

std::string NotLoadedText(const std::string& file) { return "KAI123 " + file + " did not load."; }

// Every part that a knowledge-base path holds is a plain name: each folder
// of the prefix (an empty one, of a doubled backslash, names no folder),
// base, group, content folder, subject and file name. Missing parts are left
// to the caller.
bool HasPlainParts(const CTzPath& path) {
    const std::string& prefix = path.m_prefix;
    for (std::size_t from = 0; from <= prefix.size();) {
        const auto cut = std::min(prefix.find('\\', from), prefix.size());
        if (cut > from && !tz::IsPlainName(std::string_view(prefix).substr(from, cut - from))) return false;
        from = cut + 1;
    }
    for (const std::string* part : {&path.m_base, &path.m_group, &path.m_htx, &path.m_subject, &path.m_fileName})
        if (!part->empty() && !tz::IsPlainName(*part)) return false;
    return true;
}

// A path-table line that may become a folder: its drive part is a letter and
// a colon, and every part it holds is a plain name.
bool IsSoundLine(const CTzPath& path) { return tz::IsDrivePart(path.m_drive) && HasPlainParts(path); }

std::string ExcludedText(const std::string& line) { return "KAI123 Invalid entry Excluded: " + line + "."; }

// A folder that is there already (one look instead of one per level when
// the folders of a path-table line are made).
bool IsFolderAlone(const std::string& drivePath) {
    std::error_code ec;
    return std::filesystem::is_directory(tz::NativePath(drivePath), ec);
}

// Whether the folder of a path-table line is there: one look at the path
// as written, which finds nearly every folder; only one written in another
// letter case is matched through the folder names.
bool IsListedFolder(const std::string& drivePath) {
    const std::string written = tz::MappedPath(drivePath);
    struct stat info {};
    if (!written.empty() && ::stat(written.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    return IsFolderAlone(drivePath);
}

// The lines whose folders lie in one folder, by that folder's native path:
// a base's subject folders lie side by side under their groups.
struct FolderLooks {
    struct Wanted {
        std::size_t line;
        std::string name;
    };
    std::vector<std::string> parents;
    std::vector<std::vector<Wanted>> wanted;  // by parent
    std::vector<std::size_t> alone;           // lines looked at on their own
};

FolderLooks GroupByParent(const std::vector<std::string>& lines) {
    FolderLooks looks;
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string native = tz::MappedPath(lines[i]);
        while (native.size() > 1 && native.back() == '/') native.pop_back();
        const auto cut = native.rfind('/');
        if (native.empty() || cut == std::string::npos || cut + 1 >= native.size()) {
            looks.alone.push_back(i);
            continue;
        }
        std::string name = native.substr(cut + 1);
        native.resize(cut == 0 ? 1 : cut);
        const auto [at, added] = index.try_emplace(std::move(native), looks.parents.size());
        if (added) {
            looks.parents.push_back(at->first);
            looks.wanted.emplace_back();
        }
        looks.wanted[at->second].push_back({i, std::move(name)});
    }
    return looks;
}

// The folder's entries with their kinds as the listing gives them; false
// when it cannot be listed.
bool ListFolder(const std::string& folder, std::unordered_map<std::string, unsigned char>& entries) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir)) entries.emplace(entry->d_name, entry->d_type);
    ::closedir(dir);
    return true;
}

// For each line, whether its folder is there. Each folder that holds some
// is listed once, on the shared work pool, instead of a look per line: a
// line whose name the listing holds as a folder is there. A name listed as
// something whose kind the listing does not tell (a link, an unknown kind)
// is looked at, and a name not listed as written gets the line's own look,
// which also finds a folder written in another letter case.
std::vector<char> FoldersPresent(const std::vector<std::string>& lines) {
    std::vector<char> present(lines.size(), 0);
    const FolderLooks looks = GroupByParent(lines);
    for (const std::size_t line : looks.alone) present[line] = IsListedFolder(lines[line]) ? 1 : 0;
    const std::size_t count = looks.parents.size();
    tz::TzWorkPool& pool = tz::TzWorkPool::Shared();
    const std::size_t parts = pool.Parts(static_cast<unsigned>(std::min<std::size_t>(count / 16 + 1, 64)));
    pool.Split(parts, [&](std::size_t part) {
        std::unordered_map<std::string, unsigned char> entries;
        for (std::size_t k = part; k < count; k += parts) {
            entries.clear();
            const bool listed = ListFolder(looks.parents[k], entries);
            for (const FolderLooks::Wanted& wanted : looks.wanted[k]) {
                const auto it = listed ? entries.find(wanted.name) : entries.end();
                const bool folder = it != entries.end() && it->second == DT_DIR;
                const bool known = it != entries.end() && it->second != DT_UNKNOWN && it->second != DT_LNK;
                present[wanted.line] = folder || (!known && IsListedFolder(lines[wanted.line])) ? 1 : 0;
            }
        }
    });
    return present;
}

class TzDLock {
public:
    explicit TzDLock(CTzD& table) : m_table(table) { m_table.TzLock(); }
    ~TzDLock() { m_table.TzUnLock(); }
    TzDLock(const TzDLock&) = delete;
    TzDLock& operator=(const TzDLock&) = delete;

private:
    CTzD& m_table;
};

// Holds the file table's lock for a scope.
class TzFLock {
public:
    explicit TzFLock(CTzF& table) : m_table(table) { m_table.TzLock(); }
    ~TzFLock() { m_table.TzUnLock(); }
    TzFLock(const TzFLock&) = delete;
    TzFLock& operator=(const TzFLock&) = delete;

private:
    CTzF& m_table;
};

void CopyIds(const CTzFLE& from, CTzFLE& to) {
    to.m_nFID = from.m_nFID;
    to.m_nDID = from.m_nDID;
    to.m_cFlag = from.m_cFlag;
}

// Lists a file found on disk in directory `dirNumber` and gives `entry` the
// ids and flag that the file table holds for it. A file that the table
// already lists in that directory keeps its entry; AddFile then fills in no
// id, so the id is read back from the table.
void AddToFileTable(CTzF& files, const std::string& name, int dirNumber, CTzFLE& entry) {
    CTzFLE added;
    added.m_strName = name;
    added.m_nDID = static_cast<uint16_t>(dirNumber);
    added.m_cFlag = entry.m_cFlag;
    if (!files.AddFile(added)) return;
    CTzF::Position pos;
    if (const CTzFLE* held = files.FindByName(name, pos); held && held->m_nDID == added.m_nDID)
        CopyIds(*held, entry);
    else
        CopyIds(added, entry);
}

// The active subject records of the subject tables, each subject once: the
// first table's record wins, and within a table the first record.
class SubjectRecords {
public:
    // The subject and share level of an active subject record.
    struct Share {
        std::string subject;
        long level = 0;
    };

    // Takes the active subject records of one table whose subject is not
    // held yet (subjects compare without regard to case).
    void Collect(const std::string& file, bool create) {
        CTzDBFile table;
        if (!table.LoadTzStr(file, create)) return;
        const int lines = table.CountLines();
        for (int n = 1; n <= lines; ++n) {
            table.GetLineText(n);
            const std::string* state = table.GetField(1);
            if (!state || *state != "0") continue;
            const std::string* kind = table.GetField(6);
            if (!kind || !tz::EqualNoCase(*kind, "Subject")) continue;
            const std::string* subjectField = table.GetField(7);
            const std::string subject = subjectField ? *subjectField : std::string();
            if (!m_held.insert(CTzDBFile::MatchKey(subject)).second) continue;
            m_collected = true;
            if (!subjectField) continue;  // names no subject entry
            const std::string* level = table.GetField(10);
            m_shares.push_back({subject, level ? std::strtol(level->c_str(), nullptr, 10) : 0});
        }
    }
    const std::vector<Share>& Shares() const { return m_shares; }
    bool Collected() const { return m_collected; }

private:
    std::vector<Share> m_shares;
    bool m_collected = false;
    std::unordered_set<std::string> m_held;
};

// Orders subject entries by their subject, as TzKeyCompare does.
bool SubjectBefore(const std::unique_ptr<CTzSLE>& entry, const std::string& subject) {
    return TzKeyCompare(entry->m_strSubject, subject) < 0;
}

}  // namespace

CTzD::CTzD() : m_pApp(TzGetApp()), m_pTzBMgr(nullptr) {
    if (m_pApp) m_pTzBMgr = dynamic_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr"));
}

CTzD::~CTzD() {
    if (!m_pApp || !m_pApp->IsU3Device()) SaveModified();
    m_subjects.clear();
    Log("KAS999 TzD Open Count " + std::to_string(m_nOpenCount) + " Lock Count " + std::to_string(m_nLockCount) +
            ".",
        20);
}

void CTzD::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

void CTzD::SetStatus(const std::string& text, int level) {
    m_status = text;
    Log(text, level);
}

bool CTzD::IsSystemMember() const {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    return user && user->IsSystemMember();
}

std::string CTzD::ShareExemptGroup() const {
    return m_pApp ? m_pApp->GetProfileString("TzBase", "ShareExemptGroup", "HLS") : std::string("HLS");
}

bool CTzD::OnNewDocument() {
    m_bModified = false;
    return true;
}

bool CTzD::SaveModified() {
    Log("KAS120 S TzD SaveModified.", 3);
    if (m_pApp) m_pApp->LogTiming("S", "StoreDirList", 21);
    m_bModified = false;
    if (m_pApp) m_pApp->LogTiming("E", "StoreDirList", 21);
    Log("KAS120 E TzD SaveModified.", 3);
    return true;
}

// ---------------------------------------------------------------- lock

int CTzD::TzLock() {
    while (!m_mutex.Lock(kLockWaitMs)) {
        if (CTzLog* log = m_pApp ? m_pApp->GetLog() : nullptr) log->FlushTrace();
        while (TzMessageBox("KAS162 CTzD::TzLock Ignore Timeout.", MB_YESNO | MB_ICONQUESTION) == IDYES)
            std::this_thread::sleep_for(kIgnoredTimeoutPause);
    }
    ++m_nLockCount;  // counted under the lock: sessions lock the table side by side
    return 0;
}

void CTzD::TzUnLock() { m_mutex.Unlock(); }

// ---------------------------------------------------------------- lists

void CTzD::ClearLists() {
    m_subjects.clear();
    m_groups.clear();
    m_dirs.clear();
    m_activeDir = 0;
}

int CTzD::AddSubject(const CTzPath& path, uint8_t kind, int dirNumber) {
    const std::string subject = tz::Trimmed(path.m_subject);
    const std::string group = tz::Trimmed(path.m_group);
    if (dirNumber == 0 || subject.empty() || group.empty()) return 0;
    auto entry = std::make_unique<CTzSLE>();
    entry->m_nSID = static_cast<uint16_t>(m_subjects.size() + 1);
    entry->m_nDID = static_cast<uint16_t>(dirNumber);
    entry->m_nKind = kind;
    entry->m_strSubject = subject;
    entry->m_strGroup = group;
    // A table in subject order adds at the end: one compare instead of a search.
    const bool last = m_subjects.empty() || SubjectBefore(m_subjects.back(), subject);
    const auto it = last ? m_subjects.end() : std::lower_bound(m_subjects.begin(), m_subjects.end(), subject, SubjectBefore);
    if (it == m_subjects.end()) {
        m_subjects.push_back(std::move(entry));
        return 1;
    }
    if (TzKeyCompare((*it)->m_strSubject, subject) == 0) return (*it)->m_nDID == dirNumber ? 1 : 0;
    m_subjects.insert(it, std::move(entry));
    m_bModified = true;
    return 1;
}

void CTzD::AddGroup(const std::string& group) {
    if (group.empty()) return;
    // The lines of a group follow one another: most are its last one's.
    if (!m_groups.empty()) {
        const int last = TzKeyCompare(m_groups.back(), group);
        if (last == 0) return;
        if (last < 0) {
            m_groups.push_back(group);
            return;
        }
    }
    const auto it = std::lower_bound(m_groups.begin(), m_groups.end(), group,
                                     [](const std::string& held, const std::string& wanted) {
                                         return TzKeyCompare(held, wanted) < 0;
                                     });
    if (it != m_groups.end() && TzKeyCompare(*it, group) == 0) return;
    m_groups.insert(it, group);
}

// ---------------------------------------------------------------- loading

int CTzD::IsLoadSubjects() {
    const std::string value = m_pApp ? m_pApp->GetProfileString("StartUp", "LoadTzS", "TRUE") : "TRUE";
    m_bSubjectsNotLoaded = value == "FALSE";
    return m_bSubjectsNotLoaded ? 0 : 1;
}

int CTzD::LoadPathTable() {
    IsLoadSubjects();
    std::string u3Drive, u3Prefix;
    if (m_pApp) {
        m_pApp->GetU3Drive(u3Drive);
        m_pApp->GetU3Prefix(u3Prefix);
    }
    TzDLock lock(*this);
    ClearLists();
    const std::string file = (m_pApp ? m_pApp->GetTzBaseDir() : std::string()) + "TzB.PTH";
    TzFile input;
    std::string bytes;
    if (!input.Open(file, TzFile::modeRead) || !input.ReadAll(bytes)) {
        SetStatus("KAS101 No file " + file + ".", 10);
        return 0;
    }
    input.Close();
    const bool member = IsSystemMember();
    std::vector<std::string> lines;
    for (std::string line : tz::SplitTextLines(bytes)) {
        if (!line.empty() && line[0] == ';') continue;
        if (const auto cut = line.rfind('\\'); cut != std::string::npos) line.erase(cut + 1);
        lines.push_back(std::move(line));
    }
    // The folders are looked at side by side first; a portable device's
    // lines change their drive before the look, so they are looked at then.
    // Without subjects no line's folder is looked at.
    const bool lookFirst = u3Drive.empty() && !m_bSubjectsNotLoaded;
    const std::vector<char> present = lookFirst ? FoldersPresent(lines) : std::vector<char>();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto isFolder = [&](const std::string& line) { return present.empty() ? IsListedFolder(line) : present[i] != 0; };
        TakePathLine(std::move(lines[i]), u3Drive, u3Prefix, isFolder);
    }
    m_activeDir = m_dirs.empty() ? 0 : 1;
    m_bModified = false;
    if (member) {
        LoadGroupPaths();
        LoadSystemPaths();
    }
    SetStatus("KAS101 " + file + ": " + std::to_string(m_dirs.size()) + " directories read.", 3);
    LoadSubjects();
    ValidatePathTable();
    return 1;
}

void CTzD::TakePathLine(std::string line, const std::string& u3Drive, const std::string& u3Prefix,
                        const std::function<bool(const std::string&)>& isFolder) {
    if (line.empty()) return;
    CTzPath path;
    path.SetTzBPath(line);
    if (!IsSoundLine(path)) {
        Log(ExcludedText(line), 3);
        return;
    }
    if (!m_bSubjectsNotLoaded) {
        if (!u3Drive.empty() && tz::EqualNoCase(path.m_drive, "D:") && tz::EqualNoCase(path.m_prefix, "Prefix")) {
            path.m_drive = u3Drive;
            path.m_prefix = u3Prefix;
            line = path.BuildTzBPath();
        }
        const int accepted = AddSubject(path, TZD_KIND_PATH_TABLE, static_cast<int>(m_dirs.size()) + 1);
        AddGroup(tz::Trimmed(path.m_group));
        if (!accepted) return;
        if (path.IsComplete() && !isFolder(line)) path.MakeDirectories(line);
    }
    if (line.size() > 1) m_dirs.push_back(line);
}

void CTzD::TakeListedPath(CTzPath& path, uint8_t kind) {
    const std::string composed = path.BuildTzBPath();
    if (!m_bSubjectsNotLoaded) {
        const int accepted = AddSubject(path, kind, static_cast<int>(m_dirs.size()) + 1);
        AddGroup(tz::Trimmed(path.m_group));
        if (!accepted) return;
    }
    m_dirs.push_back(composed);
}

bool CTzD::LoadGroupPaths() {
    const std::string file = m_pApp->GetTzBaseDir() + "Grp.pth";
    const std::size_t before = m_dirs.size();
    const bool loaded = ForEachListLine(file, true, [this](const std::string& line) {
        if (IsCommentOrEmpty(line)) return true;
        CTzPath path;
        path.SetTzBPath(line);
        const std::string group = tz::Trimmed(path.m_group);
        if (!group.empty() && tz::IsPlainName(group) && tz::IsDrivePart(path.m_drive))
            LoadGroupPathFile(path.m_drive, group);
        else
            Log(ExcludedText(line), 3);
        return true;
    });
    if (!loaded) {
        SetStatus(NotLoadedText(file), 3);
        return false;
    }
    return m_dirs.size() > before;
}

bool CTzD::LoadGroupPathFile(const std::string& drive, const std::string& group) {
    const std::string file = drive + m_pApp->GetSysSubDir() + m_pApp->GetSystemID() + "\\" +
                             m_pApp->GetTzBaseID() + "\\" + group + ".pth";
    const std::size_t before = m_dirs.size();
    const bool loaded = ForEachListLine(file, true, [&](const std::string& line) {
        if (line.empty()) return false;
        CTzPath path;
        path.SetTzBPath(line);
        path.m_drive = drive;
        const std::string composed = path.BuildTzBPath();
        if (tz::EqualNoCase(tz::Trimmed(path.m_group), group) && path.IsComplete() && HasPlainParts(path)) {
            TakeListedPath(path, TZD_KIND_GROUP_PATH);
        } else {
            Log("KAI123 For Group: " + group + ".", 3);
            Log("KAI123 Invalid entry Excluded: " + composed + ".", 3);
        }
        return true;
    });
    if (!loaded) {
        Log(NotLoadedText(file), 3);
        return false;
    }
    return m_dirs.size() > before;
}

bool CTzD::LoadSystemPaths() {
    const std::string file = m_pApp->GetUserBaseDir() + "TzBSys.pth";
    const std::size_t before = m_dirs.size();
    const bool loaded = ForEachListLine(file, false, [this](const std::string& line) {
        if (IsCommentOrEmpty(line)) return true;
        CTzPath path;
        path.SetTzBPath(line);
        if (!path.IsComplete()) return false;
        if (!HasPlainParts(path)) {
            Log(ExcludedText(line), 3);
            return true;
        }
        path.m_drive = m_pApp->GetLibraryDrive();
        TakeListedPath(path, TZD_KIND_SYSTEM_PATH);
        return true;
    });
    if (!loaded) {
        Log(NotLoadedText(file), 3);
        return false;
    }
    return m_dirs.size() > before;
}

int CTzD::LoadSubjectList() {
    Log("KAS116 Start Loading Subject List", 4);
    m_bSubjectsNotLoaded = false;
    {
        TzDLock lock(*this);
        m_subjects.clear();
        m_groups.clear();
        RebuildSubjects();
    }
    LoadSubjects();
    Log("KAS116 Subject List Load is complete.", 4);
    return 1;
}

void CTzD::RebuildSubjects() {
    if (m_bSubjectsNotLoaded) return;
    TzDLock lock(*this);
    for (std::size_t i = 0; i < m_dirs.size(); ++i) {
        CTzPath path;
        path.SetTzBPath(m_dirs[i]);
        AddSubject(path, TZD_KIND_REBUILT, static_cast<int>(i + 1));
        AddGroup(tz::Trimmed(path.m_group));
    }
}

int CTzD::LoadSubjects() {
    if (!m_pApp) return 0;
    SubjectRecords records;
    records.Collect(m_pApp->GetTzBaseDir() + "TzBSub.acf", true);
    if (!m_pApp->GetUser() || IsSystemMember())
        records.Collect(m_pApp->GetUserBaseDir() + m_pApp->GetTzBaseID() + "\\TzBSub.acf", false);
    if (!records.Collected()) return 0;
    TzDLock lock(*this);
    for (const SubjectRecords::Share& share : records.Shares())
        if (CTzSLE* entry = FindSubject(share.subject))
            entry->m_nShareLevel = static_cast<int8_t>(static_cast<uint8_t>(share.level & 0xFF));
    return 1;
}

// ---------------------------------------------------------------- look-ups

int CTzD::GetDirCount() { return static_cast<int>(m_dirs.size()); }
int CTzD::GetSubjectCount() { return static_cast<int>(m_subjects.size()); }
int CTzD::GetGroupCount() { return static_cast<int>(m_groups.size()); }

CTzSLE* CTzD::FindSubject(const std::string& name) {
    const std::string wanted = tz::Trimmed(name);
    if (wanted.empty()) return nullptr;
    TzDLock lock(*this);
    const auto it = std::lower_bound(m_subjects.begin(), m_subjects.end(), wanted, SubjectBefore);
    return it != m_subjects.end() && tz::EqualNoCase((*it)->m_strSubject, wanted) ? it->get() : nullptr;
}

CTzSLE* CTzD::GetSubjectAt(int n) {
    TzDLock lock(*this);
    return n >= 1 && n <= GetSubjectCount() ? m_subjects[n - 1].get() : nullptr;
}

const std::string* CTzD::GetGroupAt(int n) {
    TzDLock lock(*this);
    return n >= 1 && n <= GetGroupCount() ? &m_groups[n - 1] : nullptr;
}

const std::string* CTzD::GetDirAt(int n) {
    TzDLock lock(*this);
    return n >= 1 && n <= GetDirCount() ? &m_dirs[n - 1] : nullptr;
}

int CTzD::FindDirIndex(const std::string& dir) {
    TzDLock lock(*this);
    for (std::size_t i = 0; i < m_dirs.size(); ++i)
        if (tz::EqualNoCase(m_dirs[i], dir)) return static_cast<int>(i + 1);
    return 0;
}

void CTzD::GetDirParts(uint16_t n, std::string& subject, std::string& group) {
    subject.clear();
    group.clear();
    const std::string* dir = GetDirAt(n);
    if (!dir) return;
    CTzPath path;
    path.SetTzBPath(*dir);
    subject = path.m_subject;
    group = path.m_group;
}

int CTzD::FindDirOfPath(CTzPath* path, const std::string& subject) {
    if (!path) return 0;
    TzDLock lock(*this);
    for (const std::string& dir : m_dirs) {
        path->SetFilePath(dir);
        path->ParseTzBPath();
        if (tz::EqualNoCase(path->m_subject, subject)) return 1;
    }
    return 0;
}

int CTzD::GetSubjectLevel(const std::string& subject, uint8_t& level) {
    TzDLock lock(*this);
    const CTzSLE* entry = FindSubject(subject);
    if (!entry) return 0;
    level = static_cast<uint8_t>(entry->m_nShareLevel);
    return 1;
}

void CTzD::GetGroupList(CTzNetMsg* msg) {
    if (!msg) return;
    TzDLock lock(*this);
    msg->m_List1 = m_groups;
}

void CTzD::FilterSubjects(CTzNetMsg* msg) {
    if (!msg) return;
    const std::string& filter = msg->m_strText;
    const uint32_t mask = (msg->m_nType >> 24) & 0xF;
    TzDLock lock(*this);
    for (const auto& entry : m_subjects) {
        const bool groupPasses = filter.empty() || tz::EqualNoCase(entry->m_strGroup, filter);
        const bool kindPasses = mask == 0 || (entry->m_nKind & mask) != 0;
        if (groupPasses && kindPasses) msg->m_List1.push_back(entry->m_strSubject);
    }
}

void CTzD::FillSubjectCombo(std::vector<std::string>* items, uint8_t kindMask) {
    if (!items || m_bSubjectsNotLoaded) return;
    TzDLock lock(*this);
    for (const auto& entry : m_subjects) {
        if ((entry->m_nKind & kindMask) == 0) continue;
        bool present = false;
        for (const std::string& item : *items) present = present || item == entry->m_strGroup;
        if (!present) items->push_back(entry->m_strGroup);
    }
}

// ---------------------------------------------------------------- files

bool CTzD::FileExists(const std::string& path) {
    m_probePath = path;
    ++m_nOpenCount;
    TzFile file;
    std::error_code error;
    return file.Open(path, TzFile::modeRead) && std::filesystem::is_regular_file(file.NativePath(), error);
}

const std::string* CTzD::DirAtLocked(int n) const {
    return n >= 1 && n <= static_cast<int>(m_dirs.size()) ? &m_dirs[n - 1] : nullptr;
}

const std::string* CTzD::ProbeDirectories(const std::string& fileName) {
    TzDLock lock(*this);
    return ProbeLocked(fileName);
}

const std::string* CTzD::ProbeLocked(const std::string& fileName) {
    if (m_activeDir == 0 || !tz::IsPlainName(fileName)) return nullptr;
    if (FileExists(m_dirs[m_activeDir - 1] + fileName)) return &m_dirs[m_activeDir - 1];
    for (std::size_t i = 0; i < m_dirs.size(); ++i) {
        if (FileExists(m_dirs[i] + fileName)) {
            m_activeDir = static_cast<int>(i + 1);
            return &m_dirs[i];
        }
    }
    return nullptr;
}

const std::string* CTzD::ResolveLocked(CTzF& files, CTzFLE& entry, const std::string& namedDir) {
    const std::string& name = entry.m_strName;
    const std::string* dir = nullptr;
    if (m_bValid) {
        CTzF::Position pos;
        const CTzFLE* known = files.FindByName(name, pos);
        if (known && known->m_nDID != 0 && (dir = DirAtLocked(known->m_nDID)) != nullptr) CopyIds(*known, entry);
    }
    if (dir) return dir;
    if (m_activeDir == 0) {
        SetStatus("KAX102 posActive==NULL for " + name + ".", 10);
    } else if ((dir = CheckKnownLocked(files, name, namedDir)) != nullptr || (dir = ProbeLocked(name)) != nullptr) {
        AddToFileTable(files, name, m_activeDir, entry);
    }
    return dir;
}

// A folder is taken only when it is in the list and the file is there, as a
// probe would find it; it becomes the active directory.
const std::string* CTzD::CheckKnownLocked(CTzF& files, const std::string& name, const std::string& namedDir) {
    if (!tz::IsPlainName(name)) return nullptr;
    auto take = [&](int number) -> const std::string* {
        const std::string* dir = DirAtLocked(number);
        if (!dir || !FileExists(*dir + name)) return nullptr;
        m_activeDir = number;
        return dir;
    };
    if (!namedDir.empty())
        for (std::size_t i = 0; i < m_dirs.size(); ++i)
            if (tz::EqualNoCase(m_dirs[i], namedDir)) {
                if (const std::string* dir = take(static_cast<int>(i + 1))) return dir;
                break;
            }
    // The active directory, as the probe begins; then the file table's
    // folder, though the table is not known to be valid.
    if (const std::string* dir = take(m_activeDir)) return dir;
    CTzF::Position pos;
    const CTzFLE* known = files.FindByName(name, pos);
    return known && known->m_nDID != 0 ? take(known->m_nDID) : nullptr;
}

const std::string* CTzD::ResolveFilePath(CTzFLE* entry) {
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!files || !entry) return nullptr;
    const std::string* dir = nullptr;
    {
        TzDLock lock(*this);
        TzFLock fileLock(*files);
        dir = ResolveLocked(*files, *entry);
    }
    if (!dir) Log("KAX504 Directory Name NF for " + entry->m_strName + ".", 13);
    return dir;
}

// A name that gives its folder is looked for there first when the file
// table cannot tell (see ResolveLocked): no probe of every directory.
const std::string* CTzD::FindTopicDir(const std::string& name) {
    CTzPath path;
    path.SetTzBPath(name);
    CTzFLE entry;
    entry.m_strName = path.m_fileName;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!files) return nullptr;
    const std::string* dir = nullptr;
    {
        TzDLock lock(*this);
        TzFLock fileLock(*files);
        dir = ResolveLocked(*files, entry, path.m_directory);
    }
    if (!dir) Log("KAX504 Directory Name NF for " + entry.m_strName + ".", 13);
    return dir;
}

std::optional<TzTopicLocation> CTzD::LocateTopic(const std::string& topic) {
    CTzPath path;
    path.SetTzBPath(topic);
    CTzFLE entry;
    entry.m_strName = path.m_fileName;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!files || !tz::IsPlainName(entry.m_strName)) return std::nullopt;
    std::optional<TzTopicLocation> where;
    {
        TzDLock lock(*this);
        TzFLock fileLock(*files);
        if (const std::string* dir = ResolveLocked(*files, entry, path.m_directory))
            where = TzTopicLocation{entry.m_nDID, entry.m_nFID, *dir + entry.m_strName};
    }
    if (!where) Log("KAX504 Directory Name NF for " + entry.m_strName + ".", 13);
    return where;
}

// ---------------------------------------------------------------- backup and validity

std::string CTzD::DirListText() const {
    CTzString text;
    for (const std::string& dir : m_dirs) text.AppendLine(dir);
    return text.GetText();
}

int CTzD::SavePathTable() {
    if (!m_pApp) return 0;
    const std::string file = m_pApp->GetTzBaseDir() + "TzBBkp.pth";
    TzDLock lock(*this);
    CTzDBFile backup;
    backup.SetText(DirListText());
    if (!backup.SaveTzStr(file)) {
        SetStatus("KAI128 " + file + " did not store.", 2);
        return 0;
    }
    SetStatus("KAS128 Path Table was Saved.", 0);
    return 1;
}

int CTzD::ValidatePathTable() {
    if (!m_pApp) return 0;
    TzDLock lock(*this);
    CTzDBFile backup;
    backup.LoadTzStr(m_pApp->GetTzBaseDir() + "TzBBkp.pth", true);
    m_bValid = tz::EqualNoCase(DirListText(), backup.GetText());
    if (!m_bValid && m_pTzBMgr) m_pTzBMgr->SetFlags(0, TZB_STRUCTURE_MODIFIED);
    SetStatus(std::string("KAS126 Path Table ") + (m_bValid ? "is" : "is NOT") + " Valid.", 0);
    return m_bValid ? 1 : 0;
}

void CTzD::SetPathTableValid(bool valid) { m_bValid = valid; }
int CTzD::IsPathTableValid() { return m_bValid ? 1 : 0; }

// ---------------------------------------------------------------- reports

int CTzD::GetStatusText(std::string& out) {
    if (m_dirs.empty()) {
        out = "KAS134 Path Table is empty.\n";
        return 1;
    }
    out = "KAS134 Path Table has " + std::to_string(m_dirs.size()) + " entries.\n";
    out += std::string("KAS134 Path Table is ") + (m_bModified ? "modified" : "NOT modified") + ".\n";
    return 1;
}

int CTzD::ShowShareLevelReport(std::string& out) {
    const std::string exempt = ShareExemptGroup();
    int count = 0;
    {
        TzDLock lock(*this);
        for (const auto& entry : m_subjects)
            if ((entry->m_nKind & kKindNoShareCheck) == 0 && entry->m_nShareLevel == 0 &&
                !tz::EqualNoCase(entry->m_strGroup, exempt))
                ++count;
    }
    out = "KAS133 There are " + std::to_string(count) + " active Subjects with no default Share Level.\n";
    if (count >= 1) {
        out += "\tAll Topics in these Subjects need to be checked for Share Level, \n";
        out += "\tor use the Subject Wizard to set the default Share Level for all \n";
        out += "\tSubjects. \n";
    }
    out += "NOTE: Show Index may be used to review Share Levels. \n";
    out += "NOTE: HLS Subjects should retain a SL = 0. \n";
    return 1;
}

// ---------------------------------------------------------------- the user's topic

int CTzD::AddUserTopic(std::string& name) {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (!user || !m_pApp->IsOpt(TZOPT_ADD_USER_SELF)) return 0;
    const std::string id = user->GetUserID();
    if (id.empty()) return 0;
    name = id + ".top";
    if (FindTopicDir(name)) return 1;
    if (GetDirCount() > 0) return 0;
    // A knowledge base without folders starts on the user's own topic.
    if (auto* main = dynamic_cast<CTzMainApp*>(m_pApp)) main->SetFirstPage(name);
    CTzNetMsg msg;
    msg.m_nType = 8;
    msg.m_List1 = {id, user->GetName()};
    return m_pApp->CallDll("TzBDLL02", "AddUserSelf", &msg) == 3 ? 1 : 0;
}
