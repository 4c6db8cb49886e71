#include "tz/ui/frame/TzCFrame.h"

#include <algorithm>

#include "tz/kb/TzApp.h"

TZ_IMPLEMENT_DYNCREATE(CTzCFrame, CMDIChildWnd)

TZ_BEGIN_MESSAGE_MAP(CTzCFrame, CMDIChildWnd)
    TZ_ON_MESSAGE(WM_TZ_FIT_CHILD_FRAME, OnFitChildFrame)
TZ_END_MESSAGE_MAP()

CTzCFrame::CTzCFrame() : m_pApp(TzGetApp()) {}

bool CTzCFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (CMDIFrameWnd* main = AfxGetMainWnd()) {
        TzRect client = main->GetClientRect();
        cs.x = 0;
        cs.y = 0;
        cs.cx = client.Width();
        cs.cy = client.Height();
    }
    cs.style &= ~FWS_ADDTOTITLE;  // the views set the caption themselves
    return CMDIChildWnd::PreCreateWindow(cs);
}

std::optional<TzRect> CTzCFrame::FitIntoArea(const TzRect& win, const TzRect& area) {
    TzRect inter{std::max(win.left, area.left), std::max(win.top, area.top), std::min(win.right, area.right),
                 std::min(win.bottom, area.bottom)};
    if (inter == win) return std::nullopt;
    int left = std::max(0, win.left - area.left);
    int top = std::max(0, win.top - area.top);
    int width = std::min(win.Width(), area.right - win.left);
    int height = std::min(win.Height(), area.bottom - win.top);
    return TzRect{left, top, left + width, top + height};
}

intptr_t CTzCFrame::OnFitChildFrame(TzWParam, TzLParam) {
    CWnd* client = GetParent();
    if (!client) return 0;
    // The MDI client's visible area in screen coordinates. The client has no
    // sunken edge here, so its window rectangle is its client area and a
    // frame that fits keeps its place.
    TzRect area = client->GetWindowRect();
    if (std::optional<TzRect> fit = FitIntoArea(GetWindowRect(), area)) {
        MoveWindow(fit->left, fit->top, fit->Width(), fit->Height());
    }
    return 0;
}
