// A scrolling view of rows of equal height (CRowView): one row per item, a
// current row, keys and mouse that move the selection, redrawing of single
// rows (scrolled into view first) and printing in pages of whole rows. It
// knows nothing of the items: a derived view measures a row, draws one,
// counts the rows, names the current row and moves the selection.
//
// Coordinates are logical pixels of the whole list (row r spans RowTop(r)
// to RowTop(r + 1)); the widget shows them shifted by its scroll position.
#pragma once

#include "tz/ui/textview/ScrollViewEx.h"

class QFont;
class QPrinter;

class CRowView : public CView {
    TZ_DECLARE_DYNAMIC(CRowView)

public:
    CRowView();
    ~CRowView() override;

    // ---- the operations of the row view, in this order ----------------------
    // Scrolls the row into view and redraws it (and the row that was current
    // before, when the current row changed).
    virtual void RepaintRow(int row);
    virtual void MeasureRow(CDC* dc, int& width, int& height) = 0;
    virtual int CurrentRow() = 0;
    virtual int RowTotal() = 0;
    virtual void PaintRow(CDC* dc, int row, int y, bool isCurrent) = 0;
    virtual void StepSelection(bool toNext) = 0;
    virtual void SelectRow(int row) = 0;
    virtual void ComputeRowMetrics(CDC* dc);
    virtual void ResizeScrollArea();
    virtual TzRect RowRectOnDevice(CDC* dc, int row);
    virtual int RowTop(int row) { return row * m_nRowHeight; }
    virtual void RowsInRect(const TzRect& rect, int& first, int& last, bool includePartial);
    // The last row whose top still fits a signed 32-bit coordinate.
    virtual int MaxRowIndex() { return m_nRowHeight > 0 ? 2147483647 / m_nRowHeight - 1 : 0; }

    void OnInitialUpdate() override;
    // Draws the rows of the clip box.
    virtual void OnDraw(CDC* dc);
    // Sets the font and renews the row metrics.
    virtual void OnPrepareDC(CDC* dc);
    virtual void OnKeyDown(unsigned key);
    virtual void OnLButtonDown(TzPoint clientPoint);
    virtual void OnLButtonDblClk(TzPoint clientPoint);
    virtual void OnSize();

    // Prints every row (or the printer's page range) in pages of whole rows;
    // the number of pages printed.
    int PrintPages(QPrinter& printer);
    void OnFilePrint();

    int GetRowWidth() const { return m_nRowWidth; }
    int GetRowHeight() const { return m_nRowHeight; }
    int GetRowsPerPage() const { return m_nRowsPerPage; }
    int GetPageCount() const { return m_nLastPage; }
    // The scroll position (logical pixels).
    TzPoint GetScrollPosition() const;
    void ScrollToPosition(TzPoint position);
    // The client area's height in pixels.
    int GetClientHeight() const;
    // The font rows are drawn with on the screen: the main frame's current
    // view font, else the widget's own.
    QFont ViewFont() const;

    TZ_DECLARE_MESSAGE_MAP()

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
    // Invalidates a row's band of the window.
    void InvalidateRow(int row);

    int m_nRowWidth = 0;
    int m_nRowHeight = 0;
    int m_nPrevSelectedRow = 0;
    int m_nPrevRowCount = 0;
    int m_nRowsPerPage = 0;
    int m_nLastPage = 0;

private:
    friend class TzRowArea;
    // Metrics from the screen font (a context without painter).
    void MeasureScreen();
    void SetScrollSizes(int totalWidth, int totalHeight, int pageWidth, int pageHeight, int lineWidth, int lineHeight);
};
