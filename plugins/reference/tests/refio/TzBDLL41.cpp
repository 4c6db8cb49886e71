// A small import and export plug-in for the reference document's tests: it
// works on the document only through its operations.
#include "tz/core/TzRefDll.h"
#include "tz/platform/PluginExport.h"

// Appends one blank reference; 1.
TZ_PLUGIN_EXPORT int RefImport(void* arg) {
    static_cast<CTzRefDoc*>(arg)->AppendRef();
    return 1;
}

// The number of references in the document.
TZ_PLUGIN_EXPORT int RefExport(void* arg) {
    auto* doc = static_cast<CTzRefDoc*>(arg);
    return doc->GetLastRefNo() - doc->GetFirstRefNo() + 1;
}

// Does nothing; 0.
TZ_PLUGIN_EXPORT int RefRefuse(void*) { return 0; }
