#include "tz/core/TzBSelf.h"

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/kb/TzPList.h"
#include "tz/core/TzWords.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"

TZ_IMPLEMENT_DYNCREATE(CTzBSelf, CObject)
TZ_IMPLEMENT_COMPONENT(CTzBSelf)

namespace {

constexpr const char* kFileName = "TzBSelf.bin";
constexpr uint32_t kSupLockTrace = 0x800;
constexpr const char* kStopWords[] = {"at", "by", "in", "is", "of", "on", "to",
                                      "and", "for", "the", "can", "this", "with"};

// Each system table saves itself when it exists; true when it does not
// exist or was saved. The file and link tables answer true also when their
// store failed, so a table still marked modified counts as not saved (a
// declined save question clears the mark).
template <class Table>
bool SaveTable(Table* table) {
    if (!table) return true;
    table->SaveIfModified();
    return !table->IsModified();
}

bool SavePathTable(CTzApp& app) {
    CTzD* table = app.GetPathTable();
    return !table || table->SaveModified();
}

// A component that saves itself: true when there is none (or it is not of
// the expected class) or its save succeeded.
template <class List>
bool SaveComponent(CTzApp& app, const char* name) {
    auto* list = dynamic_cast<List*>(app.GetComponent(name));
    return !list || list->SaveModified();
}

}  // namespace

CTzBSelf::CTzBSelf() : m_pApp(TzGetApp()) {
    for (const char* word : kStopWords) m_stopWords.AddKeyNext(word, 0);
    LoadTzBSelf();
}

CTzBSelf::~CTzBSelf() {
    if (m_pApp && m_pApp->IsU3Device() && TestFlags(TZB_TABLES_CHANGED)) SetTablesValid(false);
}

void CTzBSelf::Serialize(CArchive& ar) {
    Log("MIS122 Start CTzBSelf::Serialize.", 57);
    if (ar.IsStoring())
        ar.WriteU32(m_flags);
    else
        m_flags = ar.ReadU32();
}

void CTzBSelf::Log(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

// Empty while there is no knowledge-base folder: then nothing is read or written.
std::string CTzBSelf::FilePath() const {
    const std::string folder = m_pApp ? m_pApp->GetTzBaseDir() : std::string();
    return folder.empty() ? std::string() : folder + kFileName;
}

// ---------------------------------------------------------------- the file

bool CTzBSelf::StoreTzBSelf() {
    std::lock_guard guard(m_flagGuard);
    return StoreLocked();
}

bool CTzBSelf::StoreLocked() {
    if (m_flags & TZB_CONTENT_MODIFIED) Log("MIS121 TzB Content modified.", 3);
    Log("MIS121 Start CTzBSelf::StoreTzBSelf.", 57);
    const std::string path = FilePath();
    if (path.empty()) return false;
    TzMemoryStream bytes;
    {
        CArchive ar(bytes, CArchive::store);
        Serialize(ar);
        ar.Flush();
    }
    if (!tz::SaveFileAtomic(path, bytes.Data())) return false;
    Log("MIS121 TzBSelf Stored.", 3);
    return true;
}

bool CTzBSelf::LoadTzBSelf() {
    const std::string path = FilePath();
    if (path.empty()) return false;
    TzFile file;
    std::string bytes;
    if (!file.Open(path, TzFile::modeRead) || !file.ReadAll(bytes) || bytes.empty()) return false;
    file.Close();
    std::lock_guard guard(m_flagGuard);
    if (bytes.size() != sizeof(uint32_t)) {
        // A word we cannot trust: start empty, so the tables are rebuilt.
        m_flags = 0;
        Log("MIE120 TzBSelf damaged (" + std::to_string(bytes.size()) + " bytes), tables not valid: " + path + ".",
            2);
        return false;
    }
    TzMemoryStream stream(std::move(bytes));
    CArchive ar(stream, CArchive::load);
    Serialize(ar);
    Log("MIS120 TzBSelf loaded.", 25);
    return true;
}

// ---------------------------------------------------------------- flags

uint32_t CTzBSelf::GetFlags() {
    std::lock_guard guard(m_flagGuard);
    return m_flags;
}

bool CTzBSelf::TestFlags(uint32_t mask) { return (GetFlags() & mask) != 0; }

bool CTzBSelf::ChangeLocked(uint32_t next) {
    if (next == m_flags) return true;
    m_flags = next;
    return StoreLocked();
}

bool CTzBSelf::SetFlags(uint32_t clear, uint32_t set) {
    if (set & (TZB_STRUCTURE_MODIFIED | TZB_DESCRIPTION_MODIFIED)) set |= TZB_CONTENT_MODIFIED;
    std::lock_guard guard(m_flagGuard);
    return ChangeLocked((m_flags & ~clear) | set);
}

bool CTzBSelf::SetFlagOnce(uint32_t bit) {
    if (bit != TZB_CONTENT_MODIFIED && bit != TZB_TABLES_CHANGED) return false;
    std::lock_guard guard(m_flagGuard);
    return ChangeLocked(m_flags | bit);
}

bool CTzBSelf::SetTablesValid(bool valid) {
    return valid ? SetFlags(0, TZB_TABLES_VALID) : SetFlags(TZB_TABLES_VALID, 0);
}

void CTzBSelf::GetStatusText(std::string& text) {
    const uint32_t flags = GetFlags();
    text.clear();
    if (flags & TZB_STRUCTURE_MODIFIED) text += "MIS123 TzB Structure has been modified.\n";
    if (flags & TZB_DESCRIPTION_MODIFIED) text += "MIS123 TzB Description has been modified\n";
    text += (flags & TZB_TABLES_VALID) ? "MIS123 TzB Tables are valid.\n" : "MIS123 TzB Tables are Not valid.\n";
}

// ---------------------------------------------------------------- tables

bool CTzBSelf::SaveTzBTables() {
    Log("MIS124 Start CTzBSelf SaveTzBTables.", 3);
    bool saved = true;
    if (m_pApp) {
        // Every table is offered its save, also after one has failed.
        saved = SaveTable(m_pApp->GetLinkTable()) && saved;
        saved = SaveTable(m_pApp->GetFileTable()) && saved;
        saved = SavePathTable(*m_pApp) && saved;
        saved = SaveComponent<CTzPList>(*m_pApp, "TzPList") && saved;
        saved = SaveComponent<CTzWords>(*m_pApp, "TzWords") && saved;
        saved = SaveComponent<CTzWords>(*m_pApp, "TzAuxWords") && saved;
    }
    if (saved) SetFlags(TZB_TABLES_CHANGED, 0);
    Log("MIS124 End CTzBSelf SaveTzBTables.", 3);
    return saved;
}

std::optional<std::string> CTzBSelf::GetTablesDir() {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (!user) return std::nullopt;
    return user->IsSystemMember() ? m_pApp->GetUserBaseDir() : m_pApp->GetTzBaseDir();
}

void CTzBSelf::GetOwnerName(std::string& name) {
    if (m_pApp) name = m_pApp->GetProfileString("TzBase", "TzBOwnerName", name);
}

CTzEList* CTzBSelf::GetStopWords() { return &m_stopWords; }

// ---------------------------------------------------------------- lock, mark, name

int CTzBSelf::TzLock() {
    Log("MIS125 TzBSelf::TzLock.", 1);
    if (m_pApp && m_pApp->IsSupOpt(kSupLockTrace)) Log("MIS125 CTzBSelf::TzLock.", 62);
    Log("MIS125 CTzBSelf::TzLock.", 36);
    const int rc = m_mutex.Lock() ? 0 : 1;
    if (rc != 0) {
        Log("MIS125 CTzBSelf::TzLock non zero RC.", 2);
        Log("MIS125 CTzBSelf::TzLock Abandoned.", 2);
    }
    return rc;
}

void CTzBSelf::TzUnLock() {
    Log("MIS126 TzBSelf::TzUnLock.", 1);
    // Once unlocked this record may be gone (the next holder can end the
    // program): what the closing lines need is read before.
    auto* const app = m_pApp;
    m_mutex.Unlock();
    if (!app) return;
    app->LogMsg("MIS126 CTzBSelf::TzUnLock.", 36);
    if (app->IsSupOpt(kSupLockTrace)) app->LogMsg("MIS126 CTzBSelf::TzUnLock.", 62);
}

void CTzBSelf::SetBusy() {
    std::lock_guard guard(m_flagGuard);
    m_busy = 1;
}

void CTzBSelf::ClearBusy() {
    std::lock_guard guard(m_flagGuard);
    m_busy = 0;
}

int CTzBSelf::IsBusy() const {
    std::lock_guard guard(m_flagGuard);
    return m_busy;
}

void CTzBSelf::SetName(const std::string& name) {
    std::lock_guard guard(m_flagGuard);
    m_name = name;
}

void CTzBSelf::GetName(std::string& name) const {
    std::lock_guard guard(m_flagGuard);
    name = m_name;
}
