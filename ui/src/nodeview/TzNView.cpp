// The node view: its life cycle, the display of one node, the status bar,
// the review page and the position stack.
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/frame/TzFocusBar.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>

#include "tz/core/TzProj.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzVoice.h"
#include "tz/gui/Bars.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPath.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {
constexpr uint32_t kOptTest = 4;
constexpr uint32_t kOptSupport = 0x8000;
constexpr uint32_t kSupTrace = 0x10;
constexpr uint32_t kWrapBit = 0x8;
constexpr uint32_t kShowExtensions = 0x1;
constexpr uint8_t kKnowledgeNode = 0x40;
constexpr const char* kRuleLine = "--- -----------------------------------------------------";

// The main window, when it is the program's frame.
CTzMFrameWnd* MainFrameWnd() { return dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd()); }

std::string Format(const char* pattern, const std::string& a) {
    std::string out(pattern);
    const auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, a);
    return out;
}
}  // namespace

TZ_IMPLEMENT_DYNCREATE(CTzNodeListItem, CObject)
TZ_IMPLEMENT_DYNCREATE(CTzNView, CTzSView)

// The command table is in TzNViewCommands.cpp.

CTzNView::CTzNView() {
    m_PosList.push_back(std::make_unique<CTzNodeListItem>());
    m_screen.m_bLinkNav = true;
    m_screen.m_bAddLinkEntry = true;
    m_screen.ScreenBuffer().reserve(64000);
}

CTzNView::~CTzNView() {
    if (m_pNodeDoc) m_pNodeDoc->SetBViewActive(false);
    m_PosList.clear();
    LogMsg("VBS990 TzB Next/Prev Count " + std::to_string(m_nNextCount) + " " + std::to_string(m_nPrevCount) + ".", 31);
    if (IsTestOn()) LogMsg("VBS999 TzNView 43 is stopped.", 43);
}

void CTzNView::OnDestroy() {
    if (m_pNodeDoc) m_pNodeDoc->SetBViewActive(false);
    m_pNodeDoc = nullptr;
    m_pNDoc = nullptr;
    m_pSDoc = nullptr;
    CTzSView::OnDestroy();
}

uint32_t CTzNView::UserNDocOpt() const { return m_pUser ? m_pUser->GetNDocOpt() : 0; }

bool CTzNView::IsTestOn() const { return m_pApp && m_pApp->IsOpt(kOptTest); }

void CTzNView::Trace(const char* mark, const char* text, const char* timingName, int level) {
    if (!m_pApp || !m_pApp->IsSupOpt(kSupTrace)) return;
    const bool start = mark[0] == 'S';
    if (start) LogMsg(text, 16);
    m_pApp->LogTiming(mark, timingName, level);
    if (!start) LogMsg(text, 16);
}

intptr_t CTzNView::OnPrepareToClose(TzWParam, TzLParam) {
    LogMsg("VBS262 Start CTzNView OnPrepareToClose.", 43);
    return 0;
}

// ---- life cycle ----------------------------------------------------------------

void CTzNView::OnInitialUpdate() {
    m_pNodeDoc = dynamic_cast<CTzNDoc*>(GetDocument());
    if (m_pNodeDoc) m_pNodeDoc->SetBViewActive(true);
    if (m_pApp) m_pBMgr = reinterpret_cast<CTzBSelf*>(m_pApp->GetComponent("TzBMgr"));
    CTzSView::OnInitialUpdate();
    if (m_pNodeDoc) m_pNodeDoc->ShowFocusBar();
    UpdateStatusBar();  // the focus bar may only now exist: it shows the node's place too
    if (m_pApp)
        if (CTzProj* proj = m_pApp->GetProj()) proj->DefaultCodes();
}

void CTzNView::OnActivateView(bool activate, CView* activateView, CView* deactiveView) {
    CTzSView::OnActivateView(activate, activateView, deactiveView);
    if (activate) UpdateStatusBar();
}

void CTzNView::OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) {
    Trace("S", "VBS173 ------- S OnUpdate ----------", "TzNView::OnUpdate", 24);
    if (!GetSDoc()) return;
    DisplayNode();
    if (m_pNodeDoc) m_screen.SetTopLine(m_pNodeDoc->GetTopLine());
    CTzSView::OnUpdate(sender, hint, hintObject);
    Trace("E", "VBS173 ------- E OnUpdate ----------", "TzNView::OnUpdate", 24);
}

// ---- display -------------------------------------------------------------------

void CTzNView::DisplayNode() {
    Trace("S", "VBS180 ------- S DisplayNode ----------", "TzNView::DisplayNode", 24);
    if (IsTestOn()) LogMsg("VBS180 Start CTzNView Displaynode.", 29);
    m_bWrapBeforeShown = false;
    if (m_strNodeName == "*") return;
    if (m_strNodeName == "@") {
        ShowReviewPage();
        return;
    }
    if (m_strNodeName == "&") {
        RestoreScreenBuffer();
        ScanLinks();
        return;
    }
    CTzSDoc* sdoc = GetSDoc();
    CFrameWnd* frame = GetParentFrame();
    if (!sdoc || !frame) return;
    const std::string* site = sdoc->GetRemoteSite();
    std::string prefix = site ? *site : std::string();
    if (!prefix.empty()) {
        prefix += ":";
        frame->SetWindowText(prefix);
    }
    m_strMsg = prefix;
    m_pNode = sdoc->GetCNode();
    if (m_pNode && m_pNode->TestFlags(4)) return;
    std::string node;
    sdoc->GetFileAndNode(m_strFileName, node);
    if (!m_bKeepNodeName) m_strNodeName = node;
    if (m_strFileName.empty()) return;

    m_screen.ScreenBuffer().Clear();
    m_screen.ScreenBuffer().SetWidth(80);
    m_screen.SetSelChanged(false);
    m_screen.m_bLinkNav = true;
    if (m_pApp && m_pApp->IsOpt(kOptSupport))
        LogMsg("VBS180 Displaynode for " + m_strFileName + ", " + node, 25);

    int kind = 0;
    m_pNode = sdoc->FindRNode(m_strFileName, m_strNodeName, kKnowledgeNode, kind);
    if (!m_pNode) {
        if (m_pApp) m_pApp->LogEventFailure(4u | (180u << 16), 1u | (2u << 16), 0);
        if (m_bBrowseDisplayTexts) TellNodeNotFound("VBS114 Knowledge Node not found");
        return;
    }
    if (m_pNode->TestFlags(4)) return;
    if (kind == 0 || m_pNode->TestFlags(2)) {
        // Back one position; at the bottom there is none to go back to, and
        // going back would show this node again without end.
        if (m_nNodeLevel > 0) OnPREV();
        else LogMsg("VBS180 Knowledge Node '" + m_strNodeName + "' not usable at level 0", 4);
        return;
    }
    if (kind != kKnowledgeNode) {
        uint8_t type = static_cast<uint8_t>(kind);
        if (DisplayPointer(type, kind)) {
            if (m_bBrowseDisplayTexts) LogMsg("VBS114 Logic error", 2);
            return;
        }
        // A pointer whose feature is off exists: the box says why it was
        // not followed, not that the node is missing.
        const std::string advice = SwitchedOffPointerAdvice(type);
        if (!advice.empty())
            TellNodeNotFound((m_bBrowseDisplayTexts ? std::string("VBI114 Pointer not followed")
                                                    : Format("VBI180 Pointer '%s' not followed", m_strNodeName)) +
                             "\n" + advice);
        else
            TellNodeNotFound(m_bBrowseDisplayTexts ? std::string("VBS114 Knowledge Node not found")
                                                   : Format("VBS180 Knowledge Node '%s' not found", m_strNodeName));
        return;
    }
    ShowFoundNode(prefix);
    Trace("E", "VBS180 ------- E DisplayNode ----------", "TzNView::DisplayNode", 24);
}

void CTzNView::TellNodeNotFound(const std::string& text) {
    m_strMsg = text;
    LogMsg(m_strMsg, 4);
    TzMessageBox(m_strMsg, MB_OK, "TzB Error");
}

void CTzNView::ShowFoundNode(const std::string& captionPrefix) {
    m_pNode->GetFileAndName(m_strFileName, m_strNodeName);
    m_bKeepNodeName = false;

    uint32_t options = UserNDocOpt();
    char letter = 0;
    if (m_pNode->GetAutoWrap(letter)) {
        if (letter == 'Y') options |= kWrapBit;
        else if (letter == 'N') options &= ~kWrapBit;
    }
    SetBufferFlags(0xFFFFFFFFu, options);
    m_pNode->SetTextFlags(0xFFFFFFFFu, options);
    QWidget* widget = GetWidget();
    m_bWrapBeforeShown = TestBufferFlag(kWrapBit) && !(widget && widget->isVisible());
    FillNodeText();

    LogMsg("VBP521 File : '" + m_strFileName + "'", 4);
    LogMsg("VBP521 Node : '" + m_strNodeName + "'", 4);
    std::string caption;
    m_pNode->GetCaption(caption);
    if (CFrameWnd* frame = GetParentFrame()) frame->SetWindowText(captionPrefix + caption);
    UpdateStatusBar();
    ApplySecurityShading();
}

void CTzNView::FillNodeText() {
    if (TestBufferFlag(kWrapBit)) m_screen.ScreenBuffer().SetWidth(GetPageLines());
    std::string text;
    m_pNode->GetNodeText(m_strNodeName, text);
    m_screen.ScreenBuffer().AppendText(text);
    m_screen.TextChanged();
    ScanLinks();
}

// A view made for a document just opened shows its first node before its
// window is laid out, when its width gives about ten columns: the window's
// first size or showing wraps the node again by its real width.
intptr_t CTzNView::OnSizeOrShow(TzWParam type, TzLParam size) {
    CScrollViewEx::OnSize(type, size);
    QWidget* widget = GetWidget();
    if (!m_bWrapBeforeShown || !widget || !widget->isVisible()) return 0;
    m_bWrapBeforeShown = false;
    RewrapToWindowWidth();
    return 0;
}

void CTzNView::RewrapToWindowWidth() {
    if (!m_pNode || !TestBufferFlag(kWrapBit)) return;
    m_screen.ForgetPageColumns();
    if (GetPageLines() == m_screen.ScreenBuffer().GetWidth()) return;
    const int top = m_screen.TopLine();
    m_screen.ScreenBuffer().Clear();
    FillNodeText();
    UpdateSizes();
    m_screen.SetTopLine(std::min(top, std::max(m_screen.DisplayLines() - 1, 0)));
    ScrollToTopLine();
    if (QWidget* viewport = GetViewport()) viewport->update();
}

void CTzNView::ApplySecurityShading() {
    if (!m_bReverseColors) return;
    int8_t parent = 0;
    int8_t own = 0;
    m_pNode->GetAccessLevels(parent, own);
    const tz::screen::ColorRef blue = (own != parent && own != 0) ? (205u << 16) : (255u << 16);
    m_screen.SetBackColors(blue, blue);
}

void CTzNView::UpdateStatusBar() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    CTzMFrameWnd* main = MainFrameWnd();
    if (!main) {
        LogMsg("VBE180 StatusBar* invalid.", 2);
        return;
    }
    CStatusBar& bar = main->GetStatusBar();
    CTzPath path;
    path.SetTzBPath(sdoc->GetPathName());
    char level[16];
    std::snprintf(level, sizeof level, "TzL=%2d", m_nNodeLevel);
    bar.SetPaneText(1, path.m_drive);
    bar.SetPaneText(2, path.m_group);
    bar.SetPaneText(3, path.m_subject);
    bar.SetPaneText(4, path.m_title);
    bar.SetPaneText(8, level);
    TzShowFocusBarPlace(path.m_group, path.m_subject, path.m_title);
    TzUpdateFocusBarButtons();
}

void CTzNView::WriteLine(const std::string& text) {
    m_screen.OutText() = text;
    FlushOutText();
}

void CTzNView::ShowReviewPage() {
    const bool extensions = (UserNDocOpt() & kShowExtensions) != 0;
    ClearReportScreen();
    std::string now;
    if (m_pApp) m_pApp->GetDateTimeText(now);
    WriteLine("    Review Nodes in file: " + m_strFileName + " at " + now);
    m_screen.m_bLinkNav = true;
    WriteLine(kRuleLine);
    int n = 0;
    for (const std::string& name : m_ReviewList) {
        char number[16];
        std::snprintf(number, sizeof number, "%.3d", n++);
        std::string line = std::string(number) + " ~" + name + "~";
        const auto semi = name.rfind(';');
        if (extensions && semi != std::string::npos) line += " with extension " + name.substr(semi + 1);
        WriteLine(line);
    }
    WriteLine(kRuleLine);
    WriteLine("");
    WriteLine("Press ESC to continue");
    ScanLinks();
}

void CTzNView::ClearReportScreen() {
    m_bWrapBeforeShown = false;
    m_screen.m_bLinkNav = false;
    ClearScreen();
}

bool CTzNView::CanChangePosition() {
    CTzNDoc* ndoc = GetNDoc();
    CTzSDoc* sdoc = GetSDoc();
    return ndoc && !ndoc->IsNodeEditActive() && sdoc && !sdoc->IsModified();
}

bool CTzNView::IsLocalDocument() {
    CTzSDoc* sdoc = GetSDoc();
    return sdoc && !sdoc->IsRemote();
}

// ---- position stack -----------------------------------------------------------

void CTzNView::PushPosition() {
    if (m_bReportPage) {
        m_bReportPage = false;
        m_screen.SetTopLine(0);
        m_screen.SetSelLinkIndex(0);
        return;
    }
    GetVisibleRange();
    if (m_nNodeLevel >= static_cast<int>(m_PosList.size())) m_PosList.push_back(std::make_unique<CTzNodeListItem>());
    CTzNodeListItem& item = *m_PosList[m_nNodeLevel];
    item.m_strFileName = m_strFileName;
    item.m_strNodeName = m_strNodeName;
    item.m_nSelLink = m_screen.SelLink();
    item.m_nTopLine = m_screen.TopLine();
    ++m_nNodeLevel;
    if (m_nNodeLevel > m_nMaxLevel) {
        m_nMaxLevel = m_nNodeLevel;
        if (m_pApp) m_pApp->SetNodeListMax(static_cast<unsigned>(m_nMaxLevel));
    }
    m_screen.SetTopLine(0);
    m_screen.SetSelLinkIndex(0);
    if (m_pNDoc) m_pNDoc->SetTopLine(0);
}

void CTzNView::PopPosition() {
    m_bReportPage = false;
    if (m_nNodeLevel == 0) {
        QApplication::beep();
        m_strMsg = "VBS522 PREV Link: Already at Top.";
        LogMsg(m_strMsg, 10);
        TzMessageBox(m_strMsg, MB_OK, "Previous Link requested");
        return;
    }
    --m_nNodeLevel;
    if (m_nNodeLevel >= static_cast<int>(m_PosList.size())) {
        LogMsg("VBE113 ESCAPE: nNodeLevel Invalid.", 2);
        return;
    }
    const CTzNodeListItem& item = *m_PosList[m_nNodeLevel];
    m_strFileName = item.m_strFileName;
    m_strNodeName = item.m_strNodeName;
    m_screen.SetSelLinkIndex(item.m_nSelLink);
    m_screen.SetTopLine(item.m_nTopLine);
    if (m_pNDoc) m_pNDoc->SetTopLine(item.m_nTopLine);
    if (IsTestOn()) {
        char text[64];
        std::snprintf(text, sizeof text, "VBS178 CTzNView SubNode SetTopLine = %3d.", item.m_nTopLine);
        LogMsg(text, 29);
    }
    m_bKeepNodeName = true;
}

// ---- operations the node commands share -----------------------------------------

void CTzNView::RepositionOnNode(const std::string& name) {
    Trace("S", "VBS161 ------- S RepositionOnNode ----------", "TzNView::RepositionOnNode", 16);
    if (m_pApp && m_pApp->IsOpt(kOptSupport)) {
        LogMsg("VBS161 Start CTzNView RepositionOnNode.", 21);
        LogMsg("VBS161 for File:" + m_strFileName + " Node:" + name + ".", 21);
    }
    if (name == "*") return;
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    if (sdoc->IsFileLocked()) {
        QApplication::beep();
        LogMsg("VBE161 Reposition request for locked file: Node " + name + ": Press ESC.", 2);
    } else if (sdoc->FindNode(&name) == 0) {
        QApplication::beep();
        const std::string text = "VBE161 Lost position in file for Node " + name + ": Press ESC.";
        LogMsg(text, 2);
        TzMessageBox(text, MB_OK, m_strCaption);
    }
    Trace("E", "VBS161 ------- E RepositionOnNode ----------", "TzNView::RepositionOnNode", 16);
}

void CTzNView::RefreshNode(const std::string& file, const std::string& node) {
    if (CTzSDoc* sdoc = GetSDoc()) {
        sdoc->ChangeFileNode(file, node);
        sdoc->FindNode(&node);
    }
    LogMsg("VBX124 Refresh Node for " + file + " " + node, 10);
}

bool CTzNView::StopSpeaking() {
    CTzVoice* voice = m_pApp ? m_pApp->GetVoice() : nullptr;
    if (!voice) return false;
    voice->StopSpeaking();
    return true;
}

bool CTzNView::AddPointer(const std::string& name, const std::string& pointer, int8_t type) {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return false;
    if (sdoc->LocateNode(name) != 0) {
        LogMsg("VBX219 AddPointer when Item exists.", 10);
        return false;
    }
    if (!sdoc->IsCurrentNodeLocked()) {
        LogMsg("VBE219 Logic error notify support team.", 2);
        return false;
    }
    const bool changed = m_pNode && m_pNode->ChangePointer(name, pointer, static_cast<uint8_t>(type));
    if (changed) {
        // The new node records its beginning date, as a node made any other
        // way does.
        m_pNode->SetBDate(name, m_pNode->GetBDate());
        if (sdoc->SaveFile(true)) {
            LogMsg("VBP219 Pointer created for Node '" + name + "'.", 3);
            return true;
        }
    } else {
        LogMsg("VBX219 Create Pointer failed.", 10);
        if (m_pNode && !m_pNode->GetMessage().empty()) TzMessageBox(m_pNode->GetMessage(), MB_OK, m_strCaption);
    }
    sdoc->UnLockThisFile(m_strNodeName);
    TzMessageBox("VBE219 Unable to Save changes!", MB_OK, m_strCaption);
    return false;
}
