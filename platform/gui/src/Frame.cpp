#include "tz/gui/Frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/Text.h"
#include "tz/gui/TypedText.h"
#include "tz/gui/View.h"
#include "tz/platform/StringTable.h"

TZ_IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)
TZ_IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
TZ_IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)

namespace {
CMDIFrameWnd* g_mainWnd = nullptr;
CCmdTarget* g_appTarget = nullptr;

constexpr unsigned kMdiClientId = 0xE900;
constexpr int kIdleUpdateMs = 300;
const char* const kFrameProperty = "tzFrame";

CMDIChildWnd* FrameOf(QMdiSubWindow* sub) {
    return sub ? static_cast<CMDIChildWnd*>(sub->property(kFrameProperty).value<void*>()) : nullptr;
}
}  // namespace

// The main window: its close box asks the frame.
class TzMainWindow : public QMainWindow {
public:
    explicit TzMainWindow(CMDIFrameWnd* owner) : m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        m_owner->SendMessage(WM_CLOSE);
    }

private:
    CMDIFrameWnd* m_owner;
};

namespace {
// The MDI client: a new size lays the frame out again.
class TzMdiArea : public QMdiArea {
public:
    explicit TzMdiArea(CMDIFrameWnd* owner) : m_owner(owner) {}

protected:
    void resizeEvent(QResizeEvent* e) override {
        QMdiArea::resizeEvent(e);
        m_owner->RecalcLayout(true);
    }

private:
    CMDIFrameWnd* m_owner;
};

// An MDI child's window: its close box asks the frame.
class TzSubWindow : public QMdiSubWindow {
public:
    explicit TzSubWindow(CMDIChildWnd* owner) : m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        m_owner->SendMessage(WM_CLOSE);
    }

private:
    CMDIChildWnd* m_owner;
};
}  // namespace

CMDIFrameWnd* AfxGetMainWnd() { return g_mainWnd; }
void AfxSetMainWnd(CMDIFrameWnd* frame) { g_mainWnd = frame; }
CCmdTarget* TzGetAppCommandTarget() { return g_appTarget; }
void TzSetAppCommandTarget(CCmdTarget* target) { g_appTarget = target; }

// ---------------------------------------------------------------------------
// CFrameWnd

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::RecalcLayout(bool) {}

void CFrameWnd::ActivateFrame(int showCmd) { ShowWindow(showCmd < 0 ? SW_SHOW : showCmd); }

bool CFrameWnd::PreCreateWindow(CREATESTRUCT&) { return true; }

int CFrameWnd::OnCreate(const CREATESTRUCT&) { return 0; }

void CFrameWnd::AddFrameView(CView* view) { m_views.push_back(view); }

void CFrameWnd::RemoveFrameView(CView* view) {
    std::erase(m_views, view);
    if (m_pViewActive == view) m_pViewActive = m_views.empty() ? nullptr : m_views.front();
}

CView* CFrameWnd::CreateView(const CCreateContext& context) {
    if (!context.m_pNewViewClass) return nullptr;
    CObject* object = context.m_pNewViewClass->CreateObject();
    CView* view = dynamic_cast<CView*>(object);
    if (!view) {
        delete object;
        return nullptr;
    }
    if (!view->Create(this, context.m_pCurrentDoc, kMdiClientId)) {
        delete view;
        return nullptr;
    }
    if (!m_pViewActive) m_pViewActive = view;
    return view;
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, bool makeVisible) {
    for (CView* view : std::vector<CView*>(m_views)) view->OnInitialUpdate();
    if ((m_style & FWS_ADDTOTITLE) && doc) SetWindowText(doc->GetTitle());
    if (makeVisible) ActivateFrame();
}

bool CFrameWnd::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) {
    if (m_pViewActive && m_pViewActive->OnCmdMsg(id, call, ui)) return true;
    return OnOwnCmdMsg(id, call, ui);
}

void CFrameWnd::OnDestroy() {
    for (CView* view : std::vector<CView*>(m_views)) view->DestroyWindow();
    m_views.clear();
    m_pViewActive = nullptr;
}

// ---------------------------------------------------------------------------
// CMDIFrameWnd

TZ_BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    TZ_ON_COMMAND(ID_WINDOW_CASCADE, OnWindowCascade)
    TZ_ON_COMMAND(ID_WINDOW_TILE_HORZ, OnWindowTile)
    TZ_ON_COMMAND(ID_APP_EXIT, OnAppExit)
TZ_END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

CMDIFrameWnd::~CMDIFrameWnd() {
    if (g_mainWnd == this) g_mainWnd = nullptr;
}

bool CMDIFrameWnd::LoadFrame(unsigned, unsigned style) {
    CREATESTRUCT cs;
    cs.style = style;
    if (!PreCreateWindow(cs)) return false;
    m_style = cs.style;
    auto* window = new TzMainWindow(this);
    m_pMdiArea = new TzMdiArea(this);
    window->setCentralWidget(m_pMdiArea);
    AttachWidget(window, nullptr, 0);
    m_wndMDIClient.AttachWidget(m_pMdiArea, this, kMdiClientId);
    QObject::connect(m_pMdiArea, &QMdiArea::subWindowActivated, m_pMdiArea,
                     [this](QMdiSubWindow* sub) { OnSubWindowActivated(sub); });
    if (cs.cx > 0 && cs.cy > 0) window->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    m_strTitle = !cs.name.empty() ? cs.name : TzFromQString(QCoreApplication::applicationName());
    ShowTitle();
    if (OnCreate(cs) == -1) {
        DestroyWindow();
        return false;
    }
    // Tool-bar buttons show the state of their commands at idle moments.
    m_idleTimer = std::make_unique<QTimer>();
    QObject::connect(m_idleTimer.get(), &QTimer::timeout, [this] { UpdateCommandActions(); });
    m_idleTimer->start(kIdleUpdateMs);
    return true;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(bool* maximized) const {
    QMdiSubWindow* sub = m_pMdiArea ? m_pMdiArea->currentSubWindow() : nullptr;
    if (maximized) *maximized = sub && sub->isMaximized();
    return FrameOf(sub);
}

void CMDIFrameWnd::SetTitleMark(const std::string& mark) {
    if (mark == m_strTitleMark) return;
    m_strTitleMark = mark;
    ShowTitle();
}

void CMDIFrameWnd::ShowTitle() { SetWindowText(m_strTitleMark + m_strTitle); }

void CMDIFrameWnd::OnSubWindowActivated(QMdiSubWindow* sub) {
    // With no child active the title is the frame's own again: a child that
    // closed maximised leaves no name of its own behind.
    if (!sub) ShowTitle();
    CMDIChildWnd* frame = FrameOf(sub);
    CView* activated = frame ? frame->GetActiveView() : nullptr;
    CView* deactivated = m_pActivatedView;
    if (activated == deactivated) return;
    m_pActivatedView = activated;
    if (deactivated) deactivated->OnActivateView(false, activated, deactivated);
    if (activated && m_pActivatedView == activated) activated->OnActivateView(true, activated, deactivated);
}

void CMDIFrameWnd::ForgetActiveView(CView* view) {
    if (m_pActivatedView == view) m_pActivatedView = nullptr;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::GetMDIChildren() const {
    std::vector<CMDIChildWnd*> children;
    if (!m_pMdiArea) return children;
    CMDIChildWnd* active = MDIGetActive();
    if (active) children.push_back(active);
    QList<QMdiSubWindow*> order = m_pMdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        CMDIChildWnd* frame = FrameOf(*it);
        if (frame && frame != active) children.push_back(frame);
    }
    return children;
}

QMenu* CMDIFrameWnd::AddMenu(const std::string& title) {
    auto* window = static_cast<QMainWindow*>(GetWidget());
    if (!window) return nullptr;
    QMenu* menu = window->menuBar()->addMenu(TzToQString(title));
    QObject::connect(menu, &QMenu::aboutToShow, [this, menu] {
        const QList<QAction*> items = menu->actions();
        UpdateCommandActions(std::vector<QAction*>(items.begin(), items.end()));
    });
    return menu;
}

QAction* CMDIFrameWnd::CommandAction(unsigned id, const std::string& text) {
    for (QAction* a : m_actions) {
        if (a->data().toUInt() == id) return a;
    }
    QWidget* window = GetWidget();
    if (!window) return nullptr;
    auto* action = new QAction(TzToQString(text), window);
    action->setData(id);
    std::string status, tip;
    if (TzLoadCommandPrompt(id, status, tip)) {  // shown on the status bar on hover
        action->setStatusTip(TzToQString(status));
        if (!tip.empty()) action->setToolTip(TzToQString(tip));
    }
    QObject::connect(action, &QAction::triggered, [this, id] { RunFrameCommand(id); });
    window->addAction(action);  // its shortcut works anywhere in the window
    m_actions.push_back(action);
    return action;
}

QAction* CMDIFrameWnd::AddMenuCommand(QMenu* menu, unsigned id, const std::string& text, const QKeySequence& shortcut) {
    QAction* action = CommandAction(id, text);
    if (!action) return nullptr;
    if (!shortcut.isEmpty()) action->setShortcut(shortcut);
    if (menu) menu->addAction(action);
    return action;
}

QAction* CMDIFrameWnd::AddAccelerator(unsigned id, const QKeySequence& shortcut) {
    QAction* action = CommandAction(id, std::string());
    if (action) action->setShortcut(shortcut);
    return action;
}

void CMDIFrameWnd::UpdateCommandActions(const std::vector<QAction*>& actions) {
    for (QAction* a : actions.empty() ? m_actions : actions) {
        if (a->isSeparator() || !a->data().isValid()) continue;
        CCmdUI ui = QueryCommand(a->data().toUInt());
        a->setEnabled(ui.m_bEnabled);
        if (ui.m_nCheck >= 0) {
            a->setCheckable(true);
            a->setChecked(ui.m_nCheck != 0);
        }
    }
}

bool CMDIFrameWnd::RunFrameCommand(unsigned id) {
    bool ran = RunCommand(id);
    if (ran && GetWidget()) UpdateCommandActions();
    return ran;
}

bool CMDIFrameWnd::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) {
    if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(id, call, ui)) return true;
    if (OnOwnCmdMsg(id, call, ui)) return true;
    CCmdTarget* app = TzGetAppCommandTarget();
    return app && app != this && app->OnCmdMsg(id, call, ui);
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? child->GetActiveDocument() : nullptr;
}

void CMDIFrameWnd::RecalcLayout(bool notify) { CFrameWnd::RecalcLayout(notify); }

void CMDIFrameWnd::OnWindowCascade() {
    if (m_pMdiArea) m_pMdiArea->cascadeSubWindows();
}

void CMDIFrameWnd::OnWindowTile() {
    if (m_pMdiArea) m_pMdiArea->tileSubWindows();
}

void CMDIFrameWnd::OnAppExit() { PostMessage(WM_CLOSE, 0, 0); }

bool CMDIFrameWnd::SaveAllModified() { return AfxGetDocManager()->SaveAllModified(); }

namespace {
// Every other window still shown is closed as its close box closes it, so
// that its owner is told; one that stays open because its owner decides (a
// box shown for a task) is hidden. The loop's end then finds no window that
// keeps it going.
void CloseRemainingWindows() {
    std::vector<QPointer<QWidget>> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) shown.emplace_back(w);
    for (const QPointer<QWidget>& w : shown) {
        if (w && w->isVisible()) w->close();
        if (w && w->isVisible()) w->hide();
    }
}
}  // namespace

void CMDIFrameWnd::OnClose() {
    if (!SaveAllModified()) {
        TzBeginTypedTextClose();  // a No before the Cancel counts no more
        return;
    }
    AfxGetDocManager()->CloseAllDocuments();
    bool mainWindow = AfxGetMainWnd() == this;
    DestroyWindow();
    if (!mainWindow) return;
    CloseRemainingWindows();
    QCoreApplication::quit();
}

void CMDIFrameWnd::PostNcDestroy() {
    m_pMdiArea = nullptr;
    m_actions.clear();
    TzDeleteLater(this);
}

// ---------------------------------------------------------------------------
// CMDIChildWnd

CMDIChildWnd::~CMDIChildWnd() = default;

bool CMDIChildWnd::LoadFrame(unsigned, unsigned style, CMDIFrameWnd* parent, const CCreateContext* context) {
    if (!parent || !parent->GetMdiArea()) return false;
    m_pMDIFrame = parent;
    CREATESTRUCT cs;
    cs.style = style;
    if (!PreCreateWindow(cs)) return false;
    m_style = cs.style;
    auto* sub = new TzSubWindow(this);
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setProperty(kFrameProperty, QVariant::fromValue<void*>(this));
    parent->GetMdiArea()->addSubWindow(sub);
    AttachWidget(sub, parent->GetMDIClient(), 0);
    // A child frame's title is laid out (elided to the title bar) on every
    // change: views that change it often have it applied once per turn.
    SetCaptionDeferred(true);
    if (cs.cx > 0 && cs.cy > 0) sub->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    if (OnCreate(cs) == -1 || (context && !OnCreateClient(*context))) {
        DestroyWindow();
        return false;
    }
    // A frame that gives no size opens at its content's size, but never
    // smaller than a usable window.
    if (cs.cx <= 0 || cs.cy <= 0) sub->resize(sub->sizeHint().expandedTo(QSize(kTzMinChildWidth, kTzMinChildHeight)));
    return true;
}

void CMDIChildWnd::MDIActivate() {
    auto* sub = static_cast<QMdiSubWindow*>(GetWidget());
    if (sub && m_pMDIFrame && m_pMDIFrame->GetMdiArea()) m_pMDIFrame->GetMdiArea()->setActiveSubWindow(sub);
}

void CMDIChildWnd::MDIMaximize() {
    if (QWidget* w = GetWidget()) w->showMaximized();
}

void CMDIChildWnd::ActivateFrame(int showCmd) {
    ShowWindow(showCmd < 0 ? SW_SHOW : showCmd);
    MDIActivate();
}

bool CMDIChildWnd::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) { return CFrameWnd::OnCmdMsg(id, call, ui); }

void CMDIChildWnd::OnClose() {
    // The typed text of the frame's places first: Cancel keeps the window.
    TzBeginTypedTextClose();
    if (!TzSettleTypedTextInFrame(this, MB_YESNOCANCEL)) return;
    CDocument* doc = GetActiveDocument();
    if (doc) {
        // The document's last frame closes the document with it.
        bool lastFrame = std::all_of(doc->GetViews().begin(), doc->GetViews().end(),
                                     [this](CView* v) { return v->GetParentFrame() == this; });
        if (lastFrame) {
            if (!doc->SaveModified()) return;
            doc->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

// The sub-window goes later than its frame may: it leaves the MDI area now
// and forgets the frame, so the area never answers a frame that is gone.
void CMDIChildWnd::PostNcDestroy() {
    if (QMdiArea* area = m_pMDIFrame ? m_pMDIFrame->GetMdiArea() : nullptr) {
        for (QMdiSubWindow* sub : area->subWindowList()) {
            if (FrameOf(sub) != this) continue;
            sub->setProperty(kFrameProperty, QVariant());
            area->removeSubWindow(sub);
        }
    }
    TzDeleteLater(this);
}
