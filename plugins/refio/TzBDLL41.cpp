// TzBDLL41: the reference import and export plug-in. The reference document
// loads it by name and calls its exports with itself (a CTzRefDoc*).
//
// RefImport: the BibTeX import (CTzImport); 1 when it ran to its end.
// RefExport: the export as a text list, BibTeX, a topic file or an HTML page
// (CTzExport); 1 when a file was written.
#include "TzExport.h"
#include "TzImport.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

TZ_PLUGIN_EXPORT int RefImport(void* arg) {
    CTzImport importer;
    return importer.ImportReferences(static_cast<CTzRefDoc*>(arg));
}

TZ_PLUGIN_EXPORT int RefExport(void* arg) {
    CTzExport exporter;
    return exporter.ExportReferences(static_cast<CTzRefDoc*>(arg));
}
