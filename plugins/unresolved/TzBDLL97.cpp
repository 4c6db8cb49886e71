// TzBDLL97: a plug-in whose export calls a function that no library defines,
// so loading it with every symbol bound at once fails.
#include "tz/platform/PluginExport.h"

extern "C" int TzBDLL97Missing(void* arg);

TZ_PLUGIN_EXPORT int Export(void* arg) { return TzBDLL97Missing(arg); }
