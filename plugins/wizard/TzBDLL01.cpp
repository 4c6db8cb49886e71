// TzBDLL01: the set-up wizards.
//
// Wiz01 (argument not read): the first run's guided set-up, from the welcome
// page through the initial set-up pages; 3, or -3 when its Finish could not
// store what was typed (reported). Wiz00 (argument not read): the
// configuration chooser in system mode, after the administration object
// loaded its stored state; 2, or -2 without an administration object. Test01:
// nothing, 1. While a run goes on another is refused with 0.
//
// The pages show where the program shows its boxes as windows (its Qt box
// handler is installed); elsewhere (tests with scripted boxes, no desktop) a
// run logs "LAS139 ..." and ends as cancelled, as a box takes its default.
//
// At load the plug-in keeps the application; it asks once, on the first
// export that needs it, for the administration object (the loader may not
// be called while it loads this plug-in).
#include <memory>

#include "TzWizAdminObj.h"
#include "TzWizAllPages.h"
#include "TzWizDriver.h"
#include "TzWizPages.h"
#include "TzWizQtPage.h"
#include "tz/core/TzAdminDll.h"
#include "tz/gui/QtMessageBox.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PluginExport.h"

namespace {
CTzApp* g_app = nullptr;
bool g_adminAsked = false;
std::unique_ptr<TzWizAdminObj> g_admin;

TzWizAdmin* Admin() {
    if (!g_adminAsked && g_app) {
        g_adminAsked = true;
        if (auto* admin = static_cast<CTzSAdmin*>(g_app->GetSysAdmin())) g_admin = std::make_unique<TzWizAdminObj>(g_app, admin);
    }
    return g_admin.get();
}

bool ProgramShowsWindows() {
    TzMessageBoxHandler* current = TzSetMessageBoxHandler(nullptr);
    TzSetMessageBoxHandler(current);
    return dynamic_cast<TzQtMessageBoxHandler*>(current) != nullptr;
}

int RunFrom(int page, TzWizAdmin* admin, TzWizResult& result) {
    if (!ProgramShowsWindows()) {
        if (g_app) g_app->LogMsg("LAS139 The set-up wizard was not shown: no desktop to show it on.", 2);
        return 1;
    }
    int shown = 0;
    const bool ran = TzRunOnUiThread([&] {
        TzWizQtInput input;
        TzWizDriver driver(g_app, admin, input);
        TzWizAddAllPages(driver);
        result = driver.Run(page);
        shown = 1;
    });
    return ran ? shown : 0;
}
}  // namespace

TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    g_app = TzGetApp();
    return 1;
}

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    g_admin.reset();
    return 1;
}

TZ_PLUGIN_EXPORT int Wiz00(void*) {
    TzWizAdmin* admin = Admin();
    if (!admin) return -2;
    if (TzWizRunning()) return 0;
    admin->SetMode(4);
    admin->Load();
    TzWizResult result = TzWizResult::Cancelled;
    if (!RunFrom(TZWIZ_CHOOSER, admin, result)) return 0;
    return 2;
}

TZ_PLUGIN_EXPORT int Wiz01(void*) {
    if (TzWizRunning()) return 0;
    TzWizResult result = TzWizResult::Cancelled;
    if (!RunFrom(TZWIZ_WELCOME, Admin(), result)) return 0;
    return result == TzWizResult::Failed ? -3 : 3;
}

TZ_PLUGIN_EXPORT int Test01(void*) { return 1; }
