#include "tz/ui/frame/TzNCFrame.h"

#include <QMdiSubWindow>
#include <QSplitter>

#include <algorithm>

#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzOptions.h"

TZ_IMPLEMENT_DYNCREATE(CTzNCFrame, CTzCFrame)

namespace {
constexpr unsigned kFirstPaneId = 0xE900;
}  // namespace

CTzNCFrame::CTzNCFrame() = default;

TzFrameSize CTzNCFrame::FrameSize(int width, int height) {
    if (height >= 700) return {(width - 10) / 2, (height - 300) / 2};
    return {width / 2, height};
}

bool CTzNCFrame::PreCreateWindow(CREATESTRUCT& cs) {
    CTzApp* app = TzGetApp();
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (app && main && app->IsOpt(TZOPT_PRODUCTION)) {
        const TzRect client = main->GetClientRect();
        const TzFrameSize size = FrameSize(client.Width(), client.Height());
        cs.x = std::max(cs.x, 0);
        cs.y = std::max(cs.y, 0);
        cs.cx = cs.x + size.cx;
        cs.cy = cs.y + size.cy;
    }
    cs.style &= ~FWS_ADDTOTITLE;  // the input view sets the caption
    return CMDIChildWnd::PreCreateWindow(cs);
}

bool CTzNCFrame::OnCreateClient(const CCreateContext& context) {
    auto* sub = qobject_cast<QMdiSubWindow*>(GetWidget());
    const CRuntimeClass* chatClass = CRuntimeClass::FromName("CTzChatView");
    const CRuntimeClass* sendClass = CRuntimeClass::FromName("CTzCSendView");
    if (!sub || !chatClass || !sendClass) return false;
    auto* splitter = new QSplitter(Qt::Vertical, sub);
    splitter->setChildrenCollapsible(false);
    sub->setWidget(splitter);
    CView* panes[2] = {};
    const CRuntimeClass* classes[2] = {chatClass, sendClass};
    for (int row = 0; row < 2; ++row) {
        CObject* object = classes[row]->CreateObject();
        panes[row] = dynamic_cast<CView*>(object);
        if (!panes[row]) {
            delete object;
            return false;
        }
        if (!panes[row]->Create(this, context.m_pCurrentDoc, kFirstPaneId + row * 16, splitter)) {
            delete panes[row];
            return false;
        }
        splitter->addWidget(panes[row]->GetWidget());
    }
    const int height = std::max(sub->contentsRect().height(), kSendPaneHeight * 2);
    splitter->setSizes({height - kSendPaneHeight, kSendPaneHeight});
    SetActiveView(panes[1]);
    return true;
}
