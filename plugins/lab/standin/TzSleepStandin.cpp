// A recording stand-in for the sleep-mode plug-in "TzBDLL15", built into the
// lab tests' plug-in folder beside the real table, thinking and structure
// plug-ins. Every export logs, at level 3, "SLP <export> <type word in hex>"
// (or "SLP <export> -" without a parameter block) and answers its number.
#include <cstdio>
#include <string>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PluginExport.h"

namespace {
int Record(const char* name, void* arg, int number) {
    std::string line = std::string("SLP ") + name;
    if (auto* msg = static_cast<CTzNetMsg*>(arg)) {
        char type[16];
        std::snprintf(type, sizeof type, " %X", unsigned(msg->m_nType));
        line += type;
    } else {
        line += " -";
    }
    if (CTzApp* app = TzGetApp()) app->LogMsg(line, 3);
    return number;
}
}  // namespace

TZ_PLUGIN_EXPORT int RunSleepMode(void* arg) { return Record("RunSleepMode", arg, 1); }
TZ_PLUGIN_EXPORT int StopSleepMode(void* arg) { return Record("StopSleepMode", arg, 2); }
TZ_PLUGIN_EXPORT int ScanOneTopic(void* arg) { return Record("ScanOneTopic", arg, 3); }
