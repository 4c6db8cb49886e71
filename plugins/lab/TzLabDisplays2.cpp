// The lab view's link-table walks and single entries: Show Link List One,
// the index menu's Show Files and Show Nodes, Check Link List One, Show FId
// and Show LLE.
#include <QApplication>

#include <string>

#include "TzLabDisplayKit.h"
#include "TzLabDlgs.h"
#include "TzLabV.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/dialogs/TzFindDlg.h"

using tz::lab::Fmt;
using tz::lab::Say;

namespace {
const char* const kLinkHeader = "LID   Len F FID  Contents";
const char* const kLinkDashes = "----- --- - ---- ------------------------------------------";
const char* const kFileHeader = "FID   Len F DID Contents";
const char* const kFileDashes = "----- --- - --- ------------------------------------------";

std::string LinkLine(const CTzLLE& e, const char* format = "%5d %3d %c %4d %s") {
    return Fmt(format, int(e.m_nLID), int(e.m_strName.size()), e.m_cFlag, int(e.m_nFID), e.m_strName.c_str());
}

std::string FileLine(const CTzFLE& e) {
    return Fmt("%5d %3d %c %3d %s", int(e.m_nFID), int(e.m_strName.size()), e.m_cFlag, int(e.m_nDID),
               e.m_strName.c_str());
}

// A listing that pauses every 20 entries whatever the user's options.
void PauseEveryPage(CTzLabPagedListing& listing, const char* caption) {
    listing.SetPause([caption] { return tz::lab::AskNextPage(caption); });
}
}  // namespace

void CTzLabV::OnShowLinkListOne() {
    CTzApp* app = TzGetApp();
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (!links) return;
    const int count = links->GetCount();
    if (count == 0) return Say("Link List One is empty.", "Show Link List");
    CWnd* parent = GetParent();
    CTzLinkDlg dlg(parent ? parent->GetWidget() : nullptr);
    dlg.m_nValue = static_cast<uint32_t>(m_nLinkListStart);
    dlg.m_nUpper = static_cast<uint32_t>(count);
    if (dlg.DoModal() != IDOK) return;
    m_strNodeName = "*";
    m_nLinkListStart = m_nLastLinkId = static_cast<int>(dlg.m_nValue);
    BeginReport();
    m_strPrintTitle = "Display Link List";
    CTzLabPagedListing listing(*this, {kLinkHeader}, kLinkDashes);
    PauseEveryPage(listing, "Display LL1");
    listing.Begin();
    int position = m_nLinkListStart - 1;
    CTzL::Position pos{};
    links->GetPositionAt(position, pos);
    int reached = count;
    while (const CTzLLE* e = links->GetNext(pos)) {
        m_nLastLinkId = static_cast<int>(e->m_nLID);
        if (!listing.Add(LinkLine(*e))) {
            reached = position;
            break;
        }
        ++position;
    }
    listing.ClosePage();
    UpdateLabViews();
    m_nLinkListStart = reached + 2;
}

void CTzLabV::OnShowFiles() {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!files) return;
    if (files->GetCount() == 0) return Say("File List One is empty.", "Show Files");
    CTzSDoc* sdoc = GetSDoc();
    CTzFindDlg dlg(GetWidget());
    dlg.m_strFind = sdoc ? sdoc->GetFileName() : std::string();
    if (dlg.DoModal() != IDOK) return;
    m_strWorkText = dlg.m_strFind;
    CTzF::Position pos{};
    const CTzFLE* first = files->FindByName(dlg.m_strFind, pos);
    if (!first && !pos) return QApplication::beep();
    BeginReport();
    m_strPrintTitle = "Show Files Report";
    CTzLabPagedListing listing(*this, {kFileHeader}, kFileDashes);
    PauseEveryPage(listing, "Display FL1");
    listing.Begin();
    for (const CTzFLE* e = first ? first : files->GetNext(pos); e; e = pos ? files->GetNext(pos) : nullptr) {
        m_nLastFileId = e->m_nFID;
        if (!listing.Add(FileLine(*e))) break;
    }
    listing.ClosePage();
    UpdateLabViews();
}

void CTzLabV::OnShowNodes() {
    CTzApp* app = TzGetApp();
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (!links) return;
    if (links->GetCount() == 0) return Say("Link List One is empty.", "Show Links");
    CTzSDoc* sdoc = GetSDoc();
    if (sdoc) m_screen.SetSelWord(sdoc->GetSearchName());
    CTzFindDlg dlg(GetWidget());
    dlg.m_strFind = m_screen.SelWord();
    if (dlg.DoModal() != IDOK) return;
    m_screen.SetSelWord(dlg.m_strFind);
    CTzL::Position pos{};
    const CTzLLE* first = links->FindByName(dlg.m_strFind, pos);
    if (!first && !pos) return QApplication::beep();
    BeginReport();
    m_strPrintTitle = "Show Links Report";
    const char* const dashes = "----- --- - --- ------------------------------------------";
    CTzLabPagedListing listing(*this, {"LID   Len F FID Contents"}, dashes);
    PauseEveryPage(listing, "Display LL1");
    listing.Begin();
    for (const CTzLLE* e = first ? first : links->GetNext(pos); e; e = links->GetNext(pos)) {
        m_nLastLinkId = static_cast<int>(e->m_nLID);
        if (!listing.Add(LinkLine(*e, "%5d %3d %c %3d %s"))) break;
    }
    listing.ClosePage();
    UpdateLabViews();
}

void CTzLabV::OnCheckLinkList() {
    CTzApp* app = TzGetApp();
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (!links) return;
    const int count = links->GetCount();
    if (count == 0) return Say("Link List One is empty.", "Check Link List one");
    BeginReport();
    m_strPrintTitle = "Check Link List";
    const char* const header = "LID   Len F FID  Link";
    WriteLine("Check link list one");
    WriteLine("");
    WriteLine(header);
    WriteLine(kLinkDashes);
    size_t longest = 0, total = 0;
    int longestAt = 1, over40 = 0, index = 0;
    int flags[4] = {};  // '1', '2', '4', '8'
    CTzL::Position pos{};
    links->GetPositionAt(0, pos);
    for (const CTzLLE* e = links->GetNext(pos); e; e = links->GetNext(pos), ++index) {
        const size_t length = e->m_strName.size();
        if (length > longest) {
            longest = length;
            longestAt = index;
        }
        total += length;
        if (length > 40) {
            WriteLine(LinkLine(*e));
            ++over40;
        }
        switch (e->m_cFlag) {
            case '1': ++flags[0]; break;
            case '2': ++flags[1]; break;
            case '4': ++flags[2]; break;
            case '8': ++flags[3]; break;
            default: break;
        }
    }
    WriteLine(kLinkDashes);
    // The average over the links walked (integer division).
    WriteLine(Fmt("Longest string is %d characters, average is %d, %d are GT 40.", int(longest),
                  int(total / static_cast<size_t>(count)), over40));
    WriteLine("");
    WriteLine(header);
    WriteLine(kLinkDashes);
    const CTzLLE* top = links->GetLinkAt(longestAt, pos);
    if (!top) return;
    WriteLine(LinkLine(*top));
    WriteLine(kLinkDashes);
    WriteLine("");
    m_nLastLinkId = static_cast<int>(top->m_nLID);
    m_nLastFileId = top->m_nFID;
    if (ShowFileElement()) {
        WriteLine("");
        ShowDirElement();
    }
    m_strPrintTitle = "Check Link List";
    WriteLine("");
    WriteLine(Fmt("VAS155 New = %d Nodes = %d Dynamic = %d Pointers = %d", flags[0], flags[1], flags[2], flags[3]));
    CTzUser* user = app->GetUser();
    if (!user || (user->GetUserOpt() & tz::lab::kUserIncludeLegend)) {
        WriteLine("");
        WriteLine("Legend:");
        WriteLine("Flag 1 - New entry [either Node or Pointer]");
        WriteLine("Flag 2 - Node entry");
        WriteLine("Flag 4 - Dynamic Node entry");
        WriteLine("Flag 8 - Pointer entry");
    }
    UpdateLabViews();
}

void CTzLabV::OnShowFileId() {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!files) return;
    if (files->GetCount() == 0) return Say("File List One is empty.", "Show File List Element");
    CWnd* parent = GetParent();
    CTzFileDlg dlg(parent ? parent->GetWidget() : nullptr);
    dlg.m_nValue = static_cast<uint32_t>(m_nLastFileId);
    dlg.m_nUpper = static_cast<uint32_t>(files->GetCount());
    if (dlg.DoModal() != IDOK) return;
    m_nLastFileId = static_cast<int>(dlg.m_nValue);
    BeginReport();
    if (ShowFileElement()) {
        WriteLine("");
        ShowDirElement();
    }
    m_strPrintTitle = "Show File List Element";
    UpdateLabViews();
}

void CTzLabV::OnShowLinkElement() {
    CTzApp* app = TzGetApp();
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (!links) return;
    if (links->GetCount() == 0) return Say("Link List One is empty.", "Show Link List Element");
    CWnd* parent = GetParent();
    CTzLinkDlg dlg(parent ? parent->GetWidget() : nullptr);
    dlg.m_nValue = static_cast<uint32_t>(m_nLastLinkId);
    dlg.m_nUpper = static_cast<uint32_t>(links->GetCount());
    if (dlg.DoModal() != IDOK) return;
    BeginReport();
    m_nLastLinkId = static_cast<int>(dlg.m_nValue);
    ShowLinkElement();
    WriteLine("");
    if (ShowFileElement()) {
        WriteLine("");
        ShowDirElement();
    }
    m_strPrintTitle = "Show Link List Element";
    UpdateLabViews();
}
