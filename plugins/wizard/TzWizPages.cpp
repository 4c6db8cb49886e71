#include "TzWizPages.h"

#include "../admin/TzAdminIds.h"
#include "TzWizAdmin.h"
#include "TzWizDriver.h"
#include "TzWizFinish.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzSettingsLabels.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/core/TzOwner.h"

namespace {
constexpr uint32_t kSetupDone = 0x10;  // SystemState: first-time set-up done
constexpr uint32_t kNetOptDial = 0x4;

constexpr int kModeLocal = 1;
constexpr int kModeJoin = 2;
constexpr int kModeSystem = 4;

const TzWizChoice kChoices[] = {
    {1, 1434, "Group Wizard", TZWIZ_ADD_GROUP, kModeLocal, -1},
    {2, 1435, "Subject Wizard", TZWIZ_ADD_SUBJECT, kModeLocal, -1},
    {3, 1436, "System Definition Wizard", TZWIZ_SYSTEM, kModeSystem, -1},
    {4, 1437, "Initial Setup Wizard", TZWIZ_USER_NAME, kModeLocal, -1},
    {5, 1438, "Support Wizard", TZWIZ_SUPPORT, kModeLocal, -1},
    {6, 1442, "User Definition Wizard", TZWIZ_USER_DEF, kModeSystem, 0},
    {7, 1443, "Group Definition Wizard", TZWIZ_GROUP_DEF, kModeSystem, -1},
    {8, 1444, "Subject Definition Wizard", TZWIZ_ADD_SUBJECT, kModeSystem, -1},
    {9, 1445, "Join System Groups", TZWIZ_JOIN, kModeJoin, -1},
    {10, 1446, "User Wizard", TZWIZ_USER_DEF, kModeLocal, 1},
    {11, 1468, tz::labels::kFeatureChoice, TZWIZ_FEATURE, kModeLocal, -1},
};

const TzWizChoice* ChoiceOfControl(int id) {
    for (const TzWizChoice& c : kChoices)
        if (c.control == id) return &c;
    return nullptr;
}

void Inform(CTzApp* app, const std::string& text) {
    if (app) app->LogMsg(text, 2);
    TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

std::string Profile(CTzApp* app, const char* section, const char* key, const std::string& def) {
    return app ? app->GetProfileString(section, key, def) : def;
}
}  // namespace

// ---------------------------------------------------------------------------
// Rights and choices

TzWizRights TzWizUserRights(CTzApp* app, bool userTable) {
    TzWizRights r;
    r.userTable = userTable;
    CTzUser* user = app ? app->GetUser() : nullptr;
    if (!user) return r;
    r.author = user->IsAuthor() != 0;
    r.owner = user->IsOwner();
    r.sysAdmin = user->IsSystemAdmin() != 0;
    r.groupAdmin = user->IsGroupAdmin() != 0;
    r.member = user->IsSystemMember();
    return r;
}

bool TzWizMayDefineSystem(const TzWizRights& r) { return r.sysAdmin || (r.owner && !r.userTable); }

const TzWizChoice* TzWizFindChoice(int choice) {
    for (const TzWizChoice& c : kChoices)
        if (c.choice == choice) return &c;
    return nullptr;
}

bool TzWizChoiceEnabled(int choice, const TzWizRights& r) {
    switch (choice) {
    case 1:
    case 2:
        return r.author;
    case 10:
        return r.owner;
    case 6:
    case 7:
    case 8:
        return r.sysAdmin;
    case 9:
        return r.member;
    case 3:
    case 5:
        return TzWizMayDefineSystem(r);
    case 4:
    case 11:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Page 10

TzWizChooser::TzWizChooser()
    : TzWizPage(TZWIZ_CHOOSER, "Knowledge System Configuration Wizard", TZWIZ_USER_NAME, 0) {
    Add(0, TzWizKind::Group, "Local Configuration functions:");
    for (int choice : {1, 2, 10, 5, 4, 11}) Add(TzWizFindChoice(choice)->control, TzWizKind::Radio, TzWizFindChoice(choice)->label);
    Add(0, TzWizKind::Group, "TzSystem Administration functions:");
    for (int choice : {3, 6, 7, 8, 9}) Add(TzWizFindChoice(choice)->control, TzWizKind::Radio, TzWizFindChoice(choice)->label);
    Add(0, TzWizKind::Group, "Application Supports");
    Add(1011, TzWizKind::Status, "Local TzB split across multiple workstations");
    Add(1012, TzWizKind::Status, "Multi-user Shared Knowledge Base");
    Add(0, TzWizKind::Group, "User Authorization");
    Add(1013, TzWizKind::Status, "Workstation Administration");
    Add(1433, TzWizKind::Status, "Knowledge System Administration");
    Add(1005, TzWizKind::Status, "Knowledge Group Administration");
    Add(1000, TzWizKind::Status, "WorkStation has Joined TzSystem");
}

void TzWizChooser::OnFirstShow(TzWizRun& run) {
    TzWizAdmin* admin = run.Admin();
    if (!admin) return;
    m_choice = admin->LastChoice();
    const TzWizChoice* c = TzWizFindChoice(m_choice);
    if (!c || m_choice == 3) {
        SetNextPage(TZWIZ_SYSTEM);
        admin->SetMode(kModeSystem);
        return;
    }
    Take(*c, run, false);
}

void TzWizChooser::OnEveryShow(TzWizRun& run) {
    m_run = &run;
    CTzApp* app = run.App();
    TzWizAdmin* admin = run.Admin();
    m_rights = TzWizUserRights(app, admin && admin->HasUserTable());
    if (app) {
        Tick(1011, app->IsOpt(TZWIZ_OPT_SINGLE));
        Tick(1012, app->IsOpt(TZWIZ_OPT_LOCAL));
    }
    Tick(1013, m_rights.owner);
    Tick(1433, m_rights.sysAdmin);
    Tick(1005, m_rights.groupAdmin);
    Tick(1000, m_rights.member);
    for (const TzWizChoice& c : kChoices) {
        Enable(c.control, TzWizChoiceEnabled(c.choice, m_rights));
        Tick(c.control, c.choice == m_choice);
    }
}

void TzWizChooser::Take(const TzWizChoice& c, TzWizRun& run, bool fromClick) {
    m_choice = c.choice;
    SetNextPage(c.next);
    TzWizAdmin* admin = run.Admin();
    if (admin && (fromClick || c.choice != 4)) admin->SetMode(c.mode);
    if (c.remoteUser >= 0 && (fromClick || c.choice != 10)) run.remoteUser = c.remoteUser == 1;
}

void TzWizChooser::OnClick(int id) {
    const TzWizChoice* c = ChoiceOfControl(id);
    if (c && m_run) Take(*c, *m_run, true);
}

bool TzWizChooser::OnNext(TzWizRun& run) {
    // The rights are asked again here: a choice remembered from another
    // user's run may not be this user's to take.
    const bool allowed = m_choice == 0 || !TzWizFindChoice(m_choice) ? TzWizMayDefineSystem(m_rights)
                                                                     : TzWizChoiceEnabled(m_choice, m_rights);
    if (run.Admin() && !allowed) {
        Inform(run.App(), "LAS138 You are not authorized to run this Wizard; please select another.");
        return false;
    }
    if (TzWizAdmin* admin = run.Admin()) {
        admin->SetLastChoice(m_choice);
        admin->Store();
    }
    return true;
}

std::string TzWizChooser::HelpText() const {
    return "LAS130 You may select the type of Wizard to run from \n"
           "the following list: \n\n"
           "Group Wizard  \t\tAdd or modify Groups \n"
           "Subject Wizard   \t\tAdd or modify Subjects \n"
           "Initial Setup Wizard\t\tModify system configuration \n"
           "Support Wizard \t\tAuthorize remote support options \n"
           "System Definition Wizard \tFor multi-user systems \n"
           "User Definition Wizard \tAuthorize system Users \n"
           "Group Definition Wizard \tAuthorize Group Administrators \n\n"
           "PLEASE NOTE: No changes will be made until the Finish button is pressed.";
}

// ---------------------------------------------------------------------------
// Page 11

TzWizUserPage::TzWizUserPage() : TzWizPage(TZWIZ_USER_NAME, "Initial Setup Wizard", TZWIZ_ORG, 0) {
    Add(0, TzWizKind::Text,
        "Please accept or modify the User Name. This should be the name of the person who will be using this "
        "workstation and will be used for author and editor tracking. This name should be unique for the entire "
        "knowledge system.");
    Add(1091, TzWizKind::Edit, "User Name");
    Add(0, TzWizKind::Text,
        "Please accept or modify the User ID. For a single user system, the default (USR) should be sufficient. For "
        "a multi-user system, this ID should be unique for the entire system and limited to between 3 and 8 "
        "alpha/numeric characters.");
    Add(1093, TzWizKind::Edit, "User ID");
    Add(1011, TzWizKind::Check, "Create a Home Topic for this UserID");
}

void TzWizUserPage::OnFirstShow(TzWizRun& run) {
    Put(1091, Profile(run.App(), "TzBUser", "UserName", ""));
    Put(1093, Profile(run.App(), "TzBUser", "UserID", "USR"));
}

void TzWizUserPage::OnEveryShow(TzWizRun&) { Enable(1011, false); }

void TzWizUserPage::OnEdit(int id) {
    if (id != 1093) return;
    Enable(1011, true);
    Tick(1011, true);
}

// The id names the user's folder and files.
bool TzWizUserPage::OnNext(TzWizRun& run) {
    if (!TzIsAdminId(Text(1093))) {
        Inform(run.App(), "LAS141 Invalid User ID '" + Text(1093) + "': use 1 to 8 letters, digits or _.");
        return false;
    }
    if (!TzWizPage::OnNext(run)) return false;
    run.userName = Text(1091);
    return true;
}

std::string TzWizUserPage::HelpText() const {
    return "LAS131 The User Name and User ID should be \n"
           "set prior to creating any new knowledge \n"
           "base content. For a multi-user system, these \n"
           "values should be unique for each user of the \n"
           "system.";
}

// ---------------------------------------------------------------------------
// Page 12

TzWizOrgPage::TzWizOrgPage() : TzWizPage(TZWIZ_ORG, "Initial Setup Wizard", TZWIZ_KB_ID, TZWIZ_USER_NAME) {
    Add(1080, TzWizKind::Edit, "Organization");
    Add(1079, TzWizKind::Edit, "Owner Name");
}

bool TzWizOrgPage::FirstSetup() const {
    CTzParm* parm = m_app ? m_app->GetParm() : nullptr;
    return parm && !parm->TestSystemState(kSetupDone);
}

bool TzWizOrgPage::OwnerFollowsOrg() const {
    return m_app && (m_app->IsOpt(TZWIZ_OPT_SETUP_OWNER) || m_app->IsOpt(TZWIZ_OPT_SINGLE));
}

void TzWizOrgPage::OnFirstShow(TzWizRun& run) {
    m_app = run.App();
    Put(1080, Profile(m_app, kTzOwnerSection, "OrgName", ""));
    Put(1079, Profile(m_app, kTzOwnerSection, "OwnerName", ""));
    if (!FirstSetup()) return;
    Put(1079, run.userName);
    if (OwnerFollowsOrg()) Put(1079, Text(1080));
}

void TzWizOrgPage::OnEdit(int id) {
    if (id == 1080 && FirstSetup() && OwnerFollowsOrg()) Put(1079, Text(1080));
}

bool TzWizOrgPage::OnNext(TzWizRun& run) {
    if (!TzWizPage::OnNext(run)) return false;
    if (m_app && m_app->IsOpt(TZWIZ_OPT_SETUP_OWNER)) Put(1079, Text(1080));
    return true;
}

std::string TzWizOrgPage::HelpText() const {
    return "LAS132 For a multi-user system or for \n"
           "inter-system communication, this information is \n"
           "used for system management and control. \n";
}

// ---------------------------------------------------------------------------
// Page 13

TzWizBasePage::TzWizBasePage() : TzWizPage(TZWIZ_KB_ID, "Initial Setup Wizard", TZWIZ_PROGRAMS, TZWIZ_ORG) {
    Add(1088, TzWizKind::Edit, "Knowledge Base Name");
    Add(1087, TzWizKind::Edit, "Knowledge Base ID", 8);
    Add(1089, TzWizKind::Edit, "Knowledge Base Owner");
    Add(1090, TzWizKind::Edit, "Copyright Notice", 60);
    Add(1100, TzWizKind::Edit, "Copyright Date", 40);
    Add(kTzWizBaseNo, TzWizKind::Value, "");
}

void TzWizBasePage::OnFirstShow(TzWizRun& run) {
    CTzApp* app = run.App();
    const int no = app ? app->GetProfileInt("TzBase", "TzBaseNo", 0) : 0;
    Put(kTzWizBaseNo, std::to_string(no == 0 ? 1 : no));
    Put(1087, Profile(app, "TzBase", "TzBaseID", Text(1087)));
    Put(1088, Profile(app, "TzBase", "TzBaseName", Text(1088)));
    Put(1089, Profile(app, "TzBase", "TzBOwnerName", Text(1089)));
    Put(1090, Profile(app, "TzBase", "Copyright", Text(1090)));
    Put(1100, Profile(app, "TzBase", "CopyDate", Text(1100)));
}

void TzWizBasePage::OnEveryShow(TzWizRun& run) {
    if (!run.userName.empty()) Put(1089, run.userName);
}

// The id names the knowledge base's folder.
bool TzWizBasePage::OnNext(TzWizRun& run) {
    if (!TzWizPage::OnNext(run)) return false;
    if (TzIsAdminId(Text(1087))) return true;
    Inform(run.App(), "LAS142 Invalid Knowledge Base ID '" + Text(1087) + "': use 1 to 8 letters, digits or _.");
    return false;
}

std::string TzWizBasePage::HelpText() const {
    return "LAS133 The Knowledge Base ID controls which \n"
           "knowledge base this workstation will access. \n"
           "The Knowledge Base Name and Owner is used for \n"
           "system management and control. \n\n"
           "The Copyright information is added to \n"
           "each new Topic created from this workstation. \n";
}

// ---------------------------------------------------------------------------
// Page 14

TzWizProgramsPage::TzWizProgramsPage() : TzWizPage(TZWIZ_PROGRAMS, "Initial Setup Wizard", 0, TZWIZ_KB_ID) {
    Add(0, TzWizKind::Text, "An empty Web browser or Text editor opens files with the desktop's opener.");
    Add(1237, TzWizKind::Edit, tz::labels::kWebBrowser);
    Add(1238, TzWizKind::Edit, tz::labels::kTextEditor);
    Add(1410, TzWizKind::Check, "Use LAN to access Internet");
    Add(1414, TzWizKind::Edit, "Dialer process for Internet access");
}

void TzWizProgramsPage::OnFirstShow(TzWizRun& run) {
    CTzApp* app = run.App();
    Put(1237, Profile(app, "Function", "WebBrowser", ""));
    Put(1238, Profile(app, "Function", "TextEditor", ""));
    Tick(1410, (TzGetNetOpt(app, true) & kNetOptDial) == 0);
    Put(1414, Profile(app, "Network", "NetDialerName", ""));
    Enable(1414, !Checked(1410));
}

void TzWizProgramsPage::OnClick(int id) {
    if (id == 1410) Enable(1414, !Checked(1410));
}

std::string TzWizProgramsPage::HelpText() const {
    return "LAS134 You may determine the location of external \n"
           "functions by examining the properties \n"
           "of the desktop shortcut for that function. \n\n"
           "All changes made during this Wizard session \n"
           "will be applied to the system when the \n"
           "Finish button is pressed.\n";
}

// ---------------------------------------------------------------------------
// Page 17

TzWizWelcome::TzWizWelcome()
    : TzWizPage(TZWIZ_WELCOME, "Knowledge System Initial Setup Wizard", TZWIZ_USER_NAME, 0) {
    Add(0, TzWizKind::Text,
        "Congratulations!  You have successfully installed the Knowledge System application. The next few pages "
        "will lead you through the customization process.");
    Add(0, TzWizKind::Text,
        "Once you have Finished the customization, the application may ask to rebuild TzB Tables. You should reply "
        "yes and respond OK to the confirming prompt.  After a short process, the system will be ready for "
        "standalone operation. ");
    Add(0, TzWizKind::Text,
        "You should then browse the introductory material in the sample knowledge base. The item adding material "
        "is a good starting point once the basics have been reviewed. ");
    Add(0, TzWizKind::Text,
        "Please continue with the customization process. Select the Next button and verify or modify the "
        "information on each page.");
}

std::string TzWizWelcome::HelpText() const {
    return "LAS137 This application should follow general Windows \n"
           "usage conventions. \n\n"
           "If you experience any problem, please contact us from \n"
           "the Help menu, contact support site item or directly \n"
           "at the Knowledge System support site on the web.";
}

void TzWizAddPages(TzWizDriver& driver) {
    driver.AddPage(std::make_unique<TzWizChooser>());
    driver.AddPage(std::make_unique<TzWizUserPage>());
    driver.AddPage(std::make_unique<TzWizOrgPage>());
    driver.AddPage(std::make_unique<TzWizBasePage>());
    driver.AddPage(std::make_unique<TzWizProgramsPage>());
    driver.AddPage(std::make_unique<TzWizWelcome>());
}
