// TzBDLL14: the laboratory plug-in.
//
// RunLab (argument not read): opens the lab view on the main frame's active
// node document, or brings that document's lab view forward. Returns 10, or
// -10 without a main frame, view class or active node document.
// GetTzBLab (argument: address of a CTzLabV pointer): runs RunLab and fills
// the pointer with the lab view; returns 10, or 0 (pointer set to none).
#include <memory>

#include "TzLabV.h"
#include "tz/core/TzMFrame.h"
#include "tz/gui/DocTemplate.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

namespace {
constexpr unsigned kLabTemplateId = 133;

CTzMFrame* MainFrame() {
    CTzApp* app = TzGetApp();
    return app ? app->GetMainFrame() : nullptr;
}

TzPluginTemplates g_templates;

// The lab template, built once for each load from the main frame's classes.
CDocTemplate* LabTemplate(CTzMFrame& frame) {
    if (g_templates.IsEmpty())
        g_templates.Add(std::make_unique<CMultiDocTemplate>(kLabTemplateId, "\nTzBLab\n\n\n\n\n",
                                                            frame.GetNodeDocClass(), frame.GetChildFrameClass(),
                                                            TZ_RUNTIME_CLASS(CTzLabV)));
    return g_templates.Get().front();
}
}  // namespace

// The lab views close and the template goes before the library is freed.
TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    g_templates.RemoveAll();
    return 1;
}

TZ_PLUGIN_EXPORT int RunLab(void*) {
    CTzMFrame* frame = MainFrame();
    if (!frame) return -10;
    const CRuntimeClass* viewClass = TZ_RUNTIME_CLASS(CTzLabV);
    if (!viewClass) return -10;
    CTzNDocLink* doc = frame->GetActiveNodeDoc();
    if (!doc) return -10;
    if (TzCachedLabView() && frame->ActivateViewOfClass(doc, viewClass)) return 10;
    TzSetCachedLabView(dynamic_cast<CTzLabV*>(frame->OpenViewOfClass(LabTemplate(*frame), doc, viewClass)));
    return 10;
}

TZ_PLUGIN_EXPORT int GetTzBLab(void* arg) {
    auto* out = static_cast<CTzLabV**>(arg);
    const bool shown = RunLab(arg) == 10;
    if (out) *out = shown ? TzCachedLabView() : nullptr;
    return shown && TzCachedLabView() ? 10 : 0;
}
