#include "tz/kb/TzPList.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TopicLineSplit.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzTableSupport.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzEntries.h"
#include "tz/core/TzF.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/core/TzPrgDlg.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_SERIAL(CTzPList, CTzEList, 1)

namespace {

constexpr const char* kFileName = "TzB.PL1";
constexpr uint32_t kOptionOne = 0x1;
constexpr uint8_t kEntryFlag = 1;
// The support option that logs the time of each topic file read.
constexpr uint32_t kSupTopicFileTiming = 0x10;

// Whether an entry of a report passes the request's filter.
bool PassesFilter(uint32_t kind, const std::vector<std::string>& values, const std::string& fileName,
                  const std::string& subject, const std::string& group) {
    auto value = [&values](size_t i) { return i < values.size() ? values[i] : std::string(); };
    switch (kind) {
        case TZP_FILTER_ALL: return true;
        case TZP_FILTER_GROUP: return tz::EqualNoCaseToNul(group, value(0));
        case TZP_FILTER_SUBJECT: return tz::EqualNoCaseToNul(subject, value(1));
        case TZP_FILTER_TOPIC: return tz::EqualNoCaseToNul(fileName, value(2));
        default: return false;
    }
}

}  // namespace

using tztable::Format;
using tztable::Held;

// A topic file of the build: its id, name and folder, and the keys of its
// nodes once scanned.
struct CTzPList::Topic {
    uint16_t id;
    std::string name;
    std::string folder;
    std::vector<std::string> keys;
};

CTzPList::CTzPList() : m_pApp(TzGetApp()), m_pTzBMgr(nullptr) {
    if (m_pApp) m_pTzBMgr = dynamic_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr"));
    SetOptions(0, kOptionOne);
    LoadFile();
}

CTzPList::~CTzPList() {
    if (!m_pApp || !m_pApp->IsU3Device()) SaveModified();
    Log(Format("KPS999 TzP Released: Lock Count = %d.", int(m_nLockCount)), 20);
}

void CTzPList::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

std::string CTzPList::FilePath() const {
    const std::string folder = m_pApp ? m_pApp->GetTzBaseDir() : std::string();
    return folder.empty() ? std::string() : folder + kFileName;
}

// ---------------------------------------------------------------- the file

void CTzPList::Serialize(CArchive& ar) {
    Log("KPS123 Start CTzPList::Serialize.", 57);
    CTzEList::Serialize(ar);
    if (ar.IsStoring())
        ar.WriteString(m_strBuilt);
    else
        m_strBuilt = ar.ReadString();
    Log(Format(ar.IsStoring() ? "KPS103 TzP: %d Pointers stored." : "KPS103 TzP: %d Pointers loaded.",
               int(GetCount())),
        3);
}

void CTzPList::ClearQuietly() {
    m_bQuiet = true;
    RemoveAll();
    m_bQuiet = false;
    m_bModified = false;
}

bool CTzPList::LoadFile() {
    const std::string path = FilePath();
    if (path.empty()) return false;
    std::string bytes;
    if (!tztable::ReadWhole(path, bytes) || bytes.empty()) return false;
    SetAllowDuplicates(true);
    std::string damage;
    if (tztable::LoadArchive(std::move(bytes), [this](CArchive& ar) { Serialize(ar); }, &damage)) return true;
    // What was read before the damage is no list to trust.
    ClearQuietly();
    m_strBuilt.clear();
    Log(Format("KPE103 TzP: %s is damaged, no pointers loaded: %s.", path.c_str(), damage.c_str()), 2);
    return false;
}

bool CTzPList::SaveModified() {
    if (!IsModified()) return true;
    Log("KPS124 Start CTzPList SaveModified.", 3);
    if (m_pApp) m_pApp->LogTiming("S", "StorePtrList", 31);
    const std::string path = FilePath();
    const bool saved =
        !path.empty() && tztable::StoreArchive(path, [this](CArchive& ar) { Serialize(ar); }, nullptr);
    if (saved) SetModified(false);
    if (m_pApp) m_pApp->LogTiming("E", "StorePtrList", 31);
    Log("KPS124 End CTzPList SaveModified.", 3);
    return saved;
}

void CTzPList::SetModified(bool modified) {
    CTzEList::SetModified(modified);
    if (modified && !m_bQuiet && m_pTzBMgr) m_pTzBMgr->SetFlagOnce(TZB_TABLES_CHANGED);
}

bool CTzPList::GetListStatus(std::string& text) const {
    if (GetCount() == 0) {
        text += "KPS121 Pointer List is empty.\n";
    } else {
        text += Format("KPS121 Pointer List has %d entries.\n", int(GetCount()));
        text += "KPS121 Pointer List was built " + m_strBuilt + ".\n";
    }
    text += std::string("KPS121 Pointer List is ") + (IsModified() ? "modified" : "NOT modified") + ".\n";
    return true;
}

// ---------------------------------------------------------------- lock

void CTzPList::TzUnLock() { m_mutex.Unlock(); }

int CTzPList::TzLock() {
    const int result = tztable::LockWithQuestion(m_mutex, m_pApp, "KPS162 CTzP::TzLock Ignore Timeout.");
    ++m_nLockCount;  // counted under the lock: sessions lock the list side by side
    return result;
}

bool CTzPList::AddItemLocked(const std::string& key, uint32_t value, uint8_t flag) {
    Held<CTzPList> own(this);
    return AddKeyValue(key, value, flag);
}

// ---------------------------------------------------------------- build

// Every file of the file table with the folder the path table finds for it,
// in the table's order; files without a folder, and files whose name is not
// a plain name (logged), are left out. Asked before
// the list's lock is taken: the path and file tables come first in the lock
// order, and finding a folder takes both locks.
std::vector<CTzPList::Topic> CTzPList::ListTopics() const {
    CTzF* files = m_pApp->GetFileTable();
    CTzD* paths = m_pApp->GetPathTable();
    std::vector<Topic> topics;
    {
        Held<CTzF> held(files);
        CTzF::Position pos;
        for (int n = files->GetCount(); n > 0; --n) {
            const CTzFLE* entry = files->GetNext(pos);
            if (!entry) break;
            topics.push_back({entry->m_nFID, entry->m_strName, {}, {}});
        }
    }
    std::vector<Topic> found;
    for (Topic& topic : topics) {
        if (!tz::IsPlainName(topic.name)) {
            Log(Format("KPW120 TzP: file %d is not a plain file name, not read.", int(topic.id)), 2);
            continue;
        }
        const std::string* dir = paths->FindTopicDir(topic.name);
        if (!dir) continue;
        topic.folder = *dir;
        found.push_back(std::move(topic));
    }
    return found;
}

namespace {

// Where a statement's argument starts, as the topic reader takes it.
size_t ArgumentAt(tz::TopicStmt stmt) {
    for (const tz::TopicKeyword& k : tz::TopicKeywords())
        if (k.stmt == stmt) return k.offset;
    return 0;
}

// tz::StartsWithNoCase for a keyword of lower-case letters and signs: compared in
// ASCII, and case-blind only where a byte outside ASCII leaves it open.
template <size_t N>
bool StartsKeyword(std::string_view line, const char (&keyword)[N]) {
    const int ascii =
        tz::detail::StartsWithAscii(reinterpret_cast<const unsigned char*>(line.data()), line.size(), keyword);
    return ascii == 1 || (ascii < 0 && tz::StartsWithNoCase(line, keyword));
}

// The text from `from` up to the first ")" at or after it; false without one.
bool NameUpToParen(std::string_view line, size_t from, std::string_view& name) {
    if (line.size() < from) return false;
    const size_t close = line.find(')', from);
    if (close == std::string_view::npos) return false;
    name = line.substr(from, close - from);
    return true;
}

// The lines of the topic text that can matter to the node walk, as the
// record reader walks them (the line rule of tz/kb/TzLineRule.h: a line ends
// at CR LF, a lone CR or a lone LF), without white space at either end: those
// that start with ";s", ";f" or ";e" (either case, or a byte outside ASCII
// after the ';') once trimmed. Every other line leaves the walk as it is, so
// only the ';' bytes are looked at: one that only white space separates from
// the start of its line begins such a line. Views into the text; no line is
// copied.
class StatementLines {
public:
    explicit StatementLines(std::string_view text) : m_text(text) {}
    bool Next(std::string_view& line) {
        const char* const data = m_text.data();
        const size_t size = m_text.size();
        while (m_at < size) {
            const void* found = std::memchr(data + m_at, ';', size - m_at);
            if (!found) break;
            const size_t semicolon = static_cast<size_t>(static_cast<const char*>(found) - data);
            m_at = semicolon + 1;
            size_t before = semicolon;
            while (before > 0 && IsInnerWhite(data[before - 1])) --before;
            if (before > 0 && data[before - 1] != '\r' && data[before - 1] != '\n') continue;
            if (semicolon + 1 < size && !MayBeWalkStatement(static_cast<unsigned char>(data[semicolon + 1])))
                continue;
            size_t end = LineEnd(data, semicolon + 1, size);
            m_at = end;
            while (IsInnerWhite(data[end - 1])) --end;  // stops at the ';'
            line = m_text.substr(semicolon, end - semicolon);
            return true;
        }
        m_at = size;
        return false;
    }

private:
    // The second byte of ";start(", ";file()" or ";end(" in either case, or
    // one outside ASCII, which only the case-blind compare can judge.
    static bool MayBeWalkStatement(unsigned char c) {
        const unsigned char folded = c | 0x20;
        return c >= 0x80 || folded == 's' || folded == 'f' || folded == 'e';
    }
    // The first CR or LF from `from` on, else size.
    static size_t LineEnd(const char* data, size_t from, size_t size) {
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (; from + 16 <= size; from += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
            const auto ends = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
            if (ends != 0) return from + static_cast<size_t>(__builtin_ctz(ends));
        }
#endif
        while (from < size && data[from] != '\r' && data[from] != '\n') ++from;
        return from;
    }
    // White space that can stand within a line (CR and LF end it).
    static bool IsInnerWhite(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
    std::string_view m_text;
    size_t m_at = 0;
};

}  // namespace

// The node walk of CTzKBFile (BeginNode, ReadPointer, IsNodeEnd) over views
// of the text: a node's first file pointer gives the key (its node, else the
// node's own name) once the node ends with its own name.
void CTzPList::KeyScan::Line(std::string_view line) {
    static const size_t kStartArg = ArgumentAt(tz::TopicStmt::Start);
    static const size_t kFileArg = ArgumentAt(tz::TopicStmt::File);
    static const size_t kEndArg = ArgumentAt(tz::TopicStmt::End);
    // Only ";start(", ";file()" and ";end(" do anything: an ASCII second
    // byte rules out the others at once.
    if (line.size() >= 2 && static_cast<unsigned char>(line[1]) < 0x80) {
        const char second = static_cast<char>(line[1] | 0x20);
        if (second != 's' && second != 'f' && second != 'e') return;
    }
    if (StartsKeyword(line, ";start(")) {
        if (!m_inNode && NameUpToParen(line, kStartArg, m_nodeName)) {
            m_inNode = true;
            m_pointerTaken = false;
            m_pointerNode = {};
        }
    } else if (!m_inNode || line.empty() || line.front() != ';') {
        return;
    } else if (StartsKeyword(line, ";file()")) {
        if (m_pointerTaken || line.size() <= kFileArg) return;
        const std::string_view pointer = line.substr(kFileArg);
        const size_t blank = pointer.find(' ');
        m_pointerNode = blank == std::string_view::npos ? std::string_view() : pointer.substr(blank + 1);
        m_pointerTaken = true;
    } else if (StartsKeyword(line, ";end(")) {
        std::string_view name;
        if (!NameUpToParen(line, kEndArg, name) || name.size() != m_nodeName.size() ||
            strncasecmp(name.data(), m_nodeName.data(), name.size()) != 0)
            return;
        m_inNode = false;
        if (m_pointerTaken) m_keys.emplace_back(m_pointerNode.empty() ? m_nodeName : m_pointerNode);
    }
}

void CTzPList::ScanText(std::string_view text, std::vector<std::string>& keys) {
    KeyScan scan(keys);
    StatementLines lines(text);
    std::string_view line;
    while (lines.Next(line)) scan.Line(line);
}

// The topics are read by name in their folder's descriptor, and their keys
// kept by topic, so that they go into the list in the topics' order. Without
// a progress dialog they are read folder by folder, each folder opened once;
// with one they are read in the topics' order, which the dialog shows.
void CTzPList::ScanTopics(std::vector<Topic>& topics, CTzPrgDlg* progress) {
    std::vector<size_t> order;
    order.reserve(topics.size());
    if (progress) {
        for (size_t index = 0; index < topics.size(); ++index) order.push_back(index);
    } else {
        std::unordered_map<std::string_view, std::vector<size_t>> byFolder;
        std::vector<std::string_view> folders;  // in the order first met
        for (size_t index = 0; index < topics.size(); ++index) {
            auto [at, added] = byFolder.try_emplace(topics[index].folder);
            if (added) folders.push_back(at->first);
            at->second.push_back(index);
        }
        for (const std::string_view folder : folders)
            for (const size_t index : byFolder[folder]) order.push_back(index);
    }
    const bool timing = TzIsSupOpt(kSupTopicFileTiming);
    CTzApp* app = timing ? TzGetApp() : nullptr;
    TzFolderFiles folder;
    const std::string* opened = nullptr;
    std::string text;
    for (const size_t index : order) {
        Topic& topic = topics[index];
        if (!opened || *opened != topic.folder) {
            folder.Open(topic.folder);
            opened = &topic.folder;
        }
        if (app) app->LogTiming("S", "TzKBFile", 43);
        if (folder.IsOpen() && folder.ReadAll(topic.name, text) && !text.empty()) {
            if (progress) progress->SetProgressText(topic.name);
            ScanText(text, topic.keys);
        }
        if (app) app->LogTiming("E", "TzKBFile", 43);
    }
}

bool CTzPList::BuildList(bool interactive) {
    if (m_pApp && m_pApp->IsOpt(TZOPT_PRODUCTION)) Log("KPS120 start TzPList::BuildList.", 1);
    if (!m_pApp || !m_pTzBMgr) return false;
    CTzD* paths = m_pApp->GetPathTable();
    CTzF* files = m_pApp->GetFileTable();
    if (!paths || !files || files->GetCount() == 0) return false;
    if (interactive &&
        TzMessageBox("KPS120 Starting to read all files: ENTER to Continue", MB_OKCANCEL, "Build Pointer List") != IDOK)
        return false;

    CTzPrgDlg* progress = nullptr;
    {
        Held<CTzBSelf> state(m_pTzBMgr);
        std::vector<Topic> topics = ListTopics();
        Held<CTzPList> own(this);
        if (interactive) {
            progress = dynamic_cast<CTzPrgDlg*>(m_pApp->GetComponent("TzPrgDlg"));
            if (progress) progress->SetProgressText("Build Pointer List");
        }
        RemoveAll();
        SetAllowDuplicates(true);
        ScanTopics(topics, progress);
        for (const Topic& topic : topics)
            for (const std::string& key : topic.keys) AddKeyValue(key, topic.id, kEntryFlag);
        SetModified(true);
    }
    m_pApp->GetDateTimeText(m_strBuilt);
    if (progress) progress->SetProgressText("");

    const std::string done = Format("KPS120 TzP build complete with %d valid entries.", int(GetCount()));
    if (interactive) TzMessageBox(done, MB_ICONINFORMATION);
    Log(done, 3);
    return true;
}

// ---------------------------------------------------------------- report

// The report lists, for the entries whose key contains the request's text
// (lower case; empty matches all), one line per entry:
//   "%5d %3d %c %4d %-12s %-8s %-8s %s"
// file id, key length, '8', file id, file name, subject, group, key. Entries
// whose file id is not in the file table are passed over. Every entry met
// counts its topic, subject and group; the filter kind then decides which
// lines are kept (1 all; 2, 3, 4 the group, subject or topic equal to the
// first, second or third text of the second list, without regard to case;
// any other kind none), and so does the subject's share level: a known
// subject with a level that is not 0 but below the request's minimum (bits
// 16 to 23) is left out. At most TZP_REPORT_MAX_LINES lines.
bool CTzPList::GetPointerList(CTzNetMsg* msg, CTzStatPak* counters) {
    if (!msg) return false;
    msg->m_List1.clear();
    if (!(msg->m_nType & NETMSG_EXTENDED) || !m_pApp) return false;
    CTzD* paths = m_pApp->GetPathTable();
    CTzF* files = m_pApp->GetFileTable();
    if (!paths || !files) return false;

    const std::string search = tz::Lowered(msg->m_strText);
    const int minLevel = int((msg->m_nType >> 16) & 0xFF);
    const uint32_t filter = (msg->m_nType >> 24) & 0xF;
    CTzStatPak topics, subjects, groups;
    const bool timing = m_pApp->IsOpt(TZOPT_TEST);
    if (timing) m_pApp->LogTiming("S", "TzP_GetPointerList", 20);
    {
        Held<CTzD> pathLock(paths);
        Held<CTzF> fileLock(files);
        Held<CTzPList> own(this);
        Position pos;
        for (size_t n = GetCount(); n > 0 && msg->m_List1.size() < TZP_REPORT_MAX_LINES; --n) {
            const CTzItem* item = GetNext(pos);
            if (!search.empty() && tz::Lowered(item->m_strKey).find(search) == std::string::npos) continue;
            const CTzFLE* file = files->FindById(uint16_t(item->m_nValue));
            if (!file) continue;
            const std::string name = file->m_strName;
            std::string subject, group;
            paths->GetDirParts(files->GetDirId(name), subject, group);
            topics.AddKey(name);
            subjects.AddKey(subject);
            groups.AddKey(group);
            const int id = int(item->m_nValue);
            std::string line = Format("%5d %3d %c %4d %-12s %-8s %-8s %s", id, int(item->m_strKey.size()), '8', id,
                                      name.c_str(), subject.c_str(), group.c_str(), item->m_strKey.c_str());
            if (!PassesFilter(filter, msg->m_List2, name, subject, group)) continue;
            if (const CTzSLE* known = paths->FindSubject(subject);
                known && known->m_nShareLevel != 0 && known->m_nShareLevel < minLevel)
                continue;
            msg->m_List1.push_back(std::move(line));
        }
    }
    if (timing) m_pApp->LogTiming("E", "TzP_GetPointerList", 20);
    if (counters) {
        counters->AddCount("Topics", uint32_t(topics.GetCount()));
        counters->AddCount("Subjects", uint32_t(subjects.GetCount()));
        counters->AddCount("Groups", uint32_t(groups.GetCount()));
    }
    return true;
}
