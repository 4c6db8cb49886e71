#include "tz/ui/textview/ScrollViewEx.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"

using tz::screen::MakeScrollCode;
using tz::screen::ScrollState;

// The widget of a scroll view: its viewport paints through the view, and its
// input reaches the view as the platform's window messages, so that derived
// views' tables see them.
class TzScrollArea : public QAbstractScrollArea {
public:
    TzScrollArea(CScrollViewEx* view, QWidget* parent) : QAbstractScrollArea(parent), m_view(view) {
        setFrameStyle(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setMouseTracking(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
                [this](int action) { if (m_view) m_view->OnBarAction(true, action); });
        connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
                [this](int action) { if (m_view) m_view->OnBarAction(false, action); });
    }
    QPointer<QAbstractScrollArea> Self() { return this; }
    CScrollViewEx* m_view;

protected:
    bool event(QEvent* e) override {
        // Tab and Back-tab are keys of the view, not focus moves.
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                keyPressEvent(k);
                return true;
            }
        }
        return QAbstractScrollArea::event(e);
    }
    void paintEvent(QPaintEvent* e) override {
        if (!m_view) return;
        QPainter painter(viewport());
        const QRect r = e->rect();
        m_view->PaintViewport(painter, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    void resizeEvent(QResizeEvent* e) override {
        QAbstractScrollArea::resizeEvent(e);
        if (m_view) m_view->SendMessage(WM_SIZE, 0, TzMakePointParam(width(), height()));
    }
    void showEvent(QShowEvent* e) override {
        QAbstractScrollArea::showEvent(e);
        if (m_view) m_view->SendMessage(WM_SHOWWINDOW, 1, 0);
    }
    void scrollContentsBy(int, int) override { viewport()->update(); }
    void wheelEvent(QWheelEvent* e) override {
        if (!m_view) return;
        const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
        const TzWParam w = (KeyFlags(e->modifiers(), e->buttons()) & 0xFFFF) |
                           (static_cast<TzWParam>(static_cast<uint16_t>(delta)) << 16);
        const QPoint p = e->position().toPoint();
        m_view->SendMessage(WM_MOUSEWHEEL, w, TzMakePointParam(p.x(), p.y()));
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!m_view) return;
        const unsigned vk = VirtualKey(e->key());
        if (vk == 0) return QAbstractScrollArea::keyPressEvent(e);
        m_view->SendMessage(WM_KEYDOWN, vk, 1);
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (m_view && e->button() == Qt::LeftButton) Mouse(WM_LBUTTONDOWN, e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (m_view && e->button() == Qt::LeftButton) Mouse(0x0203, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (m_view) Mouse(WM_MOUSEMOVE, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (m_view && e->button() == Qt::LeftButton) Mouse(WM_LBUTTONUP, e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (!m_view) return;
        m_view->SendMessage(WM_CONTEXTMENU, 0, TzMakePointParam(e->globalPos().x(), e->globalPos().y()));
    }

private:
    static unsigned KeyFlags(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
        unsigned f = 0;
        if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
        if (buttons & Qt::RightButton) f |= MK_RBUTTON;
        if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
        if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
        if (mods & Qt::ControlModifier) f |= MK_CONTROL;
        return f;
    }
    static unsigned VirtualKey(int key) {
        switch (key) {
        case Qt::Key_Tab: return VK_TAB;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        default: return 0;
        }
    }
    void Mouse(unsigned message, QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        m_view->SendMessage(message, KeyFlags(e->modifiers(), e->buttons()), TzMakePointParam(p.x(), p.y()));
        e->accept();
    }
};

TZ_IMPLEMENT_DYNCREATE(CScrollViewEx, CView)

TZ_BEGIN_MESSAGE_MAP(CScrollViewEx, CView)
    TZ_ON_MESSAGE(WM_HSCROLL, OnHScroll)
    TZ_ON_MESSAGE(WM_VSCROLL, OnVScroll)
    TZ_ON_MESSAGE(WM_SIZE, OnSize)
    TZ_ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
TZ_END_MESSAGE_MAP()

CScrollViewEx::CScrollViewEx() {
    m_pApp = TzGetApp();
    m_pUser = m_pApp ? m_pApp->GetUser() : nullptr;
}

CScrollViewEx::~CScrollViewEx() { OnDestroy(); }

// The widget may outlive the view a little (it is deleted later): from here
// on its events reach no view.
void CScrollViewEx::OnDestroy() {
    if (auto* area = dynamic_cast<TzScrollArea*>(GetWidget())) area->m_view = nullptr;
}

QWidget* CScrollViewEx::CreateViewWidget(QWidget* parent) { return new TzScrollArea(this, parent); }

QAbstractScrollArea* CScrollViewEx::GetScrollArea() const { return dynamic_cast<QAbstractScrollArea*>(GetWidget()); }

QWidget* CScrollViewEx::GetViewport() const {
    QAbstractScrollArea* area = GetScrollArea();
    return area ? area->viewport() : nullptr;
}

TzRect CScrollViewEx::CalcWindowRect(TzRect rect) {
    const TzScreenSize bars = GetScrollBarSizes();
    const TzScreenSize total = m_scroll.GetTotalSize();
    if (total.cy > rect.Height()) rect.right += bars.cx;
    if (total.cx > rect.Width()) rect.bottom += bars.cy;
    return rect;
}

void CScrollViewEx::OnInitialUpdate() { CView::OnInitialUpdate(); }

void CScrollViewEx::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    CView::OnUpdate(sender, hint, hintObject);
}

void CScrollViewEx::OnDraw(CDC*) {}

void CScrollViewEx::SetScrollSizes(int mapMode, TzScreenSize total, TzScreenSize page, TzScreenSize line) {
    const int oldMode = m_nMapMode;
    m_nMapMode = mapMode;
    m_scroll.SetScrollSizes(total, page, line);
    if (GetWidget()) {
        UpdateBars();
        if (oldMode != mapMode) GetViewport()->update();
    }
}

void CScrollViewEx::ScrollToPosition(TzPoint pt) {
    const tz::screen::ScreenPoint before = m_scroll.GetScrollPosition();
    ScrollState probe = m_scroll;
    probe.ScrollToPosition({pt.x, pt.y});
    const tz::screen::ScreenPoint after = probe.GetScrollPosition();
    OnScrollBy({after.x - before.x, after.y - before.y}, true);
}

TzPoint CScrollViewEx::GetScrollPosition() const {
    const tz::screen::ScreenPoint p = m_scroll.GetScrollPosition();
    return {p.x, p.y};
}

void CScrollViewEx::GetDeviceScrollSizes(int& mapMode, TzScreenSize& total, TzScreenSize& page, TzScreenSize& line) const {
    mapMode = m_nMapMode;
    total = m_scroll.GetTotalSize();
    page = m_scroll.GetPageSize();
    line = m_scroll.GetLineSize();
}

TzScreenSize CScrollViewEx::GetTotalSize() const { return m_scroll.GetTotalSize(); }

TzScreenSize CScrollViewEx::GetScrollBarSizes() const {
    QWidget* w = GetWidget();
    const int extent = (w ? w->style() : QApplication::style())->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    return {extent, extent};
}

bool CScrollViewEx::GetTrueClientSize(TzScreenSize& client, TzScreenSize& bars) const {
    QWidget* w = GetWidget();
    // Until the view is shown its frame has not laid it out, and its size is
    // only the toolkit's stand-in: the client area counts as not known yet.
    client = w && w->isVisible() ? TzScreenSize{w->width(), w->height()} : TzScreenSize{};
    bars = GetScrollBarSizes();
    return client.cx > bars.cx && client.cy > bars.cy;
}

void CScrollViewEx::UpdateBars() {
    if (m_bInsideUpdate || !GetWidget()) return;
    m_bInsideUpdate = true;
    TzScreenSize client, bars;
    GetTrueClientSize(client, bars);
    m_scroll.SetClientArea(client, bars);
    SyncBars();
    m_bInsideUpdate = false;
}

void CScrollViewEx::SyncBars() {
    QAbstractScrollArea* area = GetScrollArea();
    if (!area) return;
    m_bSyncing = true;
    auto show = [](QScrollBar* bar, const tz::screen::ScrollBar& state, int line) {
        if (!state.enabled) return;
        bar->setRange(state.min, state.Limit());
        bar->setPageStep(state.page);
        bar->setSingleStep(std::max(1, line));
        bar->setSliderPosition(state.pos);
        bar->setValue(state.pos);
    };
    // Setting a policy lays the area out again even when it stays the same,
    // so only a change is set.
    const auto policy = [](bool enabled) { return enabled ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    const Qt::ScrollBarPolicy vertical = policy(m_scroll.VerticalBar().enabled);
    const Qt::ScrollBarPolicy horizontal = policy(m_scroll.HorizontalBar().enabled);
    if (area->verticalScrollBarPolicy() != vertical) area->setVerticalScrollBarPolicy(vertical);
    if (area->horizontalScrollBarPolicy() != horizontal) area->setHorizontalScrollBarPolicy(horizontal);
    show(area->verticalScrollBar(), m_scroll.VerticalBar(), m_scroll.GetLineSize().cy);
    show(area->horizontalScrollBar(), m_scroll.HorizontalBar(), m_scroll.GetLineSize().cx);
    m_bSyncing = false;
}

void CScrollViewEx::OnBarAction(bool vertical, int action) {
    if (m_bSyncing) return;
    using tz::screen::ScrollRequest;
    uint32_t request = tz::screen::kScrollNone;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: request = tz::screen::kScrollLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: request = tz::screen::kScrollLineUp; break;
    case QAbstractSlider::SliderPageStepAdd: request = tz::screen::kScrollPageDown; break;
    case QAbstractSlider::SliderPageStepSub: request = tz::screen::kScrollPageUp; break;
    case QAbstractSlider::SliderToMinimum: request = tz::screen::kScrollTop; break;
    case QAbstractSlider::SliderToMaximum: request = tz::screen::kScrollBottom; break;
    case QAbstractSlider::SliderMove: request = tz::screen::kScrollThumbTrack; break;
    default: return;
    }
    QAbstractScrollArea* area = GetScrollArea();
    QScrollBar* bar = vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL, request, bar->sliderPosition());
    SyncBars();  // the bar shows the view's position, not the one it computed itself
}

bool CScrollViewEx::OnScroll(unsigned code, int pos, bool doScroll) {
    ScrollState probe = m_scroll;
    probe.OnScroll(code, pos);
    const tz::screen::ScreenPoint before = m_scroll.GetScrollPosition();
    const tz::screen::ScreenPoint after = probe.GetScrollPosition();
    return OnScrollBy({after.x - before.x, after.y - before.y}, doScroll);
}

bool CScrollViewEx::OnScrollBy(TzScreenSize size, bool doScroll) {
    if (!m_scroll.OnScrollBy(size)) return false;
    if (doScroll) {
        SyncBars();
        if (QWidget* vp = GetViewport()) vp->update();
    }
    return true;
}

void CScrollViewEx::OnPrepareDC(CDC* dc) {
    dc->viewportOrg = dc->printing ? TzPoint{} : TzPoint{-m_scroll.GetScrollPosition().x, 0};
    if (dc->painter) dc->painter->setTransform(QTransform::fromTranslate(dc->viewportOrg.x, dc->viewportOrg.y));
}

void CScrollViewEx::PaintViewport(QPainter& painter, const TzRect& clip) {
    CDC dc;
    dc.painter = &painter;
    OnPrepareDC(&dc);
    dc.clip = {clip.left - dc.viewportOrg.x, clip.top - dc.viewportOrg.y, clip.right - dc.viewportOrg.x,
               clip.bottom - dc.viewportOrg.y};
    if (SendMessage(WM_ERASEBKGND, reinterpret_cast<TzWParam>(&dc), 0) == 0) {
        painter.fillRect(QRect(dc.clip.left, dc.clip.top, dc.clip.Width(), dc.clip.Height()), Qt::white);
    }
    OnDraw(&dc);
}

intptr_t CScrollViewEx::OnHScroll(TzWParam code, TzLParam pos) {
    return OnScroll(MakeScrollCode(static_cast<uint32_t>(code), tz::screen::kScrollNone), static_cast<int>(pos), true);
}

intptr_t CScrollViewEx::OnVScroll(TzWParam code, TzLParam pos) {
    return OnScroll(MakeScrollCode(tz::screen::kScrollNone, static_cast<uint32_t>(code)), static_cast<int>(pos), true);
}

intptr_t CScrollViewEx::OnSize(TzWParam, TzLParam) {
    UpdateBars();
    return 0;
}

int CScrollViewEx::GetMouseScrollLines() { return QApplication::wheelScrollLines(); }

intptr_t CScrollViewEx::OnMouseWheel(TzWParam keysAndDelta, TzLParam) {
    const unsigned keys = keysAndDelta & 0xFFFF;
    const int delta = static_cast<int16_t>((keysAndDelta >> 16) & 0xFFFF);
    if (keys & (MK_SHIFT | MK_CONTROL)) return 0;
    ScrollState probe = m_scroll;
    if (!probe.OnMouseWheel(delta, GetMouseScrollLines())) return 0;
    const tz::screen::ScreenPoint before = m_scroll.GetScrollPosition();
    const tz::screen::ScreenPoint after = probe.GetScrollPosition();
    return OnScrollBy({after.x - before.x, after.y - before.y}, true);
}
