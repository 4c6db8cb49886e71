// The lab view's own small frame commands: context menu, test and
// diagnostic commands, screen colour, test screen and the status box.
#include <QApplication>
#include <QColorDialog>
#include <QMenu>

#include <cstdio>
#include <memory>

#include "TzLabDlgs.h"
#include "TzLabV.h"
#include "tz/core/TzAList.h"
#include "tz/core/TzL.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzPList.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/TzNDoc.h"
#include "tz/ui/TzPopupMenus.h"

namespace {
template <class... Args>
std::string Fmt(const char* format, Args... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

void Log(const std::string& text, int level) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, level);
}

constexpr unsigned kContextMenuId = 195;
constexpr int kLabPopup = 3;
}  // namespace

bool CTzLabV::AskYes(const std::string& text) { return TzMessageBox(text, MB_YESNO) == IDYES; }

void CTzLabV::OnNoAction() {}

intptr_t CTzLabV::OnLabContextMenu(TzWParam, TzLParam point) {
    std::unique_ptr<QMenu> menu(TzLoadPopupMenu(kContextMenuId, kLabPopup));
    if (!menu) return 0;
    const TzPoint p = TzPointFromParam(point);
    QAction* chosen = menu->exec(QPoint(p.x, p.y));
    const unsigned id = chosen ? chosen->data().toUInt() : 0;
    menu.reset();
    if (id != 0) RouteCommand(id);
    return 0;
}

void CTzLabV::OnTestFunction() {
    if (!AskYes("VAS272 Run function TzCalIQ?")) return;
    CTzCalIQ dlg(nullptr);
    dlg.DoModal();
}

void CTzLabV::OnNetFunctionOne() {
    if (AskYes("VAS271 Run function to Sound the beeper?")) QApplication::beep();
}

void CTzLabV::OnNetFunctionTwo() {
    if (!AskYes("VAS270 Run function TzBDLL11::ScanAllTzBTopics?")) return;
    CallPlugin("TzBDLL11", "ScanAllTzBTopics", 0x80404);
}

void CTzLabV::OnLabFontSize() {
    const std::string name = "VAP183 Font Name = " + m_strFontName;
    const std::string spacing =
        Fmt("VAP183 Line_spacing = %d, Char_width = %d.", m_screen.LineHeight(), m_screen.CharWidth());
    Log(name, 29);
    Log(spacing, 29);
    TzMessageBox(name + "\n" + spacing, MB_OK, "Size Text");
}

void CTzLabV::OnScreenMetrics() {
    CFrameWnd* frame = GetParentFrame();
    if (!frame) return;
    WINDOWPLACEMENT wp;
    frame->GetWindowPlacement(&wp);
    const TzRect& r = wp.rcNormalPosition;
    const int displayLines = m_screen.DisplayLines();
    int mode = 0;
    TzScreenSize total, page, line;
    GetDeviceScrollSizes(mode, total, page, line);
    const int top = m_screen.TopLine(), perPage = m_screen.PageLines(), count = m_screen.LineCount();
    Log(Fmt("VAP522 Sizescreen %d,%d:%d,%d line count = %d", r.left, r.top, r.right, r.bottom, displayLines), 29);
    Log(Fmt("VAP522 TopLine = %d LinesPerPage = %d LineCount = %d", top, perPage, count), 29);
    Log(Fmt("VAP522 Total scroll size = %d,%d", total.cx, total.cy), 29);
    TzMessageBox(Fmt("Size of screen = %d,%d:%d,%d\n", r.left, r.top, r.right, r.bottom) +
                     Fmt("TopLine = %d\nLinesOnPage = %d\nLineCount = %d", top, perPage, count) +
                     Fmt("\nTotal scroll size = %d,%d", total.cx, total.cy),
                 MB_OK, "Sizescreen");
}

void CTzLabV::OnSelectScreenColor() {
    CWnd* parent = GetParent();
    if (!parent) {
        Log("VAE105 pParentWnd invalid.", 2);
        return;
    }
    const tz::screen::ColorRef back = m_screen.Colors().back;
    const QColor initial(back & 0xFF, (back >> 8) & 0xFF, (back >> 16) & 0xFF);
    const QColor chosen = QColorDialog::getColor(initial, parent->GetWidget());
    if (!chosen.isValid()) return;
    const auto color = static_cast<tz::screen::ColorRef>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    m_screen.SetBackColors(color, m_screen.Colors().linkBack);
    Log(Fmt("VAP512 Browser Background Color = %4X", unsigned(color)), 29);
    if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzLabV::OnTestScreen() {
    static const char* const kRuler =
        "+--------1---------2---------3---------4---------5---------6---------7---------8";
    BeginReport();
    m_strPrintTitle = "Display Test Screen";
    std::string text = kRuler;
    for (int n = 2; n <= 23; ++n) {
        text += Fmt("Line %02d", n);
        if (n == 10) text += " Original Font Name = " + m_strFontName;
    }
    text += kRuler;
    AddTextString(text);
    if (m_pLabDoc) m_pLabDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzLabV::OnLabStatus() {
    CTzApp* app = TzGetApp();
    if (!app) return;
    std::string status, part;
    if (CTzL* links = app->GetLinkTable(); links && links->GetStatusText(part)) status += part;
    if (auto* list = dynamic_cast<CTzAList*>(app->GetComponent("TzAList"))) {
        part.clear();
        if (list->GetStatusText(part)) status += part;
    }
    if (auto* plist = dynamic_cast<CTzPList*>(app->GetComponent("TzPList"))) {
        part.clear();
        if (plist->GetListStatus(part)) status += part + "\n";
    }
    TzMessageBox(status, MB_OK, "Status display");
}
