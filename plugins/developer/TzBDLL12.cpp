// TzBDLL12: the developer plug-in.
//
// RunDEV (argument not read): brings forward the developer view of the main
// frame's active node document, or opens one under template 147, made once
// from the frame's node-document and child-frame classes. Returns 10, or -10
// without a main frame or active node document.
#include <memory>

#include "TzDev.h"
#include "tz/core/TzMFrame.h"
#include "tz/gui/DocTemplate.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

namespace {
constexpr unsigned kDevTemplateId = 147;

CTzMFrame* MainFrame() {
    CTzApp* app = TzGetApp();
    return app ? app->GetMainFrame() : nullptr;
}

TzPluginTemplates g_templates;

CDocTemplate* DevTemplate(CTzMFrame& frame) {
    if (g_templates.IsEmpty())
        g_templates.Add(std::make_unique<CMultiDocTemplate>(kDevTemplateId, "\nTzBBuild\n\n\n\n\n",
                                                            frame.GetNodeDocClass(), frame.GetChildFrameClass(),
                                                            TZ_RUNTIME_CLASS(CTzDev)));
    return g_templates.Get().front();
}
}  // namespace

// The developer views close and the template goes before the library is
// freed.
TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    g_templates.RemoveAll();
    return 1;
}

TZ_PLUGIN_EXPORT int RunDEV(void*) {
    CTzMFrame* frame = MainFrame();
    if (!frame) return -10;
    CTzNDocLink* doc = frame->GetActiveNodeDoc();
    if (!doc) return -10;
    const CRuntimeClass* viewClass = TZ_RUNTIME_CLASS(CTzDev);
    if (frame->ActivateViewOfClass(doc, viewClass)) return 10;
    TzSetCachedDevView(dynamic_cast<CTzDev*>(frame->OpenViewOfClass(DevTemplate(*frame), doc, viewClass)));
    return 10;
}

// The developer view last opened (argument: address of a CTzDev pointer),
// for the program's tests; 10, or 0 with the pointer set to none.
TZ_PLUGIN_EXPORT int GetTzBDev(void* arg) {
    auto* out = static_cast<CTzDev**>(arg);
    if (out) *out = TzCachedDevView();
    return TzCachedDevView() ? 10 : 0;
}
