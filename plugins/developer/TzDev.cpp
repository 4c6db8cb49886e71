#include "TzDev.h"

#include <QApplication>
#include <QColorDialog>
#include <QPainter>

#include <cstdio>
#include <set>

#include "TzLabScreenCmds.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {
CTzDev* g_cachedDevView = nullptr;

// Commands of menu 147 whose tools this version of the view does not carry.
const std::set<unsigned>& PendingCommands() {
    static const std::set<unsigned> ids = {};
    return ids;
}

constexpr unsigned kContextMenuId = 195;
constexpr int kListingPopup = 2;  // "S": Find, ReFind, Copy Listing, Browse File, Go To Selected
}  // namespace

CTzDev* TzCachedDevView() { return g_cachedDevView; }
void TzSetCachedDevView(CTzDev* view) { g_cachedDevView = view; }

TZ_IMPLEMENT_DYNCREATE(CTzDev, CTzSView)

TZ_BEGIN_MESSAGE_MAP(CTzDev, CTzSView)
    TZ_ON_UPDATE_COMMAND_UI(57600, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(57601, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(57603, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(57604, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(32777, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(32778, OnUpdateDisable)
    TZ_ON_COMMAND(57602, OnFileClose)
    TZ_ON_UPDATE_COMMAND_UI(32861, OnUpdateTzBBuild)
    TZ_ON_UPDATE_COMMAND_UI(32854, OnUpdateEditNode)
    TZ_ON_UPDATE_COMMAND_UI(32860, OnUpdateTzBBrowse)
    TZ_ON_UPDATE_COMMAND_UI(33130, OnUpdateTzBLab)
    TZ_ON_UPDATE_COMMAND_UI(32945, OnUpdateSmallFont)
    TZ_ON_UPDATE_COMMAND_UI(32946, OnUpdateMediumFont)
    TZ_ON_UPDATE_COMMAND_UI(32947, OnUpdateLargeFont)
    TZ_ON_MESSAGE(WM_CONTEXTMENU, OnDevContextMenu)
    TZ_ON_MESSAGE(WM_ERASEBKGND, OnDevEraseBkgnd)
    // General commands.
    TZ_ON_COMMAND(32772, OnTestScreen)
    TZ_ON_COMMAND(32773, OnClearScreen)
    TZ_ON_COMMAND(32791, OnSelectScreenColor)
    TZ_ON_COMMAND(32813, OnDisplayDataTypes)
    TZ_ON_COMMAND(32814, OnTestCharDisplay)
    TZ_ON_COMMAND(32868, OnDisplayDocument)
    TZ_ON_COMMAND(32867, OnDumpDocument)
    TZ_ON_COMMAND(32881, OnDisplayDocName)
    TZ_ON_COMMAND(32880, OnChangeDocFileName)
    TZ_ON_COMMAND(32998, OnShowTextSize)
    TZ_ON_COMMAND(32799, OnShowFontSize)
    TZ_ON_COMMAND(33119, OnCopyListingDev)
    TZ_ON_COMMAND(33290, OnThinkAbout)
    // Table tools.
    TZ_ON_COMMAND(32800, OnDisplayFileCount)
    TZ_ON_COMMAND(32801, OnDisplayLinkCount)
    TZ_ON_COMMAND(32815, OnLoadFileList)
    TZ_ON_COMMAND(32816, OnStoreFileList)
    TZ_ON_COMMAND(32817, OnClearFileList)
    TZ_ON_COMMAND(32832, OnLoadLinkList)
    TZ_ON_COMMAND(32834, OnStoreLinkList)
    TZ_ON_COMMAND(32833, OnClearLinkList)
    TZ_ON_COMMAND(32827, OnSortFilesByName)
    TZ_ON_COMMAND(32829, OnSortFilesById)
    TZ_ON_COMMAND(32826, OnSortFilesByDir)
    TZ_ON_COMMAND(32828, OnSortFilesByFlag)
    TZ_ON_COMMAND(32845, OnSortLinksByName)
    TZ_ON_COMMAND(32843, OnSortLinksById)
    TZ_ON_COMMAND(32844, OnSortLinksByFile)
    TZ_ON_COMMAND(32846, OnSortLinksByFlag)
    TZ_ON_COMMAND(32839, OnShowFileId)
    TZ_ON_COMMAND(32841, OnShowLinkElement)
    TZ_ON_COMMAND(32840, OnShowDirId)
    TZ_ON_COMMAND(32774, OnDisplayFileList)
    TZ_ON_COMMAND(32902, OnDisplayFileList)
    TZ_ON_COMMAND(32835, OnDisplayLinkList)
    TZ_ON_COMMAND(32903, OnDisplayLinkList)
    TZ_ON_COMMAND(32836, OnShowLinkList)
    TZ_ON_COMMAND(32921, OnShowFiles)
    TZ_ON_COMMAND(32917, OnShowNodes)
    TZ_ON_COMMAND(32825, OnListFilesMissing)
    TZ_ON_COMMAND(32837, OnCheckLinkList)
    TZ_ON_COMMAND(32847, OnTestLinkList)
    TZ_ON_COMMAND(32792, OnDirArrayDisplay)
    TZ_ON_COMMAND(32812, OnDirArrayDump)
    TZ_ON_COMMAND(32851, OnDisplaySubjects)
    TZ_ON_COMMAND(32866, OnDisplayGroups)
    TZ_ON_COMMAND(32906, OnBuildSubjectList)
    TZ_ON_COMMAND(32803, OnLocateFileName)
    TZ_ON_COMMAND(32775, OnAddTwentyFiles)
    TZ_ON_COMMAND(32819, OnBuildFileListOne)
    TZ_ON_COMMAND(32820, OnBuildFileListTwo)
    // Builders.
    TZ_ON_COMMAND(32822, OnBuildFileIndex)
    TZ_ON_COMMAND(32842, OnBuildNodeIndex)
    TZ_ON_COMMAND(33241, OnBuildNoteTopics)
    TZ_ON_COMMAND(33226, OnListNewWords)
    TZ_ON_COMMAND(33266, OnResetDictionary)
    TZ_ON_COMMAND(33162, OnCleanAuxWords)
    // File analysis and reports.
    TZ_ON_COMMAND(32806, OnChangeFileName)
    TZ_ON_COMMAND(32811, OnFileList)
    TZ_ON_COMMAND(32810, OnFileDump)
    TZ_ON_COMMAND(32779, OnCountBytes)
    TZ_ON_COMMAND(32780, OnFindString)
    TZ_ON_COMMAND(32952, OnCountGoodStarts)
    TZ_ON_COMMAND(32802, OnFileSummaryReport)
    TZ_ON_COMMAND(32807, OnFileDetailReport)
    TZ_ON_COMMAND(32809, OnFileMissingReport)
    TZ_ON_COMMAND(32808, OnFileReportToRpt)
    TZ_ON_COMMAND(33132, OnListClassFunctions)
TZ_END_MESSAGE_MAP()

CTzDev::CTzDev() { m_strNodeName.clear(); }

CTzDev::~CTzDev() {
    if (g_cachedDevView == this) g_cachedDevView = nullptr;
}

// The view is deleted after its window, when the document may be gone: it
// leaves the document as its window goes.
void CTzDev::OnDestroy() {
    if (m_pDevDoc) m_pDevDoc->SetDevViewActive(false);
    m_pDevDoc = nullptr;
    if (g_cachedDevView == this) g_cachedDevView = nullptr;
    CTzSView::OnDestroy();
}

void CTzDev::Log(const std::string& text, int level) {
    if (CTzApp* app = TzGetApp()) app->LogMsg(text, level);
}

void CTzDev::BeginReport() {
    ClearScreen();
    m_strNodeName.clear();
    m_screen.ScreenBuffer().SetWidth(GetPageLines());
}

void CTzDev::WriteLine(const std::string& line) {
    m_screen.OutText() = line;
    FlushOutText();
}

void CTzDev::FinishReport() {
    if (m_pDevDoc) m_pDevDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzDev::OnInitialUpdate() {
    m_pDevDoc = dynamic_cast<CTzNDoc*>(GetDocument());
    if (m_pDevDoc) m_pDevDoc->SetDevViewActive(true);
    CTzSView::OnInitialUpdate();
    if (CTzSDoc* sdoc = m_pDevDoc ? m_pDevDoc->GetSDoc() : nullptr) m_pHeaderNode = sdoc->GetFirstNodePointer();
    BeginReport();
    AddTextString("Knowledge Base Development has started.");
    SetCaption();
}

void CTzDev::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    CTzSView::OnUpdate(sender, hint, hintObject);
}

void CTzDev::OnDraw(CDC* dc) {
    CTzSView::OnDraw(dc);
    SetCaption();
}

void CTzDev::SetCaption() {
    CTzSDoc* sdoc = m_pDevDoc ? m_pDevDoc->GetSDoc() : nullptr;
    CFrameWnd* frame = GetParentFrame();
    if (sdoc && frame) frame->SetWindowText("TzB Build: " + sdoc->GetFileName());
}

// ---- update rules ----

void CTzDev::OnUpdateDisable(CCmdUI* ui) { ui->Enable(false); }

void CTzDev::OnUpdateTzBBuild(CCmdUI* ui) {
    ui->Enable(false);
    ui->SetCheck(1);
}

void CTzDev::OnUpdateEditNode(CCmdUI* ui) {
    ui->Enable(false);
    ui->SetCheck(m_pDevDoc && m_pDevDoc->IsNodeEditActive() ? 1 : 0);
}

void CTzDev::OnUpdateTzBBrowse(CCmdUI* ui) { ui->SetCheck(m_pDevDoc && m_pDevDoc->IsBViewActive() ? 1 : 0); }
void CTzDev::OnUpdateTzBLab(CCmdUI* ui) { ui->SetCheck(m_pDevDoc && m_pDevDoc->IsLabViewActive() ? 1 : 0); }
void CTzDev::OnUpdateSmallFont(CCmdUI* ui) { ui->SetCheck(m_nFontIndex == 1 ? 1 : 0); }
void CTzDev::OnUpdateMediumFont(CCmdUI* ui) { ui->SetCheck(m_nFontIndex == 2 ? 1 : 0); }
void CTzDev::OnUpdateLargeFont(CCmdUI* ui) { ui->SetCheck(m_nFontIndex == 3 ? 1 : 0); }

void CTzDev::OnFileClose() {
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
}

bool CTzDev::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) {
    if (!PendingCommands().count(id)) return CTzSView::OnCmdMsg(id, call, ui);
    if (call == TzCmdCall::Update) {
        if (ui) ui->Enable(false);
    } else if (call == TzCmdCall::Run) {
        const std::string text = "VAS100 Build command " + std::to_string(id) + " is not available in this version.";
        Log(text, 10);
        TzMessageBox(text, MB_OK, "TzB Build");
    }
    return true;
}

// ---- context menu, colour, Think About ----

intptr_t CTzDev::OnDevContextMenu(TzWParam, TzLParam point) {
    if (HasListingMark()) tz::lab::RunContextMenu(*this, kContextMenuId, kListingPopup, point);
    return 0;
}

intptr_t CTzDev::OnDevEraseBkgnd(TzWParam dcParam, TzLParam) {
    auto* dc = reinterpret_cast<CDC*>(dcParam);
    if (!dc || !dc->painter) return 0;
    dc->painter->fillRect(QRect(dc->clip.left, dc->clip.top, dc->clip.Width(), dc->clip.Height()), QColor(0, 0, 255));
    return 1;
}

// The chosen colour only preselects the dialog next time; the background
// stays the view's own.
void CTzDev::OnSelectScreenColor() {
    CWnd* parent = GetParent();
    if (!parent) {
        Log("VAE105 pParentWnd invalid.", 2);
        return;
    }
    const uint32_t c = m_crBackground;
    const QColor chosen = QColorDialog::getColor(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), parent->GetWidget());
    if (!chosen.isValid()) return;
    m_crBackground = static_cast<uint32_t>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    char text[64];
    std::snprintf(text, sizeof text, "VAP512 Browser Background Color = %4X", unsigned(m_crBackground));
    Log(text, 29);
    FinishReport();
}

void CTzDev::OnThinkAbout() {
    CTzApp* app = TzGetApp();
    if (!app) return;
    CTzNetMsg msg;
    app->CallDll2("TzBDLL08", "StartThinking", &msg, this);
}
