// The base text view: the class, the screen buffer, drawing and sizing.
#include "tz/ui/textview/TzSView.h"

#include <QAbstractScrollArea>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

#include "tz/core/TzUser.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/nodeview/TzNDoc.h"

using tz::screen::ColorRef;
using tz::screen::ScreenColors;

namespace {

constexpr char16_t kCp437High[128] = {
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0'};

constexpr char16_t kCp437Low[32] = {
    u' ', u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',
    u'►', u'◄', u'↕', u'‼', u'¶', u'§', u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼'};

QColor ToColor(ColorRef c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

QString TzDecodeForFont(const char* bytes, int length, int charSet) {
    QString out(length, QChar(u' '));
    QChar* d = out.data();
    const bool oem = charSet == OEM_CHARSET;
    for (int i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80) d[i] = oem ? QChar(kCp437High[b - 0x80]) : QChar(b);
        else if (b < 0x20) d[i] = oem ? QChar(kCp437Low[b]) : QChar(char16_t(0x2400 + b));
        else if (b == 0x7F && oem) d[i] = QChar(u'⌂');
        else d[i] = QChar(b);
    }
    return out;
}

TZ_IMPLEMENT_DYNCREATE(CTzSView, CScrollViewEx)

CTzSView::CTzSView() {
    m_viewFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_viewFont.setStyleHint(QFont::TypeWriter);
    m_viewFont.setStyleStrategy(QFont::NoAntialias);
    m_viewFont.setHintingPreference(QFont::PreferFullHinting);
    m_strFontName = m_viewFont.family().toStdString();
    m_screen.onLog = [this](int level, const std::string& text) { LogMsg(text, level); };
    m_screen.onLinkText = [this](const std::string& text) {
        if (m_pNDoc) m_pNDoc->SetExtraText(text);
    };
}

CTzSView::~CTzSView() = default;

void CTzSView::LogMsg(const std::string& text, int level) {
    if (m_pApp) m_pApp->LogMsg(text, level);
}

// ---- the ten own operations -------------------------------------------------

bool CTzSView::IsReadOnly() {
    CTzSDoc* sdoc = GetSDoc();
    return !sdoc || IsCompoundNode() || sdoc->IsReadOnly();
}

intptr_t CTzSView::OnNetMessage(TzWParam, CTzNetMsg* msg) {
    if (msg) {
        m_strMsg = "VSS273 TzNDoc " + std::to_string(msg->m_nType) + " [" + std::to_string(msg->m_List1.size()) +
                   "] '" + msg->m_strText + "'";
        LogMsg(m_strMsg, 45);
        if (CTzSDoc* sdoc = GetSDoc()) sdoc->ProcessNetMessage(msg);
        delete msg;
    }
    return 0;
}

CTzSDoc* CTzSView::GetSDoc() {
    CTzNDoc* ndoc = GetNDoc();
    return ndoc ? ndoc->GetSDoc() : nullptr;
}

CTzNDoc* CTzSView::GetNDoc() { return dynamic_cast<CTzNDoc*>(GetDocument()); }

CTzLStr* CTzSView::GetActiveBuffer() { return m_screen.GetActiveBuffer(); }

bool CTzSView::IsCompoundNode() { return m_strNodeName == "*" || m_strNodeName == "&"; }

int CTzSView::ResetSelection() {
    m_screen.ResetSelection();
    return 0;
}

// ---- initial update, update, scrolling ---------------------------------------

void CTzSView::OnInitialUpdate() {
    SetScrollSizes(MM_TEXT, {100, 100});
    if (auto* bdoc = dynamic_cast<CTzBDoc*>(GetDocument()); bdoc && bdoc->GetDocKind() == 1) {
        m_pNDoc = dynamic_cast<CTzNDoc*>(bdoc);
        m_pSDoc = m_pNDoc ? m_pNDoc->GetSDoc() : nullptr;
    }
    m_nDerived2 = 0;
    const uint32_t opt = m_pUser ? m_pUser->GetNDocOpt() : 0;
    m_bReverseColors = static_cast<int>(opt & 2);
    m_nUserOpt4 = static_cast<int>(opt & 4);
    m_screen.SetBufferFlags(0, opt);
    m_screen.SetReverseColors(m_bReverseColors != 0);
    LoadViewFont();
    MeasureFont();
    const int cw = m_screen.CharWidth(), lh = m_screen.LineHeight();
    SetScrollSizes(MM_TEXT, {80 * cw, 24 * lh}, {20 * cw, 24 * lh}, {4 * cw, lh});
    CScrollViewEx::OnInitialUpdate();
}

void CTzSView::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    if (!GetSDoc()) return;
    UpdateSizes();
    InvalidateSelectedLink();
    CScrollViewEx::OnUpdate(sender, hint, hintObject);
}

bool CTzSView::OnScrollBy(TzScreenSize size, bool doScroll) {
    const bool moved = CScrollViewEx::OnScrollBy(size, doScroll);
    UpdateTopLine();
    return moved;
}

void CTzSView::MeasureFont() {
    const QFontMetrics fm(m_viewFont);
    m_screen.SetCellSize(fm.horizontalAdvance(QLatin1Char('M')), fm.height() + fm.leading());
}

void CTzSView::OnPrepareDC(CDC* dc) {
    CScrollViewEx::OnPrepareDC(dc);
    m_bPrinting = dc->printing;
    if (dc->painter) dc->painter->setFont(m_viewFont);
    MeasureFont();
    if (!dc->printing) InvalidateSelectedLink();
}

intptr_t CTzSView::OnEraseBkgnd(TzWParam dcParam, TzLParam) {
    if (!m_screen.ReverseColors()) return 0;
    auto* dc = reinterpret_cast<CDC*>(dcParam);
    if (!dc || !dc->painter) return 0;
    dc->painter->fillRect(QRect(dc->clip.left, dc->clip.top, dc->clip.Width(), dc->clip.Height()),
                          ToColor(m_screen.Colors().back));
    return 1;
}

// Rows are painted a run at a time: one background fill where the run's
// background differs from the view's, then its characters cell by cell, so
// that they stay on the grid whatever the font's own advance.
void CTzSView::OnDraw(CDC* dc) {
    if (!GetActiveBuffer()) {
        LogMsg("VSX105 OnDraw no Active screen buffer.", 1);
        return;
    }
    QPainter* p = dc->painter;
    if (!p || (dc->clip.Width() <= 0 && dc->clip.Height() <= 0)) return;
    const int cw = m_screen.CharWidth(), lh = m_screen.LineHeight();
    m_screen.PaintRows(dc->clip.top, dc->clip.Height(), m_rows);
    const QFontMetrics fm(p->font());
    const int ascent = fm.ascent();
    const ColorRef back = m_screen.Colors().back;
    const int topLine = m_screen.TopLine();
    for (const tz::screen::ScreenRow& row : m_rows) {
        const int y = (row.line - topLine) * lh;
        for (const tz::screen::ScreenRun& run : row.runs) {
            if (run.length <= 0) continue;
            const int x = run.column * cw;
            if (run.back != back) p->fillRect(QRect(x, y, run.length * cw, lh), ToColor(run.back));
            p->setPen(ToColor(run.text));
            const QString text = TzDecodeForFont(row.cells.data() + run.column, run.length, m_nCharSet);
            for (int i = 0; i < text.size(); ++i) {
                if (text[i] != QChar(u' ')) p->drawText(QPoint(x + i * cw, y + ascent), QString(text[i]));
            }
        }
    }
}

// ---- sizes -----------------------------------------------------------------

int CTzSView::GetPageLines() { return m_screen.GetPageLines(m_scroll); }

void CTzSView::ScrollToTopLine() {
    const int y = m_screen.TopLine() * m_screen.LineHeight();
    ScrollToPosition({0, y});
}

void CTzSView::UpdateTopLine() {
    m_screen.UpdateTopLine(m_scroll);
    if (m_pNDoc) m_pNDoc->SetTopLine(m_screen.TopLine());
}

tz::screen::CellRect CTzSView::GetVisibleRange() {
    UpdateTopLine();
    return m_screen.GetVisibleRange(m_scroll);
}

void CTzSView::SetViewSizes(int columns, int lines) {
    tz::screen::ScrollState sizes = m_scroll;
    m_screen.SetViewSizes(columns, lines, sizes);
    SetScrollSizes(MM_TEXT, sizes.GetTotalSize(), sizes.GetPageSize(), sizes.GetLineSize());
}

void CTzSView::UpdateSizes() {
    const TzScreenSize text = m_screen.UpdateSizes();  // (widest, lines)
    if (!m_screen.TestBufferFlag(tz::screen::kBufNoFitHeight)) AdjustHeight(text.cx, text.cy);
    SetViewSizes(text.cx, text.cy);
    ScrollToTopLine();
}

void CTzSView::AdjustHeight(int columns, int lines) {
    CFrameWnd* frame = GetParentFrame();
    auto* sub = frame ? dynamic_cast<QMdiSubWindow*>(frame->GetWidget()) : nullptr;
    QWidget* viewWidget = GetWidget();
    if (!sub || !viewWidget) return;
    tz::screen::FrameGeometry g;
    g.state = frame->IsIconic() ? tz::screen::FrameState::Minimized
              : frame->IsZoomed() ? tz::screen::FrameState::Maximized
                                  : tz::screen::FrameState::Normal;
    QMdiArea* area = sub->mdiArea();
    g.availableHeight = area ? area->viewport()->height() : sub->height();
    g.frameTop = sub->y();
    g.nonClientHeight = sub->height() - viewWidget->height();
    g.client = {viewWidget->width(), viewWidget->height()};
    g.barSizes = GetScrollBarSizes();
    g.minFrameHeight = kTzMinChildHeight;
    const tz::screen::HeightAdjustment a = m_screen.AdjustHeight(g, columns, lines);
    if (!a.change) return;
    WINDOWPLACEMENT wp;
    if (!frame->GetWindowPlacement(&wp)) {
        LogMsg("VSG262 AdjustHeight SetWindowPlacement failed", 2);
        return;
    }
    wp.rcNormalPosition.bottom = a.frameBottom;
    if (!frame->SetWindowPlacement(&wp)) LogMsg("VSG262 AdjustHeight SetWindowPlacement failed", 2);
    GetPageLines();
}

void CTzSView::ClearScreen() {
    m_screen.ClearScreen();
    ScrollToPosition({0, 0});
    ResetSelection();
}

void CTzSView::RestoreScreenBuffer() {
    ScrollToPosition({0, 0});
    m_screen.RestoreScreenBuffer();
}
