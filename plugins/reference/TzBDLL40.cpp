// TzBDLL40: the reference-manager plug-in. When a loader loads it, it keeps
// the host application and makes the one reference manager, whole even
// before the program has a main window; when the last loader that holds it
// frees it, it removes its templates with their windows and deletes the
// manager (once). Its
// exports are reached by name through the program's loader:
//   RunRef    10 / -10   opens the profile's reference file and its views
//   GetRefMgr 11         fills the CTzRefMgr pointer it is given
//   NewRef    12 / -12   chooses or creates another reference file
#include "TzRefEntry.h"
#include "TzRefMgr.h"
#include "TzRefViews.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

namespace {

CTzApp* g_app = nullptr;
CTzRefManager* g_manager = nullptr;
int g_attached = 0;  // loaders holding the library

}  // namespace

// The loader's entry calls: every load is matched by one free.
TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    if (g_attached++ == 0) {
        g_app = TzGetApp();
        g_manager = new CTzRefManager(g_app);
    }
    return 1;
}

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    if (g_attached > 0 && --g_attached == 0) {
        TzRemoveRefTemplates();
        delete g_manager;
        g_manager = nullptr;
        g_app = nullptr;
    }
    return 1;
}

TZ_PLUGIN_EXPORT int RunRef(void*) { return TzRunRef(g_app, g_manager); }

// arg: the address of a CTzRefMgr pointer, filled in (null when the manager
// could not be made).
TZ_PLUGIN_EXPORT int GetRefMgr(void* arg) {
    if (arg) *static_cast<CTzRefMgr**>(arg) = g_manager;
    return 11;
}

TZ_PLUGIN_EXPORT int NewRef(void*) { return TzNewRef(g_app, g_manager); }
