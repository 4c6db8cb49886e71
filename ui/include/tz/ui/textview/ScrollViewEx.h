// The scrolling view on which every text view of the system is built. Its
// widget is a QAbstractScrollArea; the scroll state (total size, page and
// line steps, bars, position) lives in a tz::screen::ScrollState that the
// widget's bars mirror. Only the horizontal scroll shifts the drawing: the
// vertical origin of a paint stays 0, so a view draws its vertically
// scrolled contents itself (row k shows the k-th line after the first
// visible one).
//
// The class keeps the framework view's operations in the framework's order
// (the block below marked as such) and adds none of its own; CTzSView
// appends its ten after them. Never insert, remove or move one.
#pragma once

#include <memory>

#include "tz/gui/View.h"
#include "tz/ui/screen/ScrollState.h"

class CTzApp;
class CTzUser;
class QPainter;
class QAbstractScrollArea;

using TzScreenSize = tz::screen::ScreenSize;

// Window messages and their parameters, with the platform's numbers.
inline constexpr unsigned WM_ERASEBKGND = 0x0014;
inline constexpr unsigned WM_CONTEXTMENU = 0x007B;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_HSCROLL = 0x0114;
inline constexpr unsigned WM_VSCROLL = 0x0115;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_MOUSEWHEEL = 0x020A;
inline constexpr unsigned WM_SIZE = 0x0005;
// The view's window has just been shown (wParam 1), at its laid-out size.
inline constexpr unsigned WM_SHOWWINDOW = 0x0018;
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;
inline constexpr unsigned VK_TAB = 0x09;
inline constexpr unsigned VK_PRIOR = 0x21;
inline constexpr unsigned VK_NEXT = 0x22;
inline constexpr unsigned VK_END = 0x23;
inline constexpr unsigned VK_HOME = 0x24;
inline constexpr unsigned VK_LEFT = 0x25;
inline constexpr unsigned VK_UP = 0x26;
inline constexpr unsigned VK_RIGHT = 0x27;
inline constexpr unsigned VK_DOWN = 0x28;
inline constexpr unsigned MM_TEXT = 1;

// A point packed into a message parameter as the platform does (x low, y high).
inline TzLParam TzMakePointParam(int x, int y) {
    return static_cast<TzLParam>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                 static_cast<uint16_t>(x));
}
inline TzPoint TzPointFromParam(TzLParam p) {
    return {static_cast<int16_t>(p & 0xFFFF), static_cast<int16_t>((p >> 16) & 0xFFFF)};
}

// The drawing context of one paint or print: the painter, the origin of the
// drawing (only the horizontal scroll moves it on the screen), the area to
// draw, whether it prints.
struct CDC {
    QPainter* painter = nullptr;
    bool printing = false;
    TzPoint viewportOrg;
    TzRect clip;  // in drawing coordinates (the origin already applied)
    bool IsPrinting() const { return printing; }
};

class CScrollViewEx : public CView {
    TZ_DECLARE_DYNCREATE(CScrollViewEx)

public:
    CScrollViewEx();
    ~CScrollViewEx() override;

    // ---- framework view operations, in the framework's order --------------
    // The outer size of a window whose client area is `rect` (with the bars
    // the sizes need).
    virtual TzRect CalcWindowRect(TzRect rect);
    // A scroll code (low byte horizontal, high byte vertical request) with a
    // thumb's track position; true when the position changed. With `doScroll`
    // the window is repainted at once.
    virtual bool OnScroll(unsigned code, int pos, bool doScroll);
    virtual bool OnScrollBy(TzScreenSize size, bool doScroll);
    // Sets the drawing origin: (-horizontal position, 0) on the screen,
    // (0, 0) when printing.
    virtual void OnPrepareDC(CDC* dc);
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    // Draws nothing here.
    virtual void OnDraw(CDC* dc);
    virtual bool OnPreparePrinting() { return false; }
    virtual void OnBeginPrinting(CDC*) {}
    virtual void OnPrint(CDC* dc) { OnDraw(dc); }
    virtual void OnEndPrinting(CDC*) {}

    // ---- sizes and position ----------------------------------------------
    void SetScrollSizes(int mapMode, TzScreenSize total, TzScreenSize page = {}, TzScreenSize line = {});
    void ScrollToPosition(TzPoint pt);
    TzPoint GetScrollPosition() const;
    TzPoint GetDeviceScrollPosition() const { return GetScrollPosition(); }
    void GetDeviceScrollSizes(int& mapMode, TzScreenSize& total, TzScreenSize& page, TzScreenSize& line) const;
    TzScreenSize GetTotalSize() const;
    TzScreenSize GetScrollBarSizes() const;
    bool GetTrueClientSize(TzScreenSize& client, TzScreenSize& bars) const;
    bool HasVerticalBar() const { return m_scroll.HasVerticalBar(); }
    // Tells the state the client area and shows the bars as it has them.
    void UpdateBars();
    // Lines one wheel notch scrolls: the platform's setting.
    static int GetMouseScrollLines();
    const tz::screen::ScrollState& GetScrollState() const { return m_scroll; }

    // ---- handlers (message map) ---------------------------------------------
    intptr_t OnHScroll(TzWParam code, TzLParam pos);
    intptr_t OnVScroll(TzWParam code, TzLParam pos);
    intptr_t OnSize(TzWParam type, TzLParam size);
    // wParam: key flags in the low word, wheel delta in the high word.
    intptr_t OnMouseWheel(TzWParam keysAndDelta, TzLParam point);

    // The scroll area's viewport paints through this (the widget calls it).
    void PaintViewport(QPainter& painter, const TzRect& clip);
    QAbstractScrollArea* GetScrollArea() const;
    QWidget* GetViewport() const;

    CTzApp* m_pApp = nullptr;
    CTzUser* m_pUser = nullptr;

    TZ_DECLARE_MESSAGE_MAP()

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
    void OnDestroy() override;
    // Shows the state's bars on the widget's scroll bars.
    void SyncBars();

    int m_nMapMode = 0;
    bool m_bCenter = false;
    bool m_bInsideUpdate = false;
    tz::screen::ScrollState m_scroll;

private:
    friend class TzScrollArea;
    void OnBarAction(bool vertical, int action);
    bool m_bSyncing = false;
};
