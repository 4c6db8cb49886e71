// TzBDLL02: the administration plug-in. Every service is an export reached by
// name through the program's loader; each answers its own number when done
// and the negative of it when it fails (GetSysAdmin answers 1).
//
// At load the plug-in keeps the host application and makes the one
// administration object; at unload it waits for running backups and deletes
// it. The settings exports build a sheet, add the pages that the system's
// features call for, run it modally and destroy it.
#include <string>
#include <vector>

#include "TzAdminIds.h"
#include "TzAdminRights.h"
#include "TzBackup.h"
#include "TzBackupForm.h"
#include "TzFeaturePages.h"
#include "TzFirstRun.h"
#include "TzRefPages.h"
#include "TzRegistration.h"
#include "TzSAdminObj.h"
#include "TzSAdminPS.h"
#include "TzSettingsPS.h"
#include "TzSystemPages.h"
#include "TzWorkPages.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzVoice.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PluginExport.h"

#ifdef TZ_ADMIN_SHEET
#include "TzBackupDlg.h"
#include "TzMsgTableDlg.h"
#include "TzUAllowDlg.h"
#include "TzSAdminSheet.h"
#include "TzSettingsSheet.h"
#include <QGuiApplication>
#include <QScreen>
#include "tz/gui/Frame.h"
#include "tz/gui/Wnd.h"
#include "tz/ui/nodeview/TzBDoc.h"
#endif

namespace {

CTzApp* g_app = nullptr;
CTzSAdminObj* g_admin = nullptr;

CTzSAdminObj* SysAdmin() {
    if (!g_admin) {
        g_admin = new CTzSAdminObj;
        if (!g_admin->Init() && g_app) g_app->LogMsg("LBS129 Error setting up SysAdmin [contact HLS support]", 2);
    }
    return g_admin;
}

__attribute__((constructor)) void Attach() {
    g_app = TzGetApp();
    SysAdmin();
}

__attribute__((destructor)) void Detach() {
    TzJoinBackups();
    delete g_admin;
    g_admin = nullptr;
}

// The backup dialogs; without widgets nothing is confirmed.
bool AskBackup([[maybe_unused]] TzBackupForm& form) {
#ifdef TZ_ADMIN_SHEET
    return CTzBackupDialog::Ask(form);
#else
    return false;
#endif
}

bool AskAppBackup([[maybe_unused]] TzBackupForm& form) {
#ifdef TZ_ADMIN_SHEET
    return CTzBackupDialog::AskApplication(form);
#else
    return false;
#endif
}

int ShowTest(const char* name, int number) {
    TzMessageBox(std::string("TzBDLL02::") + name + " was run - test 2", MB_OK | MB_ICONINFORMATION);
    return number;
}

const char* AdminTitle(int mode) {
    if (mode == ADM_MODE_SYSTEM) return "System Control";
    if (mode == ADM_MODE_GROUP) return "Group Control";
    return "Configuration Control";
}

// The pages of the sheet for the mode; none when its tables cannot be
// loaded.
std::vector<std::string> AdminPages(CTzSAdminPS& tables, bool userTable, bool systemMember) {
    if (tables.m_nMode == ADM_MODE_CONFIG || tables.m_nMode == ADM_MODE_SYSTEM) {
        if (!userTable || !tables.LoadPathTable()) return {};
        return {"TzGUserPg", "TzGroupPg", "TzSubjectPg"};
    }
    if (!userTable) return {};
    if (systemMember) return {"TzGroupPg", "TzSubjectPg"};
    return {"TzGroupPg"};
}

// Shows the settings sheet modally: 1 confirmed, 2 cancelled. Without
// widgets nothing is shown, and nothing is confirmed.
int RunSettings([[maybe_unused]] CTzSettingsPS& sheet) {
#ifdef TZ_ADMIN_SHEET
    CTzSettingsSheet dlg(sheet);
    return dlg.exec() == QDialog::Accepted ? 1 : 2;
#else
    return 2;
#endif
}

// A sheet of the pages given, in their order, run modally; its result.
int RunSheet(const char* caption, int first, std::initializer_list<CTzSettingsPage*> pages) {
    CTzSettingsPS sheet(caption, g_app, first);
    for (CTzSettingsPage* page : pages)
        if (page) sheet.AddPage(page);
    return RunSettings(sheet);
}

// The voice page goes on a sheet only when the voice component reports the
// voice option.
bool HasVoice() {
    CTzVoice* voice = g_app ? g_app->GetVoice() : nullptr;
    return voice && voice->IsVoiceOpt();
}

// Whether the main window's active document is a reference document.
bool IsRefDocActive() {
#ifdef TZ_ADMIN_SHEET
    auto* frame = dynamic_cast<CFrameWnd*>(g_app ? g_app->GetMainFrame() : nullptr);
    auto* doc = frame ? dynamic_cast<CTzBDoc*>(frame->GetActiveDocument()) : nullptr;
    return doc && doc->GetDocKind() == 2;
#else
    return false;
#endif
}

// The type word of the export's message, 0 without one.
uint32_t TypeOf(void* arg) { return arg ? static_cast<CTzNetMsg*>(arg)->m_nType : 0; }

// The screen of the main window and the mover of the main window.
void PlaceMainFrame([[maybe_unused]] CTzRestorePg& page) {
#ifdef TZ_ADMIN_SHEET
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        page.m_nScreenCX = screen->geometry().width();
        page.m_nScreenCY = screen->geometry().height();
    }
    if (auto* frame = dynamic_cast<CWnd*>(g_app ? g_app->GetMainFrame() : nullptr))
        page.m_moveMainWindow = [frame](int x, int y, int cx, int cy) { frame->MoveWindow(x, y, cx, cy); };
#endif
}

}  // namespace

// arg: the address of a CTzSAdmin pointer, filled in.
TZ_PLUGIN_EXPORT int GetSysAdmin(void* arg) {
    if (!arg) return -1;
    CTzSAdmin* admin = SysAdmin();
    *static_cast<CTzSAdmin**>(arg) = admin;
    return admin ? 1 : -1;
}

TZ_PLUGIN_EXPORT int InitSystem(void*) {
    CTzSAdminObj* admin = SysAdmin();
    if (!admin) return -2;
    return admin->InitSystem() ? 2 : -2;
}

// arg: user id, user name.
TZ_PLUGIN_EXPORT int AddUserSelf(void* arg) { return TzAddUserSelf(g_app, static_cast<CTzNetMsg*>(arg)); }

TZ_PLUGIN_EXPORT int Test01(void*) { return ShowTest("Test01", 9); }
TZ_PLUGIN_EXPORT int Test10(void*) { return ShowTest("Test10", 10); }
TZ_PLUGIN_EXPORT int RestoreDefaults(void*) {
    CTzRestorePg restore;
    PlaceMainFrame(restore);
    {
        CTzSettingsPS sheet("WinTzB Settings", g_app, 0);
        sheet.AddPage(&restore);
        RunSettings(sheet);
    }
    return 11;
}
TZ_PLUGIN_EXPORT int GetString02(void*) { return 13; }
// Shows the message-table dialog until it is cancelled.
TZ_PLUGIN_EXPORT int TestMsgTable(void*) {
#ifdef TZ_ADMIN_SHEET
    CTzMsgTableDlg dlg;
    dlg.exec();
#endif
    return 14;
}
TZ_PLUGIN_EXPORT int InitializeTzB(void*) { return TzInitializeTzB(g_app); }
// "TzB Settings": the working pages, with the lab, network, voice and
// parameter pages only where those features are. 21.
TZ_PLUGIN_EXPORT int TzBSettings(void*) {
    const uint32_t options = g_app ? g_app->GetOpt() : 0;
    CTzStartUpPg startUp;
    CTzDisplayPg display;
    CTzReportPg report;
    CTzLoggingPg logging;
    CTzBuildPg build;
    CTzFocusPg focus;
    CTzLabPg lab;
    CTzNetPg net;
    CTzSleepPg sleep;
    CTzVoicePg voice;
    CTzParmPg parm;
    RunSheet("TzB Settings", 0,
             {&startUp, &display, &report, &logging, &build, &focus, options & TZOPT_LAB ? &lab : nullptr,
              options & TZOPT_NET ? &net : nullptr, &sleep, HasVoice() ? &voice : nullptr,
              g_app && g_app->GetParm() ? &parm : nullptr});
    return 21;
}
// "Ref Settings", opened at the export page. The view page shows every box
// in a test version, else hides the list view, and without the knowledge
// base also the browser. 22.
TZ_PLUGIN_EXPORT int RefSettings(void*) {
    const uint32_t options = g_app ? g_app->GetOpt() : 0;
    const int viewDialog = g_app && g_app->IsTestVersion() ? 207 : (options & TZOPT_KBASE ? 215 : 217);
    CTzDBFPg file;
    CTzEditPg edit;
    CTzExportPg exportPage;
    exportPage.m_isRefDocActive = IsRefDocActive;
    CTzFieldsPg fields;
    CTzImportPg importPage;
    CTzKWTreePg tree;
    CTzLoggingPg logging;
    CTzViewPg view(viewDialog);
    CTzVoicePg voice;
    RunSheet("Ref Settings", 2,
             {&file, &edit, &exportPage, &fields, &importPage, &tree, &logging, &view, HasVoice() ? &voice : nullptr});
    return 22;
}
// The import settings before a reference import: 1 confirmed, 2 cancelled.
TZ_PLUGIN_EXPORT int RefImport(void*) {
    CTzImportPg page;
    return RunSheet("Record Settings", 2, {&page});
}
// The export settings before a reference export: 1 confirmed, 2 cancelled.
TZ_PLUGIN_EXPORT int RefExport(void*) {
    CTzExportPg page;
    page.m_isRefDocActive = IsRefDocActive;
    return RunSheet("Record Settings", 2, {&page});
}
// arg: a CTzNetMsg whose type word is the administration mode, or 0 to keep
// the mode. 26 when done (also when a table could not be loaded and nothing
// was shown); -26 without object, application or user, or when the user may
// not administer in that mode.
TZ_PLUGIN_EXPORT int TzBSAdmin(void* arg) {
    CTzSAdminObj* admin = SysAdmin();
    CTzUser* user = g_app ? g_app->GetUser() : nullptr;
    if (!admin || !user) return -26;
    if (arg) admin->m_nMode = static_cast<int>(static_cast<CTzNetMsg*>(arg)->m_nType);
    const std::string title = AdminTitle(admin->m_nMode);
    CTzSAdminPS tables(title, g_app, admin);
    const bool userTable = tables.LoadUserTable();
    const auto owned = TzOwnedGroups(*tables.GetUserTable(), tables.m_strUserID);
    if (!TzMayAdminister(admin->m_nMode, *user, userTable, owned)) return TzRefuseAdmin(title), -26;
    const auto pages = AdminPages(tables, userTable, user->IsSystemMember());
    if (pages.empty()) return 26;
#ifdef TZ_ADMIN_SHEET
    CTzSAdminSheet sheet(tables, pages, owned);
    sheet.exec();
#endif
    return 26;
}
TZ_PLUGIN_EXPORT int BuildUGLFile(void*) { return TzBuildGroupList(g_app, SysAdmin()); }
// arg: drive, base id, group, subject, prefix.
TZ_PLUGIN_EXPORT int TzBAddPath(void* arg) { return TzAddPathEntry(g_app, SysAdmin(), static_cast<CTzNetMsg*>(arg)); }
TZ_PLUGIN_EXPORT int TzBRemPath(void* arg) {
    return TzRemovePathEntry(g_app, SysAdmin(), static_cast<CTzNetMsg*>(arg));
}
TZ_PLUGIN_EXPORT int SetupApp(void*) { return TzSetupApp(g_app, SysAdmin()); }
TZ_PLUGIN_EXPORT int TzBAddGroup(void* arg) {
    return TzAddGroupOrSubject(g_app, SysAdmin(), static_cast<CTzNetMsg*>(arg), true);
}
TZ_PLUGIN_EXPORT int TzBAddSubject(void* arg) {
    return TzAddGroupOrSubject(g_app, SysAdmin(), static_cast<CTzNetMsg*>(arg), false);
}
// arg: a user record: the user name as text, the rights shown and the place
// for the new rights in the list. 35 after OK or Cancel.
TZ_PLUGIN_EXPORT int GetUserAllows(void* arg) {
    auto* record = static_cast<CTzNetMsg*>(arg);
    if (!record || record->m_List1.size() < 2) return -35;
#ifdef TZ_ADMIN_SHEET
    CTzUAllowDlg dlg(g_app, record);
    dlg.exec();
#endif
    return 35;
}
// arg: a message whose type word holds the conversion bits.
TZ_PLUGIN_EXPORT int RunSpin(void* arg) { return TzRunSpin(g_app, static_cast<CTzNetMsg*>(arg)); }
// arg: a message whose type word is the mode: bit 0 asks, bit 1 and bit 2
// copy silently to the stored target of the same or the other device.
TZ_PLUGIN_EXPORT int RunTzBBackup(void* arg) {
    return TzRunBackup(g_app, static_cast<CTzNetMsg*>(arg), TzBackupForm::Kind::KnowledgeBase, AskBackup);
}
TZ_PLUGIN_EXPORT int RunAppBackup(void* arg) {
    return TzRunBackup(g_app, static_cast<CTzNetMsg*>(arg), TzBackupForm::Kind::Application, AskAppBackup);
}
TZ_PLUGIN_EXPORT int SetupTzB(void*) { return TzSetupTzB(g_app, SysAdmin()); }
// The system definition sheet "System Definition", with the support page
// in support mode. arg: 0, or a message whose type word 2 opens the sheet at
// the User page (else the System page). 40.
TZ_PLUGIN_EXPORT int SystemSettings(void* arg) {
    const int first = TypeOf(arg) == 2 ? 2 : 0;
    CTzSystemPg system;
    CTzKBasePg base;
    CTzUserPg user;
    CTzConTextPg context;
    CTzFunctionPg functions;
    CTzDefaultPg defaults;
    CTzSupportPg support;
    RunSheet("System Definition", first,
             {&system, &base, &user, &context, &functions, &defaults,
              g_app && g_app->IsOpt(TZOPT_SUPPORT) ? &support : nullptr});
    return 40;
}
// The reference definition sheet "Reference Definition": the System and
// User pages and the reference manager's functions. arg: 0, or a message
// whose type word 1 opens the sheet at the User page (else the System
// page). 41.
TZ_PLUGIN_EXPORT int ReferenceSettings(void* arg) {
    const int first = TypeOf(arg) == 1 ? 1 : 0;
    CTzSystemPg system;
    CTzUserPg user;
    CTzRefFuncPg functions;
    RunSheet("Reference Definition", first, {&system, &user, &functions});
    return 41;
}
