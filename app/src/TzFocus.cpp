#include "tz/core/TzFocus.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"
#include "tz/kb/TzEList.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPath.h"
#include "tz/core/TzProj.h"
#include "tz/kb/TzSDoc.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Archive.h"
#include "tz/platform/Clock.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"
#include "tz/kb/TzTableSupport.h"

TZ_IMPLEMENT_SERIAL(CTzFE, CObject, 1)
TZ_IMPLEMENT_SERIAL(CTzFocus, CObject, 1)
TZ_IMPLEMENT_COMPONENT(CTzFocus)

namespace {

constexpr const char* kWorkArea = "WorkArea.htx";
constexpr const char* kFocusNode = "Current Focus";
constexpr int kShownEntries = 14;
constexpr int kExportedEntries = 999;
constexpr std::size_t kAnalyzedEntries = 40;
constexpr int kExportSlots = 9;

// The piece [pos, pos + n) of text; empty or shorter at its end.
std::string Piece(const std::string& text, std::size_t pos, std::size_t n = std::string::npos) {
    return pos < text.size() ? text.substr(pos, n) : std::string();
}

// "%w.ws": at most width characters, blanks in front up to width.
std::string RightAligned(const std::string& text, std::size_t width) {
    std::string cut = text.substr(0, width);
    return std::string(width - cut.size(), ' ') + cut;
}

// "%-w.ws": at most width characters, blanks behind up to width.
std::string LeftAligned(const std::string& text, std::size_t width) {
    std::string cut = text.substr(0, width);
    return cut + std::string(width - cut.size(), ' ');
}

// "%.3d".
std::string Count3(uint32_t count) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.3d", static_cast<int>(count));
    return buf;
}

std::string TitleOf(const std::string& fileName) { return CTzPath().ExtractTitle(fileName); }

// A listing line with the key it is sorted by.
struct Line {
    std::string text;
    std::string title8;  // the padded title in the line
    std::string key;     // the entry's key text
};

// Lines in ascending order of their first three characters (the count),
// equal ones in list order.
void SortByCount(std::vector<Line>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return strncasecmp(a.text.c_str(), b.text.c_str(), 3) < 0;
    });
}

std::string Joined(const std::vector<Line>& lines, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < lines.size(); ++i) out += lines[i].text;
    return out;
}

std::string EntriesLine(const char* code, std::size_t count) {
    return std::string(code) + " " + std::to_string(count) + " entries in Focus List\r\n";
}

}  // namespace

// ---------------------------------------------------------------------------
// Entries

void CTzFE::SerializeEntry(CArchive& ar, uint32_t formatFlags) {
    const bool plain = formatFlags == TZFOCUS_CURRENT_FORMAT;
    const bool composed = (formatFlags & TZFOCUS_COMPOSED) != 0;
    if (!plain && !composed) return;
    if (ar.IsStoring()) {
        ar << m_nCount << static_cast<uint8_t>(m_cFlag);
        if (plain) ar << m_strFirst;
        ar << m_strSecond;
    } else {
        uint8_t flag = 0;
        ar >> m_nCount >> flag;
        m_cFlag = static_cast<char>(flag);
        if (plain) ar >> m_strFirst;
        ar >> m_strSecond;
    }
}

// ---------------------------------------------------------------------------
// Life

CTzFocus::CTzFocus() : m_pApp(TzGetApp()) {
    LoadFocus();
    Lock lock(m_mutex);
    if (m_entries.empty() && m_pApp) m_pApp->GetDateTimeText(m_resetTime);
}

CTzFocus::~CTzFocus() {
    // The user that owns this list may be going away right now: write to the
    // file the list came from instead of asking for the user again.
    Lock lock(m_mutex);
    if (m_modified && m_pApp && !m_pApp->IsU3Device() && !m_filePath.empty()) WriteFocusFile(m_filePath);
    m_entries.clear();
}

void CTzFocus::InitFocus() {
    m_modified = false;
    m_scope = 1;
    m_security = 1;
    m_flags = 0;
    RemoveAll();
}

void CTzFocus::RemoveAll() {
    Lock lock(m_mutex);
    m_entries.clear();
}

bool CTzFocus::IsModified() const {
    Lock lock(m_mutex);
    return m_modified;
}

uint32_t CTzFocus::GetFormatFlags() const {
    Lock lock(m_mutex);
    return m_flags;
}

std::string CTzFocus::GetResetTime() const {
    Lock lock(m_mutex);
    return m_resetTime;
}

std::string CTzFocus::GetMessage() const {
    Lock lock(m_mutex);
    return m_message;
}

const CTzFE* CTzFocus::GetEntry(std::size_t index) const {
    Lock lock(m_mutex);
    return index < m_entries.size() ? m_entries[index].get() : nullptr;
}

void CTzFocus::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

std::string CTzFocus::UserFolder(const CTzUser& user) const {
    const std::string& id = user.GetUserID();
    if (!tz::IsPlainName(id)) {
        Log("OCE122 User TzFocus has no folder: the user id is not a plain name.", 2);
        return {};
    }
    return (m_pApp ? m_pApp->GetTzBaseDir() : std::string()) + "USR\\" + id + "\\";
}

std::string CTzFocus::FocusFilePath(CTzUser& user) const {
    const std::string folder = UserFolder(user);
    return folder.empty() ? std::string() : folder + "Focus.bin";
}

// ---------------------------------------------------------------------------
// The file

void CTzFocus::Serialize(CArchive& ar) {
    Lock lock(m_mutex);
    if (ar.IsStoring()) {
        m_flags |= TZFOCUS_CURRENT_FORMAT;
        ar << uint8_t{0} << m_flags << m_scope << m_security << m_resetTime;
        ar << static_cast<uint32_t>(m_entries.size());
        for (const auto& entry : m_entries) entry->SerializeEntry(ar, m_flags);
        m_modified = false;
        return;
    }
    m_modified = false;
    ar >> m_scope;
    if (m_scope != 0) {  // the earlier format: scope byte and security value
        ar >> m_security;
        return;
    }
    ar >> m_flags;
    if (!(m_flags & TZFOCUS_CURRENT_FORMAT)) return;
    uint32_t count = 0;
    ar >> m_scope >> m_security >> m_resetTime >> count;
    if (count != 0 && m_flags != TZFOCUS_CURRENT_FORMAT && !(m_flags & TZFOCUS_COMPOSED))
        throw CArchiveException(CArchiveException::generic, "focus entries in an unknown form");
    for (uint32_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<CTzFE>();
        entry->SerializeEntry(ar, m_flags);
        m_entries.push_back(std::move(entry));
    }
}

bool CTzFocus::LoadFocus() {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (!user) return false;
    Lock lock(m_mutex);
    m_filePath = FocusFilePath(*user);
    if (m_filePath.empty()) return false;
    TzFile file;
    std::string bytes;
    if (!file.Open(m_filePath, TzFile::modeRead) || !file.ReadAll(bytes) || bytes.empty()) return false;
    file.Close();
    TzMemoryStream stream(std::move(bytes));
    try {
        RemoveAll();
        CArchive ar(stream, CArchive::load);
        Serialize(ar);
    } catch (const CArchiveException& e) {
        InitFocus();
        m_message = "OCE121 User TzFocus " + m_filePath + " is damaged: " + e.what() + ".";
        Log(m_message, 2);
        return false;
    }
    Log("OCS121 User TzFocus loaded.", 25);
    return true;
}

bool CTzFocus::StoreFocus() {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (!user) return false;
    Lock lock(m_mutex);
    m_filePath = FocusFilePath(*user);
    return !m_filePath.empty() && WriteFocusFile(m_filePath);
}

// The whole file is replaced at once, so a failed store leaves the old one.
bool CTzFocus::WriteFocusFile(const std::string& path) {
    Lock lock(m_mutex);
    CTzPath().MakeDirectories(path);
    std::string error;
    if (!tztable::StoreArchive(path, [this](CArchive& ar) { Serialize(ar); }, &error)) {
        m_modified = true;  // still to be written
        Log("OCE120 User TzFocus not stored: " + error + ".", 2);
        return false;
    }
    Log("OCS120 User TzFocus Stored.", 25);
    return true;
}

// ---------------------------------------------------------------------------
// Settings of the locate dialog

void CTzFocus::SetFocusValue(uint32_t value) {
    Lock lock(m_mutex);
    if (value == m_security) return;
    m_security = value;
    m_modified = true;
}

void CTzFocus::SetFocusByte(uint8_t scope) {
    Lock lock(m_mutex);
    if (scope == m_scope) return;
    m_scope = scope;
    m_modified = true;
}

uint32_t CTzFocus::GetFocusValue() const {
    Lock lock(m_mutex);
    return m_security;
}

uint8_t CTzFocus::GetFocusByte() const {
    Lock lock(m_mutex);
    return m_scope;
}

// ---------------------------------------------------------------------------
// Hits

std::string CTzFocus::ComposedKey(const std::string& focusText, const std::string& fileName) const {
    std::string code1, code2;
    if (CTzProj* proj = m_pApp ? m_pApp->GetProj() : nullptr) {
        proj->GetCode1(code1);
        proj->GetCode2(code2);
    }
    return RightAligned(code1, 2) + " " + RightAligned(code2, 2) + " [" + RightAligned(fileName, 12) + "] " +
           focusText;
}

bool CTzFocus::AddEntry(const std::string& focusText, const std::string& fileName, char flag) {
    auto entry = std::make_unique<CTzFE>(1, flag, fileName, focusText);
    Lock lock(m_mutex);
    if (m_flags & TZFOCUS_COMPOSED) {
        entry->m_strSecond = ComposedKey(focusText, fileName);
        entry->m_strFirst.clear();
    }
    m_modified = true;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        const int order = TzKeyCompare((*it)->m_strSecond, entry->m_strSecond);
        if (order == 0) {
            ++(*it)->m_nCount;
            return true;
        }
        if (order > 0) {
            m_entries.insert(it, std::move(entry));
            return true;
        }
    }
    m_entries.push_back(std::move(entry));
    return true;
}

const std::string* CTzFocus::GetEntryText(std::optional<std::size_t> index) const {
    const std::size_t i = index.value_or(0);
    Lock lock(m_mutex);
    return i < m_entries.size() ? &m_entries[i]->m_strSecond : nullptr;
}

int CTzFocus::GetCount() const {
    Lock lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

// ---------------------------------------------------------------------------
// Listings

void CTzFocus::ListEntries(std::string& out, int lines) const {
    Lock lock(m_mutex);
    ListEntriesLocked(out, lines);
}

void CTzFocus::ListEntriesLocked(std::string& out, int lines) const {
    std::vector<Line> listed;
    listed.reserve(m_entries.size());
    const bool composed = (m_flags & TZFOCUS_COMPOSED) != 0;
    for (const auto& e : m_entries) {
        const std::string& key = e->m_strSecond;
        if (composed) {
            const std::string title = LeftAligned(TitleOf(tz::TrimmedLeft(Piece(key, 7, 12), " ")), 8);
            listed.push_back({Count3(e->m_nCount) + " " + RightAligned(Piece(key, 0, 2), 2) + " " +
                                  RightAligned(Piece(key, 3, 2), 2) + " [" + title + "]\t" + Piece(key, 21) + "\r\n",
                              title, key});
        } else {
            const std::string title = LeftAligned(TitleOf(e->m_strFirst), 8);
            listed.push_back({Count3(e->m_nCount) + " [" + title + "]\t" + key + "\r\n", title, key});
        }
    }
    SortByCount(listed);
    const std::size_t wanted = lines > 0 ? static_cast<std::size_t>(lines) : 0;
    out = Joined(listed, listed.size() > wanted ? listed.size() - wanted : 0);
    out += EntriesLine("OCS124", m_entries.size());
}

void CTzFocus::ShowFocusList() {
    std::string text;
    {
        Lock lock(m_mutex);
        ListEntriesLocked(text, kShownEntries);
        text += "OCS122 Focus Reset at " + m_resetTime + ".";
    }
    TzMessageBox(text, MB_OK | MB_ICONINFORMATION, "Focus List");
}

void CTzFocus::AnalyzeFocus() {
    std::vector<Line> lines;
    std::size_t count;
    std::string resetTime;
    {
        Lock lock(m_mutex);
        count = m_entries.size();
        resetTime = m_resetTime;
        lines.reserve(count);
        for (const auto& e : m_entries) {
            const std::string title = LeftAligned(TitleOf(e->m_strFirst), 8);
            lines.push_back(
                {Count3(e->m_nCount) + " [" + title + "]\t" + e->m_strSecond + "\r\n", title, e->m_strSecond});
        }
    }
    SortByCount(lines);
    if (lines.size() > kAnalyzedEntries) lines.erase(lines.begin(), lines.end() - kAnalyzedEntries);
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.key < b.key; });
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.title8 < b.title8; });
    std::string text =
        Joined(lines, 0) + EntriesLine("OCS125", count) + "OCS125 Focus Reset at " + resetTime + ".";
    TzMessageBox(text, MB_OK | MB_ICONINFORMATION, "Analyze Focus");
}

// ---------------------------------------------------------------------------
// Export and clearing

bool CTzFocus::ExportFocus() {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (!user || !user->TestNDocOpt(TZNDOC_EXPORT_FOCUS)) return false;
    if (!ExportReport(*user)) return false;
    Log("OCS123 User TzFocus Exported.", 3);
    return true;
}

bool CTzFocus::ExportReport(CTzUser& user) {
    const std::string folder = UserFolder(user);
    if (folder.empty()) return false;
    const std::string stem = folder + tz::FormatNow("F%y%m%d");
    std::string path;
    for (int n = 1; n <= kExportSlots; ++n) {
        path = stem + std::to_string(n) + ".TzF";
        std::error_code ec;
        if (!std::filesystem::exists(tz::NativePath(path), ec)) break;
    }
    CTzPath().MakeDirectories(path);
    std::string text;
    {
        Lock lock(m_mutex);
        ListEntriesLocked(text, kExportedEntries);
        text += "OCS123 Focus Reset at " + m_resetTime + ".";
    }
    if (!tz::SaveFileAtomic(path, text)) {
        const std::string message = "OCE123 Unable to open " + path + ".";
        {
            Lock lock(m_mutex);
            m_message = message;
        }
        TzMessageBox(message, MB_OK | MB_ICONINFORMATION);
        Log(message, 2);
        return false;
    }
    WriteWorkArea(text);
    return true;
}

// The report also goes into the node "Current Focus" of the work-area topic,
// and its first node links to it. A failure here is not reported: the file
// export stands.
void CTzFocus::WriteWorkArea(const std::string& text) {
    CTzSDoc doc;
    doc.SetMode(SDOC_MODE_LOGGING, SDOC_MODE_QUIET);
    if (!doc.ChangeFileNode(kWorkArea, "")) return;
    const std::string* name = doc.GetNodeName();
    if (!name) return;
    const std::string first = *name;
    if (!WriteTopicNode(&doc, kFocusNode, text)) return;
    if (!doc.ChangeFileNode(kWorkArea, first)) return;
    CTzNode* node = doc.GetCurrentNode();
    if (node && node->GetText().find(std::string("^") + kFocusNode + "^") == std::string::npos)
        doc.AppendToNode(first, std::string("\n -^") + kFocusNode + "^");
}

void CTzFocus::ClearFocus() {
    ExportFocus();
    {
        Lock lock(m_mutex);
        m_entries.clear();
        m_modified = true;
        if (m_pApp) m_pApp->GetDateTimeText(m_resetTime);
        m_flags |= TZFOCUS_COMPOSED;
    }
    Log("OCS126 User TzFocus Cleared.", 3);
}

// ---------------------------------------------------------------------------

bool WriteTopicNode(CTzSDoc* doc, const std::string& nodeName, const std::string& text) {
    if (!doc || !doc->GetCNode()) return false;
    const auto fail = [&] {
        if (doc->IsFileLocked()) doc->UnLockThisFile(nodeName);
        return false;
    };
    std::string old;
    if (doc->LocateNode(nodeName) == 0) {
        const std::string first;
        doc->FindNode(&first);
        if (!doc->LockThisFile(nodeName) || !doc->InsertNode(nodeName)) return fail();
    } else if (CTzNode* node = doc->GetCurrentNode()) {
        old = node->GetText();
    }
    if (TzKeyCompare(old, text) == 0) return fail();
    if (!doc->LockThisFile(nodeName) || !doc->ReplaceNode(nodeName, text)) return fail();
    CTzNode* node = doc->GetCurrentNode();
    if (!node || !node->SetCDateNow(nodeName)) return fail();
    if (!doc->SaveFile(true)) return fail();
    return doc->AddLLE('4');
}
