// The user object: identity, option words, rights and the rights report.
// The logon, the user table and the group files are in TzUserLogon.cpp.
#include "tz/core/TzUser.h"
#include "tz/core/TzFocus.h"

#include <sodium.h>
#include <strings.h>

#include <cstdio>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzLog.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzMainApp.h"
#include "tz/core/TzNet.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/Text.h"

TZ_IMPLEMENT_DYNCREATE(CTzUser, CObject)

namespace {

bool LogonHook(CTzUser& user, const std::string&) { return user.LogonUser(); }
void NoTearDown(CTzUser&) {}

constexpr uint32_t kDefaultUserOpt = 0x302;
constexpr uint32_t kDefaultNDocOpt = 0x1700106;
constexpr uint32_t kDefaultNDocClear = 0x3088;
constexpr int kDefaultLineLimit = 100;

int ProfileInt(const char* section, const char* key, int def) {
    CTzApp* app = TzGetApp();
    return app ? app->GetProfileInt(section, key, def) : def;
}

bool WriteProfile(const char* section, const char* key, uint32_t value) {
    CTzApp* app = TzGetApp();
    return app && app->WriteProfileInt(section, key, static_cast<int>(value));
}

std::string Format(const char* format, unsigned a, unsigned b = 0, unsigned c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

TZ_IMPLEMENT_COMPONENT_HOOKS(CTzUser, &LogonHook, &NoTearDown)

bool CTzUser::NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

CTzUser::CTzUser()
    : m_pApp(TzGetApp()),
      m_userOpt(static_cast<uint32_t>(ProfileInt("TzBUser", "UserOptions", kDefaultUserOpt)) & ~TZUSR_NAME_SET),
      m_nDocOpt(static_cast<uint32_t>(ProfileInt("Options", "HTXDocOpt", kDefaultNDocOpt))),
      m_refDocOpt(static_cast<uint32_t>(ProfileInt("Options", "RefDocOpt", 0)) & ~0x1u) {
    m_author1 = (m_userOpt & TZUSR_AUTHOR) ? 1 : 0;
    LoadLineLimit();
}

CTzUser::~CTzUser() {
    if (!m_token.empty()) sodium_memzero(m_token.data(), m_token.size());
}

// ---------------------------------------------------------------- option words

bool CTzUser::ChangeWord(uint32_t& word, uint32_t clear, uint32_t set, bool (CTzUser::*save)()) {
    const uint32_t changed = (word & ~clear) | set;
    if (changed == word) return true;
    word = changed;
    return (this->*save)();
}

bool CTzUser::SaveUserOpt() {
    if (m_userOpt & TZUSR_NO_SAVE) return false;
    // Bit 0x1 belongs to this run only.
    if (!WriteProfile("TzBUser", "UserOptions", m_userOpt & ~TZUSR_NAME_SET)) return false;
    TzLog("KES114 User control options saved.", 3);
    return true;
}

bool CTzUser::SaveNDocOpt() {
    if (!WriteProfile("Options", "HTXDocOpt", m_nDocOpt)) return false;
    TzLog("KES113 TzB control options saved.", 3);
    return true;
}

bool CTzUser::SaveRefDocOpt() {
    if (!WriteProfile("Options", "RefDocOpt", m_refDocOpt)) return false;
    TzLog("KES115 RefDoc control options saved.", 3);
    return true;
}

bool CTzUser::SetUserOpt(uint32_t clear, uint32_t set) { return ChangeWord(m_userOpt, clear, set, &CTzUser::SaveUserOpt); }
bool CTzUser::SetNDocOpt(uint32_t clear, uint32_t set) { return ChangeWord(m_nDocOpt, clear, set, &CTzUser::SaveNDocOpt); }
bool CTzUser::SetRefDocOpt(uint32_t clear, uint32_t set) {
    return ChangeWord(m_refDocOpt, clear, set, &CTzUser::SaveRefDocOpt);
}

bool CTzUser::TestUserOpt(uint32_t mask) const { return (m_userOpt & mask) != 0; }
bool CTzUser::TestNDocOpt(uint32_t mask) const { return (m_nDocOpt & mask) != 0; }
bool CTzUser::TestRefDocOpt(uint32_t mask) const { return (m_refDocOpt & mask) != 0; }
uint32_t CTzUser::GetUserOpt() const { return m_userOpt; }
uint32_t CTzUser::GetNDocOpt() const { return m_nDocOpt; }

bool CTzUser::SetNDocOptWord(uint32_t word) {
    m_nDocOpt = word;
    return SaveNDocOpt();
}

bool CTzUser::SetNDocOpt10000(bool on) {
    SetNDocOpt(TZNDOC_FIRST_PAGE, on ? TZNDOC_FIRST_PAGE : 0);
    return true;
}

bool CTzUser::SetNDocOpt10(bool on) { return SetNDocOpt(TZNDOC_BROWSE_ONLY, on ? TZNDOC_BROWSE_ONLY : 0); }
bool CTzUser::IsNDocOpt10() const { return TestNDocOpt(TZNDOC_BROWSE_ONLY); }
bool CTzUser::IsSystemMember() const { return TestNDocOpt(TZNDOC_SYSTEM_MEMBER); }
bool CTzUser::IsUserNameSet() const { return TestUserOpt(TZUSR_NAME_SET); }

bool CTzUser::DefaultRefDocOpt() { return SaveRefDocOpt(); }

bool CTzUser::DefaultNDocOpt() {
    m_nDocOpt = (m_nDocOpt & ~kDefaultNDocClear) | kDefaultNDocOpt;
    return SaveNDocOpt();
}

bool CTzUser::DefaultUserOpt() {
    m_userOpt = (m_userOpt & ~TZUSR_PROMPTS) | kDefaultUserOpt;
    return SaveUserOpt();
}

bool CTzUser::RestoreDefaults(int arg1, int arg2) {
    DefaultRefDocOpt();
    DefaultNDocOpt();
    DefaultUserOpt();
    if (CTzLog* log = m_pApp ? m_pApp->GetLog() : nullptr) log->ResetLevels();
    if (CTzNet* net = m_pApp ? m_pApp->GetNet() : nullptr) net->WriteNetDefaults(arg1, arg2);
    return true;
}

bool CTzUser::InitRefDocOpt(uint32_t clear, uint32_t set) {
    if (TestRefDocOpt(TZREF_INITIALISED)) return true;
    return SetRefDocOpt(clear, set | TZREF_INITIALISED);
}

// ------------------------------------------------------------ line limit

void CTzUser::LoadLineLimit() {
    m_lineLimit = ProfileInt("Reports", "LineLimit", kDefaultLineLimit);
    SetNDocOpt(TZNDOC_LINE_LIMIT_MARK, 0);
}

bool CTzUser::SetLineLimit(int limit) {
    m_lineLimit = limit;
    return WriteProfile("Reports", "LineLimit", static_cast<uint32_t>(limit));
}

int CTzUser::GetLineLimit() const { return m_lineLimit; }

// -------------------------------------------------------------- identity

bool CTzUser::SetUserName(const std::string& name, bool flag) {
    m_userName = name;
    m_userOpt = flag ? (m_userOpt | TZUSR_NAME_SET) : (m_userOpt & ~TZUSR_NAME_SET);
    TzLog("KES103 User : " + name, 3);
    return true;
}

void CTzUser::SetUserNameOnly(const std::string& name) { m_userName = name; }
void CTzUser::SetUserID(const std::string& id) { m_userID = id; }

void CTzUser::SetUserToken(const std::string& token) {
    if (!m_token.empty()) sodium_memzero(m_token.data(), m_token.size());
    m_token = token;
}

const std::string& CTzUser::GetUserName() const { return m_userName; }
const std::string& CTzUser::GetUserID() const { return m_userID; }
const std::string& CTzUser::GetUserToken() const { return m_token; }

// ---------------------------------------------------------------- rights

int CTzUser::IsAuthor() const {
    if (IsSystemMember()) return m_author1 & m_author2;
    return TestUserOpt(TZUSR_NO_SAVE) ? m_author2 : m_author1;
}

void CTzUser::SetAuthorWord(int word) { m_author1 = word; }
int CTzUser::IsSystemAdmin() const { return IsSystemMember() ? m_sysAdmin : 0; }

int CTzUser::IsGroupAdmin() const {
    if (IsSystemMember()) return m_groupAdmin;
    if (m_pApp && m_pApp->IsOpt(TZOPT_PUBLISH)) return IsOwner() ? 1 : 0;
    return 0;
}

bool CTzUser::IsOwner() const {
    if (!m_pApp) return false;
    const std::string owner = m_pApp->GetProfileString("TzBase", "TzBOwnerName", "");
    return !owner.empty() && strcasecmp(owner.c_str(), m_userName.c_str()) == 0;
}

int CTzUser::IsRSORead() const { return m_rsoRead; }
int CTzUser::IsRSOModify() const { return m_rsoModify; }
int CTzUser::IsRSOPrivate() const { return m_rsoPrivate; }

bool CTzUser::IsRemoteSession() const {
    CTzMFrame* frame = m_pApp ? m_pApp->GetMainFrame() : nullptr;
    CTzNDocLink* nodeDoc = frame ? frame->GetActiveNodeDoc() : nullptr;
    CTzSDoc* topic = nodeDoc ? nodeDoc->GetSDoc() : nullptr;
    return topic && (topic->GetMode() & SDOC_MODE_REMOTE) != 0;
}

// ---------------------------------------------------------------- groups

int CTzUser::GetOwnedGroupCount() const { return static_cast<int>(m_ownedGroups.size()); }

bool CTzUser::IsGroupOwner(const std::string& group) const {
    auto it = m_ownedGroups.find(group);
    return it != m_ownedGroups.end() && it->second == 1;
}

int CTzUser::CountMemberGroups() const {
    int n = 0;
    for (const auto& [name, value] : m_memberGroups)
        if (value >= 1) ++n;
    return n;
}

bool CTzUser::IsGroupMember(const std::string& groupName) {
    if (!m_pApp || !m_pApp->IsOpt(TZOPT_SYSTEM)) return true;
    const std::string group = tz::Trimmed(groupName);
    if (group.empty()) return false;
    if (!m_userID.empty() && strcasecmp(group.c_str(), m_userID.c_str()) == 0) return true;
    auto cached = m_memberGroups.find(group);
    if (cached != m_memberGroups.end()) {
        if (cached->second == 1) return true;
    } else if (GroupFilesInUse()) {
        const bool member = ReadGroupFile(group);
        m_memberGroups.emplace(group, member ? 1 : 0);
        if (member) return true;
    }
    return IsGroupOwner(group);
}

void CTzUser::SetMemberGroups(const CTzNetMsg* msg) {
    if (!msg) return;
    for (const std::string& group : msg->m_List2) {
        const std::string name = tz::Trimmed(group);
        if (!name.empty()) m_memberGroups.emplace(name, 1);
    }
}

void CTzUser::GetMemberGroups(CTzNetMsg* msg) const {
    if (!msg) return;
    msg->m_List2.clear();
    for (const auto& [name, value] : m_memberGroups)
        if (value == 1) msg->m_List2.push_back(name);
}

// ----------------------------------------------------------------- focus

CTzFocus* CTzUser::GetFocus() {
    m_focus.Create("CTzFocus");
    return m_focus.Get();
}

bool CTzUser::AddFocusEntry(const std::string& focusText, const std::string& fileName, char weight) {
    CTzFocus* focus = GetFocus();
    if (!focus) return false;
    focus->AddEntry(focusText, fileName, weight);
    return true;
}

// ----------------------------------------------------------------- report

void CTzUser::ShowUserRights(std::string& text) {
    text.clear();
    if (!m_pApp || !m_pApp->IsOpt(TZOPT_SYSTEM)) return;
    text = std::string("KES111 User ") + (IsOwner() ? "is" : "is not") + " TzB Owner\n";
    if (int owned = GetOwnedGroupCount()) text += Format("\tUser owns %d Groups\n", owned);
    if (int member = CountMemberGroups()) text += Format("\tUser is member of %d Groups.\n", member);
    if (IsRemoteSession()) {
        if (m_rsoRead) text += "KES111 User is authorized for RSO Read.\n";
        if (m_rsoModify) text += "KES111 User is authorized for RSO Modify.\n";
        if (m_rsoPrivate) text += "KES111 User is authorized for RSO Private material.\n";
    }
    if (m_pApp->IsOpt(TZOPT_SUPPORT))
        text += Format("KES111 UserOpt = %X, NDocOpt = %X, RefDocOpt = %X\n", m_userOpt, m_nDocOpt, m_refDocOpt);
}
