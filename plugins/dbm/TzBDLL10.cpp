// The database-manager plug-in TzBDLL10: its exports, called by name from the
// program's File menu. The plug-in links the database files core (core/:
// dictionaries, tables, views, record maps); the documents and views that
// open tables through it are not part of the library yet, so each export logs
// its call and answers its negative number (nothing opened).
#include <string>

#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

namespace {

int NothingOpened(const char* name, int number) {
    if (CTzApp* app = TzGetApp())
        app->LogMsg("LCS" + std::to_string(140 + number) + " " + name + " was called. ", 25);
    return -number;
}

}  // namespace

TZ_PLUGIN_EXPORT int RunDBM(void*) { return NothingOpened("RunDBM", 10); }
TZ_PLUGIN_EXPORT int OpenDBF(void*) { return NothingOpened("OpenDBF", 11); }
TZ_PLUGIN_EXPORT int NewDBF(void*) { return NothingOpened("NewDBF", 12); }
