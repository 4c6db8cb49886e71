#include "TzAdminPages.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "TzAdminIds.h"
#include "TzSAdminObj.h"
#include "TzSAdminPS.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/StringTable.h"
#include "tz/core/TzOwner.h"
#include "tz/platform/Text.h"

namespace {


std::string Field(CTzString& text, int n) {
    const std::string* f = text.GetField(n);
    return f ? *f : std::string();
}

// The first record of the kind whose field `keyField` equals key; 0 when
// none. Only active records unless anyState.
int FindRecord(CTzString& text, const char* kind, int keyField, const std::string& key, bool anyState) {
    const int lines = text.CountLines();
    for (int n = 1; n <= lines; ++n) {
        text.GetLineText(n);
        if (!anyState && Field(text, 1) != "0") continue;
        if (tz::EqualNoCase(Field(text, 6), kind) && tz::EqualNoCase(Field(text, keyField), key)) return n;
    }
    return 0;
}

std::string Str(unsigned id) {
    std::string text;
    TzLoadString(id, text);
    return text;
}

std::string Number(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

// The ids of the active groups of the user text; in group control only
// those the user owns.
void FillGroups(CTzSAdminPS& sheet, TzPageList& list) {
    list.Clear();
    CTzString& users = *sheet.GetUserTable();
    const int lines = users.CountLines();
    for (int n = 1; n <= lines; ++n) {
        users.GetLineText(n);
        if (Field(users, 1) != "0" || !tz::EqualNoCase(Field(users, 6), "Group")) continue;
        if (sheet.m_nMode == ADM_MODE_GROUP && !tz::EqualNoCase(Field(users, 9), sheet.m_strUserID)) continue;
        list.Add(Field(users, 7));
    }
    if (sheet.m_strGroup.empty() || !list.SelectPrefix(sheet.m_strGroup)) {
        list.Select(0);
        if (list.Selected() >= 0) sheet.m_strGroup = list.SelectedText();
    }
}

// Writes the current line of the user text at line n (appended when n is
// past the end) and saves the table.
bool WriteUserLine(CTzSAdminPS& sheet, int n, bool isNew) {
    CTzString& users = *sheet.GetUserTable();
    const std::string line = users.GetCurrentLine();
    if (isNew)
        users.AppendLine(line);
    else
        users.ReplaceLine(line, n);
    return sheet.SaveUserTable();
}

void MarkStructureModified(CTzApp* app) {
    if (app)
        if (auto* self = dynamic_cast<CTzBSelf*>(app->GetComponent("TzBMgr"))) self->SetFlags(0, TZB_STRUCTURE_MODIFIED);
}

}  // namespace

// ---- TzPageList ----

void TzPageList::Clear() {
    m_items.clear();
    m_selected = -1;
    m_text.clear();
}

int TzPageList::Add(const std::string& item) {
    std::size_t at = 0;
    while (at < m_items.size() && strcasecmp(m_items[at].c_str(), item.c_str()) <= 0) ++at;
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), item);
    if (m_selected >= static_cast<int>(at)) ++m_selected;
    return static_cast<int>(at);
}

int TzPageList::Find(const std::string& text) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (tz::EqualNoCase(m_items[i], text)) return static_cast<int>(i);
    return -1;
}

bool TzPageList::SelectPrefix(const std::string& text) {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (strncasecmp(m_items[i].c_str(), text.c_str(), text.size()) == 0) {
            Select(static_cast<int>(i));
            return true;
        }
    return false;
}

void TzPageList::Select(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    m_selected = index;
    m_text = m_items[static_cast<std::size_t>(index)];
}

void TzPageList::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    m_items.erase(m_items.begin() + index);
    if (m_selected == index) {
        m_selected = -1;
        m_text.clear();
    } else if (m_selected > index) {
        --m_selected;
    }
}

std::string TzPageList::SelectedText() const {
    return m_selected >= 0 ? m_items[static_cast<std::size_t>(m_selected)] : std::string();
}

// ---- common ----

CTzAdminPage::CTzAdminPage(CTzSAdminPS& sheet) : m_sheet(sheet) {}

void CTzAdminPage::OnOK() {
    if (m_bChanged) Apply();
    m_bChanged = false;
}

void CTzAdminPage::Beep() {
    ++m_nBeeps;
    if (m_onBeep) m_onBeep();
}

void CTzAdminPage::Tick(bool& box, bool on, bool refused) {
    if (refused) {
        Beep();
        box = false;
        return;
    }
    box = on;
    OnChanged();
}

CTzApp* CTzAdminPage::App() const { return m_sheet.m_pApp; }

int CTzAdminPage::Mode() const { return m_sheet.m_nMode; }

// ---- users ----

void CTzGUserPg::OnInitDialog() {
    CTzApp* app = App();
    CTzUser* user = app ? app->GetUser() : nullptr;
    m_bTokenRequired = app && (app->GetOpt() & (TZOPT_SYSTEM | TZOPT_WIZARD_SINGLE)) != 0;
    if (user) m_strUserName = user->GetUserName();
    if (app) m_strOrganization = app->GetProfileString(kTzOwnerSection, "OrgName", "Organization Name");
    if (m_strUserName.empty() && app) {
        std::string owner, organization;
        app->GetMachineRegString(Str(61447), Str(61448), owner);
        app->GetMachineRegString(Str(61447), Str(61449), organization);
        if (!owner.empty()) m_strUserName = owner;
        if (!organization.empty()) m_strOrganization = organization;
        OnChanged();
    }
    m_strAccessLevel = "Full";
    m_strPassword = "password";
    FillUserNames();
    LoadUser();
}

void CTzGUserPg::FillUserNames() {
    m_names.Clear();
    CTzString& users = *m_sheet.GetUserTable();
    const int lines = users.CountLines();
    for (int n = 1; n <= lines; ++n) {
        users.GetLineText(n);
        if (Field(users, 1) == "0" && tz::EqualNoCase(Field(users, 6), "User")) m_names.Add(Field(users, 8));
    }
    if (m_strUserName.empty()) m_names.Select(0);
    m_names.Select(m_names.Find(m_strUserName));
    if (m_names.Selected() >= 0) m_strUserName = m_names.SelectedText();
    m_names.m_text = m_strUserName;
}

int CTzGUserPg::FindUser(const std::string& name, bool activeOnly) {
    return FindRecord(*m_sheet.GetUserTable(), "User", 8, name, !activeOnly);
}

void CTzGUserPg::LoadUser() {
    m_bInactive = false;
    m_bAdd = true;
    m_strUserID = m_sheet.m_strUserID;
    m_strToken.clear();  // there is no default token
    m_bTokenChanged = false;
    m_strRights = "YNNNNNY";
    m_strHashedToken.clear();
    if (FindUser(m_strUserName, true)) {
        CTzString& users = *m_sheet.GetUserTable();
        m_bExisting = true;
        m_bAdd = false;
        m_strHashedToken = Field(users, 9);
        m_strUserID = Field(users, 7);
        m_strRights = Field(users, 10);
    }
}

void CTzGUserPg::OnSelectUser(const std::string& name) {
    m_names.Select(m_names.Find(name));
    m_strUserName = name;
    LoadUser();
}

void CTzGUserPg::OnKillFocusUser(const std::string& typed) {
    if (typed.empty() || tz::EqualNoCase(typed, m_names.SelectedText())) return;
    m_names.Select(m_names.Add(typed));
    m_strUserName = typed;
    LoadUser();
}

void CTzGUserPg::OnChangeToken(const std::string& token) {
    m_strToken = token;
    m_bTokenChanged = true;
    OnChanged();
}

void CTzGUserPg::OnKillFocusToken() {
    if (!m_bTokenChanged) return;
    if (CTzUser::EncodeToken(m_strUserID, m_strToken, m_strHashedToken)) {
        m_bTokenChanged = false;
        return;
    }
    Beep();
    m_strHashedToken.clear();
}

void CTzGUserPg::OnAdd(bool on) {
    Tick(m_bAdd, on, on && m_bExisting);
}

void CTzGUserPg::OnRemove(bool on) {
    Tick(m_bRemove, on, !m_bExisting);
}

void CTzGUserPg::OnRights() {
    CTzApp* app = App();
    if (!app) return;
    CTzNetMsg record;
    record.m_strText = m_strUserName;
    record.m_List1 = {m_strRights, m_strRights};
    if (app->CallDll("TzBDLL02", "GetUserAllows", &record) < 0) return;
    OnChanged();
    if (record.m_List1.size() > 1) m_strRights = record.m_List1[1];
}

void CTzGUserPg::Apply() {
    CTzString& users = *m_sheet.GetUserTable();
    int line = FindUser(m_strUserName, false);
    if (m_bRemove) {
        if (line) users.DeleteLine(line);
        m_sheet.SaveUserTable();
        m_bRemove = false;
        m_strUserName.clear();
        FillUserNames();
        LoadUser();
        return;
    }
    const bool isNew = line == 0;
    if (isNew) {
        if (!m_bAdd) return;
        line = users.CountLines() + 1;
        m_sheet.NewUserRecord(line, "User");
    } else {
        users.GetLineText(line);
    }
    // A token typed and left in its field is hashed now; a token that cannot
    // be hashed stores nothing rather than wiping the stored hash.
    if (m_bTokenChanged && !m_strToken.empty()) OnKillFocusToken();
    const bool badToken = m_bTokenChanged && !m_strToken.empty();
    if (m_strUserID.empty() || m_strUserName.empty() || m_strRights.empty() || badToken ||
        (m_bTokenRequired && m_strHashedToken.empty())) {
        Beep();
        return;
    }
    if (!TzIsAdminId(m_strUserID)) {
        TzRefuseId(m_strUserID);
        return;
    }
    CTzApp* app = App();
    const std::pair<int, std::string> fields[] = {
        {1, m_bInactive ? "1" : "0"},
        {4, app ? app->GetDateText() : std::string()},
        {5, app ? app->GetTimeText() : std::string()},
        {7, m_strUserID},
        {8, m_strUserName},
        {9, m_strHashedToken},
        {10, m_strRights},
    };
    for (const auto& [n, value] : fields)
        if (!m_sheet.SetUserField(value, n)) return;
    WriteUserLine(m_sheet, line, isNew);
    m_bTokenChanged = false;
}

// ---- groups ----

bool CTzGroupPg::OnInitDialog() {
    FillGroupIds();
    const bool any = !m_groups.Items().empty();
    if (!any)
        TzMessageBox("CNS115 User does not own any Groups - Please Cancel.\n\tNOTE: Group Wizard is used to set the "
                     "Group Owner ID.",
                     MB_OK | MB_ICONINFORMATION);
    OnSelectGroup();
    return any;
}

void CTzGroupPg::OnSetActive() {
    m_strDrive = m_sheet.m_strDrive;
    if (!m_sheet.m_strGroup.empty()) m_groups.SelectPrefix(m_sheet.m_strGroup);
    OnSelectGroup();
}

void CTzGroupPg::FillGroupIds() { FillGroups(m_sheet, m_groups); }

void CTzGroupPg::OnSelectGroup() {
    m_bAddMember = false;
    m_bChanged = false;
    if (m_groups.Selected() >= 0) m_sheet.m_strGroup = m_groups.SelectedText();
    FillMembers();
    LoadGroup();
}

void CTzGroupPg::OnKillFocusGroup(const std::string& typed) {
    if (Mode() == ADM_MODE_GROUP || typed.empty() || tz::EqualNoCase(typed, m_groups.SelectedText())) return;
    m_groups.Select(m_groups.Add(typed));
    m_sheet.m_strGroup = typed;
    LoadGroup();
}

void CTzGroupPg::LoadGroup() {
    m_strGroupID = m_sheet.m_strGroup;
    m_bInactive = false;
    m_bAddGroup = true;
    m_strOwner = m_sheet.m_strUserID;
    m_strGroupName = m_strGroupID;
    CTzString& users = *m_sheet.GetUserTable();
    if (!FindRecord(users, "Group", 7, m_strGroupID, false)) return;
    m_bExisting = true;
    m_bAddGroup = false;
    m_strOwner = Field(users, 9);
    m_strGroupName = Field(users, 8);
    if (const std::string drive = Field(users, 10); !drive.empty()) m_strDrive = m_sheet.m_strDrive = drive;
    if (const std::string base = Field(users, 11); !base.empty()) m_sheet.m_strTzBaseID = base;
}

bool CTzGroupPg::FillMembers() {
    if (Mode() != ADM_MODE_GROUP) return false;
    m_members.Clear();
    const std::string group = m_sheet.m_strGroup;
    if (!m_sheet.LoadGACFile(group)) return false;
    CTzString& access = *m_sheet.GetGACTable();
    const int lines = access.CountLines();
    for (int n = 1; n <= lines; ++n) {
        access.GetLineText(n);
        if (Field(access, 1) != "0") continue;
        const std::string kind = Field(access, 6);
        if (tz::EqualNoCase(kind, "User"))
            m_members.Add(Field(access, 8));
        else if (tz::EqualNoCase(kind, "Group") && !tz::EqualNoCase(Field(access, 7), group))
            return false;
    }
    if (m_members.Items().empty()) {
        CTzUser* user = App() ? App()->GetUser() : nullptr;
        if (user) m_members.Add(user->GetUserName());
        m_bAddMember = true;
        OnChanged();
    }
    m_members.Select(0);
    return true;
}

void CTzGroupPg::OnKillFocusMember(const std::string& typed) {
    if (Mode() != ADM_MODE_GROUP || typed.empty()) return;
    if (m_members.Find(typed) < 0) {
        m_bAddMember = true;
        m_members.Add(typed);
        OnChanged();
    }
    m_members.Select(m_members.Find(typed));
}

void CTzGroupPg::OnAddGroup(bool on) {
    Tick(m_bAddGroup, on, on && m_bExisting);
}

void CTzGroupPg::OnRemove(bool on) {
    Tick(m_bRemove, on, !m_bExisting);
}

void CTzGroupPg::OnRemoveMember(bool on) {
    m_bRemoveMember = on;
    if (!m_bExisting) {
        Beep();
        m_bRemove = false;
        return;
    }
    OnChanged();
}

void CTzGroupPg::Apply() {
    if (Mode() == ADM_MODE_GROUP) {
        RemoveMember();
        SaveMembers();
    } else {
        ApplyGroup();
    }
}

void CTzGroupPg::ApplyGroup() {
    CTzString& users = *m_sheet.GetUserTable();
    int line = FindRecord(users, "Group", 7, m_strGroupID, true);
    if (m_bRemove) {
        if (line) users.DeleteLine(line);
        m_sheet.SaveUserTable();
        m_bRemove = false;
        m_sheet.m_strGroup.clear();
        FillGroupIds();
        LoadGroup();
        return;
    }
    const bool isNew = line == 0;
    if (isNew) {
        if (!m_bAddGroup) return;
        line = users.CountLines() + 1;
        m_sheet.NewUserRecord(line, "Group");
    } else {
        users.GetLineText(line);
    }
    if (m_strGroupID.empty() || m_strGroupName.empty() || m_strOwner.empty() || m_strDrive.empty() ||
        m_sheet.m_strTzBaseID.empty()) {
        Beep();
        return;
    }
    if (!TzIsAdminId(m_strGroupID)) {
        TzRefuseId(m_strGroupID);
        return;
    }
    CTzApp* app = App();
    const std::pair<int, std::string> fields[] = {
        {1, m_bInactive ? "1" : "0"},
        {4, app ? app->GetDateText() : std::string()},
        {5, app ? app->GetTimeText() : std::string()},
        {7, m_strGroupID},
        {8, m_strGroupName},
        {9, m_strOwner},
        {10, m_strDrive},
        {11, m_sheet.m_strTzBaseID},
    };
    for (const auto& [n, value] : fields)
        if (!m_sheet.SetUserField(value, n)) return;
    WriteUserLine(m_sheet, line, isNew);
}

void CTzGroupPg::RemoveMember() {
    if (m_bRemoveMember) {
        const std::string name = m_members.m_text.empty() ? m_members.SelectedText() : m_members.m_text;
        m_members.Remove(m_members.Find(name));
    }
    m_bRemoveMember = false;
}

void CTzGroupPg::SaveMembers() {
    const std::string group = m_sheet.m_strGroup;
    for (const std::string& member : m_members.Items())
        if (!TzIsFieldValue(member)) {
            TzRefuseValue();
            return;
        }
    if (!TzIsFieldValue(m_strGroupName) || !TzIsFieldValue(m_strOwner)) {
        TzRefuseValue();
        return;
    }
    CTzApp* app = App();
    const std::string date = app ? app->GetDateText() : std::string();
    const std::string time = app ? app->GetTimeText() : std::string();
    CTzString& access = *m_sheet.GetGACTable();
    access.Clear();
    access.AppendLine("0<>0<>001<>" + date + "<>" + time + "<>Group<>" + group + "<>" + m_strGroupName + "<>" +
                      m_strOwner + "<>");
    int number = 2;
    for (const std::string& member : m_members.Items())
        access.AppendLine("0<>0<>" + Number(number++) + "<>" + date + "<>" + time + "<>User<><>" + member + "<>");
    m_bAddMember = false;
    m_sheet.SaveGACFile(group);
}

// ---- subjects ----

void CTzSubjectPg::OnInitDialog() {
    CTzSAdminObj* admin = m_sheet.m_pAdmin;
    m_bHasAdmin = admin != nullptr;
    if (!admin) return;
    admin->m_nMode = Mode();
    admin->LoadSubjectTable();
    m_strDrive = m_sheet.m_strDrive;
    m_strTzBaseID = m_sheet.m_strTzBaseID;
    FillGroupIds();
    FillSubjects();
    if (Mode() != ADM_MODE_GROUP) FillPathEntries();
    OnSelectGroup(m_groups.SelectedText());
}

void CTzSubjectPg::OnSetActive() {
    if (!m_bHasAdmin) return;
    m_strDrive = m_sheet.m_strDrive;
    if (Mode() == ADM_MODE_SYSTEM && App()) m_strDrive = App()->GetLibraryDrive();
    m_strTzBaseID = m_sheet.m_strTzBaseID;
    if (!m_sheet.m_strGroup.empty()) m_groups.SelectPrefix(m_sheet.m_strGroup);
    CheckGroup();
    FillSubjects();
}

void CTzSubjectPg::FillGroupIds() { FillGroups(m_sheet, m_groups); }

void CTzSubjectPg::OnSelectGroup(const std::string& group) {
    m_groups.Select(m_groups.Find(group));
    m_sheet.m_strGroup = group;
    CheckGroup();
    FillSubjects();
    OnSelectSubject(m_subjects.SelectedText());
}

void CTzSubjectPg::CheckGroup() {
    if (Mode() == ADM_MODE_GROUP) return;
    m_bInactive = false;
    CTzString& users = *m_sheet.GetUserTable();
    if (FindRecord(users, "Group", 7, m_sheet.m_strGroup, true)) {
        m_bAdd = false;
        m_bInactive = Field(users, 1) != "0";
    }
}

CTzString* CTzSubjectPg::Table(bool load) {
    if (Mode() != ADM_MODE_GROUP) return m_sheet.GetPathTable();
    if (load) {
        const std::string name = m_sheet.GroupPathTableName(m_strDrive);
        if (name.empty() || !m_sheet.LoadGPTFile(name, m_sheet.m_strGroup)) return nullptr;
    }
    return m_sheet.GetGPTTable();
}

void CTzSubjectPg::FillSubjects() {
    m_subjects.Clear();
    m_strSubjectID.clear();
    if (CTzString* table = Table(true)) {
        const int lines = table->CountLines();
        for (int n = 1; n <= lines; ++n) {
            const std::string* line = table->GetLine(n);
            if (!line || line->empty() || line->front() == ';') continue;
            CTzPath path;
            path.SetTzBPath(*line);
            if (tz::EqualNoCase(path.m_group, m_sheet.m_strGroup) && tz::EqualNoCase(path.m_drive, m_strDrive) &&
                tz::EqualNoCase(path.m_base, m_strTzBaseID))
                m_subjects.Add(path.m_subject);
        }
    }
    m_subjects.Select(0);
    m_strSubjectID = m_subjects.SelectedText();
    if (Mode() == ADM_MODE_GROUP && m_subjects.Items().empty() && !m_sheet.m_strGroup.empty()) {
        m_subjects.Select(m_subjects.Add(m_sheet.m_strGroup));
        m_strSubjectID = m_sheet.m_strGroup;
    }
    LoadSubject();
    BuildEntry();
}

void CTzSubjectPg::LoadSubject() {
    CTzSAdminObj* admin = m_sheet.m_pAdmin;
    if (!admin) return;
    // The defaults hold for the first subject of an empty table as well.
    m_strSubjectName.clear();
    m_strSubjectGroup = m_groups.SelectedText();
    m_nShareLevel = 0;
    CTzString& subjects = *admin->GetSubjectTable();
    if (CTzD* paths = App() ? App()->GetPathTable() : nullptr) {
        uint8_t level = 0;
        paths->GetSubjectLevel(m_strSubjectID, level);
        m_nShareLevel = level;
    }
    if (subjects.CountLines() > 0 && FindRecord(subjects, "Subject", 7, m_strSubjectID, false)) {
        m_strSubjectName = Field(subjects, 8);
        m_strSubjectGroup = Field(subjects, 9);
        m_nShareLevel = std::atoi(Field(subjects, 10).c_str());
    }
}

void CTzSubjectPg::FillPathEntries() {
    m_entries.Clear();
    if (CTzString* table = Table(false)) {
        const int lines = table->CountLines();
        for (int n = 1; n <= lines; ++n)
            if (const std::string* line = table->GetLine(n); line && !line->empty()) m_entries.Add(*line);
    }
    if (!m_strEntry.empty()) m_entries.Select(m_entries.Find(m_strEntry));
    if (m_entries.Selected() < 0) {
        m_entries.Select(0);
        m_strEntry = m_entries.SelectedText();
    }
}

void CTzSubjectPg::BuildEntry() {
    FillPathEntries();
    const std::string group = m_groups.SelectedText().empty() ? m_sheet.m_strGroup : m_groups.SelectedText();
    // Typed ids become folders: an entry is composed only from plain ids.
    if (!tz::IsDrivePart(m_strDrive) || !TzIsAdminId(m_strTzBaseID) || !TzIsAdminId(group) ||
        !TzIsAdminId(m_strSubjectID)) {
        m_strEntry.clear();
        return;
    }
    CTzPath path;
    path.m_drive = m_strDrive;
    path.m_base = m_strTzBaseID;
    path.m_group = group;
    path.m_subject = m_strSubjectID;
    path.BuildTzBPath();
    if (!path.IsComplete()) return;
    m_strEntry = path.GetPath();
    if (const int at = m_entries.Find(m_strEntry); at >= 0) {
        m_entries.Select(at);
        m_bAdd = false;
    } else {
        m_bAdd = true;
        OnChanged();
    }
}

void CTzSubjectPg::OnSelectSubject(const std::string& subject) {
    m_subjects.Select(m_subjects.Find(subject));
    m_strSubjectID = subject;
    LoadSubject();
    BuildEntry();
}

void CTzSubjectPg::OnKillFocusSubject(const std::string& typed) {
    if (typed.empty() || tz::EqualNoCase(typed, m_subjects.SelectedText())) return;
    m_bAdd = true;
    m_subjects.Select(m_subjects.Add(typed));
    m_strSubjectID = typed;
    BuildEntry();
}

void CTzSubjectPg::OnChangeBaseID(const std::string& id) {
    m_strTzBaseID = id;
    m_bBaseIDChanged = true;
}

void CTzSubjectPg::OnKillFocusBaseID() {
    if (!m_bBaseIDChanged) return;
    m_sheet.m_strTzBaseID = m_strTzBaseID;
    FillSubjects();
    m_bBaseIDChanged = false;
}

void CTzSubjectPg::OnKillFocusDrive(const std::string& drive) {
    m_strDrive = drive;
    FillSubjects();
}

void CTzSubjectPg::OnChangeName(const std::string& name) {
    m_strSubjectName = name;
    m_bAdd = true;
    OnChanged();
}

bool CTzSubjectPg::ApplyPathEntry() {
    if (m_strEntry.empty()) return false;
    CTzString* table = Table(false);
    if (!table) return false;
    bool isNew = false, changed = false, decided = false;
    const int lines = table->CountLines();
    for (int n = 1; n <= lines && !decided; ++n) {
        const std::string* line = table->GetLine(n);
        if (!line) continue;
        const int order = strcasecmp(line->c_str(), m_strEntry.c_str());
        if (order == 0) {
            if (m_bRemove) {
                table->DeleteLine(n);
                m_bRemove = false;
                changed = true;
            }
            decided = true;
        } else if (order > 0) {
            if (m_bRemove) return false;
            table->InsertLine(m_strEntry, n);
            isNew = changed = decided = true;
        }
    }
    if (!decided) {
        if (m_bRemove) return false;
        table->AppendLine(m_strEntry);
        isNew = changed = true;
    }
    if (!changed) return false;
    if (isNew) CTzPath().MakeDirectories(m_strEntry);
    if (Mode() == ADM_MODE_GROUP)
        m_sheet.SaveGPTFile(m_sheet.m_strGroup);
    else
        m_sheet.SavePathTable();
    MarkStructureModified(App());
    return true;
}

void CTzSubjectPg::Apply() {
    ApplyPathEntry();
    CTzSAdminObj* admin = m_sheet.m_pAdmin;
    if (m_bAdd && admin) {
        CTzNetMsg record;
        record.m_nType = static_cast<uint32_t>(Mode());
        record.m_List1 = {m_strSubjectID, m_strSubjectName, m_strSubjectGroup, std::to_string(m_nShareLevel)};
        admin->m_nMode = Mode();
        admin->LoadSubjectTable();
        if (admin->SaveSubject(&record, true)) admin->SaveSubjectTable();
    }
    FillSubjects();
}
