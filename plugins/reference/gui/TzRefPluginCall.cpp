// The reference document's calls of the import and export plug-in TzBDLL41.
#include <dlfcn.h>

#include <cstdio>

#include "TzRefDoc.h"
#include "tz/core/TzDLM.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"

namespace {
constexpr const char* kRefIOPlugin = "TzBDLL41";
}  // namespace

int CTzRefDocument::CallRefPlugin(const std::string& exportName) {
    // The program's loader finds the library by its full path in the
    // plug-in folder, never by a bare name the system would search for.
    if (!m_pRefIO) m_pRefIO = std::make_unique<CTzDLMList>();
    void* module = m_pRefIO->OpenModule(kRefIOPlugin);
    if (!module) {
        Message("DBE143 Unable to load TzBDLL41.DLL", MB_ICONINFORMATION);
        return 0;
    }
    using RefPluginFn = int (*)(void*);
    auto call = reinterpret_cast<RefPluginFn>(dlsym(module, exportName.c_str()));
    if (!call) {
        Message("DBE143 Unable to locate " + exportName, MB_ICONINFORMATION);
        return 0;
    }
    const int result = call(static_cast<CTzRefDoc*>(this));
    char text[256];
    std::snprintf(text, sizeof text, "DBS143 %s return code = %d", exportName.c_str(), result);
    m_strMessage = text;
    if (result == 0 && m_pApp) m_pApp->LogMsg(m_strMessage, 3);
    return result;
}
