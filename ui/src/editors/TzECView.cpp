// The small rich-edit view base: character formats of the selection,
// printing and web address detection.
#include "tz/ui/editors/TzECView.h"

#include <QColor>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>

#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"

namespace {
constexpr unsigned kECViewCmdPrint = 57607;
constexpr unsigned kECViewCmdPrintDirect = 57608;
constexpr unsigned kECViewCmdPrintPreview = 57609;
// Print margins of 720 twips (half an inch) on all four sides.
constexpr double kECViewMarginInch = 720.0 / 1440.0;

void ECViewSetMargins(QPrinter& printer) {
    printer.setPageMargins(QMarginsF(kECViewMarginInch, kECViewMarginInch, kECViewMarginInch, kECViewMarginInch),
                           QPageLayout::Inch);
}

// What a character shows, for the parts of a format record.
struct ECViewShown {
    bool bold, italic, underline;
    int twips;
    uint32_t color;
    int kerning;
    std::string face;
};

ECViewShown ECViewShownBy(const QTextCharFormat& format, const QFont& base, const QColor& text) {
    const QFont font = format.font().resolve(base);
    const QColor color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : text;
    const QStringList families = font.families();
    return {font.bold(),
            font.italic(),
            font.underline(),
            qRound(font.pointSizeF() * 20),
            static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
                static_cast<uint32_t>(color.blue()) << 16,
            font.kerning() ? 1 : 0,
            (families.isEmpty() ? font.family() : families.front()).toStdString()};
}

// Calls `visit` with the format of every piece of the selection.
void ECViewForEachSelectedFormat(const QTextEdit& edit, const std::function<void(const QTextCharFormat&)>& visit) {
    const QTextCursor cursor = edit.textCursor();
    if (!cursor.hasSelection()) {
        visit(cursor.charFormat());
        return;
    }
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    const QTextDocument* doc = edit.document();
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end) continue;
            visit(fragment.charFormat());
        }
    }
}
}  // namespace

TzCharFormat TzReadSelectionFormat(const QTextEdit& edit, uint32_t mask) {
    TzCharFormat format;
    format.dwMask = mask;
    const QFont base = edit.document()->defaultFont();
    const QColor text = edit.palette().color(QPalette::Text);
    bool first = true;
    ECViewShown at{};
    ECViewForEachSelectedFormat(edit, [&](const QTextCharFormat& piece) {
        const ECViewShown s = ECViewShownBy(piece, base, text);
        if (first) {
            at = s;
            first = false;
            return;
        }
        if (s.bold != at.bold) format.dwMask &= ~CFM_BOLD;
        if (s.italic != at.italic) format.dwMask &= ~CFM_ITALIC;
        if (s.underline != at.underline) format.dwMask &= ~CFM_UNDERLINE;
        if (s.twips != at.twips) format.dwMask &= ~CFM_SIZE;
        if (s.color != at.color) format.dwMask &= ~CFM_COLOR;
        if (s.kerning != at.kerning) format.dwMask &= ~CFM_KERNING;
        if (s.face != at.face) format.dwMask &= ~CFM_FACE;
    });
    if (first) at = ECViewShownBy(QTextCharFormat(), base, text);
    format.dwEffects = (at.bold ? CFE_BOLD : 0) | (at.italic ? CFE_ITALIC : 0) | (at.underline ? CFE_UNDERLINE : 0);
    format.yHeight = at.twips;
    format.crTextColor = at.color;
    format.kerning = at.kerning;
    format.szFaceName = at.face;
    return format;
}

void TzApplySelectionFormat(QTextEdit& edit, const TzCharFormat& format) {
    const uint32_t mask = format.dwMask;
    QTextCharFormat change;
    if (mask & CFM_BOLD) change.setFontWeight(format.dwEffects & CFE_BOLD ? QFont::Bold : QFont::Normal);
    if (mask & CFM_ITALIC) change.setFontItalic((format.dwEffects & CFE_ITALIC) != 0);
    if (mask & CFM_UNDERLINE) change.setFontUnderline((format.dwEffects & CFE_UNDERLINE) != 0);
    if (mask & CFM_FACE) change.setFontFamilies({QString::fromStdString(format.szFaceName)});
    if (mask & CFM_SIZE) change.setFontPointSize(format.yHeight / 20.0);
    if (mask & CFM_COLOR) {
        const uint32_t c = format.crTextColor;
        change.setForeground(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
    if (mask & CFM_KERNING) change.setFontKerning(format.kerning != 0);
    edit.mergeCurrentCharFormat(change);
}

// ---------------------------------------------------------------------------
// The view

TZ_IMPLEMENT_DYNCREATE(CECView, CRichEditView)

TZ_BEGIN_MESSAGE_MAP(CECView, CRichEditView)
    TZ_ON_COMMAND(kECViewCmdPrint, OnFilePrint)
    TZ_ON_COMMAND(kECViewCmdPrintDirect, OnFilePrintDirect)
    TZ_ON_COMMAND(kECViewCmdPrintPreview, OnFilePrintPreview)
TZ_END_MESSAGE_MAP()

CECView::CECView() : m_pApp(TzGetApp()), m_pUser(m_pApp ? m_pApp->GetUser() : nullptr) {}

bool CECView::Create(unsigned, const TzRect& rect, CWnd* parent, unsigned id) {
    auto* frame = dynamic_cast<CFrameWnd*>(parent);
    if (!frame || !CView::Create(frame, nullptr, id)) return false;
    if (QWidget* widget = GetWidget()) widget->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    return true;
}

// The control shows plain text: there are no links to make of web
// addresses, so the switch is only remembered.
int CECView::AutoURLDetect(bool enable) {
    m_bAutoURL = enable;
    return 0;
}

void CECView::GetSelectionFormat(TzCharFormat& format, uint32_t mask) const {
    format.cbSize = TzCharFormat::kBasicSize;
    if (QTextEdit* edit = GetEditCtrl()) format = TzReadSelectionFormat(*edit, mask);
    else format.dwMask = mask;
}

void CECView::SetSelectionEffect(uint32_t mask, uint32_t effects) {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    TzCharFormat format;
    format.dwMask = mask;
    format.dwEffects = effects;
    TzApplySelectionFormat(*edit, format);
}

void CECView::SetSelectionBold(bool bold) { SetSelectionEffect(CFM_BOLD, bold ? CFE_BOLD : 0); }
void CECView::SetSelectionItalic(bool italic) { SetSelectionEffect(CFM_ITALIC, italic ? CFE_ITALIC : 0); }

void CECView::SetSelectionFace(const std::string& face) {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    TzCharFormat format;
    GetSelectionFormat(format, kFontMask);
    format.szFaceName = face;
    format.dwMask = CFM_FACE;
    TzApplySelectionFormat(*edit, format);
}

void CECView::SetSelectionPointSize(int points) {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    TzCharFormat format;
    GetSelectionFormat(format, kFontMask);
    format.yHeight = points * 20;
    format.dwMask = CFM_SIZE;
    TzApplySelectionFormat(*edit, format);
}

void CECView::OnFilePrint() {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    QPrinter printer;
    ECViewSetMargins(printer);
    QPrintDialog dialog(&printer, edit);
    if (dialog.exec() == QDialog::Accepted) edit->document()->print(&printer);
}

void CECView::OnFilePrintDirect() {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    QPrinter printer;
    ECViewSetMargins(printer);
    edit->document()->print(&printer);
}

void CECView::OnFilePrintPreview() {
    QTextEdit* edit = GetEditCtrl();
    if (!edit) return;
    QPrintPreviewDialog preview(edit);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, edit,
                     [edit](QPrinter* printer) {
                         ECViewSetMargins(*printer);
                         edit->document()->print(printer);
                     });
    preview.exec();
}
