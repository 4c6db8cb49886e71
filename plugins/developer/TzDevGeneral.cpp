// The developer view's general commands: screen tests, data types, the
// character table, the document display, dump and name, the screen and font
// metrics and Copy Listing.
#include <cstdio>
#include <string>

#include "TzDev.h"
#include "TzLabDisplayKit.h"
#include "TzLabScreenCmds.h"
#include "TzTopicEdits.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzFNameDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"

using tz::lab::Fmt;

namespace {
const char* const kDumpRule = "---- ---------------------- ------" "---------------- ----------------------";
}  // namespace

void CTzDev::OnTestScreen() {
    BeginReport();
    m_strPrintTitle = "Display Test Screen";
    AddTextString(tz::lab::TestScreenText(m_strFontName));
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
    tz::lab::WriteDataTypes(*this);
    FinishReport();
}

// The line of code 0 ends before its character.
void CTzDev::OnTestCharDisplay() {
    BeginReport();
    m_strPrintTitle = "Display Test Characters";
    tz::lab::WriteCharTable(*this, false);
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

void CTzDev::OnShowTextSize() { tz::lab::ShowScreenMetrics(*this); }

void CTzDev::OnShowFontSize() { tz::lab::ShowFontSize(*this); }

// The whole screen text, only under the listing mark.
void CTzDev::OnCopyListingDev() {
    if (!HasListingMark()) return;
    const std::string text = ScreenText();
    if (!CopyTextToClipBoard(text.c_str(), CF_TEXT)) TzMessageBox("DAS194 Error copying text to Clipboard.", MB_OK);
}
