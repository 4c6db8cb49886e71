#include "TzRefViews.h"

#include <QLabel>

#include <array>
#include <cstdio>
#include <memory>

#include "TzRefDoc.h"
#include "TzSCFrame.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/ui/frame/TzCFrame.h"

namespace {

// The templates in the order of registration; empty until registered.
TzPluginTemplates g_templates;

}  // namespace

bool TzRegisterRefTemplates() {
    if (!g_templates.IsEmpty() || !AfxGetDocManager()) return false;
    const CRuntimeClass* doc = TZ_RUNTIME_CLASS(CTzRefDocument);
    const CRuntimeClass* frame = TZ_RUNTIME_CLASS(CTzCFrame);
    const CRuntimeClass* splitFrame = TZ_RUNTIME_CLASS(CTzSCFrame);
    const std::array<const CRuntimeClass*, 6> views = {
        TZ_RUNTIME_CLASS(CTzListView), TZ_RUNTIME_CLASS(CTzRefView), TZ_RUNTIME_CLASS(CTzFormView),
        TZ_RUNTIME_CLASS(CTzRefLst),   TZ_RUNTIME_CLASS(CTzTView),   TZ_RUNTIME_CLASS(CTzDEdit)};
    for (size_t i = 0; i < views.size(); ++i) {
        const bool table = i == 0;
        g_templates.Add(std::make_unique<CDocTemplate>(table ? kRefTableResource : kRefViewResource,
                                                       table ? kRefTableDocString : kRefViewDocString, doc,
                                                       i == 4 ? splitFrame : frame, views[i]));
    }
    return true;
}

CDocTemplate* TzRefTemplateOf(const CRuntimeClass* viewClass) { return g_templates.Find(viewClass); }

CDocTemplate* TzRefTableTemplate() { return g_templates.IsEmpty() ? nullptr : g_templates.Get().front(); }

void TzRemoveRefTemplates() { g_templates.RemoveAll(); }

CView* TzShowRefViewOf(CDocument* doc, const CRuntimeClass* viewClass, bool* opened) {
    if (opened) *opened = false;
    if (!doc || !viewClass) return nullptr;
    for (CView* view : doc->GetViews()) {
        if (!view->IsKindOf(viewClass)) continue;
        if (CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
        return view;
    }
    CDocTemplate* tmpl = TzRefTemplateOf(viewClass);
    if (!tmpl) return nullptr;
    CMDIChildWnd* frame = tmpl->CreateNewFrame(doc);
    if (!frame) return nullptr;
    tmpl->InitialUpdateFrame(frame, doc, true);
    for (CView* view : doc->GetViews()) {
        if (!view->IsKindOf(viewClass)) continue;
        if (opened) *opened = true;
        return view;
    }
    return nullptr;
}
