// The node document: construction, opening by reference, closing, the view
// flags and the views of the document.
#include "tz/ui/nodeview/TzNDoc.h"

#include <algorithm>
#include <vector>

#include "tz/core/TzMFrame.h"
#include "tz/core/TzUser.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/editors/TzTypedText.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "nodeview/TzRSOConnection.h"

TZ_IMPLEMENT_DYNCREATE(CTzNDoc, CTzBDoc)

namespace {
constexpr uint32_t kSupTiming = 0x20;          // support switch: the node document's timing lines
constexpr uint32_t kNDocOptAutoTree = 0x40000;  // node-document option: open the tree at start-up

// A topic of this workstation that did not open says why, in the log and
// in a box: the topic document's messages (not in the knowledge base, the
// file not readable), else that it could not be read.
void TellOpenFailure(const std::string& path, std::string why) {
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ')) why.pop_back();
    if (why.empty()) why = "The topic could not be read";
    const std::string text = "DAE125 Unable to open " + path + ":\n" + why + ".";
    TzLog(text, 0);
    TzMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

// The text after the first blank, without the blanks that lead it.
std::string AfterBlank(const std::string& text, size_t blank) {
    const size_t start = text.find_first_not_of(' ', blank + 1);
    return start == std::string::npos ? std::string() : text.substr(start);
}
}  // namespace

TzNDocOpenName TzParseNDocOpenName(const std::string& name) {
    TzNDocOpenName parsed;
    CTzPath path;
    path.SetFilePath(name);
    parsed.reference = path.m_drive;
    parsed.fileName = path.m_fileName;
    parsed.remote = parsed.reference.size() >= 3;
    if (!parsed.remote) return parsed;

    std::string ref = parsed.reference;
    if (const size_t open = ref.find('['); open != std::string::npos) ref.erase(0, open + 1);
    if (const size_t close = ref.find(']'); close != std::string::npos) ref.erase(close);
    const size_t blank = ref.find(' ');
    if (blank == std::string::npos) return parsed;  // no site, node or file
    parsed.site = ref.substr(0, blank);
    const std::string rest = AfterBlank(ref, blank);
    if (const size_t second = rest.find(' '); second != std::string::npos) {
        parsed.node = rest.substr(0, second);
        parsed.file = AfterBlank(rest, second);
    } else {
        parsed.file = rest;
    }
    return parsed;
}

std::string TzBuildRSOOpenName(const std::string& site, const std::string& node, const std::string& file,
                               const std::string& localPath) {
    return "[" + site + " " + node + " " + file + "]" + localPath;
}

// ---------------------------------------------------------------------------
// Construction

CTzNDoc::CTzNDoc() : m_pSDoc(std::make_unique<CTzSDoc>()) {
    m_pSDoc->SetNDoc(this);
    m_nDocKind = 1;
    if (m_pUser) {
        m_bBrowseOnly = m_pUser->IsNDocOpt10();
        m_strUserName = m_pUser->GetUserName();
    }
}

CTzNDoc::~CTzNDoc() {
    m_hMAPI = nullptr;  // the mail library is loaded only while a mail is sent
    // A connection still open (the document went without its close) ends
    // without the leave notice; the server ends the session all the same.
    m_pSDoc->SetNetLink(nullptr);
    m_pConnection.reset();
    m_pSDoc.reset();
    if (m_nSendCount != 0) TzLog("DAS999 Network Send Count = " + std::to_string(m_nSendCount), 3);
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS999 TzNDoc is released.", 25);
}

CTzMFrame* CTzNDoc::MainFrame() { return dynamic_cast<CTzMFrame*>(AfxGetMainWnd()); }

void CTzNDoc::Timing(const char* phase, const char* name) {
    if (m_pApp && TzIsSupOpt(kSupTiming)) m_pApp->LogTiming(phase, name, 48);
}

// ---------------------------------------------------------------------------
// Framework operations

void CTzNDoc::Serialize(CArchive&) {}

bool CTzNDoc::OnNewDocument() { return m_pSDoc->NewDefaultDocument(); }

bool CTzNDoc::OnOpenDocument(const std::string& path) {
    Timing("S", "TzNDoc::OnOpenDocument");
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS125 Start CTzNDoc OnOpenDocument", 26);
    bool result = false;
    if (CTzMFrame* frame = MainFrame()) {
        std::string pending;
        frame->TakePendingOpenName(pending);
        const TzNDocOpenName name = TzParseNDocOpenName(pending.empty() ? path : pending);
        SetOpenMode(0);
        if (!name.remote) {
            // A local document always opens the framework's path.
            result = CTzBDoc::OnOpenDocument(path) && m_pSDoc->OnOpenDocument(path);
            if (!result) TellOpenFailure(path, m_pSDoc->GetMessages());
        } else {
            result = m_pSDoc->AccessRSOSite(name.site, name.file, name.node, name.fileName);
        }
    }
    Timing("E", "TzNDoc::OnOpenDocument");
    return result;
}

bool CTzNDoc::SaveModified() {
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS901 TzNDoc SaveModified.", 43);
    // Each editor that holds typed text asks as its own close does; Cancel
    // (or a failed save) keeps the document open, its read-only client
    // still there.
    if (!TzSettleTypedText(this, MB_YESNOCANCEL)) return false;
    StopROClient();
    return true;
}

bool CTzNDoc::OtherNodeViewOpen() {
    for (CDocument* doc : AfxGetDocManager()->GetDocuments()) {
        auto* other = dynamic_cast<CTzNDoc*>(doc);
        if (other && other != this && other->GetNodeView()) return true;
    }
    return false;
}

void CTzNDoc::OnCloseDocument() {
    if (TzIsOpt(TZOPT_TEST)) TzLog("DAS903 TzNDoc OnCloseDocument.", 43);
    // The main frame's focus bar, found by its child id, hides when it shows
    // and no other node view is left to use it.
    CMDIFrameWnd* main = AfxGetMainWnd();
    CWnd* bar = main ? main->GetDescendantWindow(TZ_ID_FOCUSBAR) : nullptr;
    if (bar && bar->IsWindow() && bar->IsWindowVisible() && !OtherNodeViewOpen()) bar->ShowWindow(SW_HIDE);
    CTzBDoc::OnCloseDocument();
}

void CTzNDoc::UpdateAllViews(CView* sender, TzLParam hint, CObject* hintObject) {
    CTzBDoc::UpdateAllViews(sender, hint, hintObject);
}

void CTzNDoc::SetModifiedFlag(bool modified) { CTzBDoc::SetModifiedFlag(modified); }

void CTzNDoc::SetPathName(const std::string& path, bool addToRecent) { CTzBDoc::SetPathName(path, addToRecent); }

int CTzNDoc::GetUserRights() { return IsWriteAllowed() ? 1 : 0; }

// ---------------------------------------------------------------------------
// View flags and texts

void CTzNDoc::SetBViewActive(bool active) { m_bBViewActive = active; }
void CTzNDoc::SetDevViewActive(bool active) { m_bDevViewActive = active; }
void CTzNDoc::SetLabViewActive(bool active) { m_bLabViewActive = active; }
void CTzNDoc::SetNodeEditActive(bool active) { m_bNodeEditActive = active; }
void CTzNDoc::SetFileEditActive(bool active) { m_bFileEditActive = active; }
const char* CTzNDoc::GetAuxText() { return m_strAux.c_str(); }
bool CTzNDoc::IsBViewActive() { return m_bBViewActive; }
bool CTzNDoc::IsDevViewActive() { return m_bDevViewActive; }
bool CTzNDoc::IsLabViewActive() { return m_bLabViewActive; }
bool CTzNDoc::IsNodeEditActive() { return m_bNodeEditActive; }
bool CTzNDoc::IsFileEditActive() { return m_bFileEditActive; }

void CTzNDoc::DisplayMessage(const std::string&) {}

void CTzNDoc::CheckModifyAllowed() { m_bModifyAllowed = m_pSDoc && !m_pSDoc->IsReadOnly(); }
bool CTzNDoc::IsModifyAllowed() { return m_bModifyAllowed; }

CTzSDoc* CTzNDoc::GetSDoc() { return m_pSDoc.get(); }
const std::string& CTzNDoc::GetTopicFileName() { return m_pSDoc->GetFileName(); }
const char* CTzNDoc::GetExtraText() { return m_strExtra.c_str(); }
void CTzNDoc::SetExtraText(const std::string& text) { m_strExtra = text; }
int CTzNDoc::GetTopLine() { return m_nTopLine; }
void CTzNDoc::SetTopLine(int line) { m_nTopLine = line; }

void CTzNDoc::AutoOpenTree() {
    if (!m_pApp || !m_pUser || !(m_pUser->GetNDocOpt() & kNDocOptAutoTree)) return;
    m_pApp->CallDll("TzBDLL16", "RunTzTree", nullptr);
}

// ---------------------------------------------------------------------------
// Views

CView* CTzNDoc::GetNodeView() {
    CTzMFrame* frame = MainFrame();
    const CRuntimeClass* nodeView = frame ? frame->GetNodeViewClass() : nullptr;
    if (!nodeView) return nullptr;
    // The class itself: views built on the node view (the browse view) are
    // views of their own.
    for (CView* view : GetViews()) {
        if (view->GetRuntimeClass() == nodeView) return view;
    }
    return nullptr;
}

void CTzNDoc::CloseNodeView() {
    CView* view = GetNodeView();
    if (CFrameWnd* frame = view ? view->GetParentFrame() : nullptr) frame->PostMessage(WM_CLOSE, 0, 0);
}

void CTzNDoc::CloseNodeViews() {
    CTzMFrame* main = MainFrame();
    const CRuntimeClass* nodeView = main ? main->GetNodeViewClass() : nullptr;
    if (!nodeView) return;
    // Closing a frame changes the list of views: collect the frames first.
    std::vector<CFrameWnd*> frames;
    for (CView* view : GetViews()) {
        CFrameWnd* frame = view->GetRuntimeClass() == nodeView ? view->GetParentFrame() : nullptr;
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
    }
    for (CFrameWnd* frame : frames) frame->SendMessage(WM_CLOSE);
}
