// TzBDLL22: the browse view plug-in.
//
// RunBView (argument not read): brings forward the browse view last opened
// on the main frame's active node document, or opens a new one under a new
// template 151 made from the frame's node-document and child-frame classes
// (each new view registers one more template; they are all removed, with
// their views, when the library is freed). Returns 10,
// or -10 without a main frame, view class or active node document.
// GetBView (argument: address of a CTzBView pointer): runs RunBView and fills
// the pointer with the browse view; returns 11, or 0 (pointer set to none).
#include <memory>

#include "TzBView.h"
#include "tz/core/TzMFrame.h"
#include "tz/gui/DocTemplate.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"

namespace {
constexpr unsigned kBrowseTemplateId = 151;

CTzMFrame* MainFrame() {
    CTzApp* app = TzGetApp();
    return app ? app->GetMainFrame() : nullptr;
}

TzPluginTemplates g_templates;

CDocTemplate* NewBrowseTemplate(CTzMFrame& frame) {
    return g_templates.Add(std::make_unique<CMultiDocTemplate>(
        kBrowseTemplateId, "\nTopic\n\n\n\nWinTzB.Document\nWinTzB Document", frame.GetNodeDocClass(),
        frame.GetChildFrameClass(), TZ_RUNTIME_CLASS(CTzBView)));
}
}  // namespace

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    g_templates.RemoveAll();
    return 1;
}

TZ_PLUGIN_EXPORT int RunBView(void*) {
    CTzMFrame* frame = MainFrame();
    if (!frame) return -10;
    const CRuntimeClass* viewClass = TZ_RUNTIME_CLASS(CTzBView);
    if (!viewClass) return -10;
    CTzNDocLink* doc = frame->GetActiveNodeDoc();
    if (!doc) return -10;
    if (TzCachedBrowseView() && frame->ActivateViewOfClass(doc, viewClass)) return 10;
    TzSetCachedBrowseView(
        dynamic_cast<CTzBView*>(frame->OpenViewOfClass(NewBrowseTemplate(*frame), doc, viewClass)));
    return 10;
}

TZ_PLUGIN_EXPORT int GetBView(void* arg) {
    auto* out = static_cast<CTzBView**>(arg);
    const bool shown = RunBView(arg) == 10 && TzCachedBrowseView();
    if (out) *out = shown ? TzCachedBrowseView() : nullptr;
    return shown ? 11 : 0;
}
