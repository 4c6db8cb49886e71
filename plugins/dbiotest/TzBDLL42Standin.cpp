// A recording stand-in for the database import and export library, built as
// "TzBDLL42.so" into a test-only plug-in folder: every export logs its name
// with what the document shows it at that moment (the table's view name and
// the number of records in list order) as "DBIO <export> <view> <count>" at
// level 3, and answers 1.
#include <string>

#include "tz/core/TzDbmDll.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

namespace {

int Record(const char* name, void* arg) {
    auto* doc = static_cast<CTzDBDocBase*>(arg);
    std::string line = std::string("DBIO ") + name;
    if (doc && doc->GetDBF())
        line += " " + doc->GetDBF()->GetViewName() + " " + std::to_string(doc->GetRecordCount());
    if (CTzApp* app = TzGetApp()) app->LogMsg(line, 3);
    return 1;
}

}  // namespace

TZ_PLUGIN_EXPORT int RecExport(void* arg) { return Record("RecExport", arg); }
TZ_PLUGIN_EXPORT int RecImport(void* arg) { return Record("RecImport", arg); }
TZ_PLUGIN_EXPORT int OpenExport(void* arg) { return Record("OpenExport", arg); }
TZ_PLUGIN_EXPORT int BuildHdr(void* arg) { return Record("BuildHdr", arg); }
TZ_PLUGIN_EXPORT int BuildNode(void* arg) { return Record("BuildNode", arg); }
TZ_PLUGIN_EXPORT int BuildTlr(void* arg) { return Record("BuildTlr", arg); }
TZ_PLUGIN_EXPORT int CloseExport(void* arg) { return Record("CloseExport", arg); }
