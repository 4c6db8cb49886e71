#include "tz/ui/nodeview/TzNDrv.h"

#include <QApplication>
#include <QWidget>

#include <cstdarg>
#include <cstdio>

#include "tz/gui/Bars.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzFocusBar.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/kb/TzTableSupport.h"

TZ_IMPLEMENT_DYNCREATE(CTzNDrv, CTzSView)

TZ_BEGIN_MESSAGE_MAP(CTzNDrv, CTzSView)
    TZ_ON_COMMAND(32797, OnEscape)
    TZ_ON_COMMAND(33205, OnStartScript)
    TZ_ON_MESSAGE(ID_DRIVE_NEXT_EVENT, GetNextScriptEntry)
    TZ_ON_COMMAND(32796, OnNEXT)
    TZ_ON_UPDATE_COMMAND_UI(57603, OnUpdateSave)
TZ_END_MESSAGE_MAP()

namespace tzndrv {

constexpr uint32_t kSupTrace = 0x20;       // support switch: traced operations
constexpr uint32_t kSupEntryTrace = 0x40;  // support switch: the script's entry lines
constexpr uint8_t kKindNode = 0x40;        // a located statement that is a node

bool Waiting(const CTzNode* node) { return node && node->TestFlags(TZNODE_WAIT_SERVER); }

}  // namespace tzndrv


// ---------------------------------------------------------------------------
// Life

CTzNDrv::CTzNDrv() {
    if (TzIsOpt(TZOPT_TEST)) LogMsg("IBS100 TzNDrv Constructor.", 44);
    LogMsg("IBS100 ------- S TzNDrv -------.", 3);
    LogMsg("IBS100 TzNDrv Started.", 3);
    if (m_pApp) m_script.Load(m_pApp->GetTzBaseDir() + "NScript.dbf");
}

CTzNDrv::~CTzNDrv() {
    LogMsg(tztable::Format("IBS998 %d/%d RSO Sessions/Nodes processed.", static_cast<int>(m_script.m_nCycle),
                  static_cast<int>(m_script.m_nActions)),
           3);
    if (TzIsOpt(TZOPT_TEST)) LogMsg("IBS999 TzNDrv Deconstructor.", 44);
    LogMsg("IBS999 TzNDrv Stopped.", 3);
    LogMsg("IBS100 ------- E TzNDrv -------.", 3);
}

bool CTzNDrv::DestroyWindow() {
    m_script.CancelPause();
    KillTimer(kPauseTimerId);
    if (m_nTimerID) StopTimer();
    return CTzSView::DestroyWindow();
}

void CTzNDrv::OnInitialUpdate() {
    if (TzIsOpt(TZOPT_TEST)) LogMsg("IBS110 TzNDrv OnInitialUpdate.", 25);
    m_pDoc = GetNDoc();
    CTzSView::OnInitialUpdate();
}

void CTzNDrv::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    TraceStart(nullptr, "TzNDrv::OnUpdate");
    if (TzIsOpt(TZOPT_TEST)) LogMsg("IBS111 TzNDrv OnUpdate.", 21);
    DisplayNode();
    TraceEnd(nullptr, "TzNDrv::OnUpdate");
    CTzSView::OnUpdate(sender, hint, hintObject);
}

void CTzNDrv::OnDraw(CDC* dc) {
    if (TzIsOpt(TZOPT_TEST)) LogMsg("IBS115 TzNDrv OnDraw.", 29);
    CTzSView::OnDraw(dc);
}

// ---------------------------------------------------------------------------
// Commands and messages

void CTzNDrv::OnStartScript() {
    ClearScreen();
    m_script.Start();
    Repaint();
    StartTimer();
}

void CTzNDrv::OnNEXT() {
    const bool trace = TzIsSupOpt(tzndrv::kSupTrace);
    if (trace) {
        LogMsg("IBS136 ======= S OnNEXT =======", 24);
        if (m_pApp) m_pApp->LogTiming("S", "TzNDrv::OnNEXT", 48);
    }
    if (TzIsSupOpt(tzndrv::kSupEntryTrace))
        LogMsg(tztable::Format("IBS136 [%2d] %s: '%s'/'%s'", static_cast<int>(m_script.m_nEntry), m_script.m_strAction.c_str(),
                      m_script.m_strFile.c_str(), m_script.m_strNode.c_str()),
               3);
    m_script.CloseSession([this] { OnStartScript(); });
    if (trace) {
        if (m_pApp) m_pApp->LogTiming("E", "TzNDrv::OnNextNode", 48);
        LogMsg("IBS136 ======= E OnNEXT =======", 24);
    }
}

void CTzNDrv::OnEscape() {
    TraceStart("IBS129 ======= S OnEscape =======", "TzNDrv::OnEscape");
    LogMsg("IBS129 Start CTzNDrv::OnEscape.", 3);
    StopTimer();
    m_script.m_bRunning = false;
    m_script.CloseSession([this] {
        if (CFrameWnd* frame = GetParentFrame()) frame->PostMessage(WM_CLOSE, 0, 0);
    });
    TraceEnd("IBS129 ======= E OnEscape =======", "TzNDrv::OnEscape");
}

intptr_t CTzNDrv::GetNextScriptEntry(TzWParam wParam, TzLParam lParam) {
    m_script.Step(static_cast<intptr_t>(wParam), static_cast<intptr_t>(lParam));
    return 1;
}

void CTzNDrv::OnUpdateSave(CCmdUI* ui) { ui->Enable(false); }

void CTzNDrv::OnTimer(unsigned id) {
    if (id == kPauseTimerId) {
        KillTimer(kPauseTimerId);
        m_script.ResumeAfterPause();
        return;
    }
    if (id != kStepTimerId) return;
    if (!m_script.m_bRunning) {
        StopTimer();
        return;
    }
    if (m_script.IsPaused()) return;  // the step waits for the pause to end
    CTzNDoc* ndoc = GetNDoc();
    if (!ndoc || ndoc->CheckForInput()) return;  // a reply read: no step at this tick
    CTzSDoc* sdoc = GetSDoc();
    CTzNode* header = sdoc ? sdoc->GetCurrentNode() : nullptr;
    if (!header || tzndrv::Waiting(header)) return;
    PostMessage(ID_DRIVE_NEXT_EVENT, 1, 2);
}

// ---------------------------------------------------------------------------
// Timer

void CTzNDrv::StartTimer() {
    if (m_nTimerID == 0) m_nTimerID = SetTimer(kStepTimerId, kStepTimerMs);
    LogMsg("IBS133 TzNDrv::StartTimer.", 3);
    if (m_nTimerID == 0) LogMsg("IBS133 Timer did not start.", 2);
}

void CTzNDrv::StopTimer() {
    const bool killed = KillTimer(kStepTimerId);
    m_nTimerID = 0;
    if (killed) LogMsg("IBS134 TzNDrv::StopTimer.", 3);
}

// ---------------------------------------------------------------------------
// The network actions

void CTzNDrv::NextNode() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    TraceStart(nullptr, "TzNDrv::NextNode");
    const int entry = static_cast<int>(m_script.m_nEntry);
    const std::string file = m_script.m_strFile;
    SetNode(m_script.m_strNode);
    if (m_script.m_bDetail) {
        const std::string line = tztable::Format("IBS126 [%2d] Find: '%s'/'%s'", entry, file.c_str(), m_strNodeName.c_str());
        LogMsg(line, 44);
        ShowLine(line);
    }
    int result = 0;
    CTzNode* node = sdoc->FindRNode(file, m_strNodeName, tzndrv::kKindNode, result);
    m_pCurNode = node;
    if (!node) {
        LogMsg("IBX126 RSO session has failed.", 10);
        NodeNotAvailable();
    } else if (sdoc->IsWaitForServer()) {
        // The node shows when the reply has arrived and the views are updated.
    } else if (!node->IsNodeAvailable()) {
        SetNode({});
        LogMsg("IBX126 Wait - Node is not Available", 10);
        NodeNotAvailable();
    } else {
        if (result != tzndrv::kKindNode) {
            const std::string line =
                tztable::Format("IBS126 Knowledge Node '%s' not found at %d ", m_strNodeName.c_str(), entry);
            LogMsg(line, 10);
            ShowLine(line);
            LogMsg("IBS126 TzB Script Error", 44);
            m_script.m_bRunning = false;
            NodeNotAvailable();
        }
        if (!sdoc->IsWaitForServer()) UpdateViews();
    }
    TraceEnd(nullptr, "TzNDrv::NextNode");
}

void CTzNDrv::ChangeTopic() {
    CTzSDoc* sdoc = GetSDoc();
    SetNode(m_script.m_strNode);
    if (m_script.m_bDetail) {
        const std::string line = tztable::Format("IBS127 [%2d] Change to: '%s'/'%s'", static_cast<int>(m_script.m_nEntry),
                                        m_script.m_strFile.c_str(), m_strNodeName.c_str());
        LogMsg(line, 44);
        ShowLine(line);
    }
    if (!sdoc) return;
    if (sdoc->ChangeFileNode(m_script.m_strFile, m_strNodeName) && !sdoc->IsWaitForServer()) UpdateViews();
}

void CTzNDrv::OpenSession() {
    CTzSDoc* sdoc = GetSDoc();
    SetNode(m_script.m_strNode);
    if (!sdoc) return;
    const std::string& system = m_script.m_strSystem;
    const std::string line =
        tztable::Format("IBS122 [%2d] Open RSO Client Session to '%s'", static_cast<int>(m_script.m_nEntry), system.c_str());
    LogMsg(line, 44);
    ShowLine(line);
    // A system missing from the name table is tried under its own name.
    std::string address;
    sdoc->GetSiteAddress(address, system);
    if (address.empty()) address = system;
    if (sdoc->AccessRSOSite(address, m_script.m_strFile, m_strNodeName, system)) return;
    const char* failure = "IBX122 Unable to Open RSO Client Session";
    TzMessageBox(failure, MB_OK, "Net Driver Error");
    LogMsg(failure, 10);
    m_script.m_bRunning = false;
    NodeNotAvailable();
}

// ---------------------------------------------------------------------------
// Display

void CTzNDrv::DisplayNode() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    TraceStart(nullptr, "TzNDrv::DisplayNode");
    if (TzIsOpt(TZOPT_TEST)) LogMsg("IBS114 TzNDrv DisplayNode.", 29);
    CFrameWnd* frame = GetParentFrame();
    const std::string* site = sdoc->GetRemoteSite();
    const std::string sitePrefix = site && !site->empty() ? *site + ":" : std::string();
    if (frame && !sitePrefix.empty()) frame->SetWindowText(sitePrefix);
    [&] {
        m_pCurNode = sdoc->GetCurrentNode();
        if (!m_pCurNode || tzndrv::Waiting(m_pCurNode)) return;
        m_screen.ScreenBuffer().SetWidth(80);
        std::string file, node;
        sdoc->GetFileAndNode(file, node);
        m_script.m_strFile = file;
        SetNode(node);
        if (file.empty()) {
            LogMsg("IBS114 Wait - Filename is empty", 44);
            return;
        }
        uint8_t kind = tzndrv::kKindNode;
        int result = 0;
        CTzNode* found = sdoc->FindRNode(file, node, kind, result);
        if (!found) {
            if (m_pApp) m_pApp->LogEventFailure(0x720006, 0x20001, 0);
            return;
        }
        m_pCurNode = found;
        if (tzndrv::Waiting(found)) return;
        if (result == 0 || found->TestFlags(TZNODE_UNAVAILABLE)) {
            NodeNotAvailable();
            return;
        }
        if (result != tzndrv::kKindNode) {
            if (!FollowPointer(kind, result)) {
                LogMsg("IBS114 Knowledge Node not found", 10);
                TzMessageBox("IBS114 Knowledge Node not found", MB_OK, "TzB Error");
                return;
            }
            if (result != tzndrv::kKindNode) {
                LogMsg("IBS114 Logic error", 2);
                return;
            }
        }
        std::string nodeFile, nodeName;
        m_pCurNode->GetFileAndName(nodeFile, nodeName);
        LogMsg(tztable::Format("IBP521 DisplayNode '%s' in '%s'", nodeName.c_str(), nodeFile.c_str()), 4);
        std::string caption;
        m_pCurNode->GetCaption(caption);
        if (frame) frame->SetWindowText(sitePrefix + caption);
        UpdateStatusBar();
    }();
    TraceEnd(nullptr, "TzNDrv::DisplayNode");
}

bool CTzNDrv::FollowPointer(uint8_t& kind, int& result) {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !m_pCurNode || !AfxGetMainWnd()) return false;
    kind = static_cast<uint8_t>(m_pCurNode->GetPointerType() & 0x9F);
    if (kind != 0x02 && kind != 0x04 && kind != 0x08 && kind != 0x80) return false;
    sdoc->ChangeFileNode(m_script.m_strFile, m_strNodeName);
    CheckPosition(m_strNodeName);
    CTzNode* node = sdoc->FindRNode(m_script.m_strFile, m_strNodeName, kind, result);
    if (node) m_pCurNode = node;
    else if (m_pApp) m_pApp->LogEventFailure(0x840006, 0x20001, 0);
    return true;
}

void CTzNDrv::CheckPosition(const std::string& node) {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || node == "*" || sdoc->IsFileLocked() || sdoc->FindNode(&node) != 0) return;
    QApplication::beep();
    const std::string line = "IBE161 Lost position in file for Node " + node + ".";
    LogMsg(line, 2);
    TzMessageBox(line, MB_OK, {});  // the driver gives the box no caption
}

void CTzNDrv::UpdateStatusBar() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    auto* main = dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd());
    if (!main) {
        LogMsg("VBE180 StatusBar* invalid.", 2);
        return;
    }
    CTzPath path;
    path.SetTzBPath(sdoc->GetPathName());
    CStatusBar& bar = main->GetStatusBar();
    bar.SetPaneText(1, path.m_drive);
    bar.SetPaneText(2, path.m_group);
    bar.SetPaneText(3, path.m_subject);
    bar.SetPaneText(4, path.m_title);
    bar.SetPaneText(8, tztable::Format("TzL=%2d", static_cast<int>(m_script.m_nCycle)));
    TzShowFocusBarPlace(path.m_group, path.m_subject, path.m_title);
}

// ---------------------------------------------------------------------------
// Helpers

void CTzNDrv::ShowLine(const std::string& line) {
    m_strMsg = line;
    AddTextString(m_strMsg);
    Repaint();
}

void CTzNDrv::Repaint() {
    UpdateSizes();
    Invalidate();
}

void CTzNDrv::UpdateViews() {
    if (CDocument* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}

void CTzNDrv::TraceStart(const char* line, const char* name) {
    if (!TzIsSupOpt(tzndrv::kSupTrace)) return;
    if (line) LogMsg(line, 24);
    if (m_pApp) m_pApp->LogTiming("S", name, 48);
}

void CTzNDrv::TraceEnd(const char* line, const char* name) {
    if (!TzIsSupOpt(tzndrv::kSupTrace)) return;
    if (m_pApp) m_pApp->LogTiming("E", name, 48);
    if (line) LogMsg(line, 24);
}

void CTzNDrv::SetNode(const std::string& node) {
    m_strNodeName = node;
    m_script.m_strNode = node;
}

// ---------------------------------------------------------------------------
// The session the script drives

TzNDrvSession::Readiness CTzNDrv::Session::StepReadiness() {
    CTzSDoc* sdoc = m_view.GetSDoc();
    if (!sdoc) return Readiness::NoTopicDocument;
    m_view.m_pCurNode = sdoc->GetCurrentNode();
    if (!m_view.m_pCurNode) return Readiness::NoHeaderNode;
    if (tzndrv::Waiting(m_view.m_pCurNode)) return Readiness::WaitingForServer;
    return Readiness::Ready;
}

void CTzNDrv::Session::SetBusy(bool on) {
    if (CTzSDoc* sdoc = m_view.GetSDoc()) sdoc->SetBusy(on);
}

bool CTzNDrv::Session::HasNodeDocument() { return m_view.GetNDoc() != nullptr; }

bool CTzNDrv::Session::HasClientSocket() {
    CTzNDoc* ndoc = m_view.GetNDoc();
    return ndoc && ndoc->GetROSocket() != nullptr;
}

void CTzNDrv::Session::StopClient() {
    if (CTzNDoc* ndoc = m_view.GetNDoc()) ndoc->StopROClient();
}

void CTzNDrv::Session::UpdateViews() { m_view.UpdateViews(); }

void CTzNDrv::Session::StartPause(int ms) {
    if (!m_view.SetTimer(kPauseTimerId, static_cast<unsigned>(ms))) m_view.m_script.ResumeAfterPause();
}
