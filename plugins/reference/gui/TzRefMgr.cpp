#include "TzRefMgr.h"

#include <chrono>
#include <thread>

#include "TzRefDoc.h"
#include "TzRefViews.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Document.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzSaveQuestion.h"
#include "tz/kb/TzLog.h"
#include "tz/platform/Archive.h"
#include "tz/platform/File.h"
#include "tz/platform/MessageBox.h"

TZ_IMPLEMENT_DYNCREATE(CTzRefManager, CObject)

namespace {

CTzRefDocument* AsRefDoc(CDocument* doc) { return dynamic_cast<CTzRefDocument*>(doc); }

}  // namespace

CTzRefManager::CTzRefManager() : CTzRefManager(TzGetApp()) {}

CTzRefManager::CTzRefManager(CTzApp* app) : m_pApp(app) {}

CTzRefManager::~CTzRefManager() = default;

CDocument* TzFindRefDoc() {
    CDocManager* manager = AfxGetDocManager();
    if (!manager) return nullptr;
    for (const auto& tmpl : manager->GetTemplates())
        for (CDocument* doc : tmpl->GetDocuments())
            if (AsRefDoc(doc)) return doc;
    return nullptr;
}

CDocument* TzGetActiveRefDoc() {
    CMDIFrameWnd* main = AfxGetMainWnd();
    if (!main) return nullptr;
    CMDIChildWnd* child = main->MDIGetActive();
    if (!child) return nullptr;
    CDocument* doc = child->GetActiveDocument();
    if (!doc) return nullptr;
    return AsRefDoc(doc) ? doc : TzFindRefDoc();
}

CDocument* CTzRefManager::FindRefDoc() { return TzFindRefDoc(); }

CDocument* CTzRefManager::GetActiveRefDoc() { return TzGetActiveRefDoc(); }

int CTzRefManager::FindReplace(TzWParam wParam, TzLParam lParam) {
    CTzRefDocument* doc = AsRefDoc(FindRefDoc());
    return doc ? doc->FindReplace(wParam, lParam) : 0;
}

int CTzRefManager::OpenEditView() {
    return TzShowRefViewOf(GetActiveRefDoc(), TZ_RUNTIME_CLASS(CTzDEdit)) ? 1 : 0;
}

int CTzRefManager::ShowRefSummary(TzWParam, TzLParam) {
    CDocument* doc = GetActiveRefDoc();
    if (TzShowRefViewOf(doc, TZ_RUNTIME_CLASS(CTzRefView))) AsRefDoc(doc)->SetSummary(1);
    return 0;
}

int CTzRefManager::ShowRefView(TzWParam wParam, TzLParam) {
    auto* view = dynamic_cast<CTzRefView*>(TzShowRefViewOf(GetActiveRefDoc(), TZ_RUNTIME_CLASS(CTzRefView)));
    if (!view) return 0;
    // The view keeps its mode in the settings; the summary is on in mode 0 only.
    return view->SetActiveView(int(wParam));
}

int CTzRefManager::GetStatusText(std::string& text) {
    text = "MJS112 Obj has 0 entries.\n";
    return 1;
}

int CTzRefManager::SetFlags(uint32_t clear, uint32_t set) {
    m_nFlags = (m_nFlags & ~clear) | set;
    return 1;
}

int CTzRefManager::SetState(uint32_t clear, uint32_t set, int) {
    const uint32_t state = (m_nState & ~clear) | set;
    if (state == m_nState) return 1;
    m_nState = state;
    return m_pApp ? m_pApp->WriteProfileInt("Configuration", "ObjState", int(state)) : 0;
}

int CTzRefManager::TzUnLock() {
    m_lock.unlock();
    return 1;
}

int CTzRefManager::TzLock() {
    ++m_nLockCount;
    while (!m_lock.try_lock_for(std::chrono::milliseconds(2000))) {
        if (m_pApp)
            if (CTzLog* log = m_pApp->GetLog()) log->FlushTrace();
        while (TzMessageBox("MJS116 CTzRefMgr::TzLock Ignore Timeout.", MB_YESNO) == IDYES)
            std::this_thread::sleep_for(std::chrono::minutes(10));
    }
    return kLockTaken;
}

int CTzRefManager::SaveModified() {
    if (m_bModified && TzAskSaveChanges("MJS118 Save changes to CTzRefMgr?", MB_YESNO | MB_ICONQUESTION) == IDYES) Store();
    m_bModified = 0;
    return 1;
}

void CTzRefManager::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << m_nStored;
    else
        ar >> m_nStored;
}

int CTzRefManager::Store() {
    if (!m_pApp) return 0;
    const std::string path = m_pApp->GetTzBaseDir() + "Obj.OB1";
    TzLock();
    TzMemoryStream bytes;
    {
        CArchive ar(bytes, CArchive::store);
        Serialize(ar);
        ar.Flush();
    }
    const bool written = tz::SaveFileAtomic(path, bytes.Data());
    if (written) SetModified(0);
    TzUnLock();
    if (!written) return 0;
    m_pApp->LogMsg("MJS119 Obj Stored.", 3);
    return 1;
}

CTzRefDoc* CTzRefManager::FindRefDocOptions() { return AsRefDoc(FindRefDoc()); }
