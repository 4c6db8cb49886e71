// The lab view's read-only displays: the file and link table listings, the
// directory dump, the table counts, the data type sizes and the character
// table.
#include <string>

#include "TzLabDisplayKit.h"
#include "TzLabNodeIndex.h"
#include "TzLabScreenCmds.h"
#include "TzLabV.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/platform/MessageBox.h"

namespace {
using tz::lab::DateTimeText;
using tz::lab::Fmt;
using tz::lab::Log;

// The user's paging: a pause every page with the option on, else the line
// limit with the test before counting.
void SetPaging(CTzLabPagedListing& listing, CTzUser& user, const char* caption) {
    tz::lab::SetUserPaging(listing, user, caption, CTzLabPagedListing::LimitForm::kBeforeAdding);
}
}  // namespace

void CTzLabV::OnDisplayFileList() {
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    CTzF* files = app ? app->GetFileTable() : nullptr;
    if (!user || !files) return;
    if (files->GetCount() == 0) return tz::lab::Say("VAS501 File List One is empty.", "Display FL1", 26);
    BeginReport();
    m_strPrintTitle = "List Files Report";
    CTzLabPagedListing listing(*this, {"FID   Len F DID Contents"},
                               "----- --- - --- ------------------------------------------");
    SetPaging(listing, *user, "Display FL1");
    listing.Begin();
    for (int i = 0; i < files->GetCount(); ++i) {
        const CTzFLE* e = files->GetFileAt(i);
        if (!e || !listing.Add(Fmt("%5d %3d %c %3d %s", int(e->m_nFID), int(e->m_strName.size()), e->m_cFlag,
                                   int(e->m_nDID), e->m_strName.c_str())))
            break;
    }
    listing.End({});
    UpdateLabViews();
}

void CTzLabV::OnDisplayLinkList() {
    CTzApp* app = TzGetApp();
    CTzUser* user = app ? app->GetUser() : nullptr;
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    if (!user || !links) return;
    CTzL::Position pos{};
    if (!links->GetLinkAt(0, pos)) return tz::lab::Say("VAS501 Link List One is empty.", "Display LL1", 28);
    CWaitCursor wait;
    m_strNodeName = "*";
    BeginReport();
    m_strPrintTitle = "List Links Report";
    CTzLabPagedListing listing(*this, {"LID   Len F FID  Contents"},
                               "----- --- - ---- ------------------------------------------");
    SetPaging(listing, *user, "Display LL1");
    listing.Begin();
    links->GetPositionAt(0, pos);
    while (const CTzLLE* e = links->GetNext(pos)) {
        if (!listing.Add(Fmt("%5d %3d %c %4d %s", int(e->m_nLID), int(e->m_strName.size()), e->m_cFlag,
                             int(e->m_nFID), e->m_strName.c_str())))
            break;
    }
    listing.End({"", Fmt("VAS184 %d total Nodes.", links->GetCount())});
    UpdateLabViews();
}

void CTzLabV::OnDirArrayDump() {
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    if (!paths) return;
    BeginReport();
    m_strPrintTitle = "Display Directory Array Dump";
    const char* const header = "Dir Len Contents in Hex";
    const std::string dashes = std::string("--- --- ------------------------------------------") + "------------------";
    WriteLine(header);
    WriteLine(dashes);
    for (int d = 1;; ++d) {
        const std::string* dir = paths->GetDirAt(d);
        if (!dir) break;
        std::string line = Fmt("%3d %3d ", d, int(dir->size()));
        for (size_t i = 0; i < dir->size() && i < 30; ++i) {
            const auto c = static_cast<unsigned char>((*dir)[i]);
            line += Fmt("%2X", unsigned(c));
            if (c == 0) break;
        }
        WriteLine(line);
    }
    WriteLine(dashes);
    UpdateLabViews();
}

void CTzLabV::OnDisplayFileCount() {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    const std::string text = Fmt("VAP523 file count = %d", files ? files->GetCount() : 0);
    Log(text, 12);
    TzMessageBox(text, MB_OK, "File count");
}

void CTzLabV::OnDisplayLinkCount() {
    CTzApp* app = TzGetApp();
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    const std::string text = Fmt("VAP524 link count = %d", links ? links->GetCount() : 0);
    Log(text, 12);
    TzMessageBox(text, MB_OK, "Link count");
}

void CTzLabV::OnDisplayDataTypes() {
    BeginReport();
    m_strPrintTitle = "Display Data Types";
    tz::lab::WriteDataTypes(*this);
    UpdateLabViews();
}

void CTzLabV::OnTestCharDisplay() {
    BeginReport();
    m_strPrintTitle = "Display Test Characters";
    tz::lab::WriteCharTable(*this, true);
    m_strNodeName = "*";
    UpdateLabViews();
}

// ---- element displays and the directory and group tables ----

namespace {
const char* const kElementDashes = "----- --- - ---- ------------------------------------------";

std::string GroupMarkup(const std::string& group) { return "~" + group + ";;grp~"; }

}  // namespace

bool CTzLabV::ShowLinkElement() {
    CTzApp* app = TzGetApp();
    CTzL* links = app ? app->GetLinkTable() : nullptr;
    const CTzLLE* e = links ? links->FindById(static_cast<uint32_t>(m_nLastLinkId)) : nullptr;
    if (!e) return false;
    m_strPrintTitle = "Show Link List Element";
    WriteLine("LID   Len F FID  Link");
    WriteLine(kElementDashes);
    WriteLine(Fmt("%5d %3d %c %4d %s", int(e->m_nLID), int(e->m_strName.size()), e->m_cFlag, int(e->m_nFID),
                  e->m_strName.c_str()));
    WriteLine(kElementDashes);
    m_nLastLinkId = static_cast<int>(e->m_nLID);
    m_nLastFileId = e->m_nFID;
    return true;
}

bool CTzLabV::ShowFileElement() {
    CTzApp* app = TzGetApp();
    CTzF* files = app ? app->GetFileTable() : nullptr;
    const CTzFLE* e = files ? files->FindById(static_cast<uint16_t>(m_nLastFileId)) : nullptr;
    if (!e) return false;
    m_strPrintTitle = "Show File List Element";
    WriteLine("FID   Len F DID  File name");
    WriteLine(kElementDashes);
    WriteLine(Fmt("%5d %3d %c %4d %s", int(e->m_nFID), int(e->m_strName.size()), e->m_cFlag, int(e->m_nDID),
                  e->m_strName.c_str()));
    WriteLine(kElementDashes);
    m_nNodeIndexSubject = e->m_nDID;
    m_strCurFile = e->m_strName;
    return true;
}

bool CTzLabV::ShowDirElement() {
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    const std::string* dir = paths ? paths->GetDirAt(m_nNodeIndexSubject) : nullptr;
    if (!dir) return false;
    m_strPrintTitle = "Show Directory Element";
    WriteLine("DID   Len F CID  Directory path");
    WriteLine(kElementDashes);
    WriteLine(Fmt("%5d %3d %1d %4d %s", m_nNodeIndexSubject, int(dir->size()), 1, 1, dir->c_str()));
    WriteLine(kElementDashes);
    return true;
}

void CTzLabV::OnShowDirId() {
    BeginReport();
    ShowDirElement();
    UpdateLabViews();
}

void CTzLabV::OnDirArrayDisplay() {
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    if (!paths) return;
    m_strNodeName = "*";
    BeginReport();
    m_strPrintTitle = "Display directory array";
    const char* const header = "DID   Len F  SL  Directory path";
    const char* const dashes = "----- --- -- --- ------------------------------------------";
    WriteLine(header);
    WriteLine(dashes);
    paths->TzLock();
    for (int d = 1;; ++d) {
        const std::string* dir = paths->GetDirAt(d);
        if (!dir) break;
        // A directory whose subject is not in the subject table is not listed.
        const CTzSLE* subject = paths->FindSubject(TzSubjectOfDir(*dir));
        if (!subject) continue;
        WriteLine(Fmt("%5d %3d %2d %3d %s", d, int(dir->size()), int(subject->m_nKind), int(subject->m_nShareLevel),
                      dir->c_str()));
    }
    paths->TzUnLock();
    WriteLine(dashes);
    WriteLine(header);
    UpdateLabViews();
}

void CTzLabV::OnDisplayGroups() {
    CTzApp* app = TzGetApp();
    CTzD* paths = app ? app->GetPathTable() : nullptr;
    if (!paths) return;
    BeginReport();
    m_strPrintTitle = "Display Groups";
    const char* const header = "GID   Group";
    const char* const dashes = "----- --------";
    WriteLine(header);
    WriteLine(dashes);
    int written = 0;
    for (int i = 1;; ++i) {
        const std::string* group = paths->GetGroupAt(i);
        if (!group) break;
        WriteLine(Fmt("%5d %s", i, GroupMarkup(*group).c_str()));
        ++written;
    }
    WriteLine(dashes);
    WriteLine(header);
    WriteLine(Fmt("%d of %d Groups displayed at %s", written, paths->GetGroupCount(), DateTimeText().c_str()));
    m_strNodeName = "*";
    UpdateLabViews();
}
