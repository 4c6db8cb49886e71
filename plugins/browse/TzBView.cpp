#include "TzBView.h"

#include <QApplication>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "TzBrowseListing.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzFNameDlg.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/dialogs/TzIndxfDlg.h"
#include "tz/ui/dialogs/TzLocateDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/dialogs/models/TzSmallDlgModels.h"
#include "tz/platform/Text.h"

namespace {
CTzBView* g_cachedBrowseView = nullptr;
constexpr uint32_t kOptEditNode = 0x200000;
// The options of the topic scan that the browse view asks for.
constexpr uint32_t kTopicScanType = 0x204;
}  // namespace

CTzBView* TzCachedBrowseView() { return g_cachedBrowseView; }
void TzSetCachedBrowseView(CTzBView* view) { g_cachedBrowseView = view; }

TZ_IMPLEMENT_DYNCREATE(CTzBView, CTzNView)

// Handlers of the node view, listed in this table under the node view's
// class.
#define TZ_ON_NVIEW_COMMAND(id, fn) \
    {TzMessageEntry::Command, (id), &tz::gui::CommandThunk<CTzNView, &CTzNView::fn>, nullptr, nullptr},
#define TZ_ON_NVIEW_UPDATE(id, fn) \
    {TzMessageEntry::Update, (id), nullptr, &tz::gui::UpdateThunk<CTzNView, &CTzNView::fn>, nullptr},

// Entries here come before the node view's table; everything not listed is
// the node view's (and from there the base's, the document's and the
// frame's).
TZ_BEGIN_MESSAGE_MAP(CTzBView, CTzNView)
    // File: New, Save and Save As greyed; Open always on.
    TZ_ON_NVIEW_UPDATE(57600, OnUpdateDisable)
    TZ_ON_NVIEW_UPDATE(57601, OnUpdateAlwaysEnabled)
    TZ_ON_COMMAND(57603, OnFileSaveNothing)
    TZ_ON_NVIEW_UPDATE(57603, OnUpdateDisable)
    TZ_ON_NVIEW_UPDATE(57604, OnUpdateDisable)
    // View
    TZ_ON_UPDATE_COMMAND_UI(32854, OnUpdateEditNode)
    TZ_ON_UPDATE_COMMAND_UI(33130, OnUpdateTzBLab)
    // Edit, with the accelerators' Cut, Copy and Paste
    TZ_ON_COMMAND(32911, OnCutNodeOfView)
    TZ_ON_UPDATE_COMMAND_UI(32911, OnUpdateCutNode)
    TZ_ON_COMMAND(57635, OnCutNodeOfView)
    TZ_ON_UPDATE_COMMAND_UI(57635, OnUpdateCutNode)
    TZ_ON_UPDATE_COMMAND_UI(33115, OnUpdateCopyNode)
    TZ_ON_COMMAND(33115, OnCopyNodeOfView)
    TZ_ON_COMMAND(57634, OnCopyNodeOfView)
    TZ_ON_UPDATE_COMMAND_UI(57634, OnUpdateCopyNode)
    TZ_ON_UPDATE_COMMAND_UI(32912, OnUpdatePasteNode)
    TZ_ON_NVIEW_COMMAND(57637, OnPasteNode)
    TZ_ON_UPDATE_COMMAND_UI(57637, OnUpdatePasteNode)
    TZ_ON_UPDATE_COMMAND_UI(32909, OnUpdateRemoveNode)
    // Navigate
    TZ_ON_COMMAND(32878, OnNextLink)
    TZ_ON_COMMAND(32852, OnNextLink)
    TZ_ON_COMMAND(32796, OnNextLink)
    TZ_ON_COMMAND(32888, OnShowIndexOfTopic)
    TZ_ON_COMMAND(32877, OnPrevNode)
    TZ_ON_COMMAND(32853, OnPrevNode)
    TZ_ON_COMMAND(32797, OnPrevNode)
    TZ_ON_COMMAND(32787, OnDisplayWinTzBStatus)
    TZ_ON_COMMAND(32771, OnDisplayDocNameOfView)
    TZ_ON_UPDATE_COMMAND_UI(32878, OnUpdateNextPrev)
    TZ_ON_UPDATE_COMMAND_UI(32877, OnUpdateNextPrev)
    // Administration
    TZ_ON_UPDATE_COMMAND_UI(33117, OnUpdateGroupAdmin)
    // Listings
    TZ_ON_COMMAND(33122, OnShowTzBPointersByType)
    TZ_ON_COMMAND(33123, OnShowDbfPointersByType)
    TZ_ON_COMMAND(33121, OnShowWebPointersByType)
    TZ_ON_COMMAND(33124, OnShowRunPointersByType)
    TZ_ON_COMMAND(32917, OnShowNodesOfTable)
    TZ_ON_COMMAND(32804, OnCountNodesByDir)
    TZ_ON_COMMAND(33156, OnLocateNodeInTables)
    TZ_ON_COMMAND(32958, OnCreateTopic)
    TZ_ON_COMMAND(32922, OnBrowseFileByName)
    // Plug-in calls
    TZ_ON_COMMAND(32954, OnScanAllTopicsOfBase)
    TZ_ON_COMMAND(33189, OnNetFunctionOne)
    TZ_ON_NVIEW_UPDATE(33189, OnUpdateAlwaysEnabled)
    TZ_ON_COMMAND(33190, OnAnalyzeStructure)
    TZ_ON_NVIEW_UPDATE(33190, OnUpdateAlwaysEnabled)
    // Window messages
    TZ_ON_MESSAGE(WM_TZ_PREPARE_TO_CLOSE, OnPrepareToClose)
TZ_END_MESSAGE_MAP()

void CTzBView::OnNextLink() {
    if (!m_pUser) return;
    if (m_screen.LinkCount() == 0) {
        ++m_nNextCount;
        StopSpeaking();
        m_strCaption = "Next Node";
        LogMsg("VBX116 No link on page at TzL = " + std::to_string(GetNodeLevel()) + ".", 10);
        QApplication::beep();
        TzMessageBox("VBX116 No link on this page.", MB_OK, m_strCaption);
        return;
    }
    OnNEXT();
}

void CTzBView::OnPrevNode() {
    m_strCaption = "Previous Node";
    ++m_nPrevCount;
    StopSpeaking();
    if (!CanChangePosition()) {
        QApplication::beep();
        TzMessageBox("VBI117 May not change position while Editing Node " + m_strNodeName + ".", MB_OK, m_strCaption);
        return;
    }
    PopPosition();
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !sdoc->ChangeFileNode(m_strFileName, m_strNodeName)) return;
    const int top = m_screen.TopLine();
    const int link = m_screen.SelLink();
    if (m_pNodeDoc) m_pNodeDoc->UpdateAllViews(nullptr, 0, nullptr);
    if (m_screen.TopLine() != top) LogMsg("VBS117 nTopLine mismatch in OnPREV", 1);
    m_screen.SetTopLine(top);
    ScrollToTopLine();
    // The link selected when the position was taken is selected again.
    if (m_screen.SelLink() != link) {
        m_screen.SelectLink(link);
        InvalidateSelectedLink();
    }
}

void CTzBView::OnDisplayWinTzBStatus() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    LogMsg("VBS102 Start CTzBView DisplayStatus.", 16);
    const CTzNode* node = m_pNode;
    std::string text;
    // Adds a line; `log` also writes it at level 12.
    const auto add = [&](const std::string& line, bool log) {
        if (log) LogMsg(line, 12);
        if (!text.empty()) text += "\n";
        text += line;
    };
    add("Program Directory \t= " + (m_pApp ? m_pApp->GetProgramDir() : std::string()), false);
    add("\nIndex Directory \t= " + (m_pApp ? m_pApp->GetTzBaseDir() : std::string()), false);
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    if (!error && current.size() < 265) add("Current Directory \t= " + current, false);
    add("Document \t= " + sdoc->GetPathNameRef(), true);
    add("Dir Name \t\t= " + sdoc->GetDirectory(), true);
    add("File Name \t= " + sdoc->GetFileName(), true);
    add("File Title \t\t= " + sdoc->GetTitleRef(), false);
    add("Line Count \t= " + std::to_string(sdoc->GetLineCount()), false);
    add("Topic Name \t= " + sdoc->GetTitle(), true);
    add("Node Name \t= " + (node ? node->GetNodeName() : std::string()), true);
    add("Node Title \t= " + (node ? node->GetTitle() : std::string()), false);
    add("Node Level \t= " + std::to_string(GetNodeLevel()), true);
    add("Link Name \t= " + m_screen.LinkText(), true);
    add("Font Name \t= " + m_strFontName, true);
    TzMessageBox(text, MB_OK, "Status display");
    LogMsg("VBS102 ------------------------------------", 16);
}

void CTzBView::OnDisplayDocNameOfView() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    TzMessageBox("VBP506 File Title \t = " + sdoc->GetTitleRef() + "\nVBP506 Path Name = " + sdoc->GetPathNameRef(),
                 MB_OK, "Document name");
}

CTzBView::CTzBView() {
    m_strClassName = "TzBView";
    m_bTellMissingNodeToAll = true;
    m_bBrowseDisplayTexts = true;
}

CTzBView::~CTzBView() {
    if (g_cachedBrowseView == this) g_cachedBrowseView = nullptr;
}

void CTzBView::OnDestroy() {
    if (g_cachedBrowseView == this) g_cachedBrowseView = nullptr;
    CTzNView::OnDestroy();
}

void CTzBView::OnUpdateEditNode(CCmdUI* ui) {
    ui->Enable(m_pApp && m_pApp->IsOpt(kOptEditNode));
    CTzNDoc* ndoc = GetNDoc();
    ui->SetCheck(ndoc && ndoc->IsNodeEditActive() ? 1 : 0);
}

void CTzBView::OnUpdateTzBLab(CCmdUI* ui) { ui->Enable(false); }

void CTzBView::OnUpdateCutNode(CCmdUI* ui) {
    CTzSDoc* sdoc = GetSDoc();
    ui->Enable(sdoc && !sdoc->IsReadOnly() && sdoc->IsTzBAvailable());
}

void CTzBView::OnUpdateCopyNode(CCmdUI* ui) {
    CTzSDoc* sdoc = GetSDoc();
    ui->Enable(sdoc && sdoc->IsTzBAvailable());
}

void CTzBView::OnUpdatePasteNode(CCmdUI* ui) {
    CTzSDoc* sdoc = GetSDoc();
    // Plain text, or a node in the node format as Cut Node leaves it.
    const std::optional<std::string> text = TzGetClipboardText();
    const std::optional<std::string> node = TzGetClipboardData("CF_DSPTEXT");
    ui->Enable(sdoc && !sdoc->IsReadOnly() && ((text && !text->empty()) || (node && !node->empty())));
}

void CTzBView::OnUpdateRemoveNode(CCmdUI* ui) {
    if (!m_pApp) return;
    auto* mgr = reinterpret_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr"));
    if (mgr) ui->Enable(mgr->IsBusy() != 0);
}

void CTzBView::OnUpdateNextPrev(CCmdUI* ui) {
    CTzSDoc* sdoc = GetSDoc();
    ui->Enable(sdoc && !sdoc->IsFileLocked());
}

void CTzBView::OnCutNodeOfView() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    if (TzMessageBox("VBA142 Remove this Node?", MB_OKCANCEL, "CutNode") != IDOK) return;
    const std::string name = m_strNodeName;
    if (!sdoc->LockThisFile(name)) return;
    std::string source;
    if (!sdoc->CutNode(name, source)) {
        sdoc->UnLockThisFile(name);
        return;
    }
    bool stored = false;
    if (TzMessageBox("VBA142 Save change?", MB_OKCANCEL, "CutNode") == IDOK) {
        stored = sdoc->SaveFile(true);
        if (!stored) QApplication::beep();
    }
    if (stored) {
        LogMsg("VBS142 '" + name + "' Node Deleted from '" + sdoc->GetTitle() + "'.", 3);
        CTzL* links = m_pApp && !sdoc->IsRemote() ? m_pApp->GetLinkTable() : nullptr;
        // The table takes its own lock for the removal.
        if (links && !links->RemoveLinkOfFile(name, m_strFileName)) LogMsg("VBE142 Remove LLE Failed.", 2);
        // Set straight, not through the view's copy, which would give up
        // the cut that now waits.
        TzSetClipboardData("CF_DSPTEXT", source);
    } else {
        // The document's lines lack the node: read the file again, so that
        // an unstored cut never reaches it later.
        sdoc->UnLockThisFile(name);
        sdoc->EndTzBWork();
        sdoc->SetModified(false);
        sdoc->OnOpenDocument(sdoc->GetPathName());
        RefreshNode(m_strFileName, name);
        m_pNode = sdoc->GetCNode();
    }
    OnPrevNode();
}

void CTzBView::OnCopyNodeOfView() {
    std::string marked;
    if (m_screen.SelChanged()) m_screen.ScreenBuffer().GetSelText(marked);
    if (marked.empty()) {
        OnCopyNode();
        return;
    }
    if (!CopyTextToClipBoard(marked.c_str(), CF_TEXT)) TzMessageBox("DAS194 Error copying text to Clipboard.", MB_OK);
}

void CTzBView::OnShowIndexOfTopic() {
    CTzSDoc* sdoc = GetSDoc();
    if (!m_screen.m_bLinkNav || !sdoc) return;
    if (sdoc->GetIndexEntries().empty()) {
        QApplication::beep();
        TzMessageBox("VBS111 No Index found.", MB_OK, "INDEX request");
        return;
    }
    CTzIndxfDlg dlg;
    if (dlg.DoModal() != IDOK) return;
    const auto [file, node] = tz::dlg::SplitIndexLine(dlg.m_strSelection);
    PushPosition();
    if (sdoc->OpenTopic(file)) {
        // The display shows the entry's node, not the topic's first node.
        m_strNodeName = node;
        m_bKeepNodeName = true;
        ScrollToTopLine();
        if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
        return;
    }
    PopPosition();
    QApplication::beep();
    TzMessageBox("VBX111 No Index found.", MB_OK, "INDEX request");
    sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
    RepositionOnNode(m_strNodeName);
}

void CTzBView::OnUpdateGroupAdmin(CCmdUI* ui) {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    ui->Enable(user && user->IsGroupAdmin());
}

intptr_t CTzBView::OnPrepareToClose(TzWParam, TzLParam) {
    LogMsg("VBS262 Start CTzBView OnPrepareToClose.", 43);
    return 0;
}

void CTzBView::OnScanAllTopicsOfBase() {
    if (!m_pApp) return;
    CTzNetMsg msg;
    msg.m_nType = kTopicScanType;
    m_pApp->CallDll("TzBDLL11", "ScanAllTzBTopics", &msg);
}

void CTzBView::OnNetFunctionOne() {
    if (m_pApp) m_pApp->CallDll("TzBDLL03", "BuildTzBTables", nullptr);
}

void CTzBView::OnAnalyzeStructure() {
    if (m_pApp) m_pApp->CallDll("TzBDLL11", "AnalyzeStructure", nullptr);
}

void CTzBView::ShowPointersByType(const char* typeName, unsigned kindMask) {
    CTzSDoc* sdoc = GetSDoc();
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    if (!m_screen.m_bLinkNav || !sdoc || !paths || !files) return;
    CWaitCursor wait;
    BeginScreenReport();

    std::vector<std::string> entries;
    TzLinePos pos = 0;
    do {
        const std::string* text = sdoc->GetNextStatement(pos, kindMask);
        if (!text || text->empty()) break;
        const CTzNode* node = sdoc->GetCNode();
        const std::string file = node ? node->GetPointerFile() : std::string();
        std::string subject, group;
        if (const uint16_t dir = file.empty() ? 0 : files->GetDirId(file); dir != 0) paths->GetDirParts(dir, subject, group);
        entries.push_back(TzPointerListingEntry(*text, file, subject, group));
    } while (pos != 0);
    std::sort(entries.begin(), entries.end());

    ClearReportScreen();
    WriteReportLine("    " + std::string(typeName) + " Pointers in file: " + m_strFileName + " at " + ReportNow());
    WriteReportLine("");
    WriteReportLine(kPointerListingColumns);
    WriteReportLine(kPointerListingDashes);
    char number[16];
    int n = 0;
    for (const std::string& entry : entries) {
        std::snprintf(number, sizeof number, "%.3d", ++n);
        WriteReportLine(number + entry);
    }
    WriteReportLine(kPointerListingDashes);
    m_screen.m_bLinkNav = true;
    WriteReportEnd();
    ScanLinks();
    RefreshReportViews();
}

void CTzBView::OnShowNodesOfTable() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    CTzF* files = nullptr;
    CTzL* links = ListingLinks(files, "VBS109 Link List One is empty.", "Show Links");
    if (!links) return;
    CTzFindDlg dlg;
    dlg.m_strFind = sdoc->GetSearchName();
    if (dlg.DoModal() != IDOK) return;
    CTzL::Position pos;
    CTzLLE* link = BeginLinksReport(*links, dlg.m_strFind, pos);
    if (!link) return;
    const std::string rule = "----- --- - ---- ------------------------------------------ ------------";
    WriteReportLine("LID   Len F FID  Node Name                                  File Name");
    WriteReportLine(rule);
    int rows = 0;
    char row[160];
    for (; link; link = links->GetNext(pos)) {
        const CTzFLE* file = files->FindById(link->m_nFID);
        std::snprintf(row, sizeof row, "%5d %3d %c %4d %-42s %-12s", static_cast<int>(link->m_nLID),
                      static_cast<int>(link->m_strName.size()), link->m_cFlag, link->m_nFID, link->m_strName.c_str(),
                      file ? file->m_strName.c_str() : "**error*");
        WriteReportLine(row);
        if (++rows < kTableRowsPerPage) continue;
        rows = 0;
        // The header of a following page has one blank fewer before the names.
        if (!ReportPageStop("LID   Len F FID Node Name                                  File Name", rule,
                            "VBA109 ENTER to Continue", "Display LL1"))
            break;
    }
    if (rows > 0) WriteReportLine(rule);
    WriteReportEnd();
    RefreshReportViews();
}

void CTzBView::OnCountNodesByDir() {
    CTzL* links = nullptr;
    CTzF* files = nullptr;
    CTzD* paths = nullptr;
    if (!BeginNodesByDirectory(links, files, paths)) return;
    CWaitCursor wait;

    std::vector<TzLinkDir> walked;
    const int total = links->GetCount();
    CTzL::Position pos;
    links->GetPositionAt(0, pos);
    files->TzLock();
    for (int i = 0; i < total; ++i) {
        const CTzLLE* link = links->GetNext(pos);
        if (!link) break;
        const CTzFLE* file = files->FindById(link->m_nFID);
        walked.push_back({static_cast<int>(link->m_nLID), link->m_nFID, file ? static_cast<int>(file->m_nDID) : -1});
    }
    files->TzUnLock();
    paths->TzLock();
    const std::vector<std::string> lines =
        TzDirectoryCountLines(walked, paths->GetDirCount(), [paths](int d) {
            const std::string* dir = paths->GetDirAt(d);
            return dir ? *dir : std::string();
        }, total);
    paths->TzUnLock();
    for (const std::string& line : lines) {
        WriteReportLine(line);
        LogMsg(line, 4);
    }
    WriteReportEnd();
    RefreshReportViews();
}

namespace {
constexpr const char* kLinkColumns = "LID   Len F FID  Node Name                                  File Name";
constexpr const char* kLinkDashes = "----- --- - ---- ------------------------------------------ ------------";
constexpr int kLocatePage = 200;
constexpr size_t kTopicNameMax = 8;
constexpr const char* kDefaultTopic = "Topic01";
constexpr char kLinkEntryFlag = '4';
constexpr int8_t kFilePointer = 1;

bool SameNoCase(const std::string& a, const std::string& b) { return tz::Lowered(a) == tz::Lowered(b); }
}  // namespace

void CTzBView::OnLocateNodeInTables() {
    CTzSDoc* sdoc = GetSDoc();
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    if (!sdoc || !links || !files || !paths) return;
    CTzL::Position pos;
    if (!links->GetPositionAt(0, pos)) {
        TzMessageBox("VBS261 Link List One is empty.", MB_OK, "Show Links");
        return;
    }
    CTzLocateDlg dlg;
    dlg.m_strFind = m_screen.SelWord();
    if (dlg.m_strFind.empty()) dlg.m_strFind = sdoc->GetSearchName();
    dlg.m_strGroup = sdoc->GetGroup();
    dlg.m_strSubject = sdoc->GetSubject();
    dlg.m_strTopic = sdoc->GetTitle();
    dlg.m_strTopicFile = sdoc->GetFileName();
    if (dlg.DoModal() != IDOK) return;

    const std::string phrase = tz::Lowered(dlg.m_strFind);
    const TzLocatePlace wanted{dlg.m_strGroup, dlg.m_strSubject, dlg.m_strTopicFile};
    BeginScreenReport();
    ClearReportScreen();
    m_strPrintTitle = "LL1 Locate Node Report";
    WriteReportLine(kLinkColumns);
    WriteReportLine(kLinkDashes);
    int rows = 0;
    char row[160];
    while (const CTzLLE* link = links->GetNext(pos)) {
        if (tz::Lowered(link->m_strName).find(phrase) == std::string::npos) continue;
        const CTzFLE* file = files->FindById(link->m_nFID);
        TzLocatePlace place;
        place.file = file ? file->m_strName : "**error*";
        if (const uint16_t dir = file ? files->GetDirId(file->m_strName) : 0; dir != 0)
            paths->GetDirParts(dir, place.subject, place.group);
        uint8_t level = 0;
        const bool known = !place.subject.empty() && paths->GetSubjectLevel(place.subject, level) != 0;
        m_nLastLinkId = static_cast<int>(link->m_nLID);
        if (!TzLocateAccepts(dlg.m_nScope, dlg.m_nSecLevel, wanted, place, known, level)) continue;
        std::snprintf(row, sizeof row, "%5d %3d %c %4d %-42s %-12s", static_cast<int>(link->m_nLID),
                      static_cast<int>(link->m_strName.size()), link->m_cFlag, static_cast<int>(link->m_nFID),
                      link->m_strName.c_str(), place.file.c_str());
        WriteReportLine(row);
        if (++rows % kLocatePage == 0) {
            WriteReportLine(kLinkDashes);
            RefreshReportViews();
            if (TzMessageBox("VBA261 ENTER to Continue", MB_OKCANCEL, "Display LL1") != IDOK) break;
        }
    }
    WriteReportLine(kLinkDashes);
    std::snprintf(row, sizeof row, "%d Nodes found at %s", rows, ReportNow().c_str());
    WriteReportLine(row);
    m_screen.m_bLinkNav = true;
    WriteReportEnd();
    RefreshReportViews();
}

void CTzBView::OnCreateTopic() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !m_pNode) return;
    m_strCaption = "New Topic";
    PushPosition();
    const std::string fromFile = m_pNode->GetFileName();
    const std::string fromNode = m_pNode->GetNodeName();
    const std::string link = m_screen.LinkText();
    const std::string topic = link.empty() || link.size() > kTopicNameMax ? kDefaultTopic : link;

    const auto backOut = [&] {
        PopPosition();
        sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
        if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
    };
    if (!sdoc->NewDocument(topic, std::string())) {
        if (!sdoc->GetMessages().empty()) TzMessageBox(sdoc->GetMessages(), MB_OK | MB_ICONEXCLAMATION, m_strCaption);
        backOut();
        return;
    }
    const std::string first;
    CTzNode* node = sdoc->FindNode(&first) ? sdoc->GetCurrentNode() : nullptr;
    if (!node) {
        backOut();
        return;
    }
    m_strNodeName = node->GetNodeName();
    m_strFileName = node->GetFileName();
    if (m_screen.m_bAddLinkEntry) sdoc->AddLLE(kLinkEntryFlag);
    PushPosition();

    if (!m_strFileName.empty() && !link.empty() && sdoc->ChangeFileNode(fromFile, fromNode) && sdoc->LockThisFile(fromNode)) {
        std::string value = m_strFileName;
        if (!SameNoCase(link, m_strNodeName)) value += " " + m_strNodeName;
        m_pNode = sdoc->GetCurrentNode();
        if (!AddPointer(link, value, kFilePointer)) sdoc->UnLockThisFile(fromNode);
    }
    PopPosition();
    sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
    m_screen.SetTopLine(0);
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzBView::OnBrowseFileByName() {
    CTzFNameDlg dlg;
    dlg.m_strFileName = m_screen.SelWord();
    if (dlg.DoModal() == IDOK) BrowseFile(dlg.m_strFileName);
}
