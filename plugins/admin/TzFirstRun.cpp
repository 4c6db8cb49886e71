#include "TzFirstRun.h"

#include <string>

#include "TzSAdminObj.h"
#include "TzSAdminPS.h"
#include "TzSettingsPS.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/Clock.h"
#include "tz/platform/PlainName.h"
#include "tz/core/TzOwner.h"

namespace {

int CurrentYear() { return tz::LocalTime(tz::Now()).tm_year + 1900; }

// Puts the installation drive into the path table, the loaded tables and
// the batch files.
void AdaptToDrive(CTzApp* app, CTzSAdminPS& sheet, const std::string& drive) {
    app->WriteProfileString("Configuration", "DefaultDrive", drive);
    sheet.PatchPathTableDrive(drive);
    if (CTzD* paths = app->GetPathTable()) paths->LoadPathTable();
    if (CTzF* files = app->GetFileTable()) {
        files->RemoveAll();
        if (CTzL* links = app->GetLinkTable()) links->RemoveAll();
    }
    sheet.PatchBackupBatchFiles(drive);
    sheet.PatchSAPIBatchFile(drive);
}

// The masks of one old flag: "TRUE" sets the bit, "FALSE" clears it,
// anything else leaves it.
void Convert(CTzApp* app, const char* section, const char* key, uint32_t bit, uint32_t& clear, uint32_t& set) {
    const std::string value = app->GetProfileString(section, key, "");
    if (value == "TRUE") set |= bit;
    if (value == "FALSE") clear |= bit;
}

}  // namespace

int TzSetupApp(CTzApp* app, CTzSAdminObj* admin) {
    if (!app) return -32;
    app->LogMsg("LBS131 Start SetupApp.", 0);
    CTzSettingsPS setup("Setup", app);
    const std::string user = setup.LookupUserName();
    const std::string organisation = setup.LookupOrganization();
    const std::string drive = setup.LookupTzBDrive();
    const int year = CurrentYear();
    const std::string name = (app->GetOpt() & TZOPT_WIZARD_SINGLE) ? organisation : user;

    app->WriteProfileString("TzBUser", "UserName", user);
    app->WriteProfileString(kTzOwnerSection, "OrgName", organisation);
    app->WriteProfileString(kTzOwnerSection, "OwnerName", name);
    app->WriteProfileString("TzBase", "TzBaseID", "KB1");
    app->WriteProfileString("TzBase", "TzBaseName", "Knowledge Base One");
    app->WriteProfileString("TzBase", "TzBOwnerName", app->IsOpt(TZOPT_SETUP_OWNER) ? name : user);
    app->WriteProfileString("TzBase", "Copyright",
                            "(c)Copyright " + std::to_string(year) + " TzB Owner, Owner City, State");
    app->WriteProfileInt("TzBase", "CopyDate", year);
    app->WriteProfileString("Function", "WebBrowser", "");
    app->WriteProfileString("Function", "TextEditor", "");
    app->WriteProfileString("Network", "NetDialerName", "C:\\Sys\\Pgm\\Dialer.exe");
    if (CTzUser* current = app->GetUser()) {
        current->SetUserNameOnly(user);
        current->RestoreDefaults(0, static_cast<int>(app->GetOpt()));
    }
    app->WriteProfileString("Configuration", "DefaultTopic",
                            app->GetProfileString("Configuration", "DefaultTopic", "Main"));

    CTzSAdminPS sheet("AddPath", app, admin);
    // Only a plain drive part reaches the tables and batch files.
    if (!app->IsU3Device() && tz::IsDrivePart(drive)) AdaptToDrive(app, sheet, drive);
    return 32;
}

int TzSetupTzB(CTzApp* app, CTzSAdminObj* admin) {
    if (!app) return -39;
    CTzSAdminPS sheet("AddWorkarea", app, admin);
    sheet.CreateWorkarea();
    return 39;
}

int TzInitializeTzB(CTzApp* app) {
    if (!app) return 15;
    app->WriteProfileInt("Windows", "TzBMFState", 3);
    app->WriteProfileString("Function", "WebBrowser", "");
    return 15;
}

int TzRunSpin(CTzApp* app, CTzNetMsg* request) {
    if (!request || request->m_nType == 0 || !app || !app->GetUser()) return -36;
    if (!(request->m_nType & 1)) return 36;
    CTzUser* user = app->GetUser();
    app->LogMsg("LBS134 RunSpin(1) conversion.", 0);
    int trap[4];
    for (int i = 0; i < 4; ++i) trap[i] = app->GetProfileInt("Debug", "TrapLevel" + std::to_string(i + 1), 0);
    if (CTzLog* log = app->GetLog(); log && (trap[0] || trap[1] || trap[2]))
        log->SetTrapGroup1(trap[0], trap[1], trap[2], trap[3]);

    uint32_t clear = 0, set = 0;
    Convert(app, "Context", "Author", 0x100000, clear, set);
    Convert(app, "Context", "Editor", 0x200000, clear, set);
    Convert(app, "Focus", "AutoFocus", 0x400000, clear, set);
    Convert(app, "Display", "Extension", 0x1, clear, set);
    user->SetNDocOpt(clear, set);

    clear = set = 0;
    Convert(app, "Function", "TzBBuild", 0x800, clear, set);
    Convert(app, "Function", "NodeEdit", 0x200, clear, set);
    Convert(app, "Function", "FileEdit", 0x400, clear, set);
    const std::string author = app->GetProfileString("Function", "Author", "");
    if (author == "TRUE") user->SetAuthorWord(1);
    if (author == "FALSE") user->SetAuthorWord(0);
    user->SetUserOpt(clear, set);
    return 36;
}
