// The user's logon: the system user table "TzBUsr.utf", the token check and
// the group access files "<group>.gac".
//
// Records of the user table used here (text-table fields, from 1): 1 state
// ("0" active), 6 kind. "User": 7 identifier, 8 name, 9 token field (see
// tz/TzUserToken.h), 10 rights, one "Y" per granted right in the order of
// kRights below. "Group": 7 group name, 9 the owner's identifier.
// A group access file has an active "Group" record naming the group as
// line 1, then active "User" records with the member's name in field 8.
#include <sodium.h>
#include <strings.h>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzDBFile.h"
#include "tz/core/TzNet.h"
#include "tz/kb/TzOptions.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserDlg.h"
#include "tz/core/TzUserToken.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

namespace {

constexpr char kUserTable[] = "TzBUsr.utf";
constexpr char kAdminName[] = "System Administrator";

constexpr char kAdminQuestion[] =
    "KES102 Are you the System Administrator?\n"
    "\tReply Yes, to define the Knowledge Base System\n"
    "\tReply No,  to run with a local only Knowledge Base.\n"
    "\t\tContact the System Administrator for instructions\n"
    "\t\tto join an existing Knowledge Base System.";


std::string Field(CTzDBFile& table, int n) {
    const std::string* field = table.GetField(n);
    return field ? *field : std::string();
}

// The current line is an active record of that kind.
bool IsActive(CTzDBFile& table, const char* kind) { return Field(table, 1) == "0" && Field(table, 6) == kind; }

}  // namespace

// ------------------------------------------------------------------ logon

bool CTzUser::LogonUser() {
    CTzApp* app = m_pApp;
    if (!app) return false;
    SetUserNameOnly(app->GetProfileString("TzBUser", "UserName", "User Name"));
    TzLog("KES102 User : " + m_userName, 3);
    TakeProfileUserID(app->GetProfileString("TzBUser", "UserID", "USR"));

    // The token is never kept in the profile: one left there by an earlier
    // version is erased, and a member of a defined system is asked for it.
    if (!app->GetProfileString("TzBUser", "UserToken", "").empty()) {
        app->WriteProfileString("TzBUser", "UserToken", "");
        TzLog("KES102 User Token removed from the profile.", 3);
    }
    if (IsSystemMember() && app->IsOpt(TZOPT_SYSTEM)) AskToken(m_userName);

    LoadUserProfile();
    if (!IsSystemMember()) return true;
    if (LoadUserProfile()) return true;

    if (TzMessageBox(kAdminQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        m_nDocOpt &= ~TZNDOC_SYSTEM_MEMBER;  // local knowledge base for this run
        return true;
    }
    if (app->CallDll("TzBDLL02", "InitSystem", nullptr) < 0) return false;
    SetUserNameOnly(kAdminName);
    AskToken(kAdminName);
    m_firstTokenAllowed = true;
    const bool ok = LoadUserProfile();
    m_firstTokenAllowed = false;
    return ok;
}

// The profile's user id names the user's folders: one that is not a plain
// name is not taken, and the user has no id.
void CTzUser::TakeProfileUserID(const std::string& id) {
    if (tz::IsPlainName(id)) {
        SetUserID(id);
        return;
    }
    SetUserID("");
    TzLog("KES120 User ID of the profile refused: not a plain name.", 2);
}

bool CTzUser::AskToken(const std::string& shownId) {
    std::unique_ptr<CTzUserDlg> dlg = TzCreateUserDlg();
    dlg->m_strUserID = shownId;
    dlg->m_strPassword.clear();
    const int answer = dlg->DoModal();
    SetUserToken(dlg->m_strPassword);
    if (!dlg->m_strPassword.empty()) sodium_memzero(dlg->m_strPassword.data(), dlg->m_strPassword.size());
    return answer == IDOK;
}

// ---------------------------------------------------------- user table

std::string CTzUser::UserBaseDir() const {
    // The application's GetUserBaseDir says the same once it holds this
    // user; during the logon it does not hold it yet.
    if (!m_pApp) return {};
    return IsSystemMember() ? m_pApp->GetSystemDir() : m_pApp->GetTzBaseDir();
}

bool CTzUser::LoadUserProfile() {
    if (!m_pApp || !m_pApp->IsOpt(TZOPT_SYSTEM)) return false;
    TzLog("KES116 LoadUserProfile was run.", 3);
    const std::string path = UserBaseDir() + kUserTable;
    CTzDBFile table;
    if (!table.LoadTzStr(path, false) || table.GetLength() == 0) return false;

    m_ownedGroups.clear();
    m_tokenCheckTimedOut = false;
    bool verified = false;
    bool changed = false;
    bool named = false;
    const int lines = table.CountLines();
    for (int n = 1; n <= lines; ++n) {
        table.GetLineText(n);
        if (IsActive(table, "User")) {
            named = named || tz::EqualNoCase(Field(table, 8), m_userName);
            if (VerifyUserRecord(table, n, changed)) verified = true;
        } else if (IsActive(table, "Group")) {
            LoadGroupRecord(table);
        }
    }
    // A name no record has is refused after a check as long as any, as a
    // failure of the peer's address (a session's logon; TzRefuseUncheckedToken).
    if (!named && TzRefuseUncheckedToken(m_token, m_tokenCheckTurn) == TzTokenMatch::Unchecked)
        m_tokenCheckTimedOut = true;
    if (changed && table.SaveTzStr(path)) TzLog("KES117 User Token check value replaced by its hash.", 3);
    if (verified) {
        m_tokenCheckTimedOut = false;
        TzLog("KES116 User options set from System User Table.", 3);
    }
    return verified;
}

bool CTzUser::VerifyUserRecord(CTzDBFile& table, int line, bool& changed) {
    if (!tz::EqualNoCase(Field(table, 8), m_userName)) return false;
    TzLog("KES117 Verify User Token.", 47);
    const std::string id = Field(table, 7);
    const std::string stored = Field(table, 9);
    const std::string rights = Field(table, 10);

    TzTokenMatch match = id.empty() ? TzTokenMatch::None : TzVerifyUserToken(stored, id, m_token, m_tokenCheckTurn);
    if (match == TzTokenMatch::Unchecked) {
        m_tokenCheckTimedOut = true;  // the check logged why
        return false;
    }
    // The administrator's first logon sets the token of a record that has
    // none yet.
    const bool firstToken = match == TzTokenMatch::None && m_firstTokenAllowed && !id.empty() && stored.empty() &&
                            m_token.size() == TZ_USER_TOKEN_LENGTH;
    if (match == TzTokenMatch::None && !firstToken) {
        TzLog("KES117 User Token does not match.", 3);
        return false;
    }
    if (match == TzTokenMatch::OldCheck || firstToken) {
        std::string hash;
        if (EncodeToken(id, m_token, hash) && table.SetField(hash, 9) && table.StoreCurrentLine(line))
            changed = true;
    }
    GrantRights(rights);
    TzLog("KES117 User values have been set.", 3);
    return true;
}

void CTzUser::GrantRights(const std::string& rights) {
    auto granted = [&rights](size_t position) { return position <= rights.size() && rights[position - 1] == 'Y'; };
    m_author2 = granted(1) ? 1 : 0;
    m_groupAdmin = granted(2) ? 1 : 0;
    m_sysAdmin = granted(3) ? 1 : 0;
    // One setter call per word, so that a word is written only when the
    // rights change it.
    SetUserOpt(TZUSR_FILE_EDIT, granted(4) ? TZUSR_FILE_EDIT : 0);
    SetNDocOpt(TZNDOC_AUTHOR_CONTEXT | TZNDOC_EDITOR_CONTEXT,
               (granted(5) ? TZNDOC_AUTHOR_CONTEXT : 0) | (granted(6) ? TZNDOC_EDITOR_CONTEXT : 0));
    if (granted(7)) m_rsoRead = 1;
    if (granted(8)) m_rsoModify = 1;
    if (granted(9)) m_rsoPrivate = 1;
}

void CTzUser::LoadGroupRecord(CTzDBFile& table) {
    const std::string group = Field(table, 7);
    if (group.empty()) return;
    if (!tz::IsPlainName(group)) {
        TzLog("KES121 Group record skipped: the group name is not a plain name.", 2);
        return;
    }
    if (!m_userID.empty() && tz::EqualNoCase(Field(table, 9), m_userID)) m_ownedGroups.emplace(group, 1);
    if (TestUserOpt(TZUSR_NO_SAVE)) IsGroupMember(group);
}

bool CTzUser::EncodeToken(const std::string& userID, const std::string& token, std::string& out) {
    out.clear();
    if (userID.empty()) return false;
    std::optional<std::string> hash = TzHashUserToken(token);
    if (!hash) return false;
    out = *hash;
    return true;
}

// ----------------------------------------------------------- group files

bool CTzUser::GroupFilesInUse() const {
    if (!m_pApp || !m_pApp->IsOpt(TZOPT_SYSTEM)) return false;
    if (IsSystemMember()) return true;
    CTzNet* net = m_pApp->GetNet();  // this workstation's node server reads them too
    return net && net->IsRSOServerRunning();
}

bool CTzUser::ReadGroupFile(const std::string& group) const {
    if (!tz::IsPlainName(group)) return false;
    CTzDBFile file;
    if (!file.LoadTzStr(UserBaseDir() + group + ".gac", false)) return false;
    file.GetLineText(1);
    if (!IsActive(file, "Group") || !tz::EqualNoCase(Field(file, 7), group)) return false;
    const int lines = file.CountLines();
    for (int n = 2; n <= lines; ++n) {
        file.GetLineText(n);
        if (IsActive(file, "User") && tz::EqualNoCase(Field(file, 8), m_userName)) {
            TzLog("KES118 User is a member of the Group.", 47);
            return true;
        }
    }
    return false;
}
