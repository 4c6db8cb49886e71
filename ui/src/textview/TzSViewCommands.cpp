// The base text view: its message map, the clipboard, Copy and Copy Listing,
// the size reports, Default Size and the node displays of the thinking
// plug-in.
#include "tz/ui/textview/TzSView.h"

#include <QApplication>
#include <QFontInfo>
#include <QMainWindow>
#include <QScreen>

#include <cstdio>

#include "tz/core/TzBSelf.h"
#include "tz/gui/Desktop.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"

namespace {
constexpr unsigned kSpellCheckMsg = 0x81F9;

std::string Format(const char* pattern, int a, int b = 0, int c = 0, int d = 0, int e = 0, int f = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a, b, c, d, e, f);
    return buf;
}

std::string RectText(const char* pattern, const TzRect& r) { return Format(pattern, r.left, r.top, r.right, r.bottom); }
}  // namespace

TZ_BEGIN_MESSAGE_MAP(CTzSView, CScrollViewEx)
    TZ_ON_MESSAGE(WM_KEYDOWN, OnKeyDown)
    TZ_ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
    TZ_ON_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
    TZ_ON_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
    TZ_ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
    TZ_ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
    TZ_ON_MESSAGE(kSpellCheckMsg, OnSpellCheckMsg)
    TZ_ON_COMMAND(57607, OnFilePrint)
    TZ_ON_COMMAND(57609, OnFilePrintPreview)
    TZ_ON_COMMAND(32883, OnFind)
    TZ_ON_COMMAND(32886, OnReFind)
    TZ_ON_COMMAND(33267, OnSpellCheck)
    TZ_ON_COMMAND(32799, OnShowFontSize)
    TZ_ON_COMMAND(32998, OnShowTextSize)
    TZ_ON_COMMAND(32945, OnSmallFont)
    TZ_ON_COMMAND(32946, OnMediumFont)
    TZ_ON_COMMAND(32947, OnLargeFont)
    TZ_ON_COMMAND(32859, OnSelectFont)
    TZ_ON_COMMAND(32786, OnSwitchFonts)
    TZ_ON_COMMAND(33213, OnOemFont)
    TZ_ON_COMMAND(33018, OnDefaultSize)
    TZ_ON_COMMAND(33119, OnCopyListing)
    TZ_ON_COMMAND(57634, OnCopyNode)
    TZ_ON_UPDATE_COMMAND_UI(57634, OnUpdateCopyNode)
    TZ_ON_COMMAND(33280, OnShowNodeRef)
    TZ_ON_COMMAND(33284, OnShowNode)
TZ_END_MESSAGE_MAP()

// Find, replace and spell check are in TzSViewFind.cpp; fonts and printing
// in TzSViewPrint.cpp.

// ---- clipboard ---------------------------------------------------------------

bool CTzSView::CopyTextToClipBoard(const char* text, unsigned format) {
    LogMsg("VSS272 Start CTzSView CopyTextToClipBoard.", 41);
    auto* self = m_pApp ? dynamic_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr")) : nullptr;
    bool copied = false;
    if (!text) {
        LogMsg("VSS271 No Op.", 41);
    } else {
        // A node waiting on the clipboard as cut is given up by any new copy.
        if (self && self->IsBusy()) {
            self->ClearBusy();
            self->SetName("");
        }
        copied = format == CF_TEXT ? TzSetClipboardText(text)
                                   : TzSetClipboardData(format == CF_DSPTEXT ? "CF_DSPTEXT" : std::to_string(format), text);
        LogMsg("VSS272 Copy Text To ClipBoard.", 25);
        if (!copied) {
            if (m_pApp) m_pApp->LogEventFailure(3u | (272u << 16), 0x20000u, 1);  // class 3, function 272, event 1
            m_strMsg = "VSS272 Error copying text to Clipboard.";
            LogMsg(m_strMsg, 2);
            TzMessageBox(m_strMsg, MB_OK | MB_ICONINFORMATION);
        }
    }
    LogMsg("VSS272 ------------------------------------", 41);
    return copied;
}

bool CTzSView::CopyTextFromClipBoard(std::string& text, unsigned format) {
    LogMsg("VSS271 Start CTzSView CopyTextFromClipBoard.", 41);
    text.clear();
    const std::optional<std::string> data =
        format == CF_TEXT ? TzGetClipboardText()
                          : TzGetClipboardData(format == CF_DSPTEXT ? "CF_DSPTEXT" : std::to_string(format));
    if (data) text = *data;
    LogMsg("VSS271 Copy Text From ClipBoard.", 25);
    if (!data) {
        m_strMsg = "VSS271 Error copying text from Clipboard.";
        LogMsg(m_strMsg, 2);
        TzMessageBox(m_strMsg, MB_OK | MB_ICONINFORMATION);
    }
    LogMsg("VSS271 ------------------------------------", 41);
    return data.has_value();
}

void CTzSView::OnCopyNode() {
    if (m_screen.SelChanged()) {
        CopyTextToClipBoard(m_screen.SelWord().c_str(), CF_TEXT);
        return;
    }
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    std::string text, source;
    if (sdoc->CopyNode(m_strNodeName, text, source)) CopyTextToClipBoard(text.c_str(), CF_TEXT);
    else LogMsg("VSS275 CopyNode failed.", 41);
}

void CTzSView::OnUpdateCopyNode(CCmdUI* ui) { ui->Enable(true); }

void CTzSView::OnCopyListing() {
    if (!GetActiveBuffer() || m_strNodeName != "*") return;
    const std::string listing = m_screen.GetListingText();
    CopyTextToClipBoard(listing.c_str(), CF_TEXT);
}

// ---- reports ----------------------------------------------------------------

void CTzSView::OnShowFontSize() {
    const int lh = m_screen.LineHeight(), cw = m_screen.CharWidth();
    const std::string name = "VSP183 Font Name = " + m_strFontName;
    const std::string spacing = Format("VSP183 Line_spacing = %d, Char_width = %d.", lh, cw);
    LogMsg(name, 29);
    LogMsg(spacing, 29);
    std::string box = name + "\n" + spacing + "\n" + std::string(27, '-');
    const QFontInfo info(m_viewFont);
    box += "\nVSS183 Font name  = " + info.family().toStdString();
    box += Format("\nVSS183 Font height = %d", info.pixelSize());
    box += Format("\nVSS183 Font width   = %d", cw);
    box += Format("\nVSS183 Font weight = %d", info.weight() * 700 / QFont::Bold);
    if (info.italic()) box += "\nVSS183 Font is Italic";
    if (m_viewFont.underline()) box += "\nVSS183 Font is Underline";
    if (m_viewFont.strikeOut()) box += "\nVSS183 Font is StrikeOut";
    box += m_nCharSet == OEM_CHARSET     ? "\nVSS183 OEM_CHARSET"
           : m_nCharSet == DEFAULT_CHARSET ? "\nVSS183 DEFAULT_CHARSET"
                                           : "\nVSS183 ANSI_CHARSET";
    TzMessageBox(box, MB_OK, "Size Text");
}

void CTzSView::OnShowTextSize() {
    UpdateTopLine();
    std::vector<std::string> lines;
    const QScreen* screen = QApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize();
    lines.push_back(Format("VSS165 Size of screen = %d, %d", screenSize.width(), screenSize.height()));
    WINDOWPLACEMENT wp;
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (main && main->GetWindowPlacement(&wp)) {
        lines.push_back(RectText("VSS165 Size of Main Frame = %d,%d:%d,%d", wp.rcNormalPosition));
        lines.push_back(RectText("VSS165 Main Frame Client View size = %d,%d:%d,%d", main->GetClientRect()));
    }
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetWindowPlacement(&wp)) {
        lines.push_back(RectText("VSS165 Size of Child Frame = %d,%d:%d,%d", wp.rcNormalPosition));
    }
    QWidget* vp = GetViewport();
    lines.push_back(RectText("VSS165 Child Frame Client View size = %d,%d:%d,%d",
                             vp ? TzRect{0, 0, vp->width(), vp->height()} : TzRect{}));
    int mode = 0;
    TzScreenSize total, page, line;
    GetDeviceScrollSizes(mode, total, page, line);
    lines.push_back(Format("VSS165 Total scroll size = %d,%d", total.cx, total.cy));
    lines.push_back(Format("VSS165 Device scroll size = %d,%d %d,%d %d,%d", total.cx, total.cy, page.cx, page.cy,
                           line.cx, line.cy));
    lines.push_back(Format("VSS165 TopLine = %d, LinesPerPage = %d, LineCount = %d", m_screen.TopLine(),
                           m_screen.PageLines(), m_screen.LineCount()));
    lines.push_back(Format("VSS165 Line_spacing = %d, Char_width = %d.", m_screen.LineHeight(), m_screen.CharWidth()));
    std::string box;
    for (const std::string& l : lines) {
        LogMsg(l, 12);
        if (!box.empty()) box += "\n";
        box += l;
    }
    TzMessageBox(box, MB_OK, "Screen Sizes");
}

// ---- small commands ---------------------------------------------------------

void CTzSView::OnDefaultSize() {
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (!main) return;
    const QScreen* screen = QApplication::primaryScreen();
    const bool small = screen && screen->size().height() == 480;
    main->MoveWindow(0, 0, small ? 640 : 652, small ? 452 : 572);
}

void CTzSView::OnShowNode() {
    CTzNetMsg msg;
    if (m_pApp) m_pApp->CallDll2("TzBDLL08", "ShowNode", &msg, this);
}

void CTzSView::OnShowNodeRef() {
    CTzNetMsg msg;
    if (m_pApp) m_pApp->CallDll2("TzBDLL08", "ShowNodeRef", &msg, this);
}
