#include "TzSystemPages.h"

#include <strings.h>

#include <ctime>

#include "TzAdminIds.h"
#include "TzSettingsPS.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzSettingsLabels.h"
#include "tz/core/TzStore.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/MessageBox.h"
#include "tz/core/TzOwner.h"
#include "tz/core/TzUserToken.h"
#include "tz/platform/Text.h"

namespace {


constexpr const char* kOwner = kTzOwnerSection;

uint32_t Bit(bool on, uint32_t bit) { return on ? bit : 0; }

// Restore Defaults boxes.
enum : int { kMainFrame = 1030, kAppTables = 1322, kPrompts = 1011, kDisplay = 1012, kLogging = 1013,
             kUserDefaults = 1433, kBuild = 1000 };

// Functions page boxes and their UserOptions / RefDocOpt bits.
struct OptionBox {
    int id;
    const char* text;
    uint32_t bit;
};
constexpr OptionBox kFunctionBoxes[] = {
    {1105, "Allow Author functions", TZUSR_AUTHOR},   {1110, "Allow Node Editing", TZUSR_NODE_EDIT},
    {1111, "Allow File Editing", TZUSR_FILE_EDIT},    {1109, "Allow TzB Lab functions", TZUSR_LAB},
    {1412, "Allow Event Scheduling", TZUSR_EVENTS},   {1439, "Allow SleepMode", TZUSR_SLEEP_MODE},
};
constexpr OptionBox kStartBoxes[] = {
    {1011, "Browse TzB", 0x10}, {1012, "List Reference DBF", 0x20}, {1013, "Start Data Base Manager", 0x40}};

}  // namespace

// ---- Restore Defaults ----

CTzRestorePg::CTzRestorePg() : CTzSettingsPage("Restore Defaults") {
    AddCheck(kMainFrame, "Main Frame size and position");
    AddCheck(kAppTables, "Application Table controls");
    AddCheck(kPrompts, "User Prompt controls");
    AddCheck(kDisplay, "TzB Display controls");
    AddCheck(kLogging, "Logging controls");
    AddCheck(kUserDefaults, "User Defaults");
    AddCheck(kBuild, "TzB Build controls");
}

void CTzRestorePg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    CTzUser* user = app->GetUser();
    if (F(kMainFrame).checked) {
        app->WriteProfileInt("Windows", "TzBMFState", 3);
        app->WriteProfileInt("Windows", "TzBMFX", 0);
        app->WriteProfileInt("Windows", "TzBMFY", 0);
        app->WriteProfileInt("Windows", "TzBMFCX", m_nScreenCX == 640 ? 620 : 652);
        app->WriteProfileInt("Windows", "TzBMFCY", m_nScreenCY == 480 ? 430 : 500);
        if (m_moveMainWindow) {
            if (m_nScreenCY == 480)
                m_moveMainWindow(0, 0, 640, 452);
            else
                m_moveMainWindow(0, 0, 652, 572);
        }
    }
    if (F(kAppTables).checked) {
        for (const char* key : {"LoadTzF", "LoadTzL", "LoadTzS", "AutoSave"}) app->WriteProfileString("StartUp", key, "TRUE");
        app->SetTzBaseValid(0);
        if (user) user->SetNDocOpt(0, 0x1000000 | 0x400000);
    }
    if (F(kPrompts).checked) {
        // The question before a web link comes back.
        TzSetNetOpt(app, NETOPT_NO_WEB_PROMPT, 0);
        if (user) user->SetUserOpt(TZUSR_PROMPTS, 0);
    }
    if (F(kDisplay).checked && user) user->SetNDocOptWord((user->GetNDocOpt() & ~0x3088u) | 0x106u);
    if (F(kLogging).checked)
        if (CTzLog* log = app->GetLog()) {
            log->SetOptions(0, 0x1);
            log->SetMsgLevel(3);
            log->SetTrapGroup1(0, 0, 0, 0);
        }
    if (F(kUserDefaults).checked && user) user->SetUserOpt(0, 0xB02);
    if (F(kBuild).checked && user) user->SetNDocOpt(0x300000, 0x400000);
    for (Field& field : Fields()) field.checked = false;
}

// ---- System ----

CTzSystemPg::CTzSystemPg() : CTzSettingsPage("System") {
    AddText(1079, "Owner Name").limit = 60;
    AddText(1080, "Organization").limit = 60;
    AddText(1362, "Library disk drive").limit = 2;
    AddText(1387, "System disk drive").limit = 2;
    AddCheck(1389, "Join System");
    // A new support access code (empty keeps the one set) and the code in
    // force, which the change needs outside support mode.
    for (const auto& [id, label] : {std::pair{kCurrentSupportCode, "Current support access code"},
                                    std::pair{kSupportCode, "Support access code"}}) {
        Field& code = AddText(id, label);
        code.secret = true;
        code.limit = 60;
    }
}

void CTzSystemPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    const uint32_t options = app->GetOpt();
    F(1079).text = app->GetProfileString(kOwner, "OwnerName", "");
    if (F(1079).text.empty()) {
        F(1080).text = Sheet()->LookupOrganization();
        F(1079).text = Sheet()->LookupUserName();
        if (tz::EqualNoCase(F(1079).text, "User Name")) F(1079).text = "Owner Name";
        SetModified(true);
    } else {
        // The owner recorded once stays.
        F(1080).text = app->GetProfileString(kOwner, "OrgName", "");
        F(1079).readOnly = F(1080).readOnly = true;
    }
    const bool system = (options & TZOPT_SYSTEM) != 0;
    if (system) {
        F(1362).text = app->GetProfileString("Configuration", "LibraryDrive", "L:");
        F(1387).text = app->GetProfileString("Configuration", "SystemDrive", "S:");
        CTzUser* user = app->GetUser();
        F(1389).checked = user && (user->GetNDocOpt() & TZNDOC_SYSTEM_MEMBER) != 0;
    }
    for (int id : {1362, 1387, 1389}) F(id).visible = system;
    F(1389).enabled = (options & TZOPT_WIZARD_SINGLE) != 0;
}

void CTzSystemPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    app->WriteProfileString(kOwner, "OwnerName", F(1079).text);
    app->WriteProfileString(kOwner, "OrgName", F(1080).text);
    StoreSupportCode(*app);
    if (!app->IsMultiUser()) return;
    app->WriteProfileString("Configuration", "LibraryDrive", F(1362).text);
    app->WriteProfileString("Configuration", "SystemDrive", F(1387).text);
    if (CTzUser* user = app->GetUser())
        user->SetNDocOptWord((user->GetNDocOpt() & ~TZNDOC_SYSTEM_MEMBER) | Bit(F(1389).checked, TZNDOC_SYSTEM_MEMBER));
}

// The support menu's access code is kept only as its salted hash. Only who
// knows the code in force (or works in support mode) may change it.
void CTzSystemPg::StoreSupportCode(CTzApp& app) {
    std::string& code = F(kSupportCode).text;
    std::string& current = F(kCurrentSupportCode).text;
    const auto known = [&app, &current] {
        return app.IsOpt(TZOPT_SUPPORT) ||
               TzVerifyAccessCode(app.GetProfileString("Configuration", "SupportCode", kTzSupportCodeDefault), current);
    };
    if (code.empty()) {
    } else if (!known()) {
        const std::string text = "CNS118 The support access code was not changed: the current code is not right.";
        app.LogMsg(text, 0);
        TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    } else if (const auto hash = TzHashAccessCode(code)) {
        app.WriteProfileString("Configuration", "SupportCode", *hash);
    } else {
        app.LogMsg("CNS117 The support access code could not be stored.", 2);
    }
    code.clear();
    current.clear();
}

// ---- TzB ----

CTzKBasePg::CTzKBasePg() : CTzSettingsPage("TzB") {
    AddText(1087, "Knowledge Base ID").limit = 8;
    AddText(1088, "Knowledge Base Name");
    AddText(1089, "Knowledge Base Owner");
    AddText(1090, "Copyright Notice").limit = 60;
    AddText(1100, "Copyright Date").limit = 40;
}

void CTzKBasePg::OnLoad() {
    CTzApp* app = App();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    const int year = localtime_r(&now, &local) ? local.tm_year + 1900 : 0;
    const std::string date = std::to_string(year);
    F(1087).text = "KB1";
    F(1088).text = "Knowledge Base One";
    F(1089).text = "TzB Owner Name";
    F(1100).text = date;
    F(1090).text = "(c)Copyright " + date + " TzB Owner, Owner City, State";
    if (!app) return;
    m_nBaseNo = app->GetProfileInt("TzBase", "TzBaseNo", 0);
    if (m_nBaseNo == 0) {
        m_nBaseNo = 1;
        F(1089).text = Sheet()->LookupUserName();
        SetModified(true);
        return;
    }
    const std::pair<int, const char*> keys[] = {
        {1087, "TzBaseID"}, {1088, "TzBaseName"}, {1089, "TzBOwnerName"}, {1090, "Copyright"}, {1100, "CopyDate"}};
    for (const auto& [id, key] : keys) F(id).text = app->GetProfileString("TzBase", key, F(id).text);
    m_strOldBaseID = F(1087).text;
}

void CTzKBasePg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    const std::string id = F(1087).text;
    // The id names the knowledge base's folders.
    if (!TzIsAdminId(id)) {
        TzRefuseId(id);
        return;
    }
    app->WriteProfileInt("TzBase", "TzBaseNo", m_nBaseNo);
    const std::pair<int, const char*> keys[] = {
        {1087, "TzBaseID"}, {1088, "TzBaseName"}, {1089, "TzBOwnerName"}, {1090, "Copyright"}, {1100, "CopyDate"}};
    for (const auto& [field, key] : keys) app->WriteProfileString("TzBase", key, F(field).text);
    if (tz::EqualNoCase(m_strOldBaseID, id)) return;
    app->LogMsg("CFS126 TzB changed from " + m_strOldBaseID + " to " + id + ".", 3);
    if (!m_strOldBaseID.empty()) RequestRestart();
    m_strOldBaseID = id;
    if (!app->IsOpt(TZOPT_ADD_USER_SELF)) return;
    CTzPath().MakeDirectories(app->GetAppFolder() + id + "\\");
    std::string base;
    if (app->GetParmValue("TzBBase", base)) {
        app->WriteProfileString("TzBase", "TzBFolder", base);
        CTzPath().MakeDirectories(base + id + "\\");
    }
}

// ---- User ----

CTzUserPg::CTzUserPg() : CTzSettingsPage("User") {
    AddText(1091, "User Name").limit = 60;
    AddCheck(1107, "Change for session only");
    AddText(1092, "User Organization").enabled = false;
    AddText(1371, "User ID");
    AddText(1099, "User Password").enabled = false;
    AddText(1376, "Admin Level").enabled = false;
    AddText(1372, "Access Level").enabled = false;
    Field& token = AddText(1369, "User Token");
    token.secret = true;
    token.limit = 8;
    AddText(1374, "Hashed Token").readOnly = true;
}

void CTzUserPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    CTzUser* user = app->GetUser();
    F(1091).text = app->GetProfileString("TzBUser", "UserName", "");
    F(1371).text = app->GetProfileString("TzBUser", "UserID", "USR");
    F(1092).text = Sheet()->LookupOrganization();
    if (F(1091).text.empty()) {
        F(1091).text = Sheet()->LookupUserName();
        SetModified(true);
    } else if (user) {
        F(1107).checked = user->IsUserNameSet();
        F(1091).text = user->GetUserName();
    }
    F(1372).text = "Full";
    F(1099).text = "password";
    if (app->IsMultiUser()) {
        // No token is read: a token is never kept in the profile.
        const char* level = "None";
        if (user && user->IsSystemAdmin())
            level = "System Administrator";
        else if (user && user->IsGroupAdmin())
            level = "Group Administrator";
        else if (user && user->IsAuthor())
            level = "Author";
        F(1376).text = level;
    } else {
        for (int id : {1376, 1372, 1369, 1374}) F(id).visible = false;
    }
}

bool CTzUserPg::OnEdited(int id) {
    // "Change for session only" alone changes nothing.
    return id != 1107;
}

void CTzUserPg::OnFocusLost(int id) {
    if (id != 1369 || F(1369).text.empty()) return;
    if (!CTzUser::EncodeToken(F(1371).text, F(1369).text, F(1374).text)) {
        Beep();
        F(1374).text.clear();
    }
}

void CTzUserPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    CTzUser* user = app->GetUser();
    const std::string name = F(1091).text;
    const bool sessionOnly = F(1107).checked;
    if (user && user->SetUserName(name, sessionOnly)) {
        if (!sessionOnly) {
            app->WriteProfileString("TzBUser", "UserName", name);
            user->SetUserID(F(1371).text);
            app->WriteProfileString("TzBUser", "UserID", F(1371).text);
        }
        Sheet()->m_strUserName = name;
    } else {
        TzMessageBox("CFS136 User is not authorized to Change User.", MB_OK | MB_ICONINFORMATION);
    }
    app->WriteProfileString("TzBUser", "OrgName", F(1092).text);
    // The token serves this run only.
    if (user && !F(1369).text.empty()) user->SetUserToken(F(1369).text);
}

// ---- Context ----

CTzConTextPg::CTzConTextPg() : CTzSettingsPage("Context") {
    AddCheck(1105, "Maintain the Author Context");
    AddCheck(1106, "Maintain the Editor Context");
    AddCheck(1434, "U3 Smart Device standard");
    AddCheck(1435, "User selected location");
    AddText(1066, "");
}

void CTzConTextPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    if (CTzUser* user = app->GetUser()) {
        F(1105).checked = (user->GetNDocOpt() & TZNDOC_AUTHOR_CONTEXT) != 0;
        F(1106).checked = (user->GetNDocOpt() & TZNDOC_EDITOR_CONTEXT) != 0;
        // A member of a defined system has them from the system.
        F(1105).enabled = F(1106).enabled = !user->IsSystemMember();
    }
    if (CTzParm* parm = app->GetParm()) {
        if (parm->TestSystemState(0x10000)) {
            F(1435).checked = true;
            F(1066).text = app->GetProfileString("Configuration", "U3Prefix", "");
        } else {
            F(1434).checked = true;
        }
    }
    if (!app->IsOpt(TZOPT_PRODUCTION)) F(1434).enabled = F(1435).enabled = F(1066).enabled = false;
}

bool CTzConTextPg::OnEdited(int id) {
    if (id == 1105 || id == 1106) {
        m_bBoxesChanged = true;
        return true;
    }
    m_bU3Changed = true;
    if (id == 1434) {
        F(1434).checked = true;
        F(1435).checked = false;
    } else if (id == 1435) {
        F(1435).checked = true;
        F(1434).checked = false;
        F(1066).text = App() ? App()->GetProfileString("Configuration", "U3Prefix", "") : std::string();
        if (F(1066).text.empty()) F(1066).text = "Documents";
    }
    return true;
}

void CTzConTextPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    if (m_bBoxesChanged) {
        if (CTzUser* user = app->GetUser()) {
            uint32_t clear = 0, set = 0;
            MasksOf(TZNDOC_AUTHOR_CONTEXT | TZNDOC_EDITOR_CONTEXT,
                    Bit(F(1105).checked, TZNDOC_AUTHOR_CONTEXT) | Bit(F(1106).checked, TZNDOC_EDITOR_CONTEXT), clear, set);
            user->SetNDocOpt(clear, set);
        }
        m_bBoxesChanged = false;
    }
    if (!m_bU3Changed) return;
    CTzParm* parm = app->GetParm();
    if (F(1435).checked) {
        if (parm) parm->SetSystemState(0, 0x10000, 0);
        app->WriteProfileString("Configuration", "U3Prefix", F(1066).text);
    } else if (parm) {
        parm->SetSystemState(0x10000, 0, 0);
    }
    RequestRestart();
}

// ---- Functions ----

CTzFunctionPg::CTzFunctionPg() : CTzSettingsPage(tz::labels::kFunctionsPage) {
    for (const OptionBox& box : kFunctionBoxes) AddCheck(box.id, box.text);
    for (const OptionBox& box : kStartBoxes) AddCheck(box.id, box.text);
    AddText(1237, tz::labels::kWebBrowser);
    AddText(1238, tz::labels::kTextEditor);
}

void CTzFunctionPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    CTzUser* user = app->GetUser();
    if (user) {
        for (const OptionBox& box : kFunctionBoxes) F(box.id).checked = user->TestUserOpt(box.bit);
        for (const OptionBox& box : kStartBoxes) F(box.id).checked = user->TestRefDocOpt(box.bit);
    }
    F(1237).text = app->GetProfileString("Function", "WebBrowser", "C:\\Program Files\\Internet Explorer\\IExplore.exe");
    F(1238).text = app->GetProfileString("Function", "TextEditor", "NotePad.exe");
    F(1012).enabled = app->IsOpt(TZOPT_REFERENCE);
    F(1013).enabled = app->IsOpt(TZOPT_PRODUCTION);
    F(1111).enabled = app->IsOpt(TZOPT_FILEEDIT) && user && user->IsOwner();
    F(1105).enabled = F(1110).enabled = app->IsOpt(TZOPT_EDITNODE);
    F(1109).enabled = app->IsOpt(TZOPT_LAB);
}

bool CTzFunctionPg::OnEdited(int id) {
    if (id == 1412 && !F(1412).checked) F(1439).checked = false;  // sleep mode runs through the scheduler
    if (id == 1439 && F(1439).checked) F(1412).checked = true;
    if (!F(1105).checked) {
        // Node and file editing need author functions.
        for (int box : {1110, 1111})
            if (F(box).checked) {
                F(box).checked = false;
                Beep();
            }
    }
    return true;
}

void CTzFunctionPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    CTzUser* user = app->GetUser();
    if (user) {
        uint32_t set = 0;
        for (const OptionBox& box : kFunctionBoxes) set |= Bit(F(box.id).checked, box.bit);
        user->SetUserOpt(0x3F00, set);
    }
    app->WriteProfileString("Function", "WebBrowser", F(1237).text);
    app->WriteProfileString("Function", "TextEditor", F(1238).text);
    if (user) {
        uint32_t on = 0;
        for (const OptionBox& box : kStartBoxes) on |= Bit(F(box.id).checked, box.bit);
        uint32_t clear = 0, set = 0;
        MasksOf(0x70, on, clear, set);
        user->SetRefDocOpt(clear, set);
    }
}

// ---- Defaults ----

CTzDefaultPg::CTzDefaultPg() : CTzSettingsPage("Defaults") {
    AddText(1047, "Default disk drive").limit = 2;
    AddChoice(1044, "Default Group Name");
    AddChoice(1045, "Default Subject Name");
    AddChoice(1046, "Main Topic Name");
    AddCheck(1011, "Store on Media [not in Registry]");
    AddText(1066, "First Page");
    AddCheck(1315, "Start with First Page");
}

namespace {

// A stored value that the list lacks is kept: it is offered as it is.
void KeepStored(CTzSettingsPage::Field& field) {
    for (const std::string& choice : field.choices)
        if (tz::EqualNoCase(choice, field.text)) return;
    if (!field.text.empty()) field.choices.insert(field.choices.begin(), field.text);
}

}  // namespace

void CTzDefaultPg::FillSubjects() {
    Field& subjects = F(1045);
    subjects.choices.clear();
    CTzD* paths = App() ? App()->GetPathTable() : nullptr;
    if (!paths) return;
    for (int n = 1;; ++n) {
        CTzSLE* entry = paths->GetSubjectAt(n);
        if (!entry) break;
        if (tz::EqualNoCase(entry->m_strGroup, F(1044).text)) subjects.choices.push_back(entry->m_strSubject);
    }
}

void CTzDefaultPg::OnLoad() {
    CTzApp* app = App();
    if (!app) return;
    F(1047).text = app->GetProfileString("Configuration", "DefaultDrive", "");
    if (F(1047).text.empty()) app->GetParmValue("TzBDrive", F(1047).text);
    F(1044).text = app->GetProfileString("Configuration", "DefaultGroup", "HLS");
    if (CTzD* paths = app->GetPathTable())
        for (int n = 1; n <= paths->GetGroupCount(); ++n)
            if (const std::string* group = paths->GetGroupAt(n)) F(1044).choices.push_back(*group);
    FillSubjects();
    F(1045).text = app->GetProfileString("Configuration", "DefaultSubject", "HLS");
    F(1046).text = app->GetProfileString("Configuration", "DefaultTopic", "KB1");
    if (CTzF* files = app->GetFileTable())
        for (int n = 0; n < files->GetCount(); ++n) {
            CTzFLE* file = files->GetFileAt(n);
            if (!file) continue;
            const std::string& name = file->m_strName;
            const auto dot = name.rfind('.');
            if (dot != std::string::npos && dot > 0 && tz::EqualNoCase(name.substr(dot + 1), "Top"))
                F(1046).choices.push_back(name.substr(0, dot));
        }
    for (int id : {1044, 1045, 1046}) KeepStored(F(id));
    CTzStore* store = app->GetStore();
    F(1011).checked = store && store->IsStoreActive();
    F(1011).enabled = store && !app->IsU3Device();
    if (CTzParm* parm = app->GetParm()) F(1066).text = parm->GetHomePage();
    if (CTzUser* user = app->GetUser()) F(1315).checked = (user->GetNDocOpt() & TZNDOC_FIRST_PAGE) != 0;
}

bool CTzDefaultPg::OnEdited(int id) {
    switch (id) {
    case 1044:
        FillSubjects();
        F(1045).text = F(1045).choices.empty() ? std::string() : F(1045).choices.front();
        break;
    case 1011:
        m_bStoreChanged = true;
        return true;
    case 1066:
        m_bFirstPageChanged = true;
        break;
    case 1315:
        m_bStartFirstChanged = true;
        break;
    default:
        break;
    }
    m_bValuesChanged = true;
    return true;
}

void CTzDefaultPg::OnStore() {
    CTzApp* app = App();
    if (!app) return;
    if (m_bValuesChanged) {
        app->WriteProfileString("Configuration", "DefaultDrive", F(1047).text);
        app->WriteProfileString("Configuration", "DefaultGroup", F(1044).text);
        app->WriteProfileString("Configuration", "DefaultSubject", F(1045).text);
        app->WriteProfileString("Configuration", "DefaultTopic", F(1046).text);
        m_bValuesChanged = false;
    }
    if (m_bStoreChanged) {
        if (CTzStore* store = app->GetStore()) {
            if (store->IsStoreActive() && !F(1011).checked)
                store->MoveToRegistry();
            else if (!store->IsStoreActive() && F(1011).checked)
                store->MoveToStore();
        }
        m_bStoreChanged = false;
    }
    if (m_bFirstPageChanged) {
        if (CTzParm* parm = app->GetParm()) parm->SetHome(F(1066).text);
        m_bFirstPageChanged = false;
    }
    if (m_bStartFirstChanged) {
        if (CTzUser* user = app->GetUser())
            user->SetNDocOpt(F(1315).checked ? 0 : TZNDOC_FIRST_PAGE, F(1315).checked ? TZNDOC_FIRST_PAGE : 0);
        m_bStartFirstChanged = false;
    }
}
