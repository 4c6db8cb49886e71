// The main frame's operations for the core, the plug-ins and the views:
// finding and opening views and documents, the pending open name, outside
// programs and the reference manager.
#include "tz/ui/TzMFrameWnd.h"

#include <string>

#include "tz/kb/TzApp.h"
#include "tz/ui/TzCFrame.h"
#include "tz/kb/TzOptions.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/View.h"

namespace {
CView* FirstViewOfClass(CDocument* doc, const CRuntimeClass* viewClass) {
    if (!doc || !viewClass) return nullptr;
    for (CView* view : doc->GetViews()) {
        if (view->IsKindOf(viewClass)) return view;
    }
    return nullptr;
}

CView* BringForward(CView* view) {
    if (!view) return nullptr;
    if (CFrameWnd* frame = view->GetParentFrame()) {
        frame->ActivateFrame();
        frame->ShowWindow(SW_RESTORE);
    }
    return view;
}
}  // namespace

// ---------------------------------------------------------------------------
// Views and documents

CView* CTzMFrameWnd::ActivateViewOfClass(CTzNDocLink* doc, const CRuntimeClass* viewClass) {
    return BringForward(FirstViewOfClass(dynamic_cast<CDocument*>(doc), viewClass));
}

CView* CTzMFrameWnd::OpenViewOfClass(CDocTemplate* tmpl, CTzNDocLink* doc, const CRuntimeClass* viewClass) {
    auto* document = dynamic_cast<CDocument*>(doc);
    if (!tmpl || !document) return nullptr;
    CMDIChildWnd* frame = tmpl->CreateNewFrame(document);
    if (!frame) return nullptr;
    tmpl->InitialUpdateFrame(frame, document, true);
    return BringForward(FirstViewOfClass(document, viewClass));
}

const CRuntimeClass* CTzMFrameWnd::GetNodeViewClass() { return CRuntimeClass::FromName("CTzNView"); }
const CRuntimeClass* CTzMFrameWnd::GetChildFrameClass() { return TZ_RUNTIME_CLASS(CTzCFrame); }
const CRuntimeClass* CTzMFrameWnd::GetNodeDocClass() { return CRuntimeClass::FromName("CTzNDoc"); }

CTzNDocLink* CTzMFrameWnd::FindFirstNodeDoc() {
    for (CDocument* doc : AfxGetDocManager()->GetDocuments()) {
        if (auto* node = dynamic_cast<CTzNDocLink*>(doc)) return node;
    }
    return nullptr;
}

CTzNDocLink* CTzMFrameWnd::GetActiveNodeDoc() {
    CMDIChildWnd* child = MDIGetActive();
    CDocument* active = child ? child->GetActiveDocument() : nullptr;
    if (!active) return nullptr;
    if (auto* node = dynamic_cast<CTzNDocLink*>(active)) return node;
    return FindFirstNodeDoc();
}

CTzSDoc* CTzMFrameWnd::GetActiveSDoc() {
    CTzNDocLink* doc = GetActiveNodeDoc();
    return doc ? doc->GetSDoc() : nullptr;
}

CTzRAOSD* CTzMFrameWnd::FindFirstRAOSD() { return nullptr; }  // no remote-administration documents yet
CTzRAOCD* CTzMFrameWnd::FindFirstRAOCD() { return nullptr; }

void CTzMFrameWnd::CountDocTemplates(const CRuntimeClass*) {
    int count = static_cast<int>(AfxGetDocManager()->GetTemplates().size());
    if (TzIsOpt(TZOPT_SUPPORT)) TzLog("WAS156 " + std::to_string(count) + " MultiDocTemplates", 21);
}

void CTzMFrameWnd::TakePendingOpenName(std::string& text) {
    text = m_strPendingOpen;
    m_strPendingOpen.clear();
}

// The operations below belong to the node views, the network services and
// the reference manager; until those exist they answer "not done".
bool CTzMFrameWnd::OpenRSOView(const std::string&, const std::string&, const std::string&, const std::string&) {
    return false;
}
bool CTzMFrameWnd::RunFunction(std::string&, std::string&) { return false; }
bool CTzMFrameWnd::RunTextEditor(const std::string&, const std::string&) { return false; }
bool CTzMFrameWnd::RunWebBrowser(const std::string&) { return false; }
bool CTzMFrameWnd::OpenUrl(const std::string&) { return false; }
int CTzMFrameWnd::OpenRefFieldEditor() { return 0; }
int CTzMFrameWnd::ShowRefView(TzWParam, TzLParam) { return 0; }
int CTzMFrameWnd::OnFindReplace(TzWParam, TzLParam) { return 0; }
void CTzMFrameWnd::BrowseNodes() {}
void CTzMFrameWnd::CloseAllDocuments() {}
int CTzMFrameWnd::OnBeginRAOSessionMsg(TzWParam, TzLParam) { return 0; }
