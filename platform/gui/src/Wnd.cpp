#include "tz/gui/Wnd.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tz/gui/Text.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

TZ_IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

struct TzWidgetRef {
    QPointer<QWidget> widget;
};

CWnd::CWnd() : m_widget(std::make_unique<TzWidgetRef>()) {}

CWnd::~CWnd() {
    for (CWnd* child : m_children) child->m_pParent = nullptr;
    if (m_pParent) m_pParent->DetachChild(this);
    for (auto& [id, timer] : m_timers) delete timer;
    delete m_widget->widget.data();
}

QWidget* CWnd::GetWidget() const { return m_widget->widget.data(); }

void CWnd::Invalidate() {
    QWidget* widget = GetWidget();
    if (!widget) return;
    widget->update();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->update();
}

void CWnd::AttachWidget(QWidget* widget, CWnd* parent, unsigned id) {
    m_widget->widget = widget;
    m_nID = id;
    if (parent && parent != m_pParent) {
        if (m_pParent) m_pParent->DetachChild(this);
        m_pParent = parent;
        parent->m_children.push_back(this);
    }
}

void CWnd::DetachChild(CWnd* child) { std::erase(m_children, child); }

CWnd* CWnd::GetDescendantWindow(unsigned id) const {
    for (CWnd* child : m_children) {
        if (child->m_nID == id) return child;
    }
    for (CWnd* child : m_children) {
        if (CWnd* found = child->GetDescendantWindow(id)) return found;
    }
    return nullptr;
}

bool CWnd::PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    return TzUiTarget::PostMessage(message, wParam, lParam);
}

void CWnd::OnMessage(unsigned message, TzWParam wParam, TzLParam lParam) { WindowProc(message, wParam, lParam); }

intptr_t CWnd::SendMessage(unsigned message, TzWParam wParam, TzLParam lParam) {
    return WindowProc(message, wParam, lParam);
}

intptr_t CWnd::WindowProc(unsigned message, TzWParam wParam, TzLParam lParam) {
    intptr_t result = 0;
    if (DispatchMessage(message, wParam, lParam, &result)) return result;
    if (message == WM_CLOSE) OnClose();
    return 0;
}

unsigned CWnd::SetTimer(unsigned id, unsigned milliseconds) {
    QWidget* w = GetWidget();
    if (!w) return 0;
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [this, id] { OnTimer(id); });
    }
    timer->start(static_cast<int>(std::min<unsigned>(milliseconds, 0x7FFFFFFF)));
    return id;
}

bool CWnd::KillTimer(unsigned id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return false;
    delete it->second;
    m_timers.erase(it);
    return true;
}

int CWnd::TimerInterval(unsigned id) const {
    auto it = m_timers.find(id);
    return it == m_timers.end() || !it->second->isActive() ? -1 : it->second->interval();
}

bool CWnd::IsTimerRunning(unsigned id) const {
    auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

namespace {
TzRect ToRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
}  // namespace

bool CWnd::GetWindowPlacement(WINDOWPLACEMENT* wp) const {
    QWidget* w = GetWidget();
    if (!w || !wp) return false;
    *wp = WINDOWPLACEMENT{};
    wp->showCmd = w->isMinimized() ? SW_SHOWMINIMIZED : w->isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    QRect normal = w->geometry();
    if (w->isWindow() && wp->showCmd != SW_SHOWNORMAL && w->normalGeometry().isValid()) normal = w->normalGeometry();
    wp->rcNormalPosition = ToRect(normal);
    wp->ptMinPosition = {-1, -1};
    wp->ptMaxPosition = {-1, -1};
    return true;
}

bool CWnd::SetWindowPlacement(const WINDOWPLACEMENT* wp) {
    QWidget* w = GetWidget();
    if (!w || !wp) return false;
    const TzRect& r = wp->rcNormalPosition;
    w->setGeometry(r.left, r.top, r.Width(), r.Height());
    ShowWindow(static_cast<int>(wp->showCmd));
    return true;
}

void CWnd::ShowWindow(int showCmd) {
    QWidget* w = GetWidget();
    if (!w) return;
    switch (showCmd) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMINIMIZED: w->showMinimized(); break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: w->showNormal(); break;
    default: w->show(); break;
    }
}

bool CWnd::IsZoomed() const { return GetWidget() && GetWidget()->isMaximized(); }
bool CWnd::IsIconic() const { return GetWidget() && GetWidget()->isMinimized(); }
bool CWnd::IsWindowVisible() const { return GetWidget() && GetWidget()->isVisible(); }

TzRect CWnd::GetWindowRect() const {
    QWidget* w = GetWidget();
    if (!w) return {};
    QPoint origin = w->isWindow() ? w->geometry().topLeft() : w->mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y(), origin.x() + w->width(), origin.y() + w->height()};
}

TzRect CWnd::GetClientRect() const {
    QWidget* w = GetWidget();
    return w ? TzRect{0, 0, w->width(), w->height()} : TzRect{};
}

void CWnd::MoveWindow(int x, int y, int cx, int cy) {
    if (QWidget* w = GetWidget()) {
        w->setGeometry(x, y, cx, cy);
        w->update();
    }
}

struct TzCaption {
    std::string text;
    bool queued = false;
};

void CWnd::SetWindowText(const std::string& text) {
    QWidget* w = GetWidget();
    if (!w) return;
    if (!m_bCaptionDeferred) {
        w->setWindowTitle(TzToQString(text));
        return;
    }
    if (!m_caption) m_caption = std::make_shared<TzCaption>();
    m_caption->text = text;
    if (m_caption->queued) return;
    m_caption->queued = true;
    QMetaObject::invokeMethod(
        w,
        [caption = m_caption, widget = QPointer<QWidget>(w)] {
            caption->queued = false;
            if (widget) widget->setWindowTitle(TzToQString(caption->text));
        },
        Qt::QueuedConnection);
}

std::string CWnd::GetWindowText() const {
    QWidget* w = GetWidget();
    if (!w) return std::string();
    if (m_caption) return m_caption->text;
    return w->windowTitle().toStdString();
}

bool CWnd::DestroyWindow() {
    QWidget* w = GetWidget();
    if (!w) return false;
    OnDestroy();
    for (auto& [id, timer] : m_timers) delete timer;
    m_timers.clear();
    m_widget->widget = nullptr;
    w->hide();
    w->deleteLater();
    PostNcDestroy();
    return true;
}

namespace {

// The objects waiting for their deletion, each with the number of its
// request: a queued deletion runs only while its own request still waits,
// so an object deleted early (or a new one at the same address) is safe.
struct PendingDeletes {
    std::mutex mutex;
    std::unordered_map<CObject*, uint64_t> objects;
    uint64_t next = 0;
};

PendingDeletes& Pending() {
    static PendingDeletes pending;
    return pending;
}

// True when the request was still waiting (it is taken off the list).
bool TakePending(CObject* object, uint64_t request) {
    PendingDeletes& pending = Pending();
    std::lock_guard lock(pending.mutex);
    auto it = pending.objects.find(object);
    if (it == pending.objects.end() || it->second != request) return false;
    pending.objects.erase(it);
    return true;
}

}  // namespace

void TzDeleteLater(CObject* object) {
    if (!object) return;
    uint64_t request = 0;
    {
        PendingDeletes& pending = Pending();
        std::lock_guard lock(pending.mutex);
        request = ++pending.next;
        pending.objects[object] = request;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [object, request] {
            if (TakePending(object, request)) delete object;
        },
        Qt::QueuedConnection);
}

void TzDeletePendingObjects() {
    // A destructor may put off further deletions: repeat until none waits.
    for (;;) {
        std::unordered_map<CObject*, uint64_t> waiting;
        {
            PendingDeletes& pending = Pending();
            std::lock_guard lock(pending.mutex);
            waiting.swap(pending.objects);
        }
        if (waiting.empty()) return;
        // In the order they were put off, as the user-interface loop would.
        std::vector<std::pair<uint64_t, CObject*>> order;
        for (const auto& [object, request] : waiting) order.emplace_back(request, object);
        std::sort(order.begin(), order.end());
        for (const auto& entry : order) delete entry.second;
    }
}
