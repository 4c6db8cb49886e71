// The node view's command table: which command reaches which handler, which
// update rule decides whether a command is enabled or ticked, the focus
// bar's notifications and the view's window messages; then every update
// rule, the cut node's clipboard test and the tool commands that make one
// call each. Commands the view lists only with an update rule are carried
// out further along the routing (node document, main frame, application);
// the view comes first, so its rule decides their state.
#include <string>

#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzNet.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzVoice.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

// A handler of the base text view, listed in this table under the view's
// class (the base keeps it non-virtual).
#define TZ_ON_BASE_COMMAND(id, Base, fn) \
    {TzMessageEntry::Command, (id), &tz::gui::CommandThunk<Base, &Base::fn>, nullptr, nullptr},

TZ_BEGIN_MESSAGE_MAP(CTzNView, CTzSView)
    // File
    TZ_ON_COMMAND(33261, OnSaveTzBTables)
    TZ_ON_UPDATE_COMMAND_UI(33261, OnUpdateSaveTables)
    TZ_ON_COMMAND(33262, OnRunTzBBackup)
    TZ_ON_UPDATE_COMMAND_UI(33262, OnUpdateRunTzBBackup)
    TZ_ON_COMMAND(33265, OnRunAppBackup)
    TZ_ON_UPDATE_COMMAND_UI(33265, OnUpdateAlwaysEnabled)
    TZ_ON_UPDATE_COMMAND_UI(57601, OnUpdateAlwaysEnabled)
    TZ_ON_COMMAND(57603, OnFileSave)
    TZ_ON_UPDATE_COMMAND_UI(57603, OnUpdateSaveTables)
    TZ_ON_BASE_COMMAND(57607, CTzSView, OnFilePrint)
    TZ_ON_BASE_COMMAND(57609, CTzSView, OnFilePrintPreview)
    TZ_ON_UPDATE_COMMAND_UI(57600, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(57604, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(57635, OnUpdateDisable)
    TZ_ON_UPDATE_COMMAND_UI(57637, OnUpdateDisable)
    // View
    TZ_ON_UPDATE_COMMAND_UI(32854, OnUpdateEditNode)
    TZ_ON_UPDATE_COMMAND_UI(32860, OnUpdateTzBBrowse)
    TZ_ON_UPDATE_COMMAND_UI(33130, OnUpdateTzBLab)
    TZ_ON_UPDATE_COMMAND_UI(33181, OnUpdateUserChat)
    TZ_ON_COMMAND(32870, OnEditContext)
    TZ_ON_COMMAND(32874, OnFocus)
    TZ_ON_COMMAND(33253, OnViewPointer)
    TZ_ON_UPDATE_COMMAND_UI(33253, OnUpdateViewPointer)
    // Edit
    TZ_ON_COMMAND(32911, OnCutNode)
    TZ_ON_UPDATE_COMMAND_UI(32911, OnUpdateCutCopyNode)
    TZ_ON_COMMAND(33115, OnCopyNode)
    TZ_ON_UPDATE_COMMAND_UI(33115, OnUpdateCutCopyNode)
    TZ_ON_COMMAND(32912, OnPasteNode)
    TZ_ON_UPDATE_COMMAND_UI(32912, OnUpdatePasteRemoveNode)
    TZ_ON_COMMAND(32909, OnRemoveNode)
    TZ_ON_UPDATE_COMMAND_UI(32909, OnUpdatePasteRemoveNode)
    TZ_ON_COMMAND(33276, OnAnsiToOem)
    TZ_ON_COMMAND(33275, OnTabsToSpace)
    TZ_ON_COMMAND(33293, OnReformatPage)
    TZ_ON_UPDATE_COMMAND_UI(33293, OnUpdateReformatPage)
    // Navigate, the tool bar and the keys
    TZ_ON_COMMAND(32878, OnNEXT)
    TZ_ON_UPDATE_COMMAND_UI(32878, OnUpdateNextPrev)
    TZ_ON_COMMAND(32852, OnNEXT)
    TZ_ON_COMMAND(32796, OnNEXT)
    TZ_ON_COMMAND(32877, OnPREV)
    TZ_ON_UPDATE_COMMAND_UI(32877, OnUpdateNextPrev)
    TZ_ON_COMMAND(32853, OnPREV)
    TZ_ON_COMMAND(32797, OnPREV)
    TZ_ON_UPDATE_COMMAND_UI(32886, OnUpdateReFind)
    TZ_ON_COMMAND(32943, OnReFocus)
    TZ_ON_COMMAND(33238, OnGoToSelected)
    TZ_ON_COMMAND(33247, OnGoToHomePage)
    TZ_ON_UPDATE_COMMAND_UI(33247, OnUpdateLocalTools)
    // Show
    TZ_ON_COMMAND(32898, OnShowNodesInTopic)
    TZ_ON_COMMAND(33147, OnShowNodeChangeDates)
    TZ_ON_COMMAND(32899, OnShowPointersInTopic)
    TZ_ON_COMMAND(33122, OnShowTzBPointers)
    TZ_ON_COMMAND(33123, OnShowDbfPointers)
    TZ_ON_COMMAND(33121, OnShowWebPointers)
    TZ_ON_COMMAND(33124, OnShowRunPointers)
    TZ_ON_COMMAND(32916, OnShowNodesForLink)
    TZ_ON_COMMAND(32896, OnShowViewPosition)
    TZ_ON_COMMAND(33292, OnShowEditors)
    // Options
    TZ_ON_COMMAND(32894, OnNewLink)
    TZ_ON_UPDATE_COMMAND_UI(32894, OnUpdateNewLink)
    TZ_ON_COMMAND(32863, OnNewNode)
    TZ_ON_UPDATE_COMMAND_UI(32863, OnUpdateNewNodeOrPointer)
    TZ_ON_COMMAND(32905, OnNewPointer)
    TZ_ON_UPDATE_COMMAND_UI(32905, OnUpdateNewNodeOrPointer)
    TZ_ON_COMMAND(33228, OnNewAlias)
    TZ_ON_UPDATE_COMMAND_UI(33228, OnUpdateNewAlias)
    TZ_ON_COMMAND(32958, OnNewTopic)
    TZ_ON_UPDATE_COMMAND_UI(32958, OnUpdateNewTopic)
    TZ_ON_COMMAND(32892, OnEditPointer)
    TZ_ON_UPDATE_COMMAND_UI(32892, OnUpdateLinkEdits)
    TZ_ON_COMMAND(32907, OnRemovePointer)
    TZ_ON_UPDATE_COMMAND_UI(32907, OnUpdateLinkEdits)
    TZ_ON_COMMAND(32908, OnRemoveLink)
    TZ_ON_UPDATE_COMMAND_UI(32908, OnUpdateLinkEdits)
    TZ_ON_COMMAND(32955, OnSpeakNode)
    TZ_ON_UPDATE_COMMAND_UI(32955, OnUpdateSpeakNode)
    TZ_ON_COMMAND(33076, OnStopSpeaking)
    // Racf, TzB Tools
    TZ_ON_UPDATE_COMMAND_UI(33117, OnUpdateGroupControl)
    TZ_ON_COMMAND(32928, OnListSessionFocus)
    TZ_ON_COMMAND(32913, OnListDuplicateNodes)
    TZ_ON_UPDATE_COMMAND_UI(32913, OnUpdateLocalTools)
    TZ_ON_COMMAND(32804, OnCountNodesByDirectory)
    TZ_ON_UPDATE_COMMAND_UI(32804, OnUpdateLocalTools)
    TZ_ON_COMMAND(32771, OnDisplayDocName)
    TZ_ON_COMMAND(32920, OnCountDocLines)
    TZ_ON_COMMAND(32954, OnScanAllTopics)
    TZ_ON_UPDATE_COMMAND_UI(32954, OnUpdateLocalTools)
    TZ_ON_COMMAND(33125, OnScanAllTzBPointers)
    TZ_ON_UPDATE_COMMAND_UI(33125, OnUpdateLocalTools)
    TZ_ON_COMMAND(33173, OnReviewTopic)
    TZ_ON_COMMAND(33257, OnExamineSubject)
    TZ_ON_COMMAND(33227, OnAnalyzeTzB)
    TZ_ON_COMMAND(33255, OnEvaluateTzB)
    TZ_ON_COMMAND(33230, OnExploreKeywords)
    TZ_ON_COMMAND(33290, OnThinkAbout)
    TZ_ON_COMMAND(33297, OnThinkAboutNode)
    TZ_ON_COMMAND(32939, OnDisplaySubjectMap)
    TZ_ON_UPDATE_COMMAND_UI(32939, OnUpdateLocalTools)
    TZ_ON_COMMAND(32858, OnSelectItem)
    TZ_ON_UPDATE_COMMAND_UI(32858, OnUpdateLocalTools)
    TZ_ON_COMMAND(32924, OnChangeFocus)
    TZ_ON_COMMAND(32922, OnBrowseFile)
    TZ_ON_COMMAND(33241, OnBuildNoteTopics)
    TZ_ON_UPDATE_COMMAND_UI(33241, OnUpdateLocalTools)
    TZ_ON_UPDATE_COMMAND_UI(33231, OnUpdateLocalTools)
    TZ_ON_UPDATE_COMMAND_UI(32919, OnUpdateLocalTools)
    TZ_ON_UPDATE_COMMAND_UI(33116, OnUpdateLocalTools)
    TZ_ON_UPDATE_COMMAND_UI(33118, OnUpdateSystemControl)
    TZ_ON_UPDATE_COMMAND_UI(33042, OnUpdateEditBackupProcess)
    TZ_ON_UPDATE_COMMAND_UI(33065, OnUpdateEditBackupProcess)
    TZ_ON_UPDATE_COMMAND_UI(32945, OnUpdateSmallFont)
    TZ_ON_UPDATE_COMMAND_UI(32946, OnUpdateMediumFont)
    TZ_ON_UPDATE_COMMAND_UI(32947, OnUpdateLargeFont)
    TZ_ON_COMMAND(32921, OnShowFiles)
    TZ_ON_UPDATE_COMMAND_UI(32921, OnUpdateLocalTools)
    TZ_ON_COMMAND(32917, OnShowLinks)
    TZ_ON_UPDATE_COMMAND_UI(32917, OnUpdateLocalTools)
    TZ_ON_COMMAND(32888, OnShowIndex)
    TZ_ON_UPDATE_COMMAND_UI(32888, OnUpdateLocalTools)
    TZ_ON_COMMAND(33156, OnLocateNode)
    TZ_ON_COMMAND(32931, OnChangeIndxf)
    TZ_ON_UPDATE_COMMAND_UI(32931, OnUpdateLocalTools)
    TZ_ON_COMMAND(32937, OnAddIndxf)
    TZ_ON_UPDATE_COMMAND_UI(32937, OnUpdateLocalTools)
    TZ_ON_COMMAND(32938, OnDeleteIndxf)
    TZ_ON_UPDATE_COMMAND_UI(32938, OnUpdateLocalTools)
    TZ_ON_COMMAND(33189, OnTestFunctionOne)
    TZ_ON_UPDATE_COMMAND_UI(33189, OnUpdateTestFunctions)
    TZ_ON_COMMAND(33190, OnNetFunctionTwo)
    TZ_ON_UPDATE_COMMAND_UI(33190, OnUpdateTestFunctions)
    TZ_ON_COMMAND(33263, OnTableStatus)
    TZ_ON_UPDATE_COMMAND_UI(33263, OnUpdateAlwaysEnabled)
    TZ_ON_COMMAND(32787, DisplayStatus)
    // Window
    TZ_ON_COMMAND(57648, OnWindowNew)
    // Context menus and pop-ups
    TZ_ON_COMMAND(33242, OnAppendWebLink)
    TZ_ON_COMMAND(33244, OnNodeDisplayPreference)
    TZ_ON_COMMAND(33285, OnAppendToNode)
    TZ_ON_COMMAND(32890, OnEmbedNewNode)
    TZ_ON_COMMAND(33119, OnCopyListing)
    TZ_ON_COMMAND(33248, OnRequestReadForUpdate)
    TZ_ON_COMMAND(33249, OnReleaseReadForUpdate)
    TZ_ON_COMMAND(33250, OnCreateFileOnRemote)
    TZ_ON_COMMAND(33091, OnShowPointers)
    TZ_ON_COMMAND(33239, OnShowBufferSizes)
    // On no menu
    TZ_ON_COMMAND(33162, OnGeneralTestFunction)
    TZ_ON_COMMAND(33226, OnRunSpecialModifications)
    TZ_ON_COMMAND(32793, DisplayNode)
    // The focus bar
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_TOPIC, CBN_SELENDOK), OnFocusTopicSelected)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_TOPIC, CBN_EDITUPDATE), OnFocusTopicEditUpdate)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_TOPIC, CBN_SELENDCANCEL), OnFocusTopicEditCancel)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_TOPIC, CBN_KILLFOCUS), OnFocusTopicKillFocus)
    TZ_ON_COMMAND(TzControlNotification(IDC_FOCUS_LOAD_CHANGES, BN_CLICKED), OnLoadChanges)
    TZ_ON_UPDATE_COMMAND_UI(IDC_FOCUS_LOAD_CHANGES, OnUpdateLoadChanges)
    // Window messages
    TZ_ON_MESSAGE(WM_TZ_PREPARE_TO_CLOSE, OnPrepareToClose)
    TZ_ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
    TZ_ON_MESSAGE(WM_SIZE, OnSizeOrShow)
    TZ_ON_MESSAGE(WM_SHOWWINDOW, OnSizeOrShow)
TZ_END_MESSAGE_MAP()

namespace tzvcmd {
constexpr uint32_t kOptTest = 0x4;
constexpr uint32_t kOptLab = 0x20;
constexpr uint32_t kOptEditNode = 0x200000;
constexpr uint32_t kOptReformat = 0x800000;
constexpr uint32_t kUserOptLab = 0x800;
constexpr uint32_t kNetOptChat = 0x1;
constexpr uint32_t kNDocOptScanLinks = 0x2000000;
}  // namespace tzvcmd

namespace tzvcmd {
// A topic document that may be changed; false without one.
bool Writable(CTzNView& view) {
    CTzSDoc* sdoc = view.GetSDoc();
    return sdoc && !sdoc->IsReadOnly();
}
}  // namespace tzvcmd

// ---- the cut node on the clipboard -----------------------------------------------

void CTzNView::OnFocusTopicEditUpdate() { m_nFocusBarFlags |= TZ_FOCUS_TOPIC_EDITED; }
void CTzNView::OnFocusTopicEditCancel() { m_nFocusBarFlags &= ~TZ_FOCUS_TOPIC_EDITED; }

// ---- update rules -------------------------------------------------------------------

void CTzNView::OnUpdateNewAlias(CCmdUI* ui) {
    if (CTzSDoc* sdoc = GetSDoc()) ui->Enable(!sdoc->IsReadOnly());
}

void CTzNView::OnUpdateNewLink(CCmdUI* ui) { ui->Enable(tzvcmd::Writable(*this) && m_screen.SelChanged()); }

void CTzNView::OnUpdateNewNodeOrPointer(CCmdUI* ui) {
    ui->Enable(tzvcmd::Writable(*this) && m_screen.IsLinkSelected());
}

void CTzNView::OnUpdateNewTopic(CCmdUI* ui) { ui->Enable(tzvcmd::Writable(*this)); }
void CTzNView::OnUpdateViewPointer(CCmdUI* ui) { ui->Enable(m_screen.IsLinkSelected()); }
void CTzNView::OnUpdateCutCopyNode(CCmdUI* ui) { ui->Enable(!CanPasteNode()); }
void CTzNView::OnUpdatePasteRemoveNode(CCmdUI* ui) { ui->Enable(CanPasteNode()); }

void CTzNView::OnUpdateUserChat(CCmdUI* ui) {
    CTzNet* net = m_pApp ? m_pApp->GetNet() : nullptr;
    ui->Enable(net && net->TestNetOpt(tzvcmd::kNetOptChat));
}

void CTzNView::OnUpdateReformatPage(CCmdUI* ui) { ui->Enable(m_pApp && m_pApp->IsOpt(tzvcmd::kOptReformat)); }

void CTzNView::OnUpdateLinkEdits(CCmdUI* ui) {
    ui->Enable(m_screen.IsLinkSelected() && tzvcmd::Writable(*this));
}

void CTzNView::OnUpdateSpeakNode(CCmdUI* ui) {
    CTzVoice* voice = m_pApp ? m_pApp->GetVoice() : nullptr;
    ui->Enable(voice && voice->IsActive());
}

void CTzNView::OnUpdateTzBBrowse(CCmdUI* ui) {
    ui->Enable(false);
    ui->SetCheck(1);
}

void CTzNView::OnUpdateTzBLab(CCmdUI* ui) {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (!user) return;
    ui->Enable(user->TestUserOpt(tzvcmd::kUserOptLab) && m_pApp->IsOpt(tzvcmd::kOptLab));
    CTzNDoc* ndoc = GetNDoc();
    ui->SetCheck(ndoc && ndoc->IsLabViewActive() ? 1 : 0);
}

void CTzNView::OnUpdateEditNode(CCmdUI* ui) {
    ui->Enable(m_pApp && m_pApp->IsOpt(tzvcmd::kOptEditNode) && tzvcmd::Writable(*this));
    CTzNDoc* ndoc = GetNDoc();
    ui->SetCheck(ndoc && ndoc->IsNodeEditActive() ? 1 : 0);
}

void CTzNView::OnUpdateAlwaysEnabled(CCmdUI* ui) { ui->Enable(true); }
void CTzNView::OnUpdateDisable(CCmdUI* ui) { ui->Enable(false); }

void CTzNView::OnUpdateSaveTables(CCmdUI* ui) { ui->Enable(m_pBMgr && m_pBMgr->TestFlags(TZB_TABLES_CHANGED)); }
void CTzNView::OnUpdateRunTzBBackup(CCmdUI* ui) { ui->Enable(m_pBMgr && m_pBMgr->TestFlags(TZB_CONTENT_MODIFIED)); }
void CTzNView::OnUpdateNextPrev(CCmdUI* ui) { ui->Enable(CanChangePosition()); }

void CTzNView::OnUpdateGroupControl(CCmdUI* ui) {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    ui->Enable(IsLocalDocument() && user && user->IsGroupAdmin() && user->GetOwnedGroupCount() != 0);
}

void CTzNView::OnUpdateSystemControl(CCmdUI* ui) {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    ui->Enable(user && user->IsSystemAdmin());
}

void CTzNView::OnUpdateSmallFont(CCmdUI* ui) { ui->SetCheck(m_nFontIndex == 1 ? 1 : 0); }
void CTzNView::OnUpdateMediumFont(CCmdUI* ui) { ui->SetCheck(m_nFontIndex == 2 ? 1 : 0); }
void CTzNView::OnUpdateLargeFont(CCmdUI* ui) { ui->SetCheck(m_nFontIndex == 3 ? 1 : 0); }
void CTzNView::OnUpdateReFind(CCmdUI* ui) { ui->Enable(m_screen.SelChanged()); }

void CTzNView::OnUpdateLoadChanges(CCmdUI* ui) {
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    ui->Enable(paths && paths->IsPathTableValid() == 0);
}

void CTzNView::OnUpdateTestFunctions(CCmdUI* ui) { ui->Enable(m_pApp && m_pApp->IsOpt(tzvcmd::kOptTest)); }
void CTzNView::OnUpdateLocalTools(CCmdUI* ui) { ui->Enable(IsLocalDocument()); }
void CTzNView::OnUpdateEditBackupProcess(CCmdUI* ui) { ui->Enable(m_pApp && !m_pApp->IsU3Device()); }

// ---- tool commands that make one call ----------------------------------------------

namespace tzvcmd {
int Call(CTzApp* app, const char* plugin, const char* exportName, uint32_t type) {
    if (!app) return 0;
    CTzNetMsg block;
    block.m_nType = type;
    return app->CallDll(plugin, exportName, &block);
}
int CallWithView(CTzApp* app, const char* plugin, const char* exportName, CTzNView* view) {
    if (!app) return 0;
    CTzNetMsg block;
    return app->CallDll2(plugin, exportName, &block, view);
}
}  // namespace tzvcmd

void CTzNView::OnSaveTzBTables() {
    if (m_pBMgr) m_pBMgr->SaveTzBTables();
}
void CTzNView::OnFileSave() { OnSaveTzBTables(); }
void CTzNView::OnRunTzBBackup() {
    if (m_pApp) m_pApp->RunBackup(1);
}
void CTzNView::OnRunAppBackup() { tzvcmd::Call(m_pApp, "TzBDLL02", "RunAppBackup", 1); }
void CTzNView::OnThinkAbout() { tzvcmd::CallWithView(m_pApp, "TzBDLL08", "StartThinking", this); }
void CTzNView::OnThinkAboutNode() { tzvcmd::CallWithView(m_pApp, "TzBDLL08", "ThinkAboutNode", this); }
void CTzNView::OnAnalyzeTzB() { tzvcmd::Call(m_pApp, "TzBDLL11", "AnalyzeTopics", 0x1484); }

void CTzNView::OnScanAllTopics() {
    uint32_t type = 0x4080604;
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (user && user->TestNDocOpt(tzvcmd::kNDocOptScanLinks)) type |= tzvcmd::kNDocOptScanLinks;
    tzvcmd::Call(m_pApp, "TzBDLL11", "ScanAllTzBTopics", type);
}

void CTzNView::OnScanAllTzBPointers() {
    if (m_pApp) m_pApp->CallDll("TzBDLL11", "ScanAllTzBPointers", nullptr);
}
void CTzNView::OnBuildNoteTopics() {
    if (m_pApp) m_pApp->CallDll("TzBDLL03", "BuildNoteFile", nullptr);
}
void CTzNView::OnRunSpecialModifications() {
    if (m_pApp) m_pApp->CallDll("TzBDLL15", "RunSleepMode", nullptr);
}
void CTzNView::OnGeneralTestFunction() {
    if (m_pApp) m_pApp->CallDll("TzBDLL50", "ScanNode", nullptr);
}

void CTzNView::OnShowTzBPointers() { ShowPointersOfKind(PointerKind::TzB); }
void CTzNView::OnShowDbfPointers() { ShowPointersOfKind(PointerKind::Dbf); }
void CTzNView::OnShowWebPointers() { ShowPointersOfKind(PointerKind::Web); }
void CTzNView::OnShowRunPointers() { ShowPointersOfKind(PointerKind::Run); }

void CTzNView::OnWindowNew() {}
