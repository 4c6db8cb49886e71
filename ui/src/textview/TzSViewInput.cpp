// The base text view: links, keys, mouse selection and the context menu.
#include "tz/ui/textview/TzSView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMenu>

#include "tz/core/TzUser.h"
#include "tz/core/TzVoice.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/frame/TzPopupMenus.h"

using tz::screen::ScreenPoint;

namespace {
void Repaint(CTzSView* view) {
    if (QWidget* vp = view->GetViewport()) vp->update();
}
}  // namespace

void CTzSView::InvalidateSelectedLink() {
    if (m_screen.InvalidateSelectedLink(m_scroll)) Repaint(this);
}

void CTzSView::ChangeLink(int step, int step2) {
    const bool trace = m_pApp && m_pApp->IsSupOpt(0x10);
    if (trace) {
        LogMsg("VSS174 ------- S ChangeLink --------", 16);
        m_pApp->LogTiming("S", "TzSView::ChangeLink", 24);
    }
    if (m_screen.ChangeLink(step, step2, m_scroll)) Repaint(this);
    if (trace) {
        m_pApp->LogTiming("E", "TzSView::ChangeLink", 24);
        LogMsg("VSS174 ------- E ChangeLink --------", 16);
    }
}

bool CTzSView::PointToTextPos(int x, int y, TzPoint& result) {
    ScreenPoint r;
    const bool ok = m_screen.PointToTextPos(x, y, m_scroll, r);
    result = {r.x, r.y};
    return ok;
}

intptr_t CTzSView::OnKeyDown(TzWParam key, TzLParam) {
    using namespace tz::screen;
    switch (key) {
    case VK_TAB:
    case VK_RIGHT: ChangeLink(1, 0); break;
    case VK_LEFT: ChangeLink(-1, 0); break;
    case VK_UP: SendMessage(WM_VSCROLL, kScrollLineUp, 0); break;
    case VK_DOWN: SendMessage(WM_VSCROLL, kScrollLineDown, 0); break;
    case VK_PRIOR: SendMessage(WM_VSCROLL, kScrollPageUp, 0); break;
    case VK_NEXT: SendMessage(WM_VSCROLL, kScrollPageDown, 0); break;
    case VK_HOME: SendMessage(WM_VSCROLL, kScrollTop, 0); break;
    case VK_END: SendMessage(WM_VSCROLL, kScrollBottom, 0); break;
    default: break;
    }
    return 0;
}

intptr_t CTzSView::OnLButtonDown(TzWParam, TzLParam point) {
    const TzPoint p = TzPointFromParam(point);
    if (QWidget* w = GetWidget()) w->setFocus(Qt::MouseFocusReason);
    m_screen.OnLButtonDown({p.x, p.y}, m_scroll);
    Repaint(this);
    return 0;
}

intptr_t CTzSView::OnMouseMove(TzWParam flags, TzLParam point) {
    const TzPoint p = TzPointFromParam(point);
    const bool leftOnly = (flags & 0xFFFF) == MK_LBUTTON;
    if (m_screen.OnMouseMove({p.x, p.y}, leftOnly, m_scroll)) Repaint(this);
    return 0;
}

intptr_t CTzSView::OnLButtonUp(TzWParam, TzLParam point) {
    const TzPoint p = TzPointFromParam(point);
    m_screen.OnLButtonUp({p.x, p.y});
    return 0;
}

// Which pop-up of menu 195 the view shows and which of its items are greyed:
// T over the selection, S in a listing or report screen, C otherwise (with
// the remote-file pair appended for a node of another system).
QMenu* CTzSView::BuildContextMenu() {
    CTzSDoc* sdoc = GetSDoc();
    const bool readOnly = sdoc ? sdoc->IsReadOnly() : true;
    const bool compound = IsCompoundNode();
    QMenu* menu = nullptr;
    if (IsMouseInSelection()) {
        menu = TzLoadPopupMenu(195, 4);
        if (!menu) {
            LogMsg("VSS280 GetSubMenu 4 failed.", 41);
            LogMsg("VSS280 Popup menu is null.", 41);
            return nullptr;
        }
        TzEnablePopupItem(menu, 5, !readOnly && !compound);
        TzEnablePopupItem(menu, 6, !readOnly && !compound);
        return menu;
    }
    if (compound) {
        menu = TzLoadPopupMenu(195, 2);
    } else {
        menu = TzLoadPopupMenu(195, 0);
        if (menu) {
            CTzVoice* voice = m_pApp ? m_pApp->GetVoice() : nullptr;
            const bool speaking = voice && voice->IsActive();
            TzEnablePopupItem(menu, 1, m_screen.SelChanged());
            TzEnablePopupItem(menu, 4, !readOnly && m_screen.SelChanged());
            TzEnablePopupItem(menu, 7, speaking);
            TzEnablePopupItem(menu, 8, speaking);
            TzEnablePopupItem(menu, 10, !readOnly && !compound);
            if (!sdoc) {
                LogMsg("VSS280 Pointer to SDoc is null.", 41);
            } else if (sdoc->TestMode(SDOC_MODE_REMOTE) && m_pUser && m_pUser->IsRSOModify()) {
                menu->addSeparator();
                TzAddPopupCommand(menu, 33248, "Request Read For &Update");
                TzAddPopupCommand(menu, 33249, "&Release Read For Update");
            }
        }
    }
    if (!menu) LogMsg("VSS280 No SubMenu selected.", 41);
    return menu;
}

intptr_t CTzSView::OnContextMenu(TzWParam, TzLParam point) {
    LogMsg("VSS280 Start CTzSView OnContextMenu.", 16);
    QMenu* menu = BuildContextMenu();
    if (!menu) return 0;
    const TzPoint p = TzPointFromParam(point);
    QAction* chosen = menu->exec(QPoint(p.x, p.y));
    const unsigned id = chosen ? chosen->data().toUInt() : 0;
    delete menu;
    if (id != 0) RouteCommand(id);
    return 0;
}

bool CTzSView::RouteCommand(unsigned id) {
    if (RunCommand(id)) return true;
    CMDIFrameWnd* main = AfxGetMainWnd();
    return main && main->RunFrameCommand(id);
}
