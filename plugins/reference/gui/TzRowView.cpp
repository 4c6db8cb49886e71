#include "TzRowView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>

#include "tz/kb/TzApp.h"
#include "tz/ui/frame/TzMFrameWnd.h"

// The view's widget: it paints the rows through the view and hands the
// view its keys, clicks and size changes.
class TzRowArea : public QAbstractScrollArea {
public:
    TzRowArea(CRowView* owner, QWidget* parent) : QAbstractScrollArea(parent), m_owner(owner) {
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAutoFillBackground(true);
        viewport()->setBackgroundRole(QPalette::Base);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(viewport());
        painter.setFont(m_owner->ViewFont());
        const TzPoint pos = m_owner->GetScrollPosition();
        painter.translate(-pos.x, -pos.y);
        CDC dc;
        dc.painter = &painter;
        dc.viewportOrg = {-pos.x, -pos.y};
        const QRect r = event->rect().translated(pos.x, pos.y);
        dc.clip = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        m_owner->OnPrepareDC(&dc);
        m_owner->OnDraw(&dc);
    }
    void keyPressEvent(QKeyEvent* event) override {
        unsigned key = 0;
        switch (event->key()) {
            case Qt::Key_PageUp: key = VK_PRIOR; break;
            case Qt::Key_PageDown: key = VK_NEXT; break;
            case Qt::Key_End: key = VK_END; break;
            case Qt::Key_Home: key = VK_HOME; break;
            case Qt::Key_Up: key = VK_UP; break;
            case Qt::Key_Down: key = VK_DOWN; break;
            default: QAbstractScrollArea::keyPressEvent(event); return;
        }
        m_owner->OnKeyDown(key);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_owner->OnLButtonDown({int(event->position().x()), int(event->position().y())});
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_owner->OnLButtonDblClk({int(event->position().x()), int(event->position().y())});
    }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        m_owner->OnSize();
    }
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    CRowView* m_owner;
};

TZ_IMPLEMENT_DYNAMIC(CRowView, CView)

TZ_BEGIN_MESSAGE_MAP(CRowView, CView)
    TZ_ON_COMMAND(57607, OnFilePrint)
TZ_END_MESSAGE_MAP()

CRowView::CRowView() = default;
CRowView::~CRowView() = default;

QWidget* CRowView::CreateViewWidget(QWidget* parent) { return new TzRowArea(this, parent); }

QFont CRowView::ViewFont() const {
    if (auto* main = dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd()))
        if (main->m_pFont2) return *main->m_pFont2;
    TzLog("VLE103 Select current font invalid.", 2);
    QWidget* widget = GetWidget();
    return widget ? widget->font() : QApplication::font();
}

void CRowView::MeasureScreen() {
    CDC dc;
    ComputeRowMetrics(&dc);
}

void CRowView::OnInitialUpdate() {
    m_nPrevRowCount = RowTotal();
    m_nPrevSelectedRow = CurrentRow();
    ResizeScrollArea();
}

void CRowView::ComputeRowMetrics(CDC* dc) {
    MeasureRow(dc, m_nRowWidth, m_nRowHeight);
    if (m_nRowHeight <= 0) m_nRowHeight = 1;
}

void CRowView::OnPrepareDC(CDC* dc) {
    if (dc->painter && !dc->IsPrinting()) dc->painter->setFont(ViewFont());
    ComputeRowMetrics(dc);
}

TzPoint CRowView::GetScrollPosition() const {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget());
    if (!area) return {};
    return {area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()};
}

void CRowView::ScrollToPosition(TzPoint position) {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget());
    if (!area) return;
    area->horizontalScrollBar()->setValue(position.x);
    area->verticalScrollBar()->setValue(position.y);
}

int CRowView::GetClientHeight() const {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget());
    return area ? area->viewport()->height() : 0;
}

void CRowView::SetScrollSizes(int totalWidth, int totalHeight, int pageWidth, int pageHeight, int lineWidth,
                              int lineHeight) {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget());
    if (!area) return;
    const QSize client = area->viewport()->size();
    QScrollBar* h = area->horizontalScrollBar();
    QScrollBar* v = area->verticalScrollBar();
    h->setRange(0, std::max(0, totalWidth - client.width()));
    h->setPageStep(std::max(1, pageWidth));
    h->setSingleStep(std::max(1, lineWidth));
    v->setRange(0, std::max(0, totalHeight - client.height()));
    v->setPageStep(std::max(1, pageHeight));
    v->setSingleStep(std::max(1, lineHeight));
}

void CRowView::ResizeScrollArea() {
    MeasureScreen();
    const int rows = std::min(RowTotal(), MaxRowIndex());
    const int clientHeight = GetClientHeight();
    const int page = std::max(m_nRowHeight, (clientHeight / m_nRowHeight - 1) * m_nRowHeight);
    SetScrollSizes(m_nRowWidth, m_nRowHeight * rows, m_nRowWidth / 5, page, m_nRowWidth / 20, m_nRowHeight);
}

TzRect CRowView::RowRectOnDevice(CDC*, int row) {
    const TzPoint pos = GetScrollPosition();
    QWidget* widget = GetWidget();
    const int right = widget ? widget->width() : 0;
    return {0, RowTop(row) - pos.y, right, RowTop(row + 1) - pos.y};
}

void CRowView::RowsInRect(const TzRect& rect, int& first, int& last, bool includePartial) {
    const int a = includePartial ? 0 : m_nRowHeight - 1;
    first = (rect.top + a) / m_nRowHeight;
    last = std::min((rect.bottom - a) / m_nRowHeight, RowTotal() - 1);
}

void CRowView::InvalidateRow(int row) {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget());
    if (!area) return;
    const TzRect r = RowRectOnDevice(nullptr, row);
    area->viewport()->update(QRect(r.left, r.top, area->viewport()->width(), r.Height()));
}

void CRowView::RepaintRow(int row) {
    if (RowTotal() != m_nPrevRowCount) {
        ResizeScrollArea();
        m_nPrevRowCount = RowTotal();
    }
    MeasureScreen();
    const TzPoint pos = GetScrollPosition();
    const int clientHeight = GetClientHeight();
    int first = 0, last = 0;
    RowsInRect({0, pos.y, 0, pos.y + clientHeight}, first, last, false);
    if (row < first)
        ScrollToPosition({pos.x, RowTop(row)});
    else if (row > last)
        ScrollToPosition({pos.x, std::max(0, RowTop(row + 1) - clientHeight)});
    InvalidateRow(row);
    if (CurrentRow() != m_nPrevSelectedRow) {
        InvalidateRow(m_nPrevSelectedRow);
        m_nPrevSelectedRow = CurrentRow();
    }
}

void CRowView::OnDraw(CDC* dc) {
    if (RowTotal() == 0) return;
    int first = 0, last = 0;
    RowsInRect(dc->clip, first, last, true);
    const int current = CurrentRow();
    for (int row = std::max(first, 0); row <= last; ++row) {
        const int y = row * m_nRowHeight;
        if (row > MaxRowIndex()) {
            if (dc->painter)
                dc->painter->drawText(0, y + QFontMetrics(dc->painter->font()).ascent(),
                                      "WARNING: Limit exceeded. Cannot display/print one or more rows.");
            break;
        }
        PaintRow(dc, row, y, row == current);
    }
}

void CRowView::OnKeyDown(unsigned key) {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetWidget());
    switch (key) {
        case VK_PRIOR:
            if (area) area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case VK_NEXT:
            if (area) area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case VK_END:
            SelectRow(RowTotal() - 1);
            break;
        case VK_HOME:
            SelectRow(0);
            break;
        case VK_UP:
            StepSelection(false);
            break;
        case VK_DOWN:
            StepSelection(true);
            break;
        default:
            break;
    }
}

void CRowView::OnLButtonDown(TzPoint clientPoint) {
    MeasureScreen();
    const TzPoint pos = GetScrollPosition();
    const int y = clientPoint.y + pos.y;
    int first = 0, last = 0;
    RowsInRect({0, y, 1, y + 1}, first, last, true);
    if (first <= RowTotal() - 1) SelectRow(first);
}

void CRowView::OnLButtonDblClk(TzPoint) {}

void CRowView::OnSize() { ResizeScrollArea(); }

int CRowView::PrintPages(QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    CDC dc;
    dc.painter = &painter;
    dc.printing = true;
    // The printer's own default font.
    ComputeRowMetrics(&dc);
    const QRect page = painter.viewport();
    m_nRowsPerPage = std::max(1, page.height() / m_nRowHeight);
    const int rows = std::min(MaxRowIndex() + 1, RowTotal());
    m_nLastPage = (rows + m_nRowsPerPage - 1) / m_nRowsPerPage;
    int from = 1, to = m_nLastPage;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(printer.fromPage(), 1);
        to = std::min(printer.toPage() > 0 ? printer.toPage() : to, to);
    }
    int printed = 0;
    for (int n = from; n <= to; ++n) {
        if (printed > 0) printer.newPage();
        const int y0 = (n - 1) * m_nRowsPerPage * m_nRowHeight;
        const int height = m_nRowsPerPage * m_nRowHeight;
        painter.save();
        painter.translate(0, -y0);
        painter.setClipRect(QRect(0, y0, page.width(), height));
        dc.viewportOrg = {0, -y0};
        dc.clip = {0, y0, page.width(), y0 + height - 1};
        OnDraw(&dc);
        painter.restore();
        ++printed;
    }
    painter.end();
    MeasureScreen();
    return printed;
}

void CRowView::OnFilePrint() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, GetWidget());
    if (dialog.exec() != QDialog::Accepted) return;
    PrintPages(printer);
}
