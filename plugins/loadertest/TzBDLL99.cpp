// A plug-in for the loader's tests. Only its exports are visible.
#include <atomic>
#include <string>

#include "tz/kb/TzApp.h"
#include "tz/platform/Object.h"
#include "tz/platform/PluginExport.h"

namespace {
std::atomic<int> g_calls{0};
}

// A class made by name, known while this library is loaded.
class CTzLoaderTestObject : public CObject {
    TZ_DECLARE_DYNCREATE(CTzLoaderTestObject)
};
TZ_IMPLEMENT_DYNCREATE(CTzLoaderTestObject, CObject)

// arg: a std::string that receives "TzBDLL99 " before its text. 36 when done;
// -3 without an argument.
TZ_PLUGIN_EXPORT int Export(void* arg) {
    ++g_calls;
    if (!arg) return -3;
    auto* text = static_cast<std::string*>(arg);
    *text = "TzBDLL99 " + *text;
    return 36;
}

// *second = *first * 2; 1 when done, 0 without both arguments.
TZ_PLUGIN_EXPORT int Export2(void* first, void* second) {
    if (!first || !second) return 0;
    *static_cast<int*>(second) = *static_cast<int*>(first) * 2;
    return 1;
}

TZ_PLUGIN_EXPORT int Fail(void*) { return 0; }

// The calls of Export since this library was loaded.
TZ_PLUGIN_EXPORT int Calls(void*) { return g_calls.load(); }

// Calls Export of this plug-in back through the application's loader.
TZ_PLUGIN_EXPORT int Nested(void* arg) {
    CTzApp* app = TzGetApp();
    return app ? app->CallDll("TzBDLL99", "Export", arg) : -1;
}
