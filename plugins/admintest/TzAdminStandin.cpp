// Recording stand-ins, built into a test-only plug-in folder of their own:
// "TzBDLL02.so" (administration), "TzBDLL03.so" (table builder) and
// "TzBDLL11.so" (analysis) and "TzBDLL08.so" (the focus dialog). Every export logs, at level 3, one line
// "ADM <export> <type word in hex> <text> [<first list joined by |>]" for
// a message argument, or "ADM <export> -" without one, and answers 1.
#include <cstdio>
#include <string>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PluginExport.h"

namespace {

int Record(const char* name, void* arg) {
    std::string line = std::string("ADM ") + name;
    if (auto* msg = static_cast<CTzNetMsg*>(arg)) {
        char type[16];
        std::snprintf(type, sizeof type, "%X", unsigned(msg->m_nType));
        line += std::string(" ") + type + " " + msg->m_strText + " [";
        for (size_t n = 0; n < msg->m_List1.size(); ++n) line += (n ? "|" : "") + msg->m_List1[n];
        line += "]";
    } else {
        line += " -";
    }
    if (CTzApp* app = TzGetApp()) app->LogMsg(line, 3);
    return 1;
}

}  // namespace

#define TZ_RECORDING_EXPORT(name) \
    TZ_PLUGIN_EXPORT int name(void* arg) { return Record(#name, arg); }

#if defined(TZ_STANDIN_ADMIN)
TZ_RECORDING_EXPORT(TzBAddGroup)
TZ_RECORDING_EXPORT(TzBAddSubject)
TZ_RECORDING_EXPORT(TzBRemPath)
TZ_RECORDING_EXPORT(TzBSAdmin)
TZ_RECORDING_EXPORT(RunAppBackup)
#elif defined(TZ_STANDIN_TABLES)
TZ_RECORDING_EXPORT(BuildTzBIndex)
TZ_RECORDING_EXPORT(BuildNoteFile)
TZ_RECORDING_EXPORT(BuildTzBTables)
#elif defined(TZ_STANDIN_FOCUS)
// The "Knowledge Focus Area" dialog answered with OK, "Maintain Cursor
// Position" and "Set current to focus" ticked and the focus item "Roses".
TZ_PLUGIN_EXPORT int ShowFocusDlg(void* arg, void*) {
    Record("ShowFocusDlg", arg);
    auto* msg = static_cast<CTzNetMsg*>(arg);
    msg->m_nType = 0x300;
    msg->m_strText = "Roses";
    return 1;
}
#else
TZ_RECORDING_EXPORT(AnalyzeTopics)
TZ_RECORDING_EXPORT(ScanAllTzBTopics)
TZ_RECORDING_EXPORT(ScanAllTzBPointers)
TZ_RECORDING_EXPORT(AnalyzeStructure)
#endif
