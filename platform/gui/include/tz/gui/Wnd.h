// Windows of the desktop framework: a CWnd is a command target with a Qt
// widget, a child id, a parent window, window messages (posted through the
// user-interface loop or sent directly) handled by its class's table, timers
// by id and the placement record of the platform.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tz/gui/CmdTarget.h"
#include "tz/platform/UiQueue.h"

class QTimer;
class QWidget;

struct TzPoint {
    int x = 0;
    int y = 0;
};

struct TzRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const TzRect&) const = default;
};

// Show commands and placement flags keep the platform's numbers: they are
// stored in the profile.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;
inline constexpr unsigned WPF_RESTORETOMAXIMIZED = 2;

struct WINDOWPLACEMENT {
    unsigned length = sizeof(WINDOWPLACEMENT);
    unsigned flags = 0;
    unsigned showCmd = SW_SHOWNORMAL;
    TzPoint ptMinPosition;
    TzPoint ptMaxPosition;
    TzRect rcNormalPosition;
};

// Frame style bit that adds the document's title to the caption.
inline constexpr unsigned FWS_ADDTOTITLE = 0x8000;

// What PreCreateWindow may change before a window is made.
struct CREATESTRUCT {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    unsigned style = 0;
    std::string name;  // caption
};

class CWnd : public CCmdTarget, public TzUiTarget {
    TZ_DECLARE_DYNAMIC(CWnd)

public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    QWidget* GetWidget() const;
    bool IsWindow() const { return GetWidget() != nullptr; }
    unsigned GetDlgCtrlID() const { return m_nID; }
    CWnd* GetParent() const { return m_pParent; }
    // The window of that child id below this one, at any depth; null when none.
    CWnd* GetDescendantWindow(unsigned id) const;

    // Posted messages arrive here on the user-interface thread.
    bool PostMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;
    void OnMessage(unsigned message, TzWParam wParam, TzLParam lParam) override;
    // Handles the message at once (user-interface thread only).
    intptr_t SendMessage(unsigned message, TzWParam wParam = 0, TzLParam lParam = 0);

    // Timer by id: (re)starts it with the period and returns the id; 0 when
    // there is no window. OnTimer(id) runs at each tick.
    unsigned SetTimer(unsigned id, unsigned milliseconds);
    bool KillTimer(unsigned id);
    bool IsTimerRunning(unsigned id) const;
    // The period of a running timer in milliseconds; -1 when it is not set.
    int TimerInterval(unsigned id) const;

    // Placement: show state and normal position (parent's client
    // coordinates for a child window, screen coordinates for a top one).
    bool GetWindowPlacement(WINDOWPLACEMENT* wp) const;
    bool SetWindowPlacement(const WINDOWPLACEMENT* wp);
    void ShowWindow(int showCmd);
    bool IsZoomed() const;
    bool IsIconic() const;
    bool IsWindowVisible() const;
    TzRect GetWindowRect() const;  // screen coordinates
    TzRect GetClientRect() const;  // (0, 0, width, height)
    void MoveWindow(int x, int y, int cx, int cy);
    // Repaints what the window shows at the next turn of the event loop:
    // the widget, and the viewport of a scrolling widget (Qt repaints a
    // scroll area's frame for update() but leaves its viewport as it was).
    void Invalidate();
    // The caption. A window whose caption is deferred (SetCaptionDeferred)
    // keeps the text at once and hands it to its widget once the
    // user-interface loop runs again, so that captions replaced in the same
    // turn (a window title is costly to lay out) reach the widget once;
    // GetWindowText answers the text last set.
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void SetCaptionDeferred(bool deferred) { m_bCaptionDeferred = deferred; }

    // Closes the widget (OnDestroy first); true when there was one.
    virtual bool DestroyWindow();

    // Gives the window its widget (owned: deleted by DestroyWindow), its
    // parent window and child id.
    void AttachWidget(QWidget* widget, CWnd* parent, unsigned id);

protected:
    // The message's handler of the table; WM_CLOSE without one goes to
    // OnClose. 0 when nothing handles it.
    virtual intptr_t WindowProc(unsigned message, TzWParam wParam, TzLParam lParam);
    virtual void OnClose() { DestroyWindow(); }
    virtual void OnDestroy() {}
    virtual void OnTimer(unsigned /*id*/) {}
    // After the widget is gone: frames and views delete themselves here.
    virtual void PostNcDestroy() {}

private:
    void DetachChild(CWnd* child);

    std::unique_ptr<struct TzWidgetRef> m_widget;  // empties itself when Qt deletes the widget
    CWnd* m_pParent = nullptr;
    std::vector<CWnd*> m_children;
    unsigned m_nID = 0;
    std::map<unsigned, QTimer*> m_timers;
    bool m_bCaptionDeferred = false;
    // The deferred caption; shared with the queued call that applies it,
    // which may run after this object is gone.
    std::shared_ptr<struct TzCaption> m_caption;
};

// Deletes the object once the user-interface loop is idle again (the frame
// or view that asks is usually inside one of its own handlers).
void TzDeleteLater(CObject* object);
// Deletes now every object whose deletion TzDeleteLater put off and that is
// still waiting. For the end of the application, when no handler runs: the
// frames and views it closed must not outlive it (their destructors reach
// the application, and plug-in classes need their library).
void TzDeletePendingObjects();
