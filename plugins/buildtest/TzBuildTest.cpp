// The table build of the test plug-in folder: reloads the application's path
// table, counts its calls, and answers 2 (started) as the real build does.
#include "tz/core/TzD.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

namespace {
int g_builds = 0;
}

TZ_PLUGIN_EXPORT int BuildTzBTables(void*) {
    ++g_builds;
    if (CTzApp* app = TzGetApp())
        if (CTzD* paths = app->GetPathTable()) paths->LoadPathTable();
    return 2;
}

// arg: an int that receives the number of builds so far.
TZ_PLUGIN_EXPORT int CountBuilds(void* arg) {
    if (arg) *static_cast<int*>(arg) = g_builds;
    return 1;
}
