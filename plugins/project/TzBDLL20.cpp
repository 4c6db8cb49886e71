// The project and task selector plug-in: UpdateProject starts a task that
// shows the dialog "Select active project and task".
#include "TzProjTask.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PluginExport.h"

TZ_PLUGIN_EXPORT int TzPluginAttach(void*) { return 1; }

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) { return CTzProjTask::EndAll(10000) ? 1 : 0; }

// 11, or -2 when the task's thread cannot be started. An argument is a
// parameter block whose type word becomes 0.
TZ_PLUGIN_EXPORT int UpdateProject(void* arg) {
    if (!CTzProjTask::Start()) return -2;
    if (arg) static_cast<CTzNetMsg*>(arg)->m_nType = 0;
    return 11;
}
