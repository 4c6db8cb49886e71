#include "TzWizSystemPages.h"

#include <algorithm>

#include "TzWizAdmin.h"
#include "TzWizCommon.h"
#include "TzWizDriver.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/MessageBox.h"
#include "tz/core/TzOwner.h"
#include "tz/platform/Text.h"

namespace {
constexpr uint32_t kRemoteSetup = 0x1;      // SystemState: remote setup allowed
constexpr uint32_t kRemoteOperation = 0x2;  // SystemState: remote operation allowed
constexpr uint32_t kRemoteAuthorised = 0x4;

constexpr const char* kConcern = "* - Configuration concern: need changes to continue.";

void ShowAdvice(const std::string& text) {
    if (!text.empty()) TzMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

// The id length advice of the figures: 3 characters up to 99, one more for
// each power of ten up to 99999.
int IdLength(int count) {
    if (count <= 99) return 3;
    if (count <= 999) return 4;
    if (count <= 9999) return 5;
    return 6;
}

std::string Example(char letter, int length) { return std::string(1, letter) + std::string(length - 2, '0') + "1"; }
}  // namespace

// ---------------------------------------------------------------------------
// The design advisor

std::string TzWizTypeAdvice(int type) {
    switch (type) {
    case 1:
        return "LAS521 Single user Knowledge Systems do not require \n"
               "that System Administrative services be used. \n\n"
               "A single user system has complete access to all \n"
               "Topics in the local Knowledge Base. \n\n"
               "The Group and Subject wizards may be used to define \n"
               "a logical structure as desired by the user. The \n"
               "user is resposible for the maintenance of all Topics. ";
    case 2:
        return "LAS521 Home systems do not require that \n"
               "System Administrative services be used. \n\n"
               "A single user system has complete access to all \n"
               "Topics in the local Knowledge Base. \n\n"
               "The Group and Subject wizards may be used to define \n"
               "a logical structure as desired by the user. \n\n"
               "Access to remote systems is provided by adding Links \n"
               "to other Knowledge System as authorized by the authors \n"
               "of those system. ";
    case 4:
        return "LAS521 Shared Knowledge Systems require that \n"
               "System Administrative services be used by the \n"
               "System Administrator to define a Knowledge Base \n"
               "structure and authorize other users to access \n"
               "Topics in the shared Knowledge Base. \n\n"
               "The User Definition and Group Definition wizards \n"
               "may be used to authorize other users and specify \n"
               "the shared Group structure. \n";
    default:
        return {};
    }
}

std::string TzWizFigureAdvice(int users, int groups, int sites) {
    const char* kExperience =
        "If you need any help, please let us know. You \n"
        "obviously have a great deal of experience with large \n"
        "data processing systems. \n\n";
    std::string text;
    if (users <= 99999) {
        const int n = IdLength(users);
        text += "LAS531 UserID's must be unique within the system \n"
                "and should be " +
                std::to_string(n) + " alpha/numeric characters (ex. " + Example('U', n) + "). \n\n";
    } else {
        text += std::string("LAS531 ") + kExperience;
    }
    if (groups <= 99999) {
        const int n = IdLength(groups);
        text += "GroupID's must be unique within the system and \n"
                "should be " +
                std::to_string(n) + " alpha/numeric characters (ex. " + Example('G', n) + "). \n\n";
    } else if (users <= 99999) {
        text += kExperience;
    } else {
        text += "This is a very large system. \n\n";
    }
    if (users > 999)
        text += "Sites with more than 100 users may find that \n"
                "using one or more hub servers \n"
                "will improve performance. \n\n";
    if (users > 20 && groups > users)
        text += "It is unusual to have more Groups than Users \n"
                "for larger systems. \n\n";
    if (users <= 20 && groups > users)
        text += "It is not unusual to have more Groups than Users \n"
                "for smaller systems. \n\n";
    if (users >= groups)
        text += "It is normal to have more Users than Groups except \n"
                "for systems with less than 20 users. \n\n";
    if (sites >= 2)
        text += "Multiple site Knowledge Systems may be connected \n"
                "using the Remote Sharing Option. \n\n";
    if (sites == 1)
        text += "Single site Knowledge Systems may be expanded later \n"
                "using the Remote Sharing Option. \n\n";
    return text;
}

TzWizAdvice TzWizNetworkAdvice(int type, int users, int sites, int groups, int lans, int servers) {
    servers = std::max(servers, 1);
    lans = std::max(lans, 1);
    sites = std::max(sites, 1);
    const int usersPerLan = users / lans;
    const int lansPerSite = lans / sites;
    const int groupsPerServer = groups / servers;
    const int serversPerLan = servers / lans;
    TzWizAdvice a;
    a.text = "LAS522 This design advisor assumes that file security \n"
             "is controlled on a logical Drive basis. \n\n";
    if (serversPerLan < 1) {
        a.text += "* There should normally be at least one File Server \n"
                  "per LAN. \n\n";
        if (type == 4) a.ok = false;
    }
    if (usersPerLan > 1 && lansPerSite < 1) {
        a.text += "* There should normally be one LAN per site. \n\n";
        if (type == 4) a.ok = false;
    }
    if (type == 1 || type == 2)
        a.text += "For a single-user system, all Groups may share one \n"
                  "logical drive. \n\n";
    if (type == 2 || type == 4)
        a.text += "For multi-user systems, each Group should have \n"
                  "one logical drive for material which is shared only \n"
                  "among group members. \n\n";
    if (groupsPerServer > 20 && type == 4) {
        a.text += "* Therefore, there should be no more than about 20 \n"
                  "Groups per File Server. \n\n";
        a.text += kConcern;
        a.ok = false;
    } else if (!a.ok) {
        a.text += kConcern;
    }
    return a;
}

TzWizAdvice TzWizSiteAdvice(int type, int groups, int lans, int servers) {
    servers = std::max(servers, 1);
    lans = std::max(lans, 1);
    const int groupsPerServer = groups / servers;
    const int serversPerLan = servers / lans;
    TzWizAdvice a;
    a.text = "LAS523 This design advisor assumes that file security \n"
             "is controlled on a logical Drive basis. \n\n";
    if (serversPerLan < 1) {
        a.text += "* There should normally be at least one File Server \n"
                  "per LAN. \n\n";
        a.ok = false;
    }
    if (groupsPerServer > 20) {
        a.text += "* Each Group should have one logical drive for \n"
                  "material which is shared only among group members. \n"
                  "Therefore, there should be no more than about 20 \n"
                  "Groups per File Server. \n\n";
        if (type == 4) {
            a.ok = false;
            a.text += kConcern;
            return a;
        }
    }
    if (!a.ok) a.text += kConcern;
    return a;
}

// ---------------------------------------------------------------------------
// Page 0

TzWizKbPage::TzWizKbPage() : TzWizPage(TZWIZ_KB, "Knowledge Base Wizard", 0, 0) {}

std::string TzWizKbPage::HelpText() const {
    return "LAS120 You may select the type of Wizard to run from \n"
           "the following list:\n"
           "Add Subject Wizard\n"
           "System Definition Wizard\n"
           "Initial Setup Wizard";
}

// ---------------------------------------------------------------------------
// Page 1

TzWizSystemPage::TzWizSystemPage() : TzWizPage(TZWIZ_SYSTEM, "System Definition Wizard", TZWIZ_SYSTEM2, TZWIZ_CHOOSER) {
    Add(0, TzWizKind::Group, "Knowledge Base Sharing");
    AddRadio(1434, "Single-user Knowledge Base", 1);
    AddRadio(1435, "Multi-user Shared Knowledge Base", 1);
    Add(0, TzWizKind::Group, "Knowledge Base Structure");
    AddRadio(1437, "Local TzB on single workstation", 2);
    AddRadio(1436, "Local TzB split across multiple workstations", 2);
    Add(1066, TzWizKind::Edit, "Individual or Organization name");
    AddNumber(1067, "Number of people who will use the system", 1, 1000000);
    AddNumber(1068, "Number of sites to be supported", 1, 1000);
    AddNumber(1069, "Number of different groups of people which control the information content", 1, 1000);
    Add(1011, TzWizKind::Check, "Give advice on these selections.");
}

void TzWizSystemPage::OnEveryShow(TzWizRun& run) {
    TzWizAdmin* admin = run.Admin();
    if (!admin) return;
    if (TzWizTables* tables = admin->Tables()) tables->LoadUserTable();
    CTzApp* app = run.App();
    const bool single = app && app->IsOpt(TZOPT_WIZARD_SINGLE);
    const bool publish = app && app->IsOpt(TZOPT_PUBLISH);
    Enable(1436, single);
    Enable(1435, publish || single);
    Enable(1066, false);
    SelectType();
}

void TzWizSystemPage::OnFirstShow(TzWizRun& run) {
    TzWizAdmin* admin = run.Admin();
    if (!admin) return;
    CTzApp* app = run.App();
    Tick(1011, true);
    Put(1066, app ? app->GetProfileString(kTzOwnerSection, "OrgName", "") : std::string());
    const TzWizSystemDef def = admin->System();
    if (def.type != 0) m_type = def.type;
    if (!def.orgName.empty()) Put(1066, def.orgName);
    PutNumber(1067, def.users);
    PutNumber(1068, def.sites);
    PutNumber(1069, def.groups);
    if (m_type == 0) {
        if (app && app->IsOpt(TZOPT_WIZARD_SINGLE))
            m_type = 4;
        else if (app && app->IsOpt(TZOPT_PUBLISH))
            m_type = 2;
        else
            m_type = 1;
    }
}

void TzWizSystemPage::SelectType() {
    Tick(1434, m_type == 1);
    Tick(1435, m_type == 2 || m_type == 4);
    Tick(1437, m_type == 1 || m_type == 2);
    Tick(1436, m_type == 4);
}

void TzWizSystemPage::OnClick(int id) {
    switch (id) {
    case 1434:
        m_type = 1;
        break;
    case 1436:
        m_type = 4;
        break;
    case 1435:
        m_type = Checked(1436) ? 4 : 2;
        break;
    case 1437:
        m_type = Checked(1435) ? 2 : 1;
        break;
    default:
        return;
    }
    m_changed = true;
}

void TzWizSystemPage::OnEdit(int) { m_changed = true; }

bool TzWizSystemPage::OnNext(TzWizRun& run) {
    if (!TzWizPage::OnNext(run)) return false;
    TzWizAdmin* admin = run.Admin();
    if (!admin) return false;
    if (!TzWizCheckSystemRights(run)) return false;
    if (Checked(1011)) {
        ShowAdvice(TzWizTypeAdvice(m_type));
        ShowAdvice(TzWizFigureAdvice(static_cast<int>(Number(1067)), static_cast<int>(Number(1069)),
                                     static_cast<int>(Number(1068))));
    }
    CTzApp* app = run.App();
    CTzUser* user = app ? app->GetUser() : nullptr;
    if (!user) return true;
    TzWizSystemDef def = admin->System();
    // A holder of the right takes the role over.
    if (!def.adminName.empty() && !tz::EqualNoCase(def.adminName, user->GetUserName()))
        app->LogMsg("LAS100 Sys Admin changed from " + def.adminName + " to " + user->GetUserName() + ".", 0);
    def.type = m_type;
    def.adminName = user->GetUserName();
    def.adminId = user->GetUserID();
    def.workstationId = user->GetUserID();
    def.orgName = Text(1066);
    def.users = static_cast<int>(Number(1067));
    def.sites = static_cast<int>(Number(1068));
    def.groups = static_cast<int>(Number(1069));
    admin->SetSystem(def);
    if (m_changed) admin->MarkModified();
    return true;
}

std::string TzWizSystemPage::HelpText() const {
    return "LAS121 You may select the type of system to build \n"
           "from the available types in the list. \n\n"
           "Estimate the maximum number of Users, the number \n"
           "of sites to support and the maximum number of Groups \n"
           "for this (shared) knowledge system. \n\n"
           "This information is used to help make recommendations \n"
           "for configuring this (shared) knowledge system. ";
}

// ---------------------------------------------------------------------------
// Page 2

TzWizNetworkPage::TzWizNetworkPage() : TzWizPage(TZWIZ_SYSTEM2, "System Definition Wizard", 0, TZWIZ_SYSTEM) {
    AddNumber(1066, "Number of unique LANs to be used", 0, 0);
    AddNumber(1067, "Number of File Server machines to be used", 0, 0);
    Add(0, TzWizKind::Group, "Identify for the System Administrator");
    Add(1068, TzWizKind::Edit, "A unique ID (maximum of 8 characters)", 8);
    Add(1069, TzWizKind::Edit, "User Name");
    Add(1011, TzWizKind::Check, "Give advice on these selections.");
}

void TzWizNetworkPage::OnEveryShow(TzWizRun& run) {
    TzWizAdmin* admin = run.Admin();
    if (!admin) return;
    SetNextPage(admin->System().sites > 1 ? TZWIZ_SITE : 0);
    Enable(1068, false);
    Enable(1069, false);
}

void TzWizNetworkPage::OnFirstShow(TzWizRun& run) {
    TzWizAdmin* admin = run.Admin();
    if (!admin) return;
    const TzWizSystemDef def = admin->System();
    Tick(1011, true);
    Put(1068, def.adminId);
    Put(1069, def.adminName);
    PutNumber(1066, def.lans);
    PutNumber(1067, def.servers);
}

bool TzWizNetworkPage::OnNext(TzWizRun& run) {
    if (!TzWizPage::OnNext(run)) return false;
    TzWizAdmin* admin = run.Admin();
    if (!admin) return false;
    if (!TzWizCheckSystemRights(run)) return false;
    TzWizSystemDef def = admin->System();
    if (Checked(1011)) {
        const TzWizAdvice advice = TzWizNetworkAdvice(def.type, def.users, def.sites, def.groups,
                                                      static_cast<int>(Number(1066)), static_cast<int>(Number(1067)));
        ShowAdvice(advice.text);
        if (!advice.ok) return false;
    }
    def.lans = static_cast<int>(Number(1066));
    def.servers = static_cast<int>(Number(1067));
    admin->SetSystem(def);
    if (m_changed) admin->MarkModified();
    if (TzWizIsSysAdmin(run.App()) && NextPage() == 0) admin->StoreIfModified();
    return true;
}

std::string TzWizNetworkPage::HelpText() const {
    return "LAS122 Estimate the number of Local Area Networks and \n"
           "the number of File server machines which will share \n"
           "the knowledge base for this Knowledge System. \n\n"
           "This information is used to help make recommendations \n"
           "for configuring this (shared) knowledge system. ";
}

// ---------------------------------------------------------------------------
// Page 3

TzWizSitePage::TzWizSitePage() : TzWizPage(TZWIZ_SITE, "Physical site Wizard", 0, TZWIZ_SYSTEM2) {
    Add(1066, TzWizKind::Edit, "Site ID (maximum of 8 characters)", 8);
    Add(1067, TzWizKind::Edit, "Site name or description");
    AddNumber(1068, "Number of unique LANs at this site", 0, 0);
    AddNumber(1069, "Number of File Server machices at this site", 0, 0);
    AddNumber(1070, "Number of different groups of people at this site", 0, 0);
    Add(1011, TzWizKind::Check, "Give advice on these selections.");
}

void TzWizSitePage::OnEveryShow(TzWizRun& run) {
    if (!run.Admin()) return;
    Enable(1066, false);
    Enable(1067, false);
}

void TzWizSitePage::OnFirstShow(TzWizRun& run) {
    TzWizAdmin* admin = run.Admin();
    if (!admin) return;
    const TzWizSystemDef def = admin->System();
    Tick(1011, true);
    Put(1066, "S001");
    Put(1067, "This site");
    PutNumber(1068, def.siteLans);
    PutNumber(1069, def.siteServers);
    PutNumber(1070, def.siteGroups);
}

bool TzWizSitePage::OnNext(TzWizRun& run) {
    if (!TzWizPage::OnNext(run)) return false;
    TzWizAdmin* admin = run.Admin();
    if (!admin) return false;
    if (!TzWizCheckSystemRights(run)) return false;
    TzWizSystemDef def = admin->System();
    if (Checked(1011)) {
        const TzWizAdvice advice = TzWizSiteAdvice(def.type, static_cast<int>(Number(1070)),
                                                   static_cast<int>(Number(1068)), static_cast<int>(Number(1069)));
        ShowAdvice(advice.text);
        if (!advice.ok) return false;
    }
    def.siteGroups = static_cast<int>(Number(1070));
    def.siteLans = static_cast<int>(Number(1068));
    def.siteServers = static_cast<int>(Number(1069));
    admin->SetSystem(def);
    if (m_changed) admin->MarkModified();
    if (NextPage() == 0) admin->StoreIfModified();
    return true;
}

std::string TzWizSitePage::HelpText() const {
    return "LAS123 This version of System Administration \n"
           "support only supports a single site. \n\n"
           "Each site has their own System Administrator \n"
           "to authorize Users and define the Knowledge Base \n"
           "structure for that site. ";
}

// ---------------------------------------------------------------------------
// Page 9

TzWizSupportPage::TzWizSupportPage() : TzWizPage(TZWIZ_SUPPORT, "Support Wizard", 0, TZWIZ_CHOOSER) {
    Add(0, TzWizKind::Text, "Please indicate which of the following is allowed");
    AddRadio(1434, "Allow remote setup", 0);
    Add(0, TzWizKind::Text,
        "Allow the support provider to access and modify the setup for this workstation. Local prompts will be "
        "enabled while under control of the remote site.");
    AddRadio(1435, "Allow remote operation", 0);
    Add(0, TzWizKind::Text,
        "Allow the support provider to access and modify the setup for this workstation in unattended mode. "
        "Please note that local prompts will be disabled while under control of the remote site.");
    AddRadio(1436, "No Remote Support Allowed", 0);
    Add(1001, TzWizKind::Text, "");
}

void TzWizSupportPage::OnFirstShow(TzWizRun& run) {
    CTzApp* app = run.App();
    CTzParm* parm = app ? app->GetParm() : nullptr;
    const bool setup = parm && parm->TestSystemState(kRemoteSetup);
    const bool operation = parm && parm->TestSystemState(kRemoteOperation);
    Tick(1434, setup && !operation);
    Tick(1435, operation);
    Tick(1436, !setup && !operation);
    // The support site is a setting of its own, empty until set.
    const std::string site = app ? app->GetProfileString("Function", "SupportSite", "") : std::string();
    if (TzWizControl* c = Get(1001))
        c->label = site.empty() ? "No support site is set." : "Support site: " + site;
}

void TzWizSupportPage::OnEveryShow(TzWizRun& run) {
    CTzApp* app = run.App();
    const bool rao = app && app->IsOpt(TZOPT_RAO_SESSION);
    Enable(1434, rao);
    Enable(1435, rao);
    Enable(1436, true);
}

bool TzWizSupportPage::OnNext(TzWizRun& run) {
    if (!TzWizCheckSystemRights(run)) return false;
    CTzApp* app = run.App();
    CTzParm* parm = app ? app->GetParm() : nullptr;
    if (!parm) return true;
    if (Checked(1435) && !parm->TestSystemState(kRemoteOperation)) {
        const int answer = TzMessageBox(
            "LAS129 Allow the support provider to operate this workstation unattended? \n\n"
            "Local prompts will be disabled while under control of the remote site.",
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (answer != IDYES) return false;
    }
    if (Checked(1434))
        parm->SetSystemState(kRemoteOperation, kRemoteSetup, 0);
    else if (Checked(1435))
        parm->SetSystemState(kRemoteSetup, kRemoteOperation, 0);
    else
        parm->SetSystemState(kRemoteSetup | kRemoteOperation | kRemoteAuthorised, 0, 0);
    return true;
}

std::string TzWizSupportPage::HelpText() const {
    return "LAS129 Do you authorize a Remote user to \n"
           "Read/Modify Files on this Knowledge System? \n\n"
           "Selecting 'Allow remote setup' will enable \n"
           "this workstation to allow this function. \n\n"
           "If you do not want to monitor the activities, \n"
           "selecting 'Allow remote operation' will \n"
           "enable this workstation to allow this function \n"
           "without displaying the normal prompts to \n"
           "permit certain operations to proceed. \n";
}
