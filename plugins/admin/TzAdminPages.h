// The user, group and subject pages of the administration sheet, without
// widgets. Each page edits the working copies of a CTzSAdminPS (the sheet)
// and writes only in OnOK, and only when it was changed. The thin Qt pages
// (TzSAdminSheet.h) show these models and forward the user's actions.
//
// The boxes "Add", "Inactive", "Remove" ("Add Group", "Add Member",
// "Remove Member") are requests that OnOK carries out. Ids and names are
// compared without regard to case.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CTzApp;
class CTzSAdminPS;

// The items of a sorted combo box or list, with its selection and text.
class TzPageList {
public:
    void Clear();
    // Adds in sorted place (without regard to case); the item's index.
    int Add(const std::string& item);
    // The index of the item equal to text (whole text, any case); -1.
    int Find(const std::string& text) const;
    // Selects the first item that begins with text (any case); the text
    // becomes the item's. False, nothing selected, when none does.
    bool SelectPrefix(const std::string& text);
    void Select(int index);
    void Remove(int index);

    const std::vector<std::string>& Items() const { return m_items; }
    int Selected() const { return m_selected; }
    std::string SelectedText() const;

    std::string m_text;  // the edit part

private:
    std::vector<std::string> m_items;
    int m_selected = -1;
};

class CTzAdminPage {
public:
    explicit CTzAdminPage(CTzSAdminPS& sheet);
    virtual ~CTzAdminPage() = default;
    CTzAdminPage(const CTzAdminPage&) = delete;
    CTzAdminPage& operator=(const CTzAdminPage&) = delete;

    // An edit of a field.
    void OnChanged() { m_bChanged = true; }
    bool IsChanged() const { return m_bChanged; }
    // The apply step when changed; the flag is then cleared.
    void OnOK();
    int Beeps() const { return m_nBeeps; }

    // Called for every beep (the Qt page sounds it).
    std::function<void()> m_onBeep;

protected:
    virtual void Apply() = 0;
    void Beep();
    // A tick box the page may refuse: refused, it beeps and stays clear;
    // otherwise it takes the tick and the page is changed.
    void Tick(bool& box, bool on, bool refused);
    CTzApp* App() const;
    int Mode() const;

    CTzSAdminPS& m_sheet;
    bool m_bChanged = false;

private:
    int m_nBeeps = 0;
};

// Users: the "User" records of the user table.
class CTzGUserPg : public CTzAdminPage {
public:
    using CTzAdminPage::CTzAdminPage;

    // Name and organisation of the current user (else the account's owner,
    // which marks the page changed so that OK adds him), the name list and
    // the record of the name.
    void OnInitDialog();
    void FillUserNames();
    void LoadUser();

    // A name chosen from the list / typed and left.
    void OnSelectUser(const std::string& name);
    void OnKillFocusUser(const std::string& typed);
    // The token typed; on leaving the field its hash is made.
    void OnChangeToken(const std::string& token);
    void OnKillFocusToken();
    void OnAdd(bool on);
    void OnRemove(bool on);
    // The rights dialog of the plug-in; rights change only through it.
    void OnRights();

    TzPageList m_names;
    std::string m_strUserName, m_strOrganization, m_strUserID, m_strPassword, m_strRights, m_strAccessLevel;
    std::string m_strToken, m_strHashedToken;
    bool m_bAdd = false, m_bInactive = false, m_bRemove = false;
    // A token is needed for every stored user (a multi-user system, or the
    // single-user wizard's choice).
    bool m_bTokenRequired = false;
    bool m_bTokenChanged = false;
    bool m_bExisting = false;

protected:
    void Apply() override;

private:
    int FindUser(const std::string& name, bool activeOnly);
};

// Groups: "Group" records (modes 1 and 4) or, in group control, the members
// of one group's access file.
class CTzGroupPg : public CTzAdminPage {
public:
    using CTzAdminPage::CTzAdminPage;

    // False, after the box "CNS115 User does not own any Groups ...", when
    // no group can be offered.
    bool OnInitDialog();
    void OnSetActive();
    void FillGroupIds();
    void OnSelectGroup();
    void OnKillFocusGroup(const std::string& typed);
    void LoadGroup();
    // Group control: the members of the selected group's access file.
    bool FillMembers();
    void OnKillFocusMember(const std::string& typed);
    void OnAddGroup(bool on);
    void OnRemove(bool on);
    // The box is a request; like Remove it needs a group with a record.
    void OnRemoveMember(bool on);

    TzPageList m_groups, m_members;
    std::string m_strGroupID, m_strGroupName, m_strOwner, m_strDrive;
    bool m_bAddGroup = false, m_bInactive = false, m_bRemove = false;
    bool m_bAddMember = false, m_bRemoveMember = false;
    bool m_bExisting = false;

protected:
    void Apply() override;

private:
    void ApplyGroup();
    void RemoveMember();
    void SaveMembers();
};

// Subjects: entries of the path table (or, in group control, of the group
// path table) and records of "TzBSub.acf".
class CTzSubjectPg : public CTzAdminPage {
public:
    using CTzAdminPage::CTzAdminPage;

    void OnInitDialog();
    void OnSetActive();
    void FillGroupIds();
    void OnSelectGroup(const std::string& group);
    void CheckGroup();
    void FillSubjects();
    void LoadSubject();
    void FillPathEntries();
    void BuildEntry();
    void OnSelectSubject(const std::string& subject);
    void OnKillFocusSubject(const std::string& typed);
    void OnChangeBaseID(const std::string& id);
    void OnKillFocusBaseID();
    void OnKillFocusDrive(const std::string& drive);
    void OnChangeName(const std::string& name);

    TzPageList m_groups, m_subjects, m_entries;
    std::string m_strDrive, m_strTzBaseID, m_strSubjectID, m_strSubjectName, m_strEntry;
    std::string m_strSubjectGroup;
    int m_nShareLevel = 0;
    bool m_bAdd = false, m_bInactive = false, m_bRemove = false;
    bool m_bBaseIDChanged = false;
    bool m_bHasAdmin = false;

protected:
    void Apply() override;

private:
    // The table the page edits; null when it cannot be loaded.
    class CTzString* Table(bool load);
    bool ApplyPathEntry();
};
