// Commands on a text view's screen that the lab view and the developer view
// both carry: the data type sizes, the character table, the test screen, the
// font and screen size boxes and the context menu. The caller starts and
// shows the report.
#pragma once

#include <string>

#include "tz/platform/MessageTarget.h"

class CTzLabReportSink;
class CTzSView;

namespace tz::lab {

// The sizes of the C data types, a line each.
void WriteDataTypes(CTzLabReportSink& sink);

// The 256 lines of the character table: the code, its hex and the character
// itself at the end of the line (a line feed or carriage return there does
// not break the line). With `nulOnFirst` off the line of code 0 ends before
// its character, as a C string does.
void WriteCharTable(CTzLabReportSink& sink, bool nulOnFirst);

// The test screen as one text: the ruler, "Line 02" to "Line 23" (line 10
// with the font name) and the ruler again.
std::string TestScreenText(const std::string& fontName);

// The box "Size Text": the view's font name and its line spacing and
// character width, both lines logged.
void ShowFontSize(CTzSView& view);

// The box "Sizescreen": the parent frame's normal placement, the top line,
// lines per page and line count and the total scroll size, logged as three
// lines. Nothing without a parent frame.
void ShowScreenMetrics(CTzSView& view);

// Shows pop-up `popup` of menu resource `menuId` at the message's point and
// runs the chosen command through the view's routing.
void RunContextMenu(CTzSView& view, unsigned menuId, int popup, TzLParam point);

}  // namespace tz::lab
