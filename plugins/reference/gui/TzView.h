// The reference plug-in's scrolling text and link view (CTzView): a list of
// text lines (TzLinkLines) painted in fixed-pitch cells in the main frame's
// view font, white on blue, with the links yellow and the selected link
// inverted. A click rebuilds the links of the line hit and selects the link
// under the pointer; a double click on a link acts on it. Derived views fill
// the lines and decide what selecting or activating a link does.
//
// The order of the seven operations after the scroll view's is shared with
// the derived views: never insert, remove or move one.
#pragma once

#include <QFont>

#include <string>
#include <vector>

#include "TzLinkLines.h"
#include "tz/ui/textview/ScrollViewEx.h"

class CTzView : public CScrollViewEx {
    TZ_DECLARE_DYNCREATE(CTzView)
    TZ_DECLARE_MESSAGE_MAP()

public:
    CTzView();
    ~CTzView() override;

    // ---- the view's own operations, in this order -------------------------
    virtual void AddLine(const std::string& text);
    // Removes every line and link; the first visible line and the
    // heading-shown flag become 0. 0.
    virtual int ClearLines();
    // The heading (kept, not drawn) is the text trimmed; shown when not empty.
    virtual void SetHeading(const std::string& text);
    // A double click that hits no link: nothing here.
    virtual void OnNoLinkDoubleClick() {}
    // A message box with the selected link's text, caption "Active Link name".
    virtual void ShowActiveLink();
    virtual void OpenRefEditor() {}
    // Selects link n of the clicked line (logs VKE175 when there is none).
    virtual void SelectLink(int n);

    // ---- framework ------------------------------------------------------------
    void OnInitialUpdate() override;
    // Scroll sizes from the lines, then a redraw.
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;
    void OnDraw(CDC* dc) override;

    // Pixel (x, y) of the window to the text line and column (kept as the
    // click data); false below the last line or beyond the line's text.
    bool HitTest(int x, int y);
    // Selects the link of line covering index (through SelectLink); false
    // when there is none.
    bool SelectLinkAt(int index, int line);

    const TzLinkLines& Lines() const { return m_lines; }
    const std::string& GetSelectedLinkText() const { return m_lines.Selected().text; }
    const std::string& GetHeading() const { return m_strHeading; }
    bool IsHeadingShown() const { return m_bHeadingShown; }
    const TzLineHit& GetClick() const { return m_click; }
    int GetFirstVisibleLine() const { return m_nFirstVisible; }
    // The font the view paints with: the main frame's view font (made when
    // the main frame has none), else the view's own fixed-pitch font.
    const QFont& ViewFont();

    // ---- handlers ---------------------------------------------------------------
    intptr_t OnEraseBkgnd(TzWParam dc, TzLParam);
    intptr_t OnKeyDown(TzWParam key, TzLParam);
    intptr_t OnLButtonDown(TzWParam keys, TzLParam point);
    intptr_t OnLButtonDblClk(TzWParam keys, TzLParam point);
    void OnKillFocus();

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
    void LogMsg(const std::string& text, int level) const;
    void Redraw();

    TzLinkLines m_lines;

private:
    void MeasureFont();

    std::string m_strHeading;
    bool m_bHeadingShown = false;
    int m_nFirstVisible = 0;
    TzLineHit m_click;
    tz::screen::ScreenPoint m_ptClick;
    QFont m_ownFont;
    std::vector<tz::screen::ScreenRow> m_rows;
};
