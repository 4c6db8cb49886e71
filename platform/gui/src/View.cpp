#include "tz/gui/View.h"

#include <QMdiSubWindow>
#include <QWidget>

#include "tz/gui/Document.h"
#include "tz/gui/Frame.h"

TZ_IMPLEMENT_DYNAMIC(CView, CWnd)

CView::~CView() {
    if (CMDIFrameWnd* main = AfxGetMainWnd()) main->ForgetActiveView(this);
    if (m_pDocument) m_pDocument->RemoveView(this);
    if (m_pFrame) m_pFrame->RemoveFrameView(this);
}

bool CView::Create(CFrameWnd* frame, CDocument* doc, unsigned id, QWidget* pane) {
    QWidget* parent = pane ? pane : frame ? frame->GetWidget() : nullptr;
    if (!frame || !parent) return false;
    QWidget* widget = CreateViewWidget(parent);
    if (!widget) return false;
    AttachWidget(widget, frame, id);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parent)) sub->setWidget(widget);
    m_pFrame = frame;
    frame->AddFrameView(this);
    if (doc) doc->AddView(this);
    return true;
}

QWidget* CView::CreateViewWidget(QWidget* parent) { return new QWidget(parent); }

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnActivateView(bool, CView*, CView*) {}

// Every view's update repaints what it shows, whatever kind of widget shows it.
void CView::OnUpdate(CView*, TzLParam, CObject*) { Invalidate(); }

bool CView::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) {
    if (OnOwnCmdMsg(id, call, ui)) return true;
    return m_pDocument && m_pDocument->OnCmdMsg(id, call, ui);
}

void CView::PostNcDestroy() {
    if (CMDIFrameWnd* main = AfxGetMainWnd()) main->ForgetActiveView(this);
    if (m_pFrame) m_pFrame->RemoveFrameView(this);
    m_pFrame = nullptr;
    if (m_pDocument) m_pDocument->RemoveView(this);  // the last view closes its document
    TzDeleteLater(this);
}
