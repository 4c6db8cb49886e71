#include "TzWizAddGroupPages.h"

#include <algorithm>

#include "TzWizAdmin.h"
#include "TzWizCommon.h"
#include "TzWizDriver.h"
#include "tz/core/TzD.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Text.h"

namespace {
TzWizTables* TablesOf(TzWizRun* run) { return run && run->Admin() ? run->Admin()->Tables() : nullptr; }
CTzD* PathsOf(TzWizRun* run) { return run && run->App() ? run->App()->GetPathTable() : nullptr; }

void Message(CTzNetMsg& msg, uint32_t type, const std::string& text, std::vector<std::string> list) {
    msg.m_nType = type;
    msg.m_strText = text;
    msg.m_List1 = std::move(list);
}

bool Listed(const std::vector<std::string>& items, const std::string& id) {
    return std::any_of(items.begin(), items.end(), [&](const std::string& i) { return tz::EqualNoCase(i, id); });
}

bool CheckDrive(CTzApp* app, const std::string& drive) {
    if (tz::IsDrivePart(drive)) return true;
    TzWizInform(app, "LAS145 The Drive '" + drive + "' must be one letter and a colon (ex. G:).");
    return false;
}
}  // namespace

// ---------------------------------------------------------------------------
// Page 15

TzWizAddGroupPage::TzWizAddGroupPage() : TzWizPage(TZWIZ_ADD_GROUP, "Add Group Wizard", 0, TZWIZ_CHOOSER) {
    Add(0, TzWizKind::Text,
        "Please add new Group ID to current list of defined Groups and accept or modify the remaining information "
        "about this Group.");
    Add(1017, TzWizKind::Combo, "Group ID", 8).editable = true;
    Add(1378, TzWizKind::Edit, "Group Name");
    Add(1371, TzWizKind::Edit, "Group Owner ID", 8);
    Add(1380, TzWizKind::Edit, "Group Drive", 2);
    Add(1381, TzWizKind::Edit, "Group Prefix");
    Add(1011, TzWizKind::Check, "Build new Path Table now");
}

void TzWizAddGroupPage::OnFirstShow(TzWizRun& run) {
    m_run = &run;
    TzWizTables* tables = TablesOf(m_run);
    if (!tables) return;
    tables->LoadUserTable();
    CTzApp* app = run.App();
    Put(1017, TzWizUserId(app));
    Put(1378, TzWizUserName(app) + "'s Group");
    Put(1371, Text(1017));
    Put(1380, app ? app->GetProfileString("Configuration", "DefaultDrive", "C:") : "C:");
    Put(1381, run.Admin()->place.prefix);
    LoadGroup();
}

void TzWizAddGroupPage::OnEveryShow(TzWizRun& run) {
    m_run = &run;
    TzWizTables* tables = TablesOf(m_run);
    CTzD* paths = PathsOf(m_run);
    if (!tables || !paths) return;
    tables->LoadUserTable();
    std::vector<std::string> items;
    paths->FillSubjectCombo(&items, 1);
    for (const TzWizRecord& r : TzWizActiveRecords(tables->UserTable(), "Group"))
        if (!r.f7.empty() && !Listed(items, r.f7)) items.push_back(r.f7);
    SetItems(1017, items);
    if (Text(1017).empty() && !items.empty()) Put(1017, items.front());
}

void TzWizAddGroupPage::LoadGroup() {
    TzWizRecord r;
    if (!TzWizFindRecord(TablesOf(m_run)->UserTable(), "Group", Text(1017), r)) return;
    Put(1371, r.f9);
    Put(1378, r.f8);
    Put(1380, r.f10);
}

void TzWizAddGroupPage::OnChoose(int id) {
    if (id != 1017 || !TablesOf(m_run)) return;
    Put(1371, TzWizUserId(m_run->App()));
    Put(1378, "");
    Put(1380, m_run->Admin()->place.currentDrive);
    LoadGroup();
}

void TzWizAddGroupPage::OnEdit(int id) {
    if (id != 1017 && id != 1378 && id != 1371 && id != 1380 && id != 1381) return;
    m_modified = true;
    Tick(1011, true);
}

bool TzWizAddGroupPage::SaveRecord(TzWizRun& run) {
    CTzApp* app = run.App();
    TzWizTables* tables = TablesOf(&run);
    CTzNetMsg record;
    Message(record, static_cast<uint32_t>(run.Admin()->Mode()), "Group",
            {Text(1017), Text(1378), Text(1371), Text(1380), TzWizBaseId(app)});
    if (!tables->SaveGroup(record, true) || !tables->SaveUserTable()) {
        TzWizInform(app, "LAS210 Group " + Text(1017) + " was not stored.");
        return false;
    }
    if (app) app->LogMsg("LAS203 " + tables->UserTableFile() + " Stored.", 3);
    m_modified = false;
    return true;
}

// The group's folders and its first subject of the same name, level 0.
bool TzWizAddGroupPage::AddGroup(TzWizRun& run) {
    CTzApp* app = run.App();
    const std::string id = Text(1017);
    CTzNetMsg request;
    Message(request, TZWIZ_MODE_LOCAL, "Group", {Text(1380), TzWizBaseId(app), id, id, Text(1381)});
    if (app) app->CallDll("TzBDLL02", "TzBAddGroup", &request);
    run.Admin()->place.prefix = Text(1381);
    if (Checked(1011)) TzWizPostBuildTables(app);
    TzWizMarkStructure(app);
    TzWizTables* tables = TablesOf(&run);
    tables->LoadSubjectTable();
    CTzNetMsg record;
    Message(record, TZWIZ_MODE_LOCAL, "Subject", {id, id, id, "0"});
    if (tables->SaveSubject(record, true) && tables->SaveSubjectTable()) return true;
    TzWizInform(app, "LAS212 Subject " + id + " was not stored.");
    return false;
}

bool TzWizAddGroupPage::OnNext(TzWizRun& run) {
    m_run = &run;
    if (!TzWizPage::OnNext(run)) return false;
    if (!TablesOf(&run)) return false;
    CTzApp* app = run.App();
    const std::string id = Text(1017);
    if (id.empty() || id.size() > 8) {
        TzWizInform(app, "LAS135 The Group ID length is invalid");
        return false;
    }
    if (!TzWizCheckId(app, "Group", id)) return false;
    const bool isNew = !HasItem(1017, id);
    if ((m_modified || isNew) && !CheckDrive(app, Text(1380))) return false;
    if (m_modified && !TzWizCheckId(app, "Group Owner", Text(1371))) return false;
    if (m_modified && !SaveRecord(run)) return false;
    if (isNew && !AddGroup(run)) return false;
    return true;
}

std::string TzWizAddGroupPage::HelpText() const {
    return "LAS135 The Group ID must not be greater than \n"
           "seven alpha/numeric characters and must be  \n"
           "unique within the system. \n\n"
           "The Group ID represents a group of people. \n"
           "This group has responsibility for the contents \n"
           "of the knowledge contained in the Topics placed \n"
           "within this knowledge group. \n\n"
           "It is recommended that uniform, short names \n"
           "or identifiers be used. \n\n";
}

// ---------------------------------------------------------------------------
// Page 16

TzWizAddSubjectPage::TzWizAddSubjectPage() : TzWizPage(TZWIZ_ADD_SUBJECT, "Add Subject Wizard", 0, TZWIZ_CHOOSER) {
    Add(0, TzWizKind::Text,
        "Please select a Group ID into which to add a new Subject ID. Then type in the new Subject ID. ");
    Add(1017, TzWizKind::Combo, "Group ID");
    Add(1018, TzWizKind::Combo, "Subject ID", 8).editable = true;
    Add(1440, TzWizKind::Edit, "Subject Name");
    Add(1371, TzWizKind::Edit, "Subject Owner");
    Add(1441, TzWizKind::Edit, "Subject Drive", 2);
    Add(1381, TzWizKind::Edit, "Subject Prefix");
    Add(0, TzWizKind::Group, "Default Share Level");
    AddRadio(1393, "Private", 1);
    AddRadio(1396, "Share", 1);
    AddRadio(1394, "Public", 1);
    AddNumber(1395, "", 0, 0);
    Add(1011, TzWizKind::Check, "Build new Path Table now");
}

int TzWizAddSubjectPage::LevelMask() const {
    return m_run && m_run->Admin() && m_run->Admin()->Mode() == TZWIZ_MODE_LOCAL ? 1 : 6;
}

void TzWizAddSubjectPage::OnFirstShow(TzWizRun& run) {
    if (!TablesOf(&run)) return;
    Enable(1441, false);
    Put(1381, run.Admin()->place.prefix);
    PutNumber(1395, 0);
}

void TzWizAddSubjectPage::OnEveryShow(TzWizRun& run) {
    m_run = &run;
    TzWizTables* tables = TablesOf(m_run);
    if (!tables) return;
    CTzApp* app = run.App();
    const bool sysAdmin = TzWizIsSysAdmin(app);
    run.Admin()->SetMode(sysAdmin ? TZWIZ_MODE_SYSTEM : TZWIZ_MODE_LOCAL);
    tables->LoadUserTable();
    tables->LoadSubjectTable();
    CTzD* paths = PathsOf(m_run);
    if (!paths) return;
    Enable(1371, false);
    Enable(1395, false);
    const bool levels = !(TzWizIsMember(app) && !sysAdmin);
    for (int id : {1393, 1396, 1394}) Enable(id, levels);
    std::vector<std::string> items;
    paths->FillSubjectCombo(&items, static_cast<uint8_t>(LevelMask()));
    const std::string workstation = run.Admin()->System().workstationId;
    for (const TzWizRecord& r : TzWizActiveRecords(tables->UserTable(), "Group")) {
        if (r.f7.empty() || Listed(items, r.f7)) continue;
        if (run.Admin()->Mode() == TZWIZ_MODE_JOIN && !tz::EqualNoCase(r.f9, workstation)) continue;
        items.push_back(r.f7);
    }
    SetItems(1017, items);
    Put(1017, items.empty() ? std::string() : items.front());
    LoadSubjects();
}

// The group's subjects of the path table at the mode's levels, then those of
// the subject table.
void TzWizAddSubjectPage::LoadSubjects() {
    const std::string group = Text(1017);
    CTzNetMsg filter;
    Message(filter, static_cast<uint32_t>(LevelMask()) << 24, group, {});
    if (CTzD* paths = PathsOf(m_run)) paths->FilterSubjects(&filter);
    std::vector<std::string> items;
    for (const std::string& s : filter.m_List1)
        if (!Listed(items, s)) items.push_back(s);
    for (const TzWizRecord& r : TzWizActiveRecords(TablesOf(m_run)->SubjectTable(), "Subject"))
        if (tz::EqualNoCase(r.f9, group) && !Listed(items, r.f7)) items.push_back(r.f7);
    SetItems(1018, items);
    Put(1018, items.empty() ? std::string() : items.front());
    Enable(1441, false);
    LoadSubject();
}

// A subject the tables do not know yet belongs to the group, on the current
// drive.
void TzWizAddSubjectPage::LoadSubject() {
    TzWizTables* tables = TablesOf(m_run);
    const std::string id = Text(1018);
    const std::string group = Text(1017);
    Put(1440, "");
    Put(1371, group);
    Put(1441, m_run->Admin()->place.currentDrive);
    CTzDBFile* subjects = tables->SubjectTable();
    if (!subjects || subjects->CountLines() == 0) return;
    std::string drive;
    if (tables->FindGroupPath(drive, group, id) && !drive.empty()) Put(1441, drive);
    uint8_t level = 0;
    if (CTzD* paths = PathsOf(m_run))
        if (!paths->GetSubjectLevel(id, level)) level = 0;
    long long value = level;
    TzWizRecord r;
    if (TzWizFindRecord(subjects, "Subject", id, r)) {
        Put(1440, r.f8);
        Put(1371, r.f9);
        value = std::strtoll(r.f10.c_str(), nullptr, 10);
    }
    ShowLevel(value);
}

void TzWizAddSubjectPage::ShowLevel(long long level) {
    PutNumber(1395, level);
    Tick(1393, level == 1);
    Tick(1396, level == 2);
    Tick(1394, level == 127);
}

void TzWizAddSubjectPage::Touch() {
    m_modified = true;
    Tick(1011, true);
}

void TzWizAddSubjectPage::OnEdit(int id) {
    if (id == 1018) Enable(1441, true);
    if (id == 1018 || id == 1440 || id == 1441 || id == 1371 || id == 1381) Touch();
}

void TzWizAddSubjectPage::OnClick(int id) {
    const long long level = id == 1393 ? 1 : id == 1396 ? 2 : id == 1394 ? 127 : -1;
    if (level < 0) return;
    PutNumber(1395, level);
    Touch();
}

void TzWizAddSubjectPage::OnChoose(int id) {
    if (!TablesOf(m_run)) return;
    if (id == 1017) LoadSubjects();
    if (id == 1018) {
        Enable(1441, false);
        LoadSubject();
    }
}

bool TzWizAddSubjectPage::OnNext(TzWizRun& run) {
    m_run = &run;
    if (!TzWizPage::OnNext(run)) return false;
    TzWizTables* tables = TablesOf(&run);
    if (!tables) return false;
    CTzApp* app = run.App();
    const std::string id = Text(1018);
    if (id.empty() || id.size() > 8) {
        TzWizInform(app, "LAS136 The Subject ID length is invalid");
        return false;
    }
    if (!TzWizCheckId(app, "Subject", id)) return false;
    bool isNew = true;
    if (CTzD* paths = PathsOf(&run)) {
        CTzPath path;
        paths->TzLock();
        isNew = paths->FindDirOfPath(&path, id) == 0;
        paths->TzUnLock();
    }
    const int mode = run.Admin()->Mode();
    if (isNew && (!CheckDrive(app, Text(1441)) || !TzWizCheckId(app, "Group", Text(1017)))) return false;
    if (m_modified) {
        if (!TzWizCheckId(app, "Group", Text(1371))) return false;
        CTzNetMsg record;
        Message(record, static_cast<uint32_t>(mode), "Subject",
                {id, Text(1440), Text(1371), std::to_string(Number(1395))});
        if (!tables->SaveSubject(record, true) || !tables->SaveSubjectTable()) {
            TzWizInform(app, "LAS212 Subject " + id + " was not stored.");
            return false;
        }
        if (app) app->LogMsg("LAS202 " + tables->SubjectTableFile() + " Stored.", 3);
        m_modified = false;
    }
    if (isNew) {
        CTzNetMsg request;
        Message(request, static_cast<uint32_t>(mode), "Subject",
                {Text(1441), run.Admin()->place.baseId, Text(1017), id, Text(1381)});
        if (app) app->CallDll("TzBDLL02", "TzBAddSubject", &request);
        run.Admin()->place.prefix = Text(1381);
        TzWizMarkStructure(app);
    }
    if (Checked(1011)) TzWizPostBuildTables(app);
    return true;
}

std::string TzWizAddSubjectPage::HelpText() const {
    return "LAS136 The Subject ID must not be grater than \n"
           "eight alpha/numeric characters and must be  \n"
           "unique within the system. \n\n"
           "The Subject ID represents a collection of knowledge \n"
           "Topics which are managed as a unit. \n\n"
           "It is recommended that uniform, short names \n"
           "or identifiers be used. \n\n";
}
