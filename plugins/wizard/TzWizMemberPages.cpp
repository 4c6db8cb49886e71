#include "TzWizMemberPages.h"

#include <algorithm>

#include "../admin/TzAdminIds.h"
#include "TzWizAdmin.h"
#include "TzWizCommon.h"
#include "TzWizDriver.h"
#include "tz/core/TzD.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

namespace {
constexpr const char* kConcern = "* - Configuration concern: need changes to continue.";
constexpr const char* kNewPermissions = "YNNNNNYNN";

void Box(const std::string& text) { TzMessageBox(text, MB_OK | MB_ICONINFORMATION); }

TzWizTables* TablesOf(TzWizAdmin* admin) { return admin ? admin->Tables() : nullptr; }

void Message(CTzNetMsg& msg, int type, const std::string& text, std::vector<std::string> list) {
    msg.m_nType = static_cast<uint32_t>(type);
    msg.m_strText = text;
    msg.m_List1 = std::move(list);
}

// Overwrites a text that held a token before it goes.
void Wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

bool IsPermissions(const std::string& text) {
    return text.size() == 9 && std::all_of(text.begin(), text.end(), [](char c) { return c == 'Y' || c == 'N'; });
}

bool CheckDrive(CTzApp* app, const std::string& drive) {
    if (tz::IsDrivePart(drive)) return true;
    TzWizInform(app, "LAS145 The Drive '" + drive + "' must be one letter and a colon (ex. G:).");
    return false;
}
}  // namespace

std::string TzWizGroupListBytes(const std::vector<std::string>& paths) {
    if (paths.empty()) return {};
    std::string bytes = ";modify(update = manual)\r\n";
    for (const std::string& path : paths) bytes += path + "\r\n";
    return bytes;
}

// ---------------------------------------------------------------------------
// Page 4

TzWizGroupDefPage::TzWizGroupDefPage()
    : TzWizPage(TZWIZ_GROUP_DEF, "Group Definition Wizard", 0, TZWIZ_CHOOSER) {
    Add(1017, TzWizKind::Combo, "Group ID (maximum of 8 characters)", 8).editable = true;
    Add(1067, TzWizKind::Edit, "Group name or description");
    Add(1068, TzWizKind::Edit, "Site ID where this Group information resides");
    Add(1069, TzWizKind::Edit, "Disk ID for use by this Group (one character and colon)", 2);
    Add(1381, TzWizKind::Edit, "Group Prefix");
    Add(1070, TzWizKind::Edit, "Group Administrator User ID", 8);
    Add(1011, TzWizKind::Check, "Give advice on these selections.");
}

void TzWizGroupDefPage::OnFirstShow(TzWizRun& run) {
    if (!TablesOf(run.Admin())) return;
    Tick(1011, true);
    Put(1068, "S001");
    Put(1069, "G:");
    Put(1381, run.Admin()->place.prefix);
}

void TzWizGroupDefPage::OnEveryShow(TzWizRun& run) {
    m_admin = run.Admin();
    TzWizTables* tables = TablesOf(m_admin);
    if (!tables) return;
    tables->LoadUserTable();
    Enable(1068, false);
    Fill(run);
    LoadGroup();
}

void TzWizGroupDefPage::Fill(TzWizRun& run) {
    std::vector<std::string> items;
    if (CTzD* paths = run.App() ? run.App()->GetPathTable() : nullptr) paths->FillSubjectCombo(&items, 6);
    const std::string workstation = m_admin->System().workstationId;
    for (const TzWizRecord& r : TzWizActiveRecords(m_admin->Tables()->UserTable(), "Group")) {
        if (r.f7.empty()) continue;
        if (m_admin->Mode() == TZWIZ_MODE_JOIN && !tz::EqualNoCase(r.f9, workstation)) continue;
        const bool listed = std::any_of(items.begin(), items.end(),
                                        [&](const std::string& i) { return tz::EqualNoCase(i, r.f7); });
        if (!listed) items.push_back(r.f7);
    }
    SetItems(1017, items);
    if (m_admin->place.group.empty() && !items.empty()) m_admin->place.group = items.front();
}

void TzWizGroupDefPage::LoadGroup() {
    TzWizPlace& place = m_admin->place;
    Put(1017, place.group);
    Put(1070, place.defaultUserId);
    Put(1067, place.group);
    TzWizRecord r;
    if (TzWizFindRecord(m_admin->Tables()->UserTable(), "Group", place.group, r)) {
        Put(1070, r.f9);
        Put(1067, r.f8);
        if (!r.f10.empty()) Put(1069, r.f10);
        if (!r.f11.empty()) place.baseId = r.f11;
    }
    place.currentDrive = Text(1069);
}

void TzWizGroupDefPage::OnChoose(int id) {
    if (id != 1017 || !TablesOf(m_admin)) return;
    m_admin->place.group = Text(1017);
    LoadGroup();
}

// A typed group id changes the record too.
void TzWizGroupDefPage::OnEdit(int id) {
    if (id == 1017 || id == 1067 || id == 1069 || id == 1070 || id == 1381) m_modified = true;
}

bool TzWizGroupDefPage::Advise(TzWizRun& run) {
    if (!Checked(1011)) return true;
    const bool system = run.Admin()->Mode() == TZWIZ_MODE_SYSTEM;
    // Outside system mode the advice has no opening of its own.
    std::string text;
    if (system)
        text = "LAS524 This function should be used to define \n"
               "the initial set of GroupID's for this site. \n\n"
               "The Group Administrator and each user which that \n"
               "individual adds as a member of the group, will be \n"
               "authorized to modify Topics within that group. \n";
    const bool concern = Text(1017).size() <= 2;
    if (concern) text += std::string("* The GroupID length does not follow recommendations. \n\n") + kConcern;
    if (!text.empty()) Box(text);
    if (!concern && system)
        Box("LAS534 Group Administrators should use the Group Control \n"
            "function in the TzB Tools, Control menu to add users \n"
            "for each individual Group. \n\n");
    return !concern;
}

bool TzWizGroupDefPage::SaveRecord(TzWizRun& run) {
    CTzApp* app = run.App();
    TzWizTables* tables = m_admin->Tables();
    CTzNetMsg record;
    Message(record, m_admin->Mode(), "Group",
                               {Text(1017), Text(1067), Text(1070), Text(1069), TzWizBaseId(app)});
    if (!tables->SaveGroup(record, true) || !tables->SaveUserTable()) {
        TzWizInform(app, "LAS210 Group " + Text(1017) + " was not stored.");
        return false;
    }
    if (app) app->LogMsg("LAS204 System User Table Stored.", 3);
    m_modified = false;
    return true;
}

// The group's folders and its first subject "<id>P", shared with level 127.
bool TzWizGroupDefPage::AddGroup(TzWizRun& run) {
    CTzApp* app = run.App();
    TzWizPlace& place = m_admin->place;
    const std::string id = Text(1017);
    const std::string subject = id + "P";
    CTzNetMsg request;
    Message(request, TZWIZ_MODE_SYSTEM, "Group",
                                {place.libraryDrive, TzWizBaseId(app), id, subject, Text(1381)});
    place.prefix = Text(1381);
    if (app) app->CallDll("TzBDLL02", "TzBAddGroup", &request);
    TzWizMarkStructure(app);
    TzWizTables* tables = m_admin->Tables();
    tables->LoadSubjectTable();
    CTzNetMsg record;
    Message(record, TZWIZ_MODE_SYSTEM, "Subject", {subject, subject, id, "127"});
    if (tables->SaveSubject(record, true) && tables->SaveSubjectTable()) return true;
    TzWizInform(app, "LAS212 Subject " + subject + " was not stored.");
    return false;
}

bool TzWizGroupDefPage::OnNext(TzWizRun& run) {
    if (!TzWizPage::OnNext(run)) return false;
    if (!TablesOf(run.Admin())) return false;
    m_admin = run.Admin();
    if (!Advise(run)) return false;
    CTzApp* app = run.App();
    const std::string id = Text(1017);
    if (id.empty() || id.size() > 8) {
        TzWizInform(app, "LAS204 The Group ID length is invalid");
        return false;
    }
    if (!TzWizCheckId(app, "Group", id)) return false;
    const bool isNew = !HasItem(1017, id);
    if (isNew && !TzWizCheckId(app, "Subject", id + "P")) return false;
    if (m_modified && (!CheckDrive(app, Text(1069)) || !TzWizCheckId(app, "Group Administrator", Text(1070))))
        return false;
    if (m_modified && !SaveRecord(run)) return false;
    if (isNew && !AddGroup(run)) return false;
    return true;
}

std::string TzWizGroupDefPage::HelpText() const {
    return "LAS124 Add a Group ID for each group of people which \n"
           "will maintain a section of the knowledge base. The \n"
           "Group ID must not be grater than seven alpha/numeric \n"
           "characters and must be unique within the system. \n\n"
           "Assign one User by ID who will serve as the Group \n"
           "Administrator for that Group. That individual will \n"
           "control which other users may access shared material \n"
           "under the Group's control. \n\n"
           "Each Group should have a separate drive for storing \n"
           "material which is only shared within that Group. ";
}

// ---------------------------------------------------------------------------
// Page 5

TzWizUserDefPage::TzWizUserDefPage() : TzWizPage(TZWIZ_USER_DEF, "User Definition Wizard", 0, TZWIZ_CHOOSER) {
    Add(1091, TzWizKind::Combo, "User name").editable = true;
    Add(1066, TzWizKind::Edit, "User ID (maximum of 8 characters)", 8);
    Add(1068, TzWizKind::Edit, "Site ID where this User information resides");
    Add(1069, TzWizKind::Edit, "Disk ID for use by this User (one character - normally C and colon)");
    Add(1070, TzWizKind::Edit, "Hashed User Token (sixteen digit alpha/numeric character string)", 16).password = true;
    Add(1376, TzWizKind::Edit, "User Administrative Permissions", 9);
    Add(1426, TzWizKind::Button, "B");
    Add(1011, TzWizKind::Check, "Give advice on these selections.");
    Add(1012, TzWizKind::Check, "Print User Security Memo");
    Add(1013, TzWizKind::Check, "Disable this User");
}

void TzWizUserDefPage::OnFirstShow(TzWizRun& run) {
    m_run = &run;
    TzWizTables* tables = TablesOf(run.Admin());
    if (!tables) return;
    tables->LoadUserTable();
    Tick(1011, true);
    Put(1376, kNewPermissions);
    Put(1069, "C:");
    Put(1068, "S001");
    Enable(1012, false);
    SetVisible(1012, false);
    Fill();
    LoadUser();
}

void TzWizUserDefPage::OnEveryShow(TzWizRun& run) {
    m_run = &run;
    TzWizTables* tables = TablesOf(run.Admin());
    if (!tables) return;
    tables->LoadUserTable();
    Enable(1068, false);
    Enable(1069, false);
}

void TzWizUserDefPage::Fill() {
    std::vector<std::string> names;
    for (const TzWizRecord& r : TzWizActiveRecords(m_run->Admin()->Tables()->UserTable(), "User"))
        names.push_back(r.f8);
    SetItems(1091, names);
    if (m_name.empty() && !names.empty()) m_name = names.front();
    Put(1091, m_name);
}

// The user of the remembered name, or a new one with the defaults: no
// token, the permissions "YNNNNNYNN".
void TzWizUserDefPage::LoadUser() {
    Put(1066, m_run->Admin()->place.defaultUserId);
    Put(1070, "");
    Put(1376, kNewPermissions);
    m_hash.clear();
    Put(1091, m_name);
    TzWizRecord r;
    if (TzWizFindByName(m_run->Admin()->Tables()->UserTable(), "User", m_name, r)) {
        m_hash = r.f9;
        Put(1066, r.f7);
        Put(1376, r.f10);
    }
    m_tokenEdited = false;
}

// Another user chosen: loaded. The list reports the shown name again when
// it loses the focus, which must not throw away what was typed for it.
void TzWizUserDefPage::OnChoose(int id) {
    if (id != 1091 || !m_run || !TablesOf(m_run->Admin())) return;
    if (Text(1091) == m_name) return;
    m_name = Text(1091);
    LoadUser();
}

// A name typed into the list: added, selected and loaded.
void TzWizUserDefPage::OnLeave(int id) {
    if (id != 1091 || !m_run || !TablesOf(m_run->Admin())) return;
    const std::string typed = Text(1091);
    if (typed.empty() || typed == m_name) return;
    if (!HasItem(1091, typed)) AddItem(1091, typed);
    m_name = typed;
    LoadUser();
}

void TzWizUserDefPage::OnEdit(int id) {
    if (id == 1070) m_tokenEdited = true;
    if (id == 1066 || id == 1068 || id == 1069 || id == 1070 || id == 1376) m_modified = true;
}

void TzWizUserDefPage::OnClick(int id) {
    if (id == 1013) m_modified = true;
    if (id != 1426 || !m_run || !m_run->App()) return;
    CTzNetMsg request;
    Message(request, 0, Text(1091), {Text(1376), Text(1376)});
    if (m_run->App()->CallDll("TzBDLL02", "GetUserAllows", &request) < 0 || request.m_List1.size() < 2) return;
    m_modified = true;
    Put(1376, request.m_List1[1]);
}

bool TzWizUserDefPage::TakeToken() {
    std::string token = Text(1070);
    Put(1070, "");
    const std::size_t need = m_run->remoteUser ? 16 : TZ_USER_TOKEN_LENGTH;
    std::string hash;
    bool made = false;
    if (token.size() == need && !Text(1066).empty()) {
        if (m_run->remoteUser) {
            std::optional<std::string> h = TzHashAccessCode(token);
            made = h.has_value();
            if (made) hash = *h;
        } else {
            made = CTzUser::EncodeToken(Text(1066), token, hash);
        }
    }
    Wipe(token);
    m_tokenEdited = false;
    m_hash = made ? hash : std::string();
    if (made) return true;
    TzWizInform(m_run->App(), "LAS146 The Token must have " + std::to_string(need) +
                                  " characters and the User an ID: the User was not saved.");
    return false;
}

void TzWizUserDefPage::Advise(TzWizRun& run) {
    if (!Checked(1011)) return;
    CTzApp* app = run.App();
    const bool sysAdmin = TzWizIsSysAdmin(app);
    if (!TzWizIsMember(app) && app && app->IsOpt(TZOPT_PUBLISH))
        Box("LAS525 This function may be used to define each user \n"
            "allowed to use RSO to access the Knowledge Base at \n"
            "this site. \n\n"
            "This is not required unless the option to control access \n"
            "by User ID was selected in the Net settings for RSO. \n\n");
    if (sysAdmin) {
        Box("LAS525 This function should be used to define \n"
            "each Administrative user at this site. \n\n"
            "First define the UserID for the System Administrator. \n"
            "Give yourself full administrative authority. \n\n"
            "Then define each Group Administrator UserID. \n"
            "Give each of these users a unique Token. \n\n"
            "Record this information in the notice to users form \n"
            "provided and securily deliver to the User prior to \n"
            "their joining their workstation to the shared knowledge \n"
            "system. ");
        Box("LAS535 Once you have started using your own UserID \n"
            "to perform System Administratior functions, modify \n"
            "the Token for the default System Administrator to \n"
            "a new value and record in a secure location. \n\n"
            "Keep all passwords and security Tokens unique and \n"
            "private. ");
        Box("LAS545 Once you have defined the administrative users, \n"
            "use the Define Groups Wizard to define the initial set \n"
            "of GroupID's for this Knowledge System site. \n");
    }
    if (sysAdmin && run.Admin()->Mode() == TZWIZ_MODE_SYSTEM)
        Box("LAS555 The System Administrator should use the System \n"
            "Control function in the TzB Tools, Control menu to define \n"
            "all users for the Knowledge System and assign a unique \n"
            "security Token. \n\n"
            "Record this information in the notice to users form \n"
            "provided and securily deliver to the User prior to \n"
            "their joining their workstation to the shared knowledge \n"
            "system. ");
}

bool TzWizUserDefPage::OnNext(TzWizRun& run) {
    m_run = &run;
    if (!TzWizPage::OnNext(run)) return false;
    TzWizTables* tables = TablesOf(run.Admin());
    if (!tables) return true;
    Advise(run);
    if (!m_modified) return true;
    CTzApp* app = run.App();
    if (!TzWizCheckId(app, "User", Text(1066))) return false;
    if (!IsPermissions(Text(1376))) {
        TzWizInform(app, "LAS148 The Permissions must be nine letters Y or N.");
        return false;
    }
    if (m_tokenEdited && !TakeToken()) return false;
    if (!TzIsUserTokenHash(m_hash)) {
        TzWizInform(app, "LAS147 Please type a Token for this User: a User is not saved without one.");
        return false;
    }
    CTzNetMsg record;
    Message(record, run.Admin()->Mode(), "User", {Text(1066), Text(1091), m_hash, Text(1376)});
    if (!tables->SaveGroup(record, !Checked(1013)) || !tables->SaveUserTable()) {
        TzWizInform(app, "LAS211 User " + Text(1091) + " was not stored.");
        return false;
    }
    if (app)
        app->LogMsg(std::string("LAS205 ") + (run.Admin()->Mode() == TZWIZ_MODE_SYSTEM ? "System " : "") +
                        "User Table Stored.",
                    3);
    m_modified = false;
    m_name = Text(1091);
    Fill();
    LoadUser();
    return true;
}

std::string TzWizUserDefPage::HelpText() const {
    if (m_run && m_run->remoteUser)
        return "LAS125 Add any remote user of the system who will access \n"
               "using the RSO feature and assign a unique sixteen \n"
               "character Hashed UserToken which will be used to authenticate \n"
               "that user when they sign on to this system. \n\n"
               "The remote user will supply this information in a secure \n"
               "manner to the administrator of the workstation providing \n"
               "the RSO Server function. \n\n"
               "Also, add your own User definition with the authorization \n"
               "you desire to have on any remote systems you will access. \n";
    return "LAS125 Add each user of the system who will perform \n"
           "administrative duties and assign a unique eight \n"
           "character Token which will be used to authenticate \n"
           "that user when they sign on the the shared system. \n\n"
           "Record this information in the notice to users form \n"
           "provided and securily deliver to the User prior to \n"
           "their joining their workstation to the shared knowledge \n"
           "system. ";
}

// ---------------------------------------------------------------------------
// Page 6

TzWizJoinPage::TzWizJoinPage() : TzWizPage(TZWIZ_JOIN, "Join System Groups Wizard", 0, TZWIZ_CHOOSER) {
    Add(1096, TzWizKind::List, "Groups Available");
    Add(1097, TzWizKind::List, "Joined Groups");
    Add(1434, TzWizKind::Button, "Join All (if allowed)");
    Add(1435, TzWizKind::Button, "Join Selected (if allowed)");
    Add(1436, TzWizKind::Button, "Ask to Join Selected");
    Add(1437, TzWizKind::Button, "Remove All");
    Add(1438, TzWizKind::Button, "Remove Selected");
}

void TzWizJoinPage::OnFirstShow(TzWizRun& run) {
    m_run = &run;
    TzWizTables* tables = TablesOf(run.Admin());
    if (!tables) return;
    tables->LoadUserTable();
    ReadGroupList(run);
}

void TzWizJoinPage::ReadGroupList(TzWizRun& run) {
    CTzApp* app = run.App();
    if (!app) return;
    const std::string file = app->GetTzBaseDir() + "Grp.pth";
    CTzDBFile list;
    if (!list.LoadTzStr(file, true)) {
        app->LogMsg("LAS206 " + file + " did not load.", 3);
        return;
    }
    std::vector<std::string> groups;
    const int lines = list.CountLines();
    for (int n = 1; n <= lines; ++n) {
        const std::string* line = list.GetLine(n);
        if (!line || line->empty() || (*line)[0] == ';') continue;
        CTzPath path;
        path.SetTzBPath(*line);
        if (!TzIsAdminId(path.m_group)) continue;
        const bool listed = std::any_of(groups.begin(), groups.end(),
                                        [&](const std::string& g) { return tz::EqualNoCase(g, path.m_group); });
        if (!listed) groups.push_back(path.m_group);
    }
    SetItems(1097, groups);
}

void TzWizJoinPage::OnEveryShow(TzWizRun& run) {
    m_run = &run;
    TzWizTables* tables = TablesOf(run.Admin());
    if (!tables) return;
    tables->LoadUserTable();
    Enable(1436, false);
    Enable(1096, TzWizIsMember(run.App()));
    std::vector<std::string> groups;
    for (const TzWizRecord& r : TzWizActiveRecords(tables->UserTable(), "Group")) {
        const bool listed = std::any_of(groups.begin(), groups.end(),
                                        [&](const std::string& g) { return tz::EqualNoCase(g, r.f7); });
        if (!r.f7.empty() && !listed) groups.push_back(r.f7);
    }
    SetItems(1096, groups);
    if (Selected(1096).empty() && !Items(1096).empty()) SetSelected(1096, {Items(1096).front()});
}

std::string TzWizJoinPage::JoinPath(const std::string& userName, const std::string& groupId) {
    TzWizAdmin* admin = m_run->Admin();
    TzWizTables* tables = admin->Tables();
    TzWizRecord group;
    if (!TzIsAdminId(groupId) || !TzWizFindRecord(tables->UserTable(), "Group", groupId, group)) return {};
    if (!tables->LoadGACFile(groupId)) return {};
    bool member = false;
    for (const TzWizRecord& r : TzWizActiveRecords(tables->GACTable(), nullptr)) {
        if (tz::EqualNoCase(r.kind, "Group") && !tz::EqualNoCase(r.f7, groupId)) break;
        if (tz::EqualNoCase(r.kind, "User") && tz::EqualNoCase(r.f8, userName)) {
            member = true;
            break;
        }
    }
    if (!member || !tz::IsDrivePart(group.f10) || !TzIsAdminId(admin->place.baseId)) return {};
    CTzPath path;
    path.m_drive = group.f10;
    path.m_base = admin->place.baseId;
    path.m_group = groupId;
    path.m_subject = groupId;
    return path.IsComplete() ? path.BuildTzBPath() : std::string();
}

void TzWizJoinPage::Join(const std::vector<std::string>& groups) {
    const std::string user = TzWizUserName(m_run->App());
    for (const std::string& g : groups)
        if (!g.empty() && !HasItem(1097, g) && !JoinPath(user, g).empty()) AddItem(1097, g);
    m_modified = true;
}

void TzWizJoinPage::OnClick(int id) {
    if (!m_run || !TablesOf(m_run->Admin())) return;
    switch (id) {
    case 1434:
        Join(Items(1096));
        break;
    case 1435:
        if (Selected(1096).empty()) return TzWizBeep(m_run->App());
        Join(Selected(1096));
        break;
    case 1437:
        SetItems(1097, {});
        m_modified = true;
        break;
    case 1438: {
        if (Selected(1097).empty()) return TzWizBeep(m_run->App());
        std::vector<std::string> kept;
        for (const std::string& g : Items(1097))
            if (std::find(Selected(1097).begin(), Selected(1097).end(), g) == Selected(1097).end()) kept.push_back(g);
        SetItems(1097, kept);
        m_modified = true;
        break;
    }
    default:
        break;
    }
}

bool TzWizJoinPage::OnNext(TzWizRun& run) {
    m_run = &run;
    if (!TzWizPage::OnNext(run)) return false;
    TzWizTables* tables = TablesOf(run.Admin());
    CTzApp* app = run.App();
    if (!tables || !app || !m_modified) return true;
    const std::string user = TzWizUserName(app);
    std::vector<std::string> paths, done;
    for (const TzWizRecord& r : TzWizActiveRecords(tables->UserTable(), "Group")) {
        const bool once = std::none_of(done.begin(), done.end(), [&](const std::string& g) { return tz::EqualNoCase(g, r.f7); });
        if (!once || !HasItem(1097, r.f7)) continue;
        done.push_back(r.f7);
        const std::string path = JoinPath(user, r.f7);
        if (!path.empty()) paths.push_back(path);
    }
    const std::string file = tz::NativePath(app->GetTzBaseDir() + "Grp.pth");
    if (file.empty() || !tz::SaveFileAtomic(file, TzWizGroupListBytes(paths))) {
        TzWizInform(app, "LAS207 Unable to Save User GroupID List.");
        return false;
    }
    if (paths.empty()) {
        TzWizMarkStructure(app);
        app->CallDll("TzBDLL03", "BuildTzBTables", nullptr);
    }
    m_modified = false;
    return true;
}

std::string TzWizJoinPage::HelpText() const {
    return "LAS126 The system default is to access all shared \n"
           "areas of the Knowledge Base for Groups of which \n"
           "the User is a member. \n\n"
           "You may use this function to select which Groups \n"
           "to access. \n\n"
           "To return to the default, remove all user selected \n"
           "Groups and build the TzB Tables. \n";
}
