// The base text view's fonts and printing: the view font from the profile,
// the font commands (OEM, small, medium, large, chosen in the font dialog,
// switched in a cycle), and printing of the screen buffer page by page with
// a header (title, date and time) and the page number below.
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <ctime>
#include <string>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/Clock.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/textview/TzSView.h"

namespace tzsprint {
constexpr const char* kSection = "Font";
constexpr int kFaceItalic = 1, kFaceUnderline = 2, kFaceStrikeOut = 4;

// One of the view's own fonts: height, width and weight with its face and name.
struct BuiltInFont {
    int height, width, weight;
    const char* face;
    const char* name;
    int index;
};
constexpr BuiltInFont kSmall{10, 7, 700, "WinTzB System Font1", "TzFont1", 1};
constexpr BuiltInFont kMedium{16, 11, 700, "WinTzB System Font2", "TzFont2", 2};
constexpr BuiltInFont kLarge{24, 16, 700, "WinTzB System Font3", "TzFont3", 3};
// The cycle's own fonts at positions 3, 4 and 5.
constexpr BuiltInFont kCycle[] = {{9, 7, 400, "WinTzB System Font1", "TzFont1", 1},
                                  {12, 8, 500, "WinTzB System Font2", "TzFont2", 2},
                                  {15, 10, 700, "WinTzB System Font3", "TzFont3", 3}};

TzFontDesc Describe(const BuiltInFont& f) {
    TzFontDesc d;
    d.face = f.face;
    d.height = f.height;
    d.width = f.width;
    d.weight = f.weight;
    d.charSet = OEM_CHARSET;
    return d;
}

QFont StockFixedFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// Qt's weights run from 100 to 900 like the profile's; 0 means normal.
QFont::Weight ToQtWeight(int weight) {
    return static_cast<QFont::Weight>(std::clamp(weight <= 0 ? 400 : weight, 100, 900));
}
}  // namespace tzsprint

TzPrintLayout TzComputePrintLayout(int pageHeight, int lineHeight, int displayLines) {
    TzPrintLayout layout;
    if (lineHeight <= 0) lineHeight = 1;
    // A page too small for the header and footer still prints one line.
    layout.linesPerPage = std::max(pageHeight / lineHeight - 4, 1);
    layout.headerOffset = 0;
    layout.footerOffset = (layout.linesPerPage + 3) * lineHeight;
    layout.bodyHeight = layout.linesPerPage * lineHeight;
    layout.pages = displayLines / layout.linesPerPage + (displayLines % layout.linesPerPage ? 1 : 0);
    layout.pages = std::max(layout.pages, 1);
    return layout;
}

int TzPrintTopLine(int page, int bodyHeight, int lineHeight) {
    return lineHeight <= 0 ? 0 : (page - 1) * bodyHeight / lineHeight;
}

QFont TzMakeViewFont(const TzFontDesc& desc) {
    QFont font(QString::fromStdString(desc.face));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (desc.height > 0) font.setPixelSize(desc.height);
    font.setWeight(tzsprint::ToQtWeight(desc.weight));
    font.setItalic(desc.italic);
    font.setUnderline(desc.underline);
    font.setStrikeOut(desc.strikeOut);
    // A face the system lacks falls back to a monospace one. Whether the
    // face found is monospace is measured: fontconfig marks some monospace
    // faces (with wider symbols) as not fixed pitch.
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(QLatin1Char('i')) != metrics.horizontalAdvance(QLatin1Char('M'))) {
        QFont fixed = tzsprint::StockFixedFont();
        if (desc.height > 0) fixed.setPixelSize(desc.height);
        fixed.setWeight(font.weight());
        fixed.setItalic(desc.italic);
        fixed.setUnderline(desc.underline);
        fixed.setStrikeOut(desc.strikeOut);
        return fixed;
    }
    return font;
}

int CTzSView::s_nFontCycle = 3;

// ---- the view font ---------------------------------------------------------------------

void CTzSView::SetFont(const QFont& font, const std::string& name, int index, int charSet) {
    m_viewFont = font;
    m_viewFont.setStyleStrategy(QFont::NoAntialias);
    m_strFontName = name;
    m_nFontIndex = index;
    m_nCharSet = charSet;
}

TzFontDesc CTzSView::ViewFontDesc() const {
    const QFontInfo info(m_viewFont);
    const QFontMetrics metrics(m_viewFont);
    TzFontDesc d;
    d.face = m_nFontIndex == 0 && m_strFontName != "OEM Font" ? m_strFontName : info.family().toStdString();
    d.height = info.pixelSize();
    d.width = metrics.averageCharWidth();
    d.weight = info.weight();
    d.charSet = m_nCharSet;
    d.italic = info.italic();
    d.underline = m_viewFont.underline();
    d.strikeOut = m_viewFont.strikeOut();
    return d;
}

bool CTzSView::ReadFontProfile(TzFontDesc& desc) {
    using namespace tzsprint;
    if (!m_pApp) return false;
    desc.face = m_pApp->GetProfileString(kSection, "FaceName", "");
    desc.height = m_pApp->GetProfileInt(kSection, "Height", desc.height);
    desc.width = m_pApp->GetProfileInt(kSection, "Width", desc.width);
    desc.weight = m_pApp->GetProfileInt(kSection, "Weight", desc.weight);
    desc.charSet = m_pApp->GetProfileInt(kSection, "CharSet", desc.charSet);
    const int faceDefault = (desc.italic ? kFaceItalic : 0) | (desc.underline ? kFaceUnderline : 0) |
                            (desc.strikeOut ? kFaceStrikeOut : 0);
    const int face = m_pApp->GetProfileInt(kSection, "Face", faceDefault);
    desc.italic = (face & kFaceItalic) != 0;
    desc.underline = (face & kFaceUnderline) != 0;
    desc.strikeOut = (face & kFaceStrikeOut) != 0;
    return !desc.face.empty();
}

bool CTzSView::SaveViewFont() {
    using namespace tzsprint;
    if (!m_pApp) return false;
    const TzFontDesc d = ViewFontDesc();
    const int face = (d.italic ? kFaceItalic : 0) | (d.underline ? kFaceUnderline : 0) | (d.strikeOut ? kFaceStrikeOut : 0);
    bool ok = m_pApp->WriteProfileString(kSection, "FaceName", d.face);
    ok = m_pApp->WriteProfileInt(kSection, "Height", d.height) && ok;
    ok = m_pApp->WriteProfileInt(kSection, "Width", d.width) && ok;
    ok = m_pApp->WriteProfileInt(kSection, "Weight", d.weight) && ok;
    ok = m_pApp->WriteProfileInt(kSection, "CharSet", d.charSet) && ok;
    ok = m_pApp->WriteProfileInt(kSection, "Face", face) && ok;
    return ok;
}

void CTzSView::LoadViewFont() {
    // Keys other than the face that the profile lacks take the OEM font's values.
    UseOemFont();
    TzFontDesc desc = ViewFontDesc();
    desc.italic = desc.underline = desc.strikeOut = false;
    if (!ReadFontProfile(desc)) return;
    SetFont(TzMakeViewFont(desc), desc.face, 0, desc.charSet);
    ApplyViewFont();
}

void CTzSView::UseOemFont() {
    SetFont(tzsprint::StockFixedFont(), "OEM Font", 0, OEM_CHARSET);
    MeasureFont();
}

void CTzSView::ApplyViewFont() {
    MeasureFont();
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
    else if (QWidget* vp = GetViewport()) vp->update();
}

// ---- font commands -------------------------------------------------------------------

void CTzSView::OnOemFont() {
    UseOemFont();
    ApplyViewFont();
    SaveViewFont();
}

void CTzSView::OnSmallFont() {
    SetFont(TzMakeViewFont(tzsprint::Describe(tzsprint::kSmall)), tzsprint::kSmall.name, 1, OEM_CHARSET);
    ApplyViewFont();
    SaveViewFont();
}

void CTzSView::OnMediumFont() {
    SetFont(TzMakeViewFont(tzsprint::Describe(tzsprint::kMedium)), tzsprint::kMedium.name, 2, OEM_CHARSET);
    ApplyViewFont();
    SaveViewFont();
}

void CTzSView::OnLargeFont() {
    SetFont(TzMakeViewFont(tzsprint::Describe(tzsprint::kLarge)), tzsprint::kLarge.name, 3, OEM_CHARSET);
    ApplyViewFont();
    SaveViewFont();
}

void CTzSView::OnSelectFont() {
    QFont start = m_viewFont;
    start.setFamily(QString::fromStdString(m_strFontName));
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, GetViewport(), QStringLiteral("Font"),
                                              QFontDialog::MonospacedFonts | QFontDialog::ScalableFonts |
                                                  QFontDialog::NonScalableFonts);
    if (!ok) return;
    SetFont(chosen, chosen.family().toStdString(), 0, m_nCharSet == OEM_CHARSET ? ANSI_CHARSET : m_nCharSet);
    ApplyViewFont();
    SaveViewFont();
}

void CTzSView::SetSwitchFont(int position) {
    switch (position) {
    case 0:
        SetFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont), "SystemFont", 0, ANSI_CHARSET);
        break;
    case 1:
        SetFont(tzsprint::StockFixedFont(), "AnsiFont", 0, ANSI_CHARSET);
        break;
    case 2:
        SetFont(tzsprint::StockFixedFont(), "TerminalFont", 0, OEM_CHARSET);
        break;
    default: {
        const tzsprint::BuiltInFont& f = tzsprint::kCycle[position - 3];
        SetFont(TzMakeViewFont(tzsprint::Describe(f)), f.name, f.index, OEM_CHARSET);
        break;
    }
    }
}

void CTzSView::OnSwitchFonts() {
    const int position = std::clamp(s_nFontCycle, 0, 5);
    SetSwitchFont(position);
    s_nFontCycle = (position + 1) % 6;
    ApplyViewFont();
    SaveViewFont();
}

// ---- printing ---------------------------------------------------------------------------

std::string CTzSView::PrintHeader() {
    if (!m_strPrintTitle.empty()) return m_strPrintTitle;
    CTzSDoc* sdoc = GetSDoc();
    const CTzNode* node = sdoc ? sdoc->GetCNode() : nullptr;
    if (!node) return {};
    return node->GetTitle().empty() ? node->GetNodeName() : node->GetTitle();
}

bool CTzSView::OnPreparePrinting() { return true; }

void CTzSView::CreatePrintFont(int pageWidth, int pageHeight) {
    const QScreen* screen = QApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(800, 600);
    const double hScale = size.width() > 0 ? double(pageWidth) / size.width() : 1.0;
    const double vScale = size.height() > 0 ? double(pageHeight) / size.height() : 1.0;
    const TzFontDesc view = ViewFontDesc();
    TzFontDesc print = view;
    print.height = static_cast<int>(2 * view.height * vScale / 3);
    print.width = static_cast<int>(view.width * hScale);
    print.weight = 800;
    m_printFont = TzMakeViewFont(print);
}

void CTzSView::ComputePrintPages(int lineHeight) {
    m_printLayout = TzComputePrintLayout(m_job.pageHeight, lineHeight, m_screen.DisplayLines());
}

void CTzSView::OnBeginPrinting(CDC*) {
    m_job.savedTopLine = m_screen.TopLine();
    m_job.savedReverse = m_screen.ReverseColors();
    m_job.savedColors = m_screen.Colors();
    m_job.savedCharWidth = m_screen.CharWidth();
    m_job.savedLineHeight = m_screen.LineHeight();
    m_screen.SetReverseColors(false);  // black on white, blue links
    const QRect page = m_job.printer->pageLayout().paintRectPixels(m_job.printer->resolution());
    m_job.pageWidth = page.width();
    m_job.pageHeight = page.height();
    CreatePrintFont(m_job.pageWidth, m_job.pageHeight);
    const QFontMetrics metrics(m_printFont, m_job.printer);
    ComputePrintPages(metrics.height() + metrics.leading());
    const std::time_t now = tz::Now();
    char text[81] = {};
    const std::tm local = tz::LocalTime(now);
    std::strftime(text, sizeof text, "%x %X", &local);
    m_job.time = text;
    m_bPrinting = true;
}

void CTzSView::OnPrint(CDC* dc) {
    QPainter* p = dc->painter;
    if (!p) return;
    p->setFont(m_printFont);
    const QFontMetrics metrics(m_printFont, m_job.printer);
    const int cw = std::max(metrics.averageCharWidth(), 1);
    const int lh = std::max(metrics.height() + metrics.leading(), 1);
    m_screen.SetCellSize(cw, lh);
    const int n = m_job.page;
    const int headerY = m_printLayout.headerOffset;
    const int footerY = m_printLayout.footerOffset;
    m_screen.SetTopLine(TzPrintTopLine(n, m_printLayout.bodyHeight, lh));
    p->setPen(Qt::black);
    p->drawText(QPoint(0, headerY + metrics.ascent()), QString::fromStdString(PrintHeader()));
    p->drawText(QPoint(m_job.pageWidth - 20 * cw, headerY + metrics.ascent()), QString::fromStdString(m_job.time));
    p->drawText(QPoint(m_job.pageWidth / 2 - 3 * cw, footerY + metrics.ascent()), QStringLiteral("Page %1").arg(n));
    p->save();
    p->translate(0, 2 * lh);
    CDC body;
    body.painter = p;
    body.printing = true;
    body.clip = {0, 0, 80 * cw, m_printLayout.bodyHeight};
    OnDraw(&body);
    p->restore();
}

void CTzSView::OnEndPrinting(CDC*) {
    m_screen.SetTopLine(m_job.savedTopLine);
    m_screen.SetReverseColors(m_job.savedReverse);
    m_screen.SetBackColors(m_job.savedColors.back, m_job.savedColors.linkBack);
    m_screen.SetCellSize(m_job.savedCharWidth, m_job.savedLineHeight);
    m_printFont = QFont();
    m_bPrinting = false;
    m_job.printer = nullptr;
    if (QWidget* vp = GetViewport()) vp->update();
}

int CTzSView::PrintPages(QPrinter& printer) {
    if (!OnPreparePrinting()) return 0;
    m_job = PrintJob{};
    m_job.printer = &printer;
    QPainter painter;
    if (!painter.begin(&printer)) {
        LogMsg("VSE121 pDC invalid.", 2);
        m_job.printer = nullptr;
        return 0;
    }
    CDC dc;
    dc.painter = &painter;
    dc.printing = true;
    OnBeginPrinting(&dc);
    // The print range, when one was chosen, within the job's pages.
    int first = 1, last = m_printLayout.pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(printer.fromPage(), 1);
        last = std::min(printer.toPage() > 0 ? printer.toPage() : last, last);
    }
    int printed = 0;
    for (int n = first; n <= last; ++n) {
        if (printed > 0) printer.newPage();
        m_job.page = n;
        OnPrint(&dc);
        ++printed;
    }
    painter.end();
    OnEndPrinting(&dc);
    return printed;
}

void CTzSView::OnFilePrint() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setFromTo(1, 0);
    QPrintDialog dialog(&printer, GetViewport());
    if (dialog.exec() != QDialog::Accepted) return;
    PrintPages(printer);
}

void CTzSView::OnFilePrintPreview() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, GetViewport());
    // Two pages side by side.
    if (auto* widget = preview.findChild<QPrintPreviewWidget*>()) widget->setViewMode(QPrintPreviewWidget::FacingPagesView);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [this](QPrinter* p) { PrintPages(*p); });
    preview.exec();
}
