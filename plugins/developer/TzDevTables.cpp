// The developer view's table tools: counts, table files, sorts, element
// displays, listings, name searches, link checks, directories, subjects and
// groups, file names and the discovery of topic files.
#include <QApplication>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TzDev.h"
#include "TzLabDisplayKit.h"
#include "TzLabDlgs.h"
#include "TzLabFileList.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/platform/Text.h"

using tz::lab::Fmt;

namespace {
constexpr uint32_t kPauseAtPageEnd = 0x8000000;  // node-document option: pause at the end of a page
constexpr uint32_t kAskEachPass = 0x4000000;     // node-document option: ask after each discovery pass
const char* const kSeparator = "----- --- - --- ------------------------------------------";
const char* const kFileHeader = "FID   Len F DID Contents";
const char* const kFileElementHeader = "FID   Len F DID File name";
const char* const kLinkHeader = "LID   Len F FID Contents";
const char* const kLinkCheckHeader = "LID   Len F FID Link";

CTzApp* App() { return TzGetApp(); }
CTzF* Files() { return App() ? App()->GetFileTable() : nullptr; }
CTzL* Links() { return App() ? App()->GetLinkTable() : nullptr; }
CTzD* Paths() { return App() ? App()->GetPathTable() : nullptr; }
CTzUser* User() { return App() ? App()->GetUser() : nullptr; }

std::string FileRow(const CTzFLE& e) {
    return Fmt("%5d %3d %c %3d %s", int(e.m_nFID), int(e.m_strName.size()), e.m_cFlag, int(e.m_nDID), e.m_strName.c_str());
}

std::string LinkRow(const CTzLLE& e) {
    return Fmt("%5d %3d %c %3d %s", int(e.m_nLID), int(e.m_strName.size()), e.m_cFlag, int(e.m_nFID), e.m_strName.c_str());
}

// Clears, stores or loads a table under the wait cursor; the outcome's box
// with the caption, logged at its level (0: not logged).
template <class Table>
void TableCommand(Table* table, bool (Table::*command)(), const char* good, int goodLevel, const char* bad,
                  int badLevel, const char* caption) {
    if (!table) return;
    CWaitCursor wait;
    const bool ok = (table->*command)();
    tz::lab::Say(ok ? good : bad, caption, ok ? goodLevel : badLevel);
}

// Sorts a table under the wait cursor, then says so.
template <class Table>
void SortTable(Table* table, void (Table::*sort)(), const char* caption) {
    if (!table) return;
    {
        CWaitCursor wait;
        (table->*sort)();
    }
    TzMessageBox("Sort is complete.", MB_OK, caption);
}

// The file entries from `first` on as rows of the listing, until it ends;
// `lastId`, when given, follows the entries listed.
void AddFileRows(CTzLabPagedListing& listing, CTzF& files, int first, int* lastId = nullptr) {
    for (int i = first; i < files.GetCount(); ++i) {
        const CTzFLE* e = files.GetFileAt(i);
        if (!e) continue;
        if (lastId) *lastId = e->m_nFID;
        if (!listing.Add(FileRow(*e))) return;
    }
}

// The links after `pos` as rows of the listing, until it ends; `lastId`,
// when given, follows the links listed.
void AddLinkRows(CTzLabPagedListing& listing, CTzL& links, CTzL::Position pos, int* lastId = nullptr) {
    while (const CTzLLE* e = links.GetNext(pos)) {
        if (lastId) *lastId = static_cast<int>(e->m_nLID);
        if (!listing.Add(LinkRow(*e))) return;
    }
}

}  // namespace

// ---- paging ----

void CTzDev::SetTablePaging(CTzLabPagedListing& listing, const char* caption) {
    CTzUser* user = User();
    if (user && user->TestNDocOpt(kPauseAtPageEnd)) {
        SetSearchPaging(listing, caption);
    } else {
        listing.SetLineLimit(user ? user->GetLineLimit() : 100, CTzLabPagedListing::LimitForm::kBeforeAdding);
    }
}

void CTzDev::SetSearchPaging(CTzLabPagedListing& listing, const char* caption) {
    listing.SetPause([this, caption] {
        FinishReport();
        return tz::lab::AskNextPage(caption);
    });
}

// ---- counts ----

void CTzDev::OnDisplayFileCount() {
    CTzF* files = Files();
    if (!files) return;
    tz::lab::Say(Fmt("VAP523 file count = %d", files->GetCount()), "File count", 12);
}

void CTzDev::OnDisplayLinkCount() {
    CTzL* links = Links();
    if (!links) return;
    tz::lab::Say(Fmt("VAP524 link count = %d", links->GetCount()), "Link count", 12);
}

// ---- table files ----

void CTzDev::OnClearFileList() {
    TableCommand(Files(), &CTzF::RemoveAll, "VAP221 File Table Cleared.", 3, "VAE221 Error Clearing File Table.", 3,
                 "Clear File List");
}
void CTzDev::OnStoreFileList() {
    TableCommand(Files(), &CTzF::StoreFileList, "VAP222 File Table Stored.", 3, "VAE222 Error Storing File Table.", 2,
                 "Store File List");
}
void CTzDev::OnLoadFileList() {
    TableCommand(Files(), &CTzF::LoadFileList, "VAP223 File Table Loaded.", 3, "VAE223 Error loading File Table.", 2,
                 "Load File List");
}
void CTzDev::OnLoadLinkList() {
    TableCommand(Links(), &CTzL::LoadLinkList, "VAS507 Link Table Loaded.", 4, "VAE128 Error loading Link Table.", 2,
                 "Load Link List");
}
void CTzDev::OnClearLinkList() {
    TableCommand(Links(), &CTzL::RemoveAll, "VAS508 Link Table Cleared.", 4, "VAE129 Error Clearing Link Table.", 2,
                 "Clear Link List");
}
void CTzDev::OnStoreLinkList() {
    TableCommand(Links(), &CTzL::StoreLinkList, "VAS509 Link Table Stored.", 0, "VAE130 Error Storing Link Table.", 2,
                 "Store Link List");
}

// ---- sorts ----

void CTzDev::OnSortFilesByName() { SortTable(Files(), &CTzF::SortByName, "Sort TzF On Name"); }
void CTzDev::OnSortFilesById() { SortTable(Files(), &CTzF::SortByFileId, "Sort TzF On FId"); }
void CTzDev::OnSortFilesByDir() { SortTable(Files(), &CTzF::SortByDirId, "Sort TzF On DId"); }
void CTzDev::OnSortFilesByFlag() { SortTable(Files(), &CTzF::SortByFlag, "Sort TzF On Flag"); }
void CTzDev::OnSortLinksByName() { SortTable(Links(), &CTzL::SortByName, "Sort TzL On Name"); }
void CTzDev::OnSortLinksById() { SortTable(Links(), &CTzL::SortByLinkId, "Sort TzL On LId"); }
void CTzDev::OnSortLinksByFile() { SortTable(Links(), &CTzL::SortByFileId, "Sort TzL On FId"); }
void CTzDev::OnSortLinksByFlag() { SortTable(Links(), &CTzL::SortByFlag, "Sort TzL On FLAG"); }

// ---- element displays ----

bool CTzDev::ShowDirElement() {
    CTzD* paths = Paths();
    const std::string* dir = paths ? paths->GetDirAt(m_nDirNumber) : nullptr;
    if (!dir) return false;
    m_strPrintTitle = "Show Directory Element";
    WriteLine("DID   Len F CID Directory path");
    WriteLine(kSeparator);
    WriteLine(Fmt("%5d %3d %1d %3d %s", m_nDirNumber, int(dir->size()), 1, 1, dir->c_str()));
    WriteLine(kSeparator);
    return true;
}

bool CTzDev::ShowFileElement() {
    CTzF* files = Files();
    const CTzFLE* e = files ? files->FindById(static_cast<uint16_t>(m_nFileId)) : nullptr;
    if (!e) return false;
    m_strPrintTitle = "Show File List Element";
    WriteLine(kFileElementHeader);
    WriteLine(kSeparator);
    WriteLine(FileRow(*e));
    WriteLine(kSeparator);
    m_nDirNumber = e->m_nDID;
    m_strFileName = e->m_strName;
    return true;
}

bool CTzDev::ShowLinkElement() {
    CTzL* links = Links();
    const CTzLLE* e = links ? links->FindById(static_cast<uint32_t>(m_nLinkId)) : nullptr;
    if (!e) return false;
    m_strPrintTitle = "Show Link List Element";
    WriteLine(kLinkCheckHeader);
    WriteLine(kSeparator);
    WriteLine(LinkRow(*e));
    WriteLine(kSeparator);
    m_nLinkId = static_cast<int>(e->m_nLID);
    m_nFileId = e->m_nFID;
    return true;
}

void CTzDev::OnShowDirId() {
    BeginReport();
    ShowDirElement();
    FinishReport();
}

void CTzDev::OnShowFileId() {
    CTzF* files = Files();
    if (!files) return;
    if (files->GetCount() == 0) {
        TzMessageBox("File List One is empty.", MB_OK, "Show File List Element");
        return;
    }
    CTzFileDlg dlg(nullptr);
    dlg.m_nValue = static_cast<uint32_t>(m_nFileId);
    dlg.m_nUpper = static_cast<uint32_t>(files->GetCount());
    if (dlg.DoModal() != IDOK) return;
    m_nFileId = static_cast<int>(dlg.m_nValue);
    BeginReport();
    if (ShowFileElement()) ShowDirElement();
    m_strPrintTitle = "Show File List Element";
    FinishReport();
}

void CTzDev::OnShowLinkElement() {
    CTzL* links = Links();
    if (!links) return;
    if (links->GetCount() == 0) {
        TzMessageBox("Link List One is empty.", MB_OK, "Show Link List Element");
        return;
    }
    CTzLinkDlg dlg(nullptr);
    dlg.m_nValue = static_cast<uint32_t>(m_nLinkId);
    dlg.m_nUpper = static_cast<uint32_t>(links->GetCount());
    if (dlg.DoModal() != IDOK) return;
    m_nLinkId = static_cast<int>(dlg.m_nValue);
    BeginReport();
    if (ShowLinkElement() && ShowFileElement()) ShowDirElement();
    m_strPrintTitle = "Show Link List Element";
    FinishReport();
}

// ---- listings ----

void CTzDev::OnDisplayFileList() {
    CTzF* files = Files();
    if (!files) return;
    if (files->GetCount() == 0)
        return tz::lab::Say("VAS501 File List One is empty.", "Display FL1", 26);
    if (!User()) return;
    BeginReport();
    m_strPrintTitle = "List Files Report";
    CTzLabPagedListing listing(*this, {kFileHeader}, kSeparator);
    SetTablePaging(listing, "Display FL1");
    listing.Begin();
    AddFileRows(listing, *files, 0);
    listing.End({});
    FinishReport();
}

void CTzDev::OnDisplayLinkList() {
    CTzL* links = Links();
    if (!links || !User()) return;
    CTzL::Position pos{};
    if (links->GetCount() == 0 || !links->GetPositionAt(0, pos))
        return tz::lab::Say("VAS501 Link List One is empty.", "Display LL1", 28);
    CWaitCursor wait;
    BeginReport();
    m_strPrintTitle = "List Links Report";
    CTzLabPagedListing listing(*this, {kLinkHeader}, kSeparator);
    SetTablePaging(listing, "Display LL1");
    listing.Begin();
    AddLinkRows(listing, *links, pos);
    listing.End({"", Fmt("VAS184 %d total Nodes.", links->GetCount())});
    FinishReport();
}

void CTzDev::OnShowLinkList() {
    CTzL* links = Links();
    if (!links) return;
    if (links->GetCount() == 0) {
        TzMessageBox("Link List One is empty.", MB_OK, "Show Link List");
        return;
    }
    CTzLinkDlg dlg(nullptr);
    dlg.m_nValue = static_cast<uint32_t>(m_nNextLink);
    dlg.m_nUpper = static_cast<uint32_t>(links->GetCount());
    if (dlg.DoModal() != IDOK) return;
    const int first = static_cast<int>(dlg.m_nValue);
    m_nLinkId = m_nNextLink = first;
    BeginReport();
    m_strPrintTitle = "Display Link List";
    CTzLabPagedListing listing(*this, {kLinkHeader}, kSeparator);
    SetSearchPaging(listing, "Display LL1");
    listing.Begin();
    if (CTzL::Position pos{}; links->GetPositionAt(first - 1, pos)) AddLinkRows(listing, *links, pos, &m_nLinkId);
    listing.ClosePage();
    m_nNextLink = listing.Ended() ? first + listing.Count() : links->GetCount() + 2;
    FinishReport();
}

void CTzDev::OnListFilesMissing() {
    CTzF* files = Files();
    if (!files) return;
    if (files->GetCount() == 0)
        return tz::lab::Say("VAS501 File List One is empty.", "Display FL1", 26);
    CTzUser* user = User();
    if (!user) return;
    m_strPrintTitle = "Missing Files Report";
    tz::lab::ListFilesMissing(*this, *files, 3, user->TestNDocOpt(kPauseAtPageEnd), [this] { FinishReport(); });
    FinishReport();
}

// ---- searches ----

void CTzDev::OnShowFiles() {
    CTzF* files = Files();
    if (!files) return;
    if (files->GetCount() == 0) {
        TzMessageBox("File List One is empty.", MB_OK, "Show Files");
        return;
    }
    CTzFindDlg dlg(nullptr);
    CTzSDoc* sdoc = m_pDevDoc ? m_pDevDoc->GetSDoc() : nullptr;
    dlg.m_strFind = sdoc ? sdoc->GetFileName() : std::string();
    if (dlg.DoModal() != IDOK) return;
    // The entry with the name, or the first one that sorts after it.
    int start = files->GetCount();
    for (int i = 0; i < files->GetCount(); ++i) {
        const CTzFLE* e = files->GetFileAt(i);
        if (e && !NameBefore(e->m_strName, dlg.m_strFind)) {
            start = i;
            break;
        }
    }
    if (start >= files->GetCount()) {
        QApplication::beep();
        return;
    }
    BeginReport();
    m_strPrintTitle = "Show Files Report";
    CTzLabPagedListing listing(*this, {kFileHeader}, kSeparator);
    SetSearchPaging(listing, "Display FL1");
    listing.Begin();
    AddFileRows(listing, *files, start, &m_nFileId);
    listing.ClosePage();
    FinishReport();
}

void CTzDev::OnShowNodes() {
    CTzL* links = Links();
    if (!links) return;
    if (links->GetCount() == 0) {
        TzMessageBox("Link List One is empty.", MB_OK, "Show Links");
        return;
    }
    CTzFindDlg dlg(nullptr);
    CTzSDoc* sdoc = m_pDevDoc ? m_pDevDoc->GetSDoc() : nullptr;
    dlg.m_strFind = sdoc ? sdoc->GetSearchName() : std::string();
    if (dlg.DoModal() != IDOK) return;
    // The entry with the name, or the first one that sorts after it.
    CTzL::Position pos{};
    links->GetPositionAt(0, pos);
    for (CTzL::Position at = pos; const CTzLLE* e = links->GetNext(at); pos = at)
        if (!NameBefore(e->m_strName, dlg.m_strFind)) break;
    if (!pos) {
        QApplication::beep();
        return;
    }
    BeginReport();
    m_strPrintTitle = "Show Links Report";
    CTzLabPagedListing listing(*this, {kLinkHeader}, kSeparator);
    SetSearchPaging(listing, "Display LL1");
    listing.Begin();
    AddLinkRows(listing, *links, pos, &m_nLinkId);
    listing.ClosePage();
    FinishReport();
}

bool CTzDev::NameBefore(const std::string& a, const std::string& b) {
    return tz::LessNoCase(a, b);
}

// ---- link checks ----

// The average name length divides by the number of links.
void CTzDev::OnCheckLinkList() {
    CTzL* links = Links();
    if (!links) return;
    if (links->GetCount() == 0) {
        TzMessageBox("Link List One is empty.", MB_OK, "Check Link List one");
        return;
    }
    BeginReport();
    m_strPrintTitle = "Check Link List";
    WriteLine("Check link list one");
    WriteLine(kLinkCheckHeader);
    WriteLine(kSeparator);
    CTzL::Position pos{};
    links->GetPositionAt(0, pos);
    size_t longest = 0, sum = 0, count = 0;
    CTzLLE longestEntry;
    bool any = false;
    while (const CTzLLE* e = links->GetNext(pos)) {
        ++count;
        sum += e->m_strName.size();
        if (e->m_strName.size() > 40) WriteLine(LinkRow(*e));
        if (!any || e->m_strName.size() > longest) {
            longest = e->m_strName.size();
            longestEntry = *e;
            any = true;
        }
    }
    WriteLine(kSeparator);
    WriteLine(Fmt("Longest string is %d characters, average is %d", int(longest), count ? int(sum / count) : 0));
    WriteLine(kLinkCheckHeader);
    WriteLine(kSeparator);
    if (any) WriteLine(LinkRow(longestEntry));
    WriteLine(kSeparator);
    if (any) {
        m_nLinkId = static_cast<int>(longestEntry.m_nLID);
        m_nFileId = longestEntry.m_nFID;
        if (ShowFileElement()) ShowDirElement();
    }
    m_strPrintTitle = "Check Link List";
    FinishReport();
}

void CTzDev::OnTestLinkList() {
    CTzL* links = Links();
    CTzF* files = Files();
    if (!links || !files || !User()) return;
    if (links->GetCount() == 0) {
        TzMessageBox("Directory List is empty.", MB_OK, "Test Link List");
        return;
    }
    {
        CWaitCursor wait;
        BeginReport();
        m_strPrintTitle = "Test Link List Report";
        WriteLine(kLinkHeader);
        WriteLine(kSeparator);
        CTzL::Position pos{};
        links->GetPositionAt(0, pos);
        const int fileCount = files->GetCount();
        while (const CTzLLE* e = links->GetNext(pos)) {
            const CTzFLE* file = e->m_nFID != 0 && e->m_nFID <= fileCount ? files->FindById(e->m_nFID) : nullptr;
            if (file && file->m_nDID != 0) continue;
            const std::string row = LinkRow(*e);
            WriteLine(row);
            Log(row, 15);
        }
        WriteLine(kSeparator);
        WriteLine(kLinkHeader);
        FinishReport();
    }
    TzMessageBox("Test is complete.", MB_OK, "Test Link List");
}

// ---- directories ----

void CTzDev::OnDirArrayDisplay() {
    CTzD* paths = Paths();
    BeginReport();
    m_strPrintTitle = "Display directory array";
    WriteLine("DID   Len F CID Directory path");
    WriteLine(kSeparator);
    for (int n = 1; paths; ++n) {
        const std::string* dir = paths->GetDirAt(n);
        if (!dir) break;
        WriteLine(Fmt("%5d %3d %1d %3d %s", n, int(dir->size()), 1, 1, dir->c_str()));
    }
    WriteLine(kSeparator);
    WriteLine("DID   Len F CID Directory path");
    FinishReport();
}

void CTzDev::OnDirArrayDump() {
    CTzD* paths = Paths();
    BeginReport();
    m_strPrintTitle = "Display Directory Array Dump";
    const char* separator = "--- --- ------------------------------------------" "------------------";
    WriteLine("Dir Len Contents in Hex");
    WriteLine(separator);
    for (int n = 1; paths; ++n) {
        const std::string* dir = paths->GetDirAt(n);
        if (!dir) break;
        std::string row = Fmt("%3d %3d ", n, int(dir->size()));
        for (size_t i = 0; i < dir->size() && i < 30 && (*dir)[i] != '\0'; ++i)
            row += Fmt("%2X", unsigned(static_cast<unsigned char>((*dir)[i])));
        WriteLine(row);
    }
    WriteLine(separator);
    FinishReport();
}

// ---- subjects and groups ----

void CTzDev::OnDisplaySubjects() {
    CTzD* paths = Paths();
    BeginReport();
    m_strPrintTitle = "Display Subjects";
    WriteLine("SID   Subject  SecLvl Group");
    WriteLine("----- -------- ------ --------");
    int written = 0;
    for (int g = 1; paths; ++g) {
        const std::string* group = paths->GetGroupAt(g);
        if (!group || group->empty()) break;
        for (int s = 1; s <= paths->GetSubjectCount(); ++s) {
            const CTzSLE* subject = paths->GetSubjectAt(s);
            if (!subject || NameBefore(subject->m_strGroup, *group) || NameBefore(*group, subject->m_strGroup)) continue;
            WriteLine(Fmt("%5d %-8s %6d %s", int(subject->m_nSID), subject->m_strSubject.c_str(),
                          int(static_cast<uint8_t>(subject->m_nShareLevel)), subject->m_strGroup.c_str()));
            ++written;
        }
    }
    WriteLine("----- -------- ------ --------");
    WriteLine("SID   Subject  SecLvl Group");
    WriteLine(Fmt("%d of %d Subjects displayed", written, paths ? paths->GetSubjectCount() : 0));
    m_strNodeName = "*";
    FinishReport();
}

void CTzDev::OnDisplayGroups() {
    CTzD* paths = Paths();
    BeginReport();
    m_strPrintTitle = "Display Groups";
    int last = 0;
    for (int g = 1; paths; ++g) {
        const std::string* group = paths->GetGroupAt(g);
        if (!group || group->empty()) break;
        WriteLine(Fmt("%5d %s", g, group->c_str()));
        last = g;
    }
    WriteLine("----- --------");
    WriteLine("GID   Group");
    WriteLine(Fmt("%d of %d Groups displayed", last, paths ? paths->GetGroupCount() : 0));
    m_strNodeName = "*";
    FinishReport();
}

void CTzDev::OnBuildSubjectList() {
    CTzD* paths = Paths();
    if (paths && paths->LoadSubjectList()) TzMessageBox("Subject List is loaded.", MB_OK, "Load Subject List");
}

// ---- file names ----

void CTzDev::OnLocateFileName() {
    if (CTzF* files = Files()) tz::lab::LocateFileName(files, m_strFileName, m_nFileId);
}

// ---- file discovery ----

bool CTzDev::ReadFileStatements() {
    CTzF* files = Files();
    if (!files) return false;
    TzForEachLine(tz::NativePath(TopicPath()), [&](std::string_view raw) {
        std::string line(raw);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!tz::StartsWithNoCase(line, ";file()")) return;
        std::string name = line.size() > 8 ? line.substr(8) : std::string();
        name.erase(0, name.find_first_not_of(' '));
        name = name.substr(0, name.find(' '));
        if (name.empty()) return;
        CTzFLE entry;
        entry.m_cFlag = '1';
        entry.m_strName = name;
        files->AddFile(entry);
    });
    return true;
}

bool CTzDev::ProcessFileEntries(int n) {
    CTzF* files = Files();
    CTzD* paths = Paths();
    if (!files || !paths) return false;
    n = std::min(n, files->GetCount());
    bool processed = false;
    for (int i = 0; i < n; ++i) {
        const CTzFLE* stored = files->GetFileAt(i);
        if (!stored || stored->m_cFlag != '1') continue;
        CTzFLE entry = *stored;
        if (entry.m_strName.empty()) {
            Log("VAE992 wrkFLE.Name.GetLength==0.", 2);
            break;
        }
        if (OpenTopicFile(entry.m_strName)) {
            ReadFileStatements();
            entry.m_cFlag = '3';
            entry.m_nDID = static_cast<uint16_t>(paths->FindDirIndex(m_strFileDir));
        } else {
            entry.m_cFlag = '2';
            entry.m_nDID = 0;
        }
        files->FindFile(entry);
        processed = true;
    }
    return processed;
}

void CTzDev::OnAddTwentyFiles() {
    CTzF* files = Files();
    CTzUser* user = User();
    if (!files || !user) return;
    Log("VAS142 Start CTzDev Add 20 Files.", 4);
    const bool ask = user->TestNDocOpt(kAskEachPass);
    {
        CWaitCursor wait;
        const int target = files->GetCount() + 20;
        while (files->GetCount() < target && ProcessFileEntries(target)) {
            if (ask && TzMessageBox(Fmt("VAS142 Number of files in FL1 = %d, Continue?", files->GetCount()), MB_OKCANCEL,
                                    "Add 20 files") != IDOK)
                break;
        }
    }
    if (ask) OnDisplayFileCount();
    Log("VAS142 ------------------------------------", 4);
}

void CTzDev::OnBuildFileListOne() {
    CTzF* files = Files();
    CTzUser* user = User();
    if (!files || !user) return;
    Log("VAS143 Start CTzDev Add All Files.", 4);
    const bool ask = user->TestNDocOpt(kAskEachPass);
    {
        CWaitCursor wait;
        CTzFLE seed;
        App()->GetDefaultTopic(seed.m_strName);
        CTzSDoc* sdoc = m_pDevDoc ? m_pDevDoc->GetSDoc() : nullptr;
        if (seed.m_strName.empty() && sdoc) seed.m_strName = sdoc->GetFileName();
        seed.m_cFlag = '1';
        files->AddFile(seed);
        while (ProcessFileEntries(files->GetCount())) {
            const std::string text = Fmt("VAS143 Number of files in FL1 = %d, Continue?", files->GetCount());
            Log(text, 4);
            if (ask && TzMessageBox(text, MB_OKCANCEL, "Add All Files") != IDOK) break;
        }
    }
    if (ask) OnDisplayFileCount();
    Log("VAS143 TzF replaced.", 3);
    Log("VAS143 ------------------------------------", 4);
}

// The directory search offers the regular ".htx" and ".top" files of each
// subject folder; "." and ".." and other entries are never listed.
void CTzDev::OnBuildFileListTwo() {
    CTzF* files = Files();
    CTzD* paths = Paths();
    if (!files || !paths) return;
    Log("VAS145 Start CTzDev Build File List Two.", 4);
    tz::lab::OfferTopicFiles(*paths, *files, true);
    Log("VAS145 ------------------------------------", 4);
}
