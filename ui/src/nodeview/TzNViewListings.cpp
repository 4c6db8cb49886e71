// The node view's listings of the system tables: the file table and the
// link table from an entered name, the pointer links of one topic file,
// runs of equal link names and the result of a locate request. Their rows
// carry no links; the longer ones stop after every 20 rows.
#include <QApplication>

#include <string>

#include "nodeview/TzReportFormat.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/dialogs/TzLocateDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/platform/Text.h"

namespace tzlistings {
using tzreport::Printf;
constexpr int kPageRows = 20;
constexpr uint32_t kPagedDuplicates = 0x8000000;

// The entered text after OK; nothing on Cancel.
bool AskName(std::string& text) {
    CTzFindDlg dlg;
    dlg.m_strFind = text;
    if (dlg.DoModal() != IDOK) return false;
    text = dlg.m_strFind;
    return true;
}

std::string FileNameOf(CTzF& files, uint16_t id) {
    const CTzFLE* file = files.FindById(id);
    return file ? file->m_strName : std::string("**error*");
}

// Counts the rows of a page and stops after every 20th.
struct Pager {
    int rows = 0;
    // After a row: false when the page stop was cancelled.
    bool Row(CTzNView& view, const std::string& header, const std::string& rule, const char* text, const char* caption) {
        if (++rows < kPageRows) return true;
        rows = 0;
        return view.ReportPageStop(header, rule, text, caption);
    }
    // The rule line when the last page holds a row, then the closing lines.
    void End(CTzNView& view, const std::string& rule) const {
        if (rows > 0) view.WriteReportLine(rule);
        view.WriteReportEnd();
        view.RefreshReportViews();
    }
};
}  // namespace tzlistings

bool CTzNView::ReportPageStop(const std::string& header, const std::string& rule, const std::string& text,
                              const std::string& caption) {
    WriteLine(rule);
    RefreshReportViews();
    if (TzMessageBox(text, MB_OKCANCEL, caption) != IDOK) return false;
    ClearReportScreen();
    WriteLine(header);
    WriteLine(rule);
    return true;
}

// ---- the file table ----------------------------------------------------------------------

void CTzNView::OnShowFiles() {
    using namespace tzlistings;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!files) return;
    if (files->GetCount() == 0) {
        TzMessageBox("VBS106 File List One is empty.", MB_OK, "Show Files");
        return;
    }
    std::string start = m_strFileName;
    if (AskName(start)) ListFilesFrom(start);
}

void CTzNView::ListFilesFrom(const std::string& start) {
    using namespace tzlistings;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    if (!files) return;
    PushPosition();
    m_bReportPage = true;
    CTzF::Position pos;
    CTzFLE* entry = files->FindByName(start, pos);
    if (!entry && pos) entry = files->GetNext(pos);
    if (!entry) {
        QApplication::beep();
        PopPosition();
        return;
    }
    m_strPrintTitle = "FL1 Show Files Report";
    m_strNodeName = "*";
    ClearReportScreen();
    m_strFileName = entry->m_strName;
    const std::string header = "FID   Len F DID File Name    Group    Subject";
    const std::string rule = tzreport::Rule({5, 3, 1, 3, 12, 8, 8});
    WriteLine(header);
    WriteLine(rule);
    Pager pager;
    for (; entry; entry = pos ? files->GetNext(pos) : nullptr) {
        std::string subject, group;
        if (paths && entry->m_nDID != 0) paths->GetDirParts(entry->m_nDID, subject, group);
        WriteLine(Printf("%5d %3d %c %3d %-12s %-8s %-8s", entry->m_nFID, static_cast<int>(entry->m_strName.size()),
                         entry->m_cFlag, entry->m_nDID, entry->m_strName.c_str(), group.c_str(), subject.c_str()));
        if (!pager.Row(*this, header, rule, "VBA106 ENTER to Continue", "Display FL1")) break;
    }
    pager.End(*this, rule);
}

// ---- the link table ----------------------------------------------------------------------

CTzL* CTzNView::ListingLinks(CTzF*& files, const char* emptyText, const char* caption) {
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!links || !files) return nullptr;
    if (links->GetCount() != 0) return links;
    TzMessageBox(emptyText, MB_OK, caption);
    return nullptr;
}

CTzLLE* CTzNView::BeginLinksReport(CTzL& links, const std::string& start, CTzL::Position& pos) {
    PushPosition();
    m_bReportPage = true;
    CTzLLE* link = links.FindByName(start, pos);
    if (!link) link = links.GetNext(pos);
    if (!link) {
        QApplication::beep();
        PopPosition();
        return nullptr;
    }
    m_strPrintTitle = "LL1 Show Links Report";
    m_strNodeName = "*";
    ClearReportScreen();
    return link;
}

void CTzNView::OnShowLinks() {
    using namespace tzlistings;
    CTzF* files = nullptr;
    if (!ListingLinks(files, "VBS109 Link List One is empty.", "Show Links")) return;
    CTzSDoc* sdoc = GetSDoc();
    std::string start = sdoc ? sdoc->GetSearchName() : std::string();
    if (AskName(start)) ListLinksFrom(start);
}

void CTzNView::ListLinksFrom(const std::string& start) {
    using namespace tzlistings;
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!links || !files) return;
    CTzL::Position pos;
    CTzLLE* link = BeginLinksReport(*links, start, pos);
    if (!link) return;
    const std::string header = "LID   Len F FID  Node Name                                  File Name";
    const std::string rule = tzreport::Rule({5, 3, 1, 4, 42, 12});
    WriteLine(header);
    WriteLine(rule);
    Pager pager;
    for (; link; link = links->GetNext(pos)) {
        WriteLine(Printf("%5d %3d %c %4d %-42s %-12s", static_cast<int>(link->m_nLID),
                         static_cast<int>(link->m_strName.size()), link->m_cFlag, link->m_nFID, link->m_strName.c_str(),
                         FileNameOf(*files, link->m_nFID).c_str()));
        if (!pager.Row(*this, header, rule, "VBA109 ENTER to Continue", "Display LL1")) break;
    }
    pager.End(*this, rule);
}

void CTzNView::OnShowPointers() {
    using namespace tzlistings;
    CTzF* files = nullptr;
    CTzL* links = ListingLinks(files, "VBS247 Link List One is empty.", "Show Pointers");
    if (!links) return;
    std::string topic = m_strFileName;
    if (!AskName(topic)) return;
    PushPosition();
    m_strPrintTitle = "LL1 Show Pointers Report";
    m_strNodeName = "*";
    ClearReportScreen();
    CTzL::Position pos;
    if (!links->GetPositionAt(0, pos)) {
        QApplication::beep();
        return;
    }
    const std::string header = "LID   Len F FID Node Name                                  File Name";
    const std::string rule = tzreport::Rule({5, 3, 1, 3, 42, 12});
    WriteLine(header);
    WriteLine(rule);
    Pager pager;
    while (CTzLLE* link = links->GetNext(pos)) {
        if (link->m_cFlag != '8') continue;
        const std::string file = FileNameOf(*files, link->m_nFID);
        if (!tz::EqualNoCase(file, topic)) continue;
        WriteLine(Printf("%5d %3d %c %3d %-42s %-12s", static_cast<int>(link->m_nLID),
                         static_cast<int>(link->m_strName.size()), link->m_cFlag, link->m_nFID, link->m_strName.c_str(),
                         file.c_str()));
        if (!pager.Row(*this, header, rule, "VBA109 ENTER to Continue", "Display LL1")) break;
    }
    pager.End(*this, rule);
}

// ---- duplicates --------------------------------------------------------------------------

void CTzNView::OnListDuplicateNodes() {
    using namespace tzlistings;
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    if (!m_pUser || !links) return;
    m_strCaption = "List Dup Links";
    CTzL::Position first;
    if (!links->GetPositionAt(0, first)) {
        m_strMsg = "VBS163 Link List One is empty.";
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
        LogMsg(m_strMsg, 28);
        return;
    }
    CTzSDoc* sdoc = GetSDoc();
    std::string start = sdoc ? sdoc->GetSearchName() : std::string();
    if (AskName(start)) ListDuplicatesFrom(start);
}

void CTzNView::ListDuplicatesFrom(const std::string& start) {
    using namespace tzlistings;
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    if (!m_pUser || !links) return;
    CWaitCursor wait;
    BeginScreenReport();
    ClearReportScreen();
    CTzL::Position pos;
    CTzLLE* link = links->FindByName(start, pos);
    if (!link) link = links->GetNext(pos);
    if (!link) {
        QApplication::beep();
        PopPosition();
        return;
    }
    m_strPrintTitle = m_strCaption;
    const bool paged = m_pUser->TestNDocOpt(kPagedDuplicates);
    const int limit = m_pUser->GetLineLimit();
    const std::string header = "LID   Len F FID  Contents";
    const std::string rule = tzreport::Rule({5, 3, 1, 4, 42});
    WriteLine(header);
    WriteLine(rule);
    auto row = [](const CTzLLE& l) {
        return Printf("%5d %3d %c %4d %s", static_cast<int>(l.m_nLID), static_cast<int>(l.m_strName.size()), l.m_cFlag,
                      l.m_nFID, l.m_strName.c_str());
    };
    int sets = 0, rows = 0;
    bool inRun = false;
    std::string previousRow = row(*link);
    std::string name = link->m_strName;
    while ((link = links->GetNext(pos)) != nullptr) {
        if (!tz::EqualNoCase(link->m_strName, name)) {
            inRun = false;
            name = link->m_strName;
            previousRow = row(*link);
            continue;
        }
        if (!inRun) {
            inRun = true;
            ++sets;
            WriteLine(previousRow);
            ++rows;
        }
        WriteLine(row(*link));
        ++rows;
        if (!paged && rows > limit) break;
        if (paged && rows % kPageRows == 0 &&
            !ReportPageStop(header, rule, "ENTER to Continue", m_strCaption))
            break;
    }
    WriteLine(rule);
    m_strMsg = Printf("VBS163 %d sets of %d duplicates in %d total Links.", sets, rows, links->GetCount());
    WriteLine(m_strMsg);
    LogMsg(m_strMsg, 4);
    WriteReportEnd();
    RefreshReportViews();
}

// ---- locate ------------------------------------------------------------------------------

void CTzNView::OnLocateNode() {
    CTzSDoc* sdoc = GetSDoc();
    CTzLocateDlg dlg;
    dlg.m_strFind = m_screen.SelWord();
    if (dlg.m_strFind.empty() && sdoc) dlg.m_strFind = sdoc->GetSearchName();
    if (sdoc) {
        dlg.m_strGroup = sdoc->GetGroup();
        dlg.m_strSubject = sdoc->GetSubject();
        dlg.m_strTopic = sdoc->GetTitle();
        dlg.m_strTopicFile = sdoc->GetFileName();
    }
    dlg.m_strRef.clear();
    if (dlg.DoModal() != IDOK) return;

    CTzNetMsg msg;
    msg.m_nType = 0x1000u | (static_cast<uint32_t>(dlg.m_nScope * 256 + dlg.m_nSecLevel) << 16);
    msg.m_strText = dlg.m_strFind;
    msg.m_List2 = {dlg.m_strGroup, dlg.m_strSubject, dlg.m_strTopicFile};
    if (CTzNDoc* ndoc = GetNDoc(); ndoc && !ndoc->RequestLinkListing(&msg)) {
        TzMessageBox("VBS261 Failed to Locate Node.", MB_OK, "Locate Node");
        return;
    }
    BeginScreenReport();
    m_strPrintTitle = "LL1 Locate Node Report";
    ClearReportScreen();
    const std::string rule = tzreport::Rule({5, 3, 1, 4, 12, 49}, true);
    WriteLine(tzreport::Pad("LID   Len F FID  File Name    Node Name", 72));
    WriteLine(rule);
    for (const std::string& line : msg.m_List1) WriteLine(line);
    WriteLine(rule);
    WriteLine(tzreport::Printf("%d Nodes found at %s", static_cast<int>(msg.m_List1.size()), ReportNow().c_str()));
    WriteReportEnd();
    RefreshReportViews();
}
