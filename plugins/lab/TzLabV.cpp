#include "TzLabV.h"

#include <QApplication>

#include "TzLabRefs.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/MessageBox.h"

#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {
CTzLabV* g_cachedLabView = nullptr;
const char* const kOptSection = "Options";
const char* const kOptKey = "LabOpt";
}  // namespace

CTzLabV* TzCachedLabView() { return g_cachedLabView; }
void TzSetCachedLabView(CTzLabV* view) { g_cachedLabView = view; }

TZ_IMPLEMENT_DYNCREATE(CTzLabV, CTzSView)

TZ_BEGIN_MESSAGE_MAP(CTzLabV, CTzSView)
    TZ_ON_UPDATE_COMMAND_UI(57600, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(57601, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(57603, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(57604, OnUpdateDisable)
    TZ_ON_COMMAND(57602, OnFileClose)
    TZ_ON_UPDATE_COMMAND_UI(33130, OnUpdateTzBLab)
    TZ_ON_UPDATE_COMMAND_UI(32854, OnUpdateEditNode)
    TZ_ON_UPDATE_COMMAND_UI(32860, OnUpdateTzBBrowse)
    TZ_ON_UPDATE_COMMAND_UI(32861, OnUpdateTzBBuild)
    TZ_ON_MESSAGE(WM_CONTEXTMENU, OnLabContextMenu)
    // Frame commands.
    TZ_ON_COMMAND(33162, OnTestFunction)
    TZ_ON_COMMAND(33189, OnNetFunctionOne)
    TZ_ON_COMMAND(33190, OnNetFunctionTwo)
    TZ_ON_COMMAND(32799, OnLabFontSize)
    TZ_ON_COMMAND(32998, OnScreenMetrics)
    TZ_ON_COMMAND(32791, OnSelectScreenColor)
    TZ_ON_COMMAND(32772, OnTestScreen)
    TZ_ON_COMMAND(33138, OnLabStatus)
    TZ_ON_COMMAND(33266, OnNoAction)
    TZ_ON_COMMAND(32865, OnNoAction)
    // Build and run commands.
    TZ_ON_COMMAND(32820, OnBuildFileListTwo)
    TZ_ON_COMMAND(33214, OnBuildStructure)
    TZ_ON_COMMAND(33289, OnAnalyzeStructure)
    TZ_ON_COMMAND(33231, OnBuildTzBIndex)
    TZ_ON_COMMAND(32822, OnBuildFileIndex)
    TZ_ON_COMMAND(33223, OnBuildStandardNodes)
    TZ_ON_COMMAND(33139, OnBuildPointerList)
    TZ_ON_COMMAND(33224, OnBeginSleep)
    TZ_ON_COMMAND(33268, OnStopSleep)
    TZ_ON_COMMAND(33290, OnThinkAbout)
    TZ_ON_COMMAND(33296, OnStartThinking)
    TZ_ON_COMMAND(33226, OnRunSpecialModifications)
    // Topic checks and log examination.
    TZ_ON_COMMAND(33133, OnScanTopic)
    TZ_ON_COMMAND(33163, OnScanSubject)
    TZ_ON_COMMAND(32954, OnScanAllTopics)
    TZ_ON_COMMAND(33225, OnScanAllTitles)
    TZ_ON_COMMAND(33173, OnReviewTopic)
    TZ_ON_COMMAND(33175, OnExamineLogs)
    // file-list and link-list tools
    TZ_ON_COMMAND(32825, OnListFilesMissing)
    TZ_ON_COMMAND(32803, OnLocateFileName)
    TZ_ON_COMMAND(32817, OnClearFileList)
    TZ_ON_COMMAND(33169, OnExportFileTable)
    TZ_ON_COMMAND(33170, OnImportFileTable)
    TZ_ON_COMMAND(32816, OnStoreFileList)
    TZ_ON_COMMAND(32815, OnLoadFileList)
    TZ_ON_COMMAND(32833, OnClearLinkList)
    TZ_ON_COMMAND(33171, OnExportLinkTable)
    TZ_ON_COMMAND(33172, OnImportLinkTable)
    TZ_ON_COMMAND(32834, OnStoreLinkList)
    TZ_ON_COMMAND(32832, OnLoadLinkList)
    TZ_ON_COMMAND(32847, OnTestLinkList)
    TZ_ON_COMMAND(32802, OnFileSummaryReport)
    TZ_ON_COMMAND(32807, OnFileDetailReport)
    TZ_ON_COMMAND(32809, OnFileMissingReport)
    TZ_ON_COMMAND(32808, OnFileReportToRpt)
    // displays
    TZ_ON_COMMAND(32774, OnDisplayFileList)
    TZ_ON_COMMAND(32902, OnDisplayFileList)
    TZ_ON_COMMAND(32835, OnDisplayLinkList)
    TZ_ON_COMMAND(32903, OnDisplayLinkList)
    TZ_ON_COMMAND(32812, OnDirArrayDump)
    TZ_ON_COMMAND(32800, OnDisplayFileCount)
    TZ_ON_COMMAND(32801, OnDisplayLinkCount)
    TZ_ON_COMMAND(32813, OnDisplayDataTypes)
    TZ_ON_COMMAND(32814, OnTestCharDisplay)
    TZ_ON_COMMAND(32840, OnShowDirId)
    TZ_ON_COMMAND(32792, OnDirArrayDisplay)
    TZ_ON_COMMAND(32866, OnDisplayGroups)
    TZ_ON_COMMAND(32836, OnShowLinkListOne)
    TZ_ON_COMMAND(32921, OnShowFiles)
    TZ_ON_COMMAND(32917, OnShowNodes)
    TZ_ON_COMMAND(32837, OnCheckLinkList)
    TZ_ON_COMMAND(32839, OnShowFileId)
    TZ_ON_COMMAND(32841, OnShowLinkElement)
    TZ_ON_COMMAND(32851, OnDisplaySubjects)
    TZ_ON_COMMAND(32906, OnLoadSecurityLevels)
    TZ_ON_COMMAND(33140, OnDisplayPointerList)
    TZ_ON_COMMAND(33157, OnLocatePointer)
    TZ_ON_COMMAND(33270, OnDisplayDictionary)
    TZ_ON_COMMAND(33282, OnDisplayEventCounts)
    TZ_ON_COMMAND(33294, OnDisplayProjects)
    // node index files
    TZ_ON_COMMAND(32842, OnBuildNodeIndex)
    TZ_ON_COMMAND(33146, OnBuildIndexFiles)
    // action lists
    TZ_ON_COMMAND(33136, OnProcessActionList)
    TZ_ON_COMMAND(33161, OnProcessRelocationList)
    TZ_ON_COMMAND(33287, OnEditActionList)
    TZ_ON_COMMAND(33288, OnLoadActionList)
    // pointer rewrite
    TZ_ON_COMMAND(33154, OnModifyAllPointers)
    // link map, node weights, reference counts and keywords
    TZ_ON_COMMAND(33142, OnMapLinksInNode)
    TZ_ON_COMMAND(33278, OnWeighNodes)
    TZ_ON_COMMAND(33291, OnWeighLinkedNodes)
    TZ_ON_COMMAND(33279, OnCheckReferenceCount)
    TZ_ON_COMMAND(33230, OnExploreKeywords)
    // reorganisation
    TZ_ON_COMMAND(33177, OnMoveFile)
    TZ_ON_COMMAND(33135, OnPlanFileMove)
    TZ_ON_COMMAND(33152, OnPlanFileNameChange)
    TZ_ON_COMMAND(33150, OnMoveNode)
    TZ_ON_COMMAND(33151, OnCopyPointer)
    TZ_ON_COMMAND(33159, OnSelectRelocationTarget)
    TZ_ON_COMMAND(33186, OnSelectNodeForRelocation)
    TZ_ON_COMMAND(33277, OnStandardizeTopic)
    TZ_ON_COMMAND(33158, OnNormalizeTopic)
    // analysis and map reports
    TZ_ON_COMMAND(33126, OnAnalyzeTopic)
    TZ_ON_COMMAND(33227, OnAnalyzeTzB)
    TZ_ON_COMMAND(33128, OnAnalyzeGroup)
    TZ_ON_COMMAND(33127, OnAnalyzeSubject)
    TZ_ON_COMMAND(33145, OnAnalyzePublic)
    TZ_ON_COMMAND(33149, OnAnalyzeShared)
    TZ_ON_COMMAND(33148, OnAnalyzePrivate)
    TZ_ON_COMMAND(33143, OnMapGroup)
    TZ_ON_COMMAND(33144, OnMapSubject)
    TZ_ON_COMMAND(33164, OnMapTzB)
    TZ_ON_COMMAND(33271, OnAnalyzeDictionary)
TZ_END_MESSAGE_MAP()

CTzLabV::CTzLabV() {
    CTzApp* app = TzGetApp();
    if (app) {
        m_nLabOpt = static_cast<uint32_t>(app->GetProfileInt(kOptSection, kOptKey, 0));
        app->GetDefaultTopic(m_strCurFile);
        TzLabNotePointerList(dynamic_cast<CTzPList*>(app->GetComponent("TzPList")));
    }
    m_nStoredOpt = m_nLabOpt;
    m_strNodeName.assign(1, '*');
    SetLabOptions(0, 0);
}

CTzLabV::~CTzLabV() {
    if (g_cachedLabView == this) g_cachedLabView = nullptr;
}

// The view is deleted after its window, when the document may be gone: it
// leaves the document as its window goes.
void CTzLabV::OnDestroy() {
    if (m_pLabDoc) m_pLabDoc->SetLabViewActive(false);
    m_pLabDoc = nullptr;
    if (g_cachedLabView == this) g_cachedLabView = nullptr;
    CTzSView::OnDestroy();
}

void CTzLabV::SetLabOptions(uint32_t clear, uint32_t set) {
    m_nLabOpt = (m_nLabOpt & ~clear) | set;
    const uint32_t stored = m_nLabOpt & ~LABOPT_INTERNAL;
    if (stored == m_nStoredOpt) return;
    m_nStoredOpt = stored;
    if (CTzApp* app = TzGetApp()) app->WriteProfileInt(kOptSection, kOptKey, static_cast<int>(stored));
}

void CTzLabV::BeginReport() {
    ClearScreen();
    m_screen.ScreenBuffer().SetWidth(GetPageLines());
}

void CTzLabV::WriteLine(const std::string& line) {
    m_screen.OutText() = line;
    FlushOutText();
}

void CTzLabV::OnInitialUpdate() {
    m_pLabDoc = dynamic_cast<CTzNDoc*>(GetDocument());
    if (m_pLabDoc) m_pLabDoc->SetLabViewActive(true);
    CTzSView::OnInitialUpdate();
    if (CTzSDoc* sdoc = m_pLabDoc ? m_pLabDoc->GetSDoc() : nullptr) m_pStartNode = sdoc->GetCurrentNode();
    BeginReport();
    WriteLine("Knowledge Base Lab has started.");
    SetCaption();
}

void CTzLabV::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    CTzSView::OnUpdate(sender, hint, hintObject);
}

void CTzLabV::OnDraw(CDC* dc) {
    CTzSView::OnDraw(dc);
    SetCaption();
}

void CTzLabV::SetCaption() {
    CTzSDoc* sdoc = m_pLabDoc ? m_pLabDoc->GetSDoc() : nullptr;
    CFrameWnd* frame = GetParentFrame();
    if (sdoc && frame) frame->SetWindowText("TzB Lab: " + sdoc->GetFileName());
}

void CTzLabV::OnUpdateDisable(CCmdUI* ui) { ui->Enable(false); }

void CTzLabV::OnUpdateTzBLab(CCmdUI* ui) {
    ui->Enable(false);
    ui->SetCheck(1);
}

void CTzLabV::OnUpdateEditNode(CCmdUI* ui) {
    ui->Enable(false);
    ui->SetCheck(m_pLabDoc && m_pLabDoc->IsNodeEditActive() ? 1 : 0);
}

void CTzLabV::OnUpdateTzBBrowse(CCmdUI* ui) { ui->SetCheck(m_pLabDoc && m_pLabDoc->IsBViewActive() ? 1 : 0); }

void CTzLabV::OnFileClose() {
    if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
}

void CTzLabV::OnUpdateTzBBuild(CCmdUI* ui) {
    ui->Enable(TzIsOpt(TZOPT_DEVVIEW));
    ui->SetCheck(m_pLabDoc && m_pLabDoc->IsDevViewActive() ? 1 : 0);
}

CTzSDoc* CTzLabV::DocAtNamedNode() {
    CTzSDoc* doc = GetSDoc();
    const std::string* current = doc ? doc->GetNodeName() : nullptr;
    if (current && !current->empty()) return doc;
    QApplication::beep();
    return nullptr;
}
