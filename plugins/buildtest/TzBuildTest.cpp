// The table build of the test plug-in folder: reloads the application's path
// table, counts its calls, and answers as the real build does (2 started
// with its window, 3 started without one).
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

TZ_PLUGIN_EXPORT int BuildKBTables(void*) {
    ++g_builds;
    if (CTzApp* app = TzGetApp())
        if (CTzD* paths = app->GetPathTable()) paths->LoadPathTable();
    return 3;
}

// arg: an int that receives the number of builds so far.
TZ_PLUGIN_EXPORT int CountBuilds(void* arg) {
    if (arg) *static_cast<int*>(arg) = g_builds;
    return 1;
}
