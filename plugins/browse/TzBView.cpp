#include "TzBView.h"

#include "tz/core/TzBSelf.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Desktop.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/TzNDoc.h"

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
    TZ_ON_NVIEW_UPDATE(57603, OnUpdateDisable)
    TZ_ON_NVIEW_UPDATE(57604, OnUpdateDisable)
    // View
    TZ_ON_UPDATE_COMMAND_UI(32854, OnUpdateEditNode)
    TZ_ON_UPDATE_COMMAND_UI(33130, OnUpdateTzBLab)
    // Edit, with the accelerators' Cut, Copy and Paste
    TZ_ON_UPDATE_COMMAND_UI(32911, OnUpdateCutNode)
    TZ_ON_NVIEW_COMMAND(57635, OnCutNode)
    TZ_ON_UPDATE_COMMAND_UI(57635, OnUpdateCutNode)
    TZ_ON_UPDATE_COMMAND_UI(33115, OnUpdateCopyNode)
    TZ_ON_NVIEW_COMMAND(57634, OnCopyNode)
    TZ_ON_UPDATE_COMMAND_UI(57634, OnUpdateCopyNode)
    TZ_ON_UPDATE_COMMAND_UI(32912, OnUpdatePasteNode)
    TZ_ON_NVIEW_COMMAND(57637, OnPasteNode)
    TZ_ON_UPDATE_COMMAND_UI(57637, OnUpdatePasteNode)
    TZ_ON_UPDATE_COMMAND_UI(32909, OnUpdateRemoveNode)
    // Navigate
    TZ_ON_UPDATE_COMMAND_UI(32878, OnUpdateNextPrev)
    TZ_ON_UPDATE_COMMAND_UI(32877, OnUpdateNextPrev)
    // Administration
    TZ_ON_UPDATE_COMMAND_UI(33117, OnUpdateGroupAdmin)
    // Plug-in calls
    TZ_ON_COMMAND(32954, OnScanAllTopicsOfBase)
    TZ_ON_COMMAND(33189, OnNetFunctionOne)
    TZ_ON_NVIEW_UPDATE(33189, OnUpdateAlwaysEnabled)
    TZ_ON_COMMAND(33190, OnAnalyzeStructure)
    TZ_ON_NVIEW_UPDATE(33190, OnUpdateAlwaysEnabled)
    // Window messages
    TZ_ON_MESSAGE(WM_TZ_PREPARE_TO_CLOSE, OnPrepareToClose)
TZ_END_MESSAGE_MAP()

CTzBView::CTzBView() { m_strClassName = "TzBView"; }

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
    const std::optional<std::string> text = TzGetClipboardText();
    ui->Enable(sdoc && !sdoc->IsReadOnly() && text && !text->empty());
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
