// The developer view's general commands: screen tests, data types, the
// character table, the document display, dump and name, the screen and font
// metrics and Copy Listing.
#include <cstdio>
#include <string>

#include "TzDev.h"
#include "TzTopicEdits.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/TzFNameDlg.h"
#include "tz/ui/TzNDoc.h"

namespace {
template <class... Args>
std::string Fmt(const char* format, Args... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

const char* const kDumpRule = "---- ---------------------- ------" "---------------- ----------------------";
const char* const kRuler = "+--------1---------2---------3---------4---------5---------6---------7---------8";
}  // namespace

void CTzDev::OnTestScreen() {
    BeginReport();
    m_strPrintTitle = "Display Test Screen";
    std::string text = kRuler;
    for (int n = 2; n <= 23; ++n) {
        text += Fmt("Line %02d", n);
        if (n == 10) text += " Original Font Name = " + m_strFontName;
    }
    text += kRuler;
    AddTextString(text);
    FinishReport();
}

void CTzDev::OnClearScreen() {
    BeginReport();
    for (int i = 0; i < 24; ++i) WriteLine(m_strBlank);
    FinishReport();
}

void CTzDev::OnDisplayDataTypes() {
    BeginReport();
    m_strPrintTitle = "Display Data Types";
    WriteLine(Fmt("A  char           is %d bytes", int(sizeof(char))));
    WriteLine(Fmt("An int            is %d bytes", int(sizeof(int))));
    WriteLine(Fmt("A  short          is %d bytes", int(sizeof(short))));
    WriteLine(Fmt("A  long           is %d bytes", int(sizeof(long))));
    WriteLine(Fmt("An unsigned char  is %d bytes", int(sizeof(unsigned char))));
    WriteLine(Fmt("An unsigned int   is %d bytes", int(sizeof(unsigned int))));
    WriteLine(Fmt("An unsigned short is %d bytes", int(sizeof(unsigned short))));
    WriteLine(Fmt("An unsigned long  is %d bytes", int(sizeof(unsigned long))));
    WriteLine(Fmt("A  float          is %d bytes", int(sizeof(float))));
    WriteLine(Fmt("A  double         is %d bytes", int(sizeof(double))));
    FinishReport();
}

// One line per code; the character itself stands at the end of the line
// (a line feed or carriage return there does not break the line); the line
// of code 0 ends before it, as a C string does.
void CTzDev::OnTestCharDisplay() {
    BeginReport();
    m_strPrintTitle = "Display Test Characters";
    for (int c = 0; c < 256; ++c) {
        std::string line = Fmt("For c = %3d, Hex = %2.2X, Display = ", c, c);
        if (c != 0) line += static_cast<char>(c);
        WriteLine(line);
    }
    m_strNodeName = "*";
    FinishReport();
}

void CTzDev::OnDisplayDocument() {
    BeginReport();
    m_strPrintTitle = "Display Document";
    if (CTzSDoc* sdoc = m_pDevDoc ? m_pDevDoc->GetSDoc() : nullptr) {
        TzLinePos pos{};
        std::string line;
        while (sdoc->GetNextLine(line, pos)) {
            WriteLine(line);
            if (!pos) break;
        }
    }
    Log(Fmt("VAP104 TzNV: GetCount = %d", m_screen.DisplayLines()), 6);
    FinishReport();
}

std::string CTzDev::DumpDocumentRow(int number, const std::string& line) {
    std::string row = Fmt("%4d :", number);
    std::string head = line.substr(0, 20);
    head.resize(20, ' ');
    row += head + ":";
    if (line.empty()) return row;
    for (size_t from = 0; from < 20 && from < line.size(); from += 10) {
        std::string group;
        for (size_t i = from; i < from + 10 && i < line.size(); ++i)
            group += Fmt("%2X", unsigned(static_cast<unsigned char>(line[i])));
        group.resize(20, ' ');
        row += " :" + group + ":";
    }
    return row;
}

void CTzDev::OnDumpDocument() {
    BeginReport();
    m_strPrintTitle = "Display Document Dump";
    WriteLine(kDumpRule);
    if (CTzSDoc* sdoc = m_pDevDoc ? m_pDevDoc->GetSDoc() : nullptr) {
        TzLinePos pos{};
        std::string line;
        for (int n = 1; sdoc->GetNextLine(line, pos); ++n) {
            WriteLine(DumpDocumentRow(n, line));
            if (!pos) break;
        }
    }
    WriteLine(kDumpRule);
    FinishReport();
}

void CTzDev::OnDisplayDocName() {
    if (!m_pDevDoc) return;
    TzMessageBox("File title = " + m_pDevDoc->GetTitle() + "\nPath Name = " + m_pDevDoc->GetPathName(), MB_OK,
                 "File name");
}

// Change Doc File Name: the topic file itself gets the name entered in the
// "File Name" dialog; a refusal shows the rename's own message.
void CTzDev::OnChangeDocFileName() {
    CTzSDoc* sdoc = m_pDevDoc ? m_pDevDoc->GetSDoc() : nullptr;
    if (!sdoc) return;
    CTzFNameDlg dlg(GetParent() ? GetParent()->GetWidget() : nullptr);
    const std::string oldName = sdoc->GetFileName();
    dlg.m_strFileName = oldName;
    if (dlg.DoModal() != IDOK || dlg.m_strFileName == oldName) return;
    if (!tz::topicops::RenameTopicFile(*sdoc, oldName, dlg.m_strFileName))
        TzMessageBox(sdoc->GetMessages(), MB_OK, "Change Doc File Name");
}

void CTzDev::OnShowTextSize() {
    CFrameWnd* frame = GetParentFrame();
    if (!frame) return;
    WINDOWPLACEMENT wp;
    frame->GetWindowPlacement(&wp);
    const TzRect& r = wp.rcNormalPosition;
    int mode = 0;
    TzScreenSize total, page, line;
    GetDeviceScrollSizes(mode, total, page, line);
    const int top = m_screen.TopLine(), perPage = m_screen.PageLines(), count = m_screen.LineCount();
    Log(Fmt("VAP522 Sizescreen %d,%d:%d,%d line count = %d", r.left, r.top, r.right, r.bottom,
            m_screen.DisplayLines()),
        29);
    Log(Fmt("VAP522 TopLine = %d LinesPerPage = %d LineCount = %d", top, perPage, count), 29);
    Log(Fmt("VAP522 Total scroll size = %d,%d", total.cx, total.cy), 29);
    TzMessageBox(Fmt("Size of screen = %d,%d:%d,%d\n", r.left, r.top, r.right, r.bottom) +
                     Fmt("TopLine = %d\nLinesOnPage = %d\nLineCount = %d", top, perPage, count) +
                     Fmt("\nTotal scroll size = %d,%d", total.cx, total.cy),
                 MB_OK, "Sizescreen");
}

void CTzDev::OnShowFontSize() {
    const std::string name = "VAP183 Font Name = " + m_strFontName;
    const std::string spacing =
        Fmt("VAP183 Line_spacing = %d, Char_width = %d.", m_screen.LineHeight(), m_screen.CharWidth());
    Log(name, 29);
    Log(spacing, 29);
    TzMessageBox(name + "\n" + spacing, MB_OK, "Size Text");
}

// The whole screen text, only under the listing mark.
void CTzDev::OnCopyListingDev() {
    if (!HasListingMark()) return;
    const std::string text = ScreenText();
    if (!CopyTextToClipBoard(text.c_str(), CF_TEXT)) TzMessageBox("DAS194 Error copying text to Clipboard.", MB_OK);
}
