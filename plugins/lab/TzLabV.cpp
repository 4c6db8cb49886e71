#include "TzLabV.h"

#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSDoc.h"
#include "tz/ui/TzNDoc.h"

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
TZ_END_MESSAGE_MAP()

CTzLabV::CTzLabV() {
    CTzApp* app = TzGetApp();
    if (app) {
        m_nLabOpt = static_cast<uint32_t>(app->GetProfileInt(kOptSection, kOptKey, 0));
        app->GetDefaultTopic(m_strCurFile);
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

// The pointer rewrite and the topic contents report come with their commands.
void CTzLabV::ModifyPointers() {}
void CTzLabV::DisplayTopicContents() {}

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
