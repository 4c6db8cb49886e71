// Frame windows: the MDI main frame (a QMainWindow holding a QMdiArea) and
// its MDI child frames (QMdiSubWindows). A frame routes commands: the MDI
// frame to its active child, which offers them to its active view (and the
// view to its document), then to itself; then the main frame itself, then
// the application's command target.
//
// Menu items, tool-bar buttons and accelerators are QActions carrying the
// command id. The update handlers are asked before a menu shows, at idle
// moments for the tool bar, and again right before a command runs, so a
// disabled command never runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tz/gui/Wnd.h"

class CDocTemplate;
class CDocument;
class CMDIChildWnd;
class CView;
class QAction;
class QKeySequence;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;

// Framework command ids, with the platform's numbers.
inline constexpr unsigned ID_WINDOW_CASCADE = 0xE132;
inline constexpr unsigned ID_WINDOW_TILE_HORZ = 0xE133;
inline constexpr unsigned ID_APP_EXIT = 0xE141;

// The smallest size a new child window opens at when its frame gives none,
// and the lowest a text view fits its frame to.
inline constexpr int kTzMinChildWidth = 400;
inline constexpr int kTzMinChildHeight = 300;

// What a template hands to the frame it creates.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
};

class CFrameWnd : public CWnd {
    TZ_DECLARE_DYNAMIC(CFrameWnd)

public:
    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* view) { m_pViewActive = view; }
    // The active view's document; null without one.
    virtual CDocument* GetActiveDocument();
    // Lays out the bars and the client area; notify is passed on.
    virtual void RecalcLayout(bool notify = true);
    // Activates the frame (brings it forward).
    virtual void ActivateFrame(int showCmd = -1);
    // Creates the frame's view from the context and makes it the active one.
    CView* CreateView(const CCreateContext& context);
    // Fills the client area at creation: by default the context's one view.
    // False fails the frame.
    virtual bool OnCreateClient(const CCreateContext& context) { return CreateView(context) != nullptr; }
    // The initial update of the frame's views after its creation.
    void InitialUpdateFrame(CDocument* doc, bool makeVisible);

    // The views made in this frame.
    const std::vector<CView*>& GetFrameViews() const { return m_views; }
    void AddFrameView(CView* view);
    void RemoveFrameView(CView* view);
    unsigned GetStyle() const { return m_style; }

    bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) override;

protected:
    virtual bool PreCreateWindow(CREATESTRUCT& cs);
    // 0 to go on, -1 to refuse the window.
    virtual int OnCreate(const CREATESTRUCT& cs);
    void OnDestroy() override;

    CView* m_pViewActive = nullptr;
    std::vector<CView*> m_views;
    unsigned m_style = 0;
};

class CMDIFrameWnd : public CFrameWnd {
    TZ_DECLARE_DYNAMIC(CMDIFrameWnd)

public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    // Creates the window: PreCreateWindow, the widgets, OnCreate. False
    // (no window) when OnCreate refuses.
    bool LoadFrame(unsigned resourceId, unsigned style);

    // The active MDI child and whether it is maximised; null when none.
    CMDIChildWnd* MDIGetActive(bool* maximized = nullptr) const;
    // The MDI children from the active (top) one down the window order.
    std::vector<CMDIChildWnd*> GetMDIChildren() const;
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    CWnd* GetMDIClient() { return &m_wndMDIClient; }

    // The main window's title is its own text (the creation's name, else the
    // application's) with a mark in front while one is set, such as "[M]"
    // for unread discussion lines; with no child window active it is shown
    // again, so it never keeps the name of a window that closed.
    void SetTitleMark(const std::string& mark);
    const std::string& GetTitleMark() const { return m_strTitleMark; }
    void ShowTitle();

    // Menus and accelerators of commands.
    QMenu* AddMenu(const std::string& title);
    QAction* AddMenuCommand(QMenu* menu, unsigned id, const std::string& text, const QKeySequence& shortcut);
    QAction* AddAccelerator(unsigned id, const QKeySequence& shortcut);
    // An action for the id, also for tool bars (one per id and frame).
    QAction* CommandAction(unsigned id, const std::string& text);
    // The view of the active MDI child, as last told to the views through
    // CView::OnActivateView; a view that goes is forgotten here.
    CView* GetActivatedView() const { return m_pActivatedView; }
    void ForgetActiveView(CView* view);

    // Asks the update handlers of the actions given (all when empty).
    void UpdateCommandActions(const std::vector<QAction*>& actions = {});
    // Runs the command the way a menu item does.
    bool RunFrameCommand(unsigned id);

    bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) override;
    CDocument* GetActiveDocument() override;
    void RecalcLayout(bool notify = true) override;

    // Framework commands of every MDI frame.
    void OnWindowCascade();
    void OnWindowTile();
    void OnAppExit();

    TZ_DECLARE_MESSAGE_MAP()

protected:
    // Closing: SaveAllModified, then the documents close and the window goes
    // (the main window also ends the user-interface loop).
    void OnClose() override;
    // The save-all step of closing: the documents' save-all, asking about
    // modified ones; false keeps the window open. A program's main frame
    // puts the application's own save-all here.
    virtual bool SaveAllModified();
    void PostNcDestroy() override;

private:
    friend class TzMainWindow;
    friend class CMDIChildWnd;
    QMdiArea* m_pMdiArea = nullptr;
    CWnd m_wndMDIClient;
    std::vector<QAction*> m_actions;
    CView* m_pActivatedView = nullptr;
    std::string m_strTitle;
    std::string m_strTitleMark;
    // The MDI area activated a child (null: none is active any more).
    void OnSubWindowActivated(QMdiSubWindow* sub);
    // The idle update of the tool bar lives and dies with this object, not
    // with the window widget, which Qt may delete later.
    std::unique_ptr<QTimer> m_idleTimer;
};

class CMDIChildWnd : public CFrameWnd {
    TZ_DECLARE_DYNAMIC(CMDIChildWnd)

public:
    ~CMDIChildWnd() override;
    // Creates the child in the main frame's MDI area with its view.
    bool LoadFrame(unsigned resourceId, unsigned style, CMDIFrameWnd* parent, const CCreateContext* context);
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    void MDIActivate();
    void MDIMaximize();
    void ActivateFrame(int showCmd = -1) override;
    bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) override;
    // The menu resource of a frame whose menus are its own whichever of its
    // views is active (a frame of several views of different classes); 0
    // lets the main frame choose them by the active view.
    virtual unsigned GetOwnMenuId() const { return 0; }

protected:
    void OnClose() override;
    void PostNcDestroy() override;

private:
    CMDIFrameWnd* m_pMDIFrame = nullptr;
};

// The main window of the application and the command target of the
// application itself (the last stop of command routing).
CMDIFrameWnd* AfxGetMainWnd();
void AfxSetMainWnd(CMDIFrameWnd* frame);
CCmdTarget* TzGetAppCommandTarget();
void TzSetAppCommandTarget(CCmdTarget* target);
