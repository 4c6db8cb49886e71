// TzBDLL41: the reference import and export plug-in. The reference document
// loads it by name and calls its exports with itself (a CTzRefDoc*).
//
// RefImport: the BibTeX import (CTzImport); 1 when it ran to its end.
// RefExport: until the exports are built, the options sheet only; no file is
// written, so the result is always 0.
#include "TzImport.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

TZ_PLUGIN_EXPORT int RefImport(void* arg) {
    CTzImport importer;
    return importer.ImportReferences(static_cast<CTzRefDoc*>(arg));
}

TZ_PLUGIN_EXPORT int RefExport(void* arg) {
    CTzApp* app = TzGetApp();
    if (!arg || !app) return 0;
    if (app->GetProfileString("Export", "ShowOnExport", "TRUE") == "TRUE" && app->CallAdminDll("RefExport") != 1)
        return 0;
    app->LogMsg("DBS150 RefExport: no export is built yet; nothing was written.", 3);
    return 0;
}
