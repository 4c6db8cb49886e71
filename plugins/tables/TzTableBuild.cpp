#include "TzTableBuild.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/kb/TopicFormat.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/File.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"

namespace {

// The node names the link table never takes as ordinary nodes.
bool IsReservedNode(const std::string& name) {
    for (const char* reserved : {"Alias List", "NodeIndex", "TOC"})
        if (strcasecmp(name.c_str(), reserved) == 0) return true;
    return false;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A topic document for scans: no boxes, no view.
std::unique_ptr<CTzSDoc> ScanDocument() {
    auto doc = std::make_unique<CTzSDoc>();
    doc->SetMode8(false);
    doc->SetMode(0, SDOC_MODE_QUIET);
    return doc;
}

// Where a topic lies as the build found it: opening it there looks nothing
// up in the program's tables (and adds nothing to them).
TzTopicLocation Location(int dirId, uint16_t fileId, std::string path) {
    TzTopicLocation where;
    where.dirId = static_cast<uint16_t>(dirId);
    where.fileId = fileId;
    where.fullPath = std::move(path);
    return where;
}

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(tz::NativePath(path), std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

bool TzNoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool TzTableBuild::AddName(const std::string& name) {
    if (!CTzF::IsListableName(name)) return false;
    const std::string stripped = Trimmed(name);
    if (m_files.count(stripped)) return false;
    TzBuiltFile file;
    file.fileId = static_cast<uint16_t>(m_files.size() + 1);
    file.name = stripped;
    m_files.emplace(stripped, file);
    m_pending.insert(stripped);
    return true;
}

TzDirSnapshot TzDirSnapshot::Of(CTzD& paths) {
    std::vector<std::string> dirs;
    paths.TzLock();
    const int count = paths.GetDirCount();
    dirs.reserve(count > 0 ? count : 0);
    for (int n = 1; n <= count; ++n)
        if (const std::string* dir = paths.GetDirAt(n)) dirs.push_back(*dir);
    paths.TzUnLock();
    return TzDirSnapshot(std::move(dirs));
}

const std::string& TzDirSnapshot::At(int n) const {
    static const std::string none;
    return n >= 1 && n <= Count() ? m_dirs[n - 1] : none;
}

int TzDirSnapshot::Find(const std::string& dir) const {
    for (size_t i = 0; i < m_dirs.size(); ++i)
        if (strcasecmp(m_dirs[i].c_str(), dir.c_str()) == 0) return static_cast<int>(i + 1);
    return 0;
}

namespace {
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

// The folders are listed once, at the first probe: a name's holders are then
// found without opening a file. The answer is the one probing would give,
// the folders being as they were listed.
void TzDirSnapshot::ListFolders() {
    m_listed = true;
    for (size_t i = 0; i < m_dirs.size(); ++i) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(tz::NativePath(m_dirs[i]), error)) {
            std::error_code kind;
            if (!entry.is_regular_file(kind)) continue;
            std::vector<int>& holders = m_holders[Lower(entry.path().filename().string())];
            if (holders.empty() || holders.back() != static_cast<int>(i + 1)) holders.push_back(static_cast<int>(i + 1));
        }
    }
}

const std::string* TzDirSnapshot::Probe(const std::string& fileName) {
    if (m_active == 0 || !tz::IsPlainName(fileName)) return nullptr;
    if (!m_listed) ListFolders();
    const auto found = m_holders.find(Lower(fileName));
    if (found == m_holders.end()) return nullptr;
    const std::vector<int>& holders = found->second;  // in folder order
    if (std::find(holders.begin(), holders.end(), m_active) == holders.end()) m_active = holders.front();
    return &m_dirs[m_active - 1];
}

std::string TzTableBuild::DirOf(const TzBuiltFile& file) const { return m_paths.At(file.dirId); }

// Reads one listed topic: its local file pointers add names, and it takes
// its directory's number ('3'); a topic that does not open is marked '2'.
void TzTableBuild::ReadTopic(TzBuiltFile& file) {
    const std::string* dir = m_paths.Probe(file.name);
    auto doc = ScanDocument();
    if (!dir || !doc->OpenLocatedTopic(Location(m_paths.Find(*dir), file.fileId, *dir + file.name))) {
        file.flag = '2';
        return;
    }
    Status(file.name);
    TzLinePos position = 0;
    do {
        if (Stopped()) return;
        int kind = 0;
        const std::string* name = doc->ScanStatements(position, kind, tz::TZPTR_FILE);
        if (!name || kind == 0) break;
        const CTzNode* node = doc->GetCNode();
        if (kind == tz::TZPTR_FILE && node && node->GetRemoteSystem().empty()) AddName(node->GetPointerFile());
    } while (position != 0);
    file.flag = '3';
    file.dirId = static_cast<uint16_t>(m_paths.Find(doc->GetDirectory()));
}

bool TzTableBuild::BuildFileList(const std::string& rootName) {
    m_files.clear();
    m_pending.clear();
    if (rootName.empty() || !AddName(rootName)) return false;
    Status("Build File List");
    // One pass walks the table in name order: the entry that follows the
    // current one is fixed before the current one is read, so a name added
    // between them waits for the next pass, and one added further on is met
    // in this pass. Pending names are found by the index, not by the walk.
    while (!m_pending.empty()) {
        for (auto next = m_pending.begin(); next != m_pending.end();) {
            if (Stopped()) return false;
            const std::string at = *next;
            m_pending.erase(next);
            const auto follower = m_files.upper_bound(at);
            const bool last = follower == m_files.end();
            const std::string resume = last ? std::string() : follower->first;
            ReadTopic(m_files.at(at));
            if (Stopped()) return false;
            if (last) break;
            next = m_pending.lower_bound(resume);
        }
    }
    return true;
}

bool TzTableBuild::BuildLinkList(uint32_t linkOptions) {
    m_links.clear();
    std::set<std::pair<std::string, uint16_t>, bool (*)(const std::pair<std::string, uint16_t>&,
                                                         const std::pair<std::string, uint16_t>&)>
        held([](const auto& a, const auto& b) {
            const int c = strcasecmp(a.first.c_str(), b.first.c_str());
            return c != 0 ? c < 0 : a.second < b.second;
        });
    bool result = true;
    size_t listed = 0;
    const size_t total = m_files.size();
    for (auto& [key, file] : m_files) {
        if (Stopped()) return false;
        ++listed;
        if (file.flag != '3') {
            TzLog("KCX119 Exception processing FLE for '" + file.name + "'.", 30);
            continue;
        }
        auto doc = ScanDocument();
        if (!doc->OpenLocatedTopic(Location(file.dirId, file.fileId, DirOf(file) + file.name))) {
            TzLog("KCX119 Exception processing FLE for '" + file.name + "'.", 30);
            result = false;
            continue;
        }
        TzLinePos position = 0;
        do {
            if (Stopped()) return false;
            int kind = 0;
            const std::string* name = doc->ScanStatements(position, kind, tz::TZPTR_ALL_MASK);
            if (!name || kind == 0) break;
            if (kind == SDOC_KIND_NO_END) continue;
            char flag = '8';
            bool enter = true;
            if (kind == SDOC_SCAN_TEXT) {
                if (IsReservedNode(*name)) continue;
                flag = '2';
                enter = (linkOptions & TZ_LINK_NODES) != 0;
            } else if (kind == tz::TZPTR_FILE) {
                const CTzNode* node = doc->GetCNode();
                const bool own = node && strcasecmp(node->GetPointerFile().c_str(), file.name.c_str()) == 0;
                enter = (linkOptions & TZ_LINK_POINTERS) || (own && (linkOptions & TZ_LINK_NODES));
            }
            if (!enter) continue;
            const std::string entered = Trimmed(*name);
            if (entered.empty() || IsReservedNode(entered) || !held.emplace(entered, file.fileId).second) {
                TzLog("KCX119 Exception adding LLE for '" + *name + "' in '" + file.name + "'.", 30);
                continue;
            }
            m_links.push_back({entered, file.fileId, flag});
        } while (position != 0);
        if (m_hooks.percent) m_hooks.percent(total ? static_cast<int>(listed * 100 / total) : 0);
    }
    return result;
}

bool TzTableBuild::BuildPointerList() {
    m_pointers.clear();
    if (m_files.empty()) return false;
    Status("Build Pointer List");
    std::string text;
    std::vector<std::string> keys;
    for (const auto& [key, file] : m_files) {
        if (Stopped()) return false;
        const std::string dir = DirOf(file);
        if (dir.empty() || !ReadWhole(dir + file.name, text) || text.empty()) continue;
        Status(file.name);
        keys.clear();
        CTzPList::ScanText(text, keys);
        for (std::string& k : keys) m_pointers.push_back({std::move(k), file.fileId});
    }
    text.clear();
    return !Stopped();
}

std::vector<TzBuiltFile> TzTableBuild::Files() const {
    std::vector<TzBuiltFile> out;
    out.reserve(m_files.size());
    for (const auto& [key, file] : m_files) out.push_back(file);
    return out;
}

void TzSwapFileTable(CTzF& files, const std::vector<TzBuiltFile>& built) {
    files.TzLock();
    files.RemoveAll();
    for (const TzBuiltFile& file : built) {
        auto entry = std::make_unique<CTzFLE>();
        entry->m_nFID = file.fileId;
        entry->m_nDID = file.dirId;
        entry->m_cFlag = file.flag;
        entry->m_strName = file.name;
        files.InsertEntry(entry);
    }
    files.SetModified(true);
    files.TzUnLock();
}

void TzSwapLinkTable(CTzL& links, const std::vector<TzBuiltLink>& built) {
    links.TzLock();
    links.RemoveAll();
    CTzLLE entry;
    for (const TzBuiltLink& link : built) {
        entry.m_nLID = 0;
        entry.m_nFID = link.fileId;
        entry.m_cFlag = link.flag;
        entry.m_strName = link.name;
        links.AddLink(entry);
    }
    links.SetModified(true);
    links.TzUnLock();
}

void TzSwapPointerList(CTzPList& list, const std::vector<TzBuiltPointer>& built, const std::string& builtText) {
    list.TzLock();
    list.RemoveAll();
    list.SetAllowDuplicates(true);
    for (const TzBuiltPointer& pointer : built) list.AddKeyValue(pointer.key, pointer.fileId, 1);
    list.SetModified(true);
    list.SetBuiltText(builtText);
    list.TzUnLock();
}
