// TzBDLL16: the knowledge tree (TzTreeView.h).
//
// RunTzTree (10): opens the tree beside a node view of the active node
// document in a new child frame that takes the place of the document's node
// view frame; a second call while that frame is active hides or shows the
// tree column. -10 without a main window or an active node document.
// CloseTzTree (11): closes the active child frame when it is the active
// document's tree frame; -11 otherwise.
#include <memory>

#include "TzTreeView.h"
#include "tz/core/TzMFrame.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {

CTzMFrame* MainFrame() {
    CTzApp* app = TzGetApp();
    return app ? app->GetMainFrame() : nullptr;
}

TzPluginTemplates g_templates;

// The tree's template, made once for each load of the plug-in.
CDocTemplate* TreeTemplate(CTzMFrame& frame) {
    if (g_templates.IsEmpty())
        g_templates.Add(std::make_unique<CMultiDocTemplate>(kTzTreeTemplateId, "\nTzTree\n\n\n\n\n",
                                                            frame.GetNodeDocClass(), TZ_RUNTIME_CLASS(CTzTreeCFrame),
                                                            TZ_RUNTIME_CLASS(CTzTreeView)));
    return g_templates.Get().front();
}

CMDIChildWnd* ActiveChild() {
    CMDIFrameWnd* main = AfxGetMainWnd();
    return main ? main->MDIGetActive() : nullptr;
}

}  // namespace

// The tree frames close and the template goes before the library is freed.
TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    g_templates.RemoveAll();
    return 1;
}

TZ_PLUGIN_EXPORT int RunTzTree(void*) {
    CTzMFrame* frame = MainFrame();
    if (!frame || !AfxGetMainWnd()) return -10;
    CMDIChildWnd* wasActive = ActiveChild();
    CTzNDocLink* doc = frame->GetActiveNodeDoc();
    if (!doc) return -10;
    const CRuntimeClass* treeClass = TZ_RUNTIME_CLASS(CTzTreeView);
    if (CView* tree = frame->ActivateViewOfClass(doc, treeClass)) {
        auto* treeFrame = dynamic_cast<CTzTreeCFrame*>(tree->GetParentFrame());
        if (treeFrame && treeFrame == wasActive) treeFrame->ToggleTree();
        return 10;
    }
    auto* nodeDoc = dynamic_cast<CTzNDoc*>(doc);
    CView* oldNodeView = nodeDoc ? nodeDoc->GetNodeView() : nullptr;
    CFrameWnd* oldFrame = oldNodeView ? oldNodeView->GetParentFrame() : nullptr;
    CView* tree = frame->OpenViewOfClass(TreeTemplate(*frame), doc, treeClass);
    if (!tree) return 10;
    // The tree frame carries its own node view: the old frame goes.
    if (oldFrame && oldFrame != tree->GetParentFrame()) oldFrame->PostMessage(WM_CLOSE, 0, 0);
    if (auto* treeFrame = dynamic_cast<CTzTreeCFrame*>(tree->GetParentFrame())) {
        if (CView* node = treeFrame->GetNodePane()) treeFrame->SetActiveView(node);
    }
    return 10;
}

TZ_PLUGIN_EXPORT int CloseTzTree(void*) {
    CTzMFrame* frame = MainFrame();
    if (!frame || !AfxGetMainWnd() || !frame->GetNodeViewClass()) return -11;
    CTzNDocLink* doc = frame->GetActiveNodeDoc();
    if (!doc) return -11;
    CMDIChildWnd* active = ActiveChild();
    CView* tree = frame->ActivateViewOfClass(doc, TZ_RUNTIME_CLASS(CTzTreeView));
    if (!tree || !active || tree->GetParentFrame() != active) return -11;
    active->PostMessage(WM_CLOSE, 0, 0);
    return 11;
}
