#include "TzView.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/textview/TzSView.h"

using tz::screen::ColorRef;
using tz::screen::ScreenRow;
using tz::screen::ScreenRun;

namespace {

constexpr unsigned kLButtonDblClk = 0x0203;

QColor ToColor(ColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Tells the view when its widget loses the focus.
class FocusWatch : public QObject {
public:
    FocusWatch(CTzView* view, QObject* parent) : QObject(parent), m_view(view) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A context menu taking the focus leaves the selection to its command.
        if (e->type() == QEvent::FocusOut && m_view &&
            static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
            m_view->OnKillFocus();
        return QObject::eventFilter(watched, e);
    }
    CTzView* m_view;
};

}  // namespace

TZ_IMPLEMENT_DYNCREATE(CTzView, CScrollViewEx)

TZ_BEGIN_MESSAGE_MAP(CTzView, CScrollViewEx)
    TZ_ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
    TZ_ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
    TZ_ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
    TZ_ON_MESSAGE(kLButtonDblClk, OnLButtonDblClk)
TZ_END_MESSAGE_MAP()

CTzView::CTzView() {
    m_ownFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_ownFont.setStyleHint(QFont::TypeWriter);
    m_ownFont.setPixelSize(12);
    m_ownFont.setWeight(QFont::Medium);
}

CTzView::~CTzView() {
    if (QWidget* w = GetWidget())
        for (auto* watch : w->findChildren<FocusWatch*>()) watch->m_view = nullptr;
}

QWidget* CTzView::CreateViewWidget(QWidget* parent) {
    QWidget* widget = CScrollViewEx::CreateViewWidget(parent);
    widget->installEventFilter(new FocusWatch(this, widget));
    return widget;
}

void CTzView::LogMsg(const std::string& text, int level) const {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

// ---- the view's own operations --------------------------------------------------

void CTzView::AddLine(const std::string& text) { m_lines.AddLine(text); }

int CTzView::ClearLines() {
    m_lines.ClearLines();
    m_nFirstVisible = 0;
    m_bHeadingShown = false;
    return 0;
}

void CTzView::SetHeading(const std::string& text) {
    m_strHeading = Trim(text);
    m_bHeadingShown = !m_strHeading.empty();
}

void CTzView::ShowActiveLink() { TzMessageBox(GetSelectedLinkText(), MB_OK, "Active Link name"); }

void CTzView::SelectLink(int n) {
    if (!m_lines.SelectLink(n)) LogMsg("VKE175 nSelLink invalid", 2);
}

// ---- font, sizes, drawing ----------------------------------------------------------

const QFont& CTzView::ViewFont() {
    auto* main = dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd());
    if (!main) return m_ownFont;
    if (!main->m_pFont2) {
        auto font = std::make_unique<QFont>(QStringLiteral("WinTzB System Font2"));
        font->setStyleHint(QFont::TypeWriter);
        font->setFixedPitch(true);
        font->setPixelSize(12);
        font->setWeight(QFont::Medium);
        main->m_pFont2 = std::move(font);
        main->m_nFont2 = 2;
        main->m_strFont2Name = "TzB Font2";
    }
    // Where the system has no fixed-pitch face of that name the cells need
    // one: the view's own takes its place.
    if (!QFontInfo(*main->m_pFont2).fixedPitch()) return m_ownFont;
    return *main->m_pFont2;
}

void CTzView::MeasureFont() {
    const QFontMetrics metrics(ViewFont());
    const int width = metrics.horizontalAdvance(QLatin1Char('M'));
    const int height = metrics.height() + metrics.leading();
    if (width <= 0 || height <= 0) {
        LogMsg("VKE102 GetTextMetrics = zero.", 2);
        return;
    }
    m_lines.SetCellSize(width, height);
}

void CTzView::OnInitialUpdate() {
    SetScrollSizes(MM_TEXT, {100, 100});
    MeasureFont();
    CScrollViewEx::OnInitialUpdate();
}

void CTzView::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    QWidget* viewport = GetViewport();
    const TzLineSizes sizes = m_lines.Sizes(viewport ? viewport->height() : 0);
    SetScrollSizes(MM_TEXT, sizes.total, sizes.page, sizes.line);
    CScrollViewEx::OnUpdate(sender, hint, hintObject);
    Redraw();
}

void CTzView::Redraw() {
    if (QWidget* viewport = GetViewport()) viewport->update();
}

intptr_t CTzView::OnEraseBkgnd(TzWParam dcParam, TzLParam) {
    auto* dc = reinterpret_cast<CDC*>(dcParam);
    if (!dc || !dc->painter) return 0;
    dc->painter->fillRect(QRect(dc->clip.left, dc->clip.top, dc->clip.Width(), dc->clip.Height()),
                          ToColor(TzLinkLines::Colors().back));
    return 1;
}

// The clip box widened by a cell left and right and two lines up and down;
// each row is painted run by run, a background fill and its cells.
void CTzView::OnDraw(CDC* dc) {
    QPainter* p = dc->painter;
    if (!p) return;
    p->setFont(ViewFont());
    const int cw = m_lines.CharWidth(), lh = m_lines.LineHeight();
    const int scrollY = dc->printing ? 0 : GetScrollPosition().y;
    const int top = dc->clip.top - 2 * lh + scrollY;
    const int height = dc->clip.Height() + 4 * lh;
    const int first = std::max(0, top / lh);
    const int count = std::min(std::max(1, height / lh), m_lines.LineCount() - first);
    const int ascent = QFontMetrics(p->font()).ascent();
    ScreenRow row;
    for (int line = first; line < first + count; ++line) {
        m_lines.BuildRow(line, row);
        const int y = line * lh - scrollY;
        for (const ScreenRun& run : row.runs) {
            const int x = run.column * cw;
            p->fillRect(QRect(x, y, run.length * cw, lh), ToColor(run.back));
            p->setPen(ToColor(run.text));
            // Cell by cell: the glyphs stay on the grid whatever the font's
            // fractional advance.
            const QString text = TzDecodeForFont(row.cells.data() + run.column, run.length, OEM_CHARSET);
            for (int i = 0; i < text.size(); ++i) p->drawText(QPoint(x + i * cw, y + ascent), QString(text[i]));
        }
    }
}

// ---- clicks and keys --------------------------------------------------------------------

bool CTzView::HitTest(int x, int y) {
    const TzPoint scroll = GetScrollPosition();
    const bool hit = m_lines.HitTest(x, y, {scroll.x, scroll.y}, m_click);
    m_nFirstVisible = m_click.firstVisibleLine;
    return hit;
}

bool CTzView::SelectLinkAt(int index, int line) {
    const int n = m_lines.FindLinkAt(index, line);
    if (n < 0) return false;
    SelectLink(n);
    return true;
}

intptr_t CTzView::OnLButtonDown(TzWParam, TzLParam point) {
    m_bHeadingShown = false;
    const TzPoint p = TzPointFromParam(point);
    m_ptClick = {p.x, p.y};
    const TzPoint scroll = GetScrollPosition();
    bool hitText = false;
    const int n = m_lines.Click(p.x, p.y, {scroll.x, scroll.y}, m_click, hitText);
    m_nFirstVisible = m_click.firstVisibleLine;
    if (n >= 0) SelectLink(n);
    Redraw();
    if (QWidget* w = GetWidget()) w->setFocus(Qt::MouseFocusReason);
    return 0;
}

intptr_t CTzView::OnLButtonDblClk(TzWParam, TzLParam point) {
    const TzPoint p = TzPointFromParam(point);
    if (HitTest(p.x, p.y)) {
        const TzPoint scroll = GetScrollPosition();
        bool hitText = false;
        const int n = m_lines.Click(p.x, p.y, {scroll.x, scroll.y}, m_click, hitText);
        if (n >= 0) {
            SelectLink(n);
            Redraw();
            ShowActiveLink();
            return 0;
        }
    }
    OnNoLinkDoubleClick();
    return 0;
}

void CTzView::OnKillFocus() {
    m_lines.ClearLinks();
    Redraw();
}

intptr_t CTzView::OnKeyDown(TzWParam key, TzLParam) {
    using namespace tz::screen;
    uint32_t request = kScrollNone;
    switch (unsigned(key)) {
        case VK_PRIOR: request = kScrollPageUp; break;
        case VK_NEXT: request = kScrollPageDown; break;
        case VK_END: request = kScrollBottom; break;
        case VK_HOME: request = kScrollTop; break;
        case VK_UP: request = kScrollLineUp; break;
        case VK_DOWN: request = kScrollLineDown; break;
        default: return 0;
    }
    OnScroll(VerticalScroll(request), 0, true);
    return 0;
}
