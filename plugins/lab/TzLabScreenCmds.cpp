#include "TzLabScreenCmds.h"

#include <QMenu>

#include <memory>

#include "TzLabDisplayKit.h"
#include "tz/gui/Frame.h"
#include "tz/ui/frame/TzPopupMenus.h"
#include "tz/ui/textview/TzSView.h"

namespace tz::lab {

void WriteDataTypes(CTzLabReportSink& sink) {
    sink.WriteLine(Fmt("A  char           is %d bytes", int(sizeof(char))));
    sink.WriteLine(Fmt("An int            is %d bytes", int(sizeof(int))));
    sink.WriteLine(Fmt("A  short          is %d bytes", int(sizeof(short))));
    sink.WriteLine(Fmt("A  long           is %d bytes", int(sizeof(long))));
    sink.WriteLine(Fmt("An unsigned char  is %d bytes", int(sizeof(unsigned char))));
    sink.WriteLine(Fmt("An unsigned int   is %d bytes", int(sizeof(unsigned int))));
    sink.WriteLine(Fmt("An unsigned short is %d bytes", int(sizeof(unsigned short))));
    sink.WriteLine(Fmt("An unsigned long  is %d bytes", int(sizeof(unsigned long))));
    sink.WriteLine(Fmt("A  float          is %d bytes", int(sizeof(float))));
    sink.WriteLine(Fmt("A  double         is %d bytes", int(sizeof(double))));
}

void WriteCharTable(CTzLabReportSink& sink, bool nulOnFirst) {
    for (int c = 0; c < 256; ++c) {
        std::string line = Fmt("For c = %3d, Hex = %2.2X, Display = ", c, c);
        if (c != 0 || nulOnFirst) line += static_cast<char>(c);
        sink.WriteLine(line);
    }
}

std::string TestScreenText(const std::string& fontName) {
    static const char* const kRuler =
        "+--------1---------2---------3---------4---------5---------6---------7---------8";
    std::string text = kRuler;
    for (int n = 2; n <= 23; ++n) {
        text += Fmt("Line %02d", n);
        if (n == 10) text += " Original Font Name = " + fontName;
    }
    text += kRuler;
    return text;
}

void ShowFontSize(CTzSView& view) {
    const std::string name = "VAP183 Font Name = " + view.m_strFontName;
    const std::string spacing =
        Fmt("VAP183 Line_spacing = %d, Char_width = %d.", view.Screen().LineHeight(), view.Screen().CharWidth());
    Log(name, 29);
    Log(spacing, 29);
    TzMessageBox(name + "\n" + spacing, MB_OK, "Size Text");
}

void ShowScreenMetrics(CTzSView& view) {
    CFrameWnd* frame = view.GetParentFrame();
    if (!frame) return;
    WINDOWPLACEMENT wp;
    frame->GetWindowPlacement(&wp);
    const TzRect& r = wp.rcNormalPosition;
    tz::screen::ScreenModel& screen = view.Screen();
    const int displayLines = screen.DisplayLines();
    int mode = 0;
    TzScreenSize total, page, line;
    view.GetDeviceScrollSizes(mode, total, page, line);
    const int top = screen.TopLine(), perPage = screen.PageLines(), count = screen.LineCount();
    Log(Fmt("VAP522 Sizescreen %d,%d:%d,%d line count = %d", r.left, r.top, r.right, r.bottom, displayLines), 29);
    Log(Fmt("VAP522 TopLine = %d LinesPerPage = %d LineCount = %d", top, perPage, count), 29);
    Log(Fmt("VAP522 Total scroll size = %d,%d", total.cx, total.cy), 29);
    TzMessageBox(Fmt("Size of screen = %d,%d:%d,%d\n", r.left, r.top, r.right, r.bottom) +
                     Fmt("TopLine = %d\nLinesOnPage = %d\nLineCount = %d", top, perPage, count) +
                     Fmt("\nTotal scroll size = %d,%d", total.cx, total.cy),
                 MB_OK, "Sizescreen");
}

void RunContextMenu(CTzSView& view, unsigned menuId, int popup, TzLParam point) {
    std::unique_ptr<QMenu> menu(TzLoadPopupMenu(menuId, popup));
    if (!menu) return;
    const TzPoint p = TzPointFromParam(point);
    QAction* chosen = menu->exec(QPoint(p.x, p.y));
    const unsigned id = chosen ? chosen->data().toUInt() : 0;
    menu.reset();
    if (id != 0) view.RouteCommand(id);
}

}  // namespace tz::lab
