// The database-manager plug-in TzBDLL10. When a loader loads it, it keeps
// the host application; its document templates are added to the program by
// the first export that needs them and removed, with their windows, when the
// last loader frees it. Its exports are reached by name:
//   RunDBM  10 / -10   the database manager on a chosen data file
//   OpenDBF 11 / -11   the user's food log
//   NewDBF  12 / -12   chooses a database type and a food-log file, then
//                      opens them
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

#ifdef TZ_DBM_NO_GUI
// Without the window framework nothing can be opened.
inline int TzRunDBM(CTzApp*) { return -10; }
inline int TzOpenDBF(CTzApp*) { return -11; }
inline int TzNewDBF(CTzApp*) { return -12; }
inline void TzRemoveDbmTemplates() {}
#else
#include "TzDbmEntry.h"
#endif

namespace {

CTzApp* g_app = nullptr;
int g_attached = 0;  // loaders holding the library

CTzApp* App() { return g_app ? g_app : TzGetApp(); }

}  // namespace

TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    if (g_attached++ == 0) g_app = TzGetApp();
    return 1;
}

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    if (g_attached > 0 && --g_attached == 0) {
        g_app = nullptr;
        TzRemoveDbmTemplates();
    }
    return 1;
}

TZ_PLUGIN_EXPORT int RunDBM(void*) { return TzRunDBM(App()); }
TZ_PLUGIN_EXPORT int OpenDBF(void*) { return TzOpenDBF(App()); }
TZ_PLUGIN_EXPORT int NewDBF(void*) { return TzNewDBF(App()); }
