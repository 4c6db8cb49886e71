#include "TzSCFrame.h"

#include <QMdiSubWindow>
#include <QSplitter>

#include "TzRefViews.h"
#include "tz/gui/View.h"
#include "tz/ui/frame/TzCFrame.h"

TZ_IMPLEMENT_DYNCREATE(CTzSCFrame, CMDIChildWnd)

TZ_BEGIN_MESSAGE_MAP(CTzSCFrame, CMDIChildWnd)
    TZ_ON_MESSAGE(WM_TZ_FIT_CHILD_FRAME, OnFitChildFrame)
TZ_END_MESSAGE_MAP()

bool CTzSCFrame::PreCreateWindow(CREATESTRUCT& cs) {
    cs.x = kLeft;
    cs.y = kTop;
    cs.cx = kWidth;
    cs.cy = kHeight;
    cs.style &= ~FWS_ADDTOTITLE;
    return CMDIChildWnd::PreCreateWindow(cs);
}

bool CTzSCFrame::OnCreateClient(const CCreateContext& context) {
    auto* sub = qobject_cast<QMdiSubWindow*>(GetWidget());
    if (!sub) return false;
    CCreateContext tree = context;
    tree.m_pNewViewClass = TZ_RUNTIME_CLASS(CTzTView);
    CCreateContext links = context;
    links.m_pNewViewClass = TZ_RUNTIME_CLASS(CTzLView);
    CView* left = CreateView(tree);
    CView* right = left ? CreateView(links) : nullptr;
    if (!right) return false;
    m_splitter = new QSplitter(Qt::Horizontal, sub);
    m_splitter->setObjectName(QStringLiteral("RefSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(left->GetWidget());
    m_splitter->addWidget(right->GetWidget());
    left->GetWidget()->resize(kPaneSize, kPaneSize);
    right->GetWidget()->resize(kPaneSize, kPaneSize);
    m_splitter->setSizes({kPaneSize, kPaneSize});
    sub->setWidget(m_splitter);
    SetActiveView(left);
    return true;
}

CView* CTzSCFrame::GetPane(int column) const {
    if (!m_splitter || column < 0 || column >= m_splitter->count()) return nullptr;
    QWidget* pane = m_splitter->widget(column);
    for (CView* view : GetFrameViews())
        if (view->GetWidget() == pane) return view;
    return nullptr;
}

intptr_t CTzSCFrame::OnFitChildFrame(TzWParam, TzLParam) {
    CWnd* client = GetParent();
    if (!client) return 0;
    if (std::optional<TzRect> fit = CTzCFrame::FitIntoArea(GetWindowRect(), client->GetWindowRect()))
        MoveWindow(fit->left, fit->top, fit->Width(), fit->Height());
    return 0;
}
