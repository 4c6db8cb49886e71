// Node view navigation: the next-link and previous-link commands, Go To
// Selected, the double click, and the handling of the pointers that a link
// or a displayed node reaches (web pages, programs, references, nodes of
// other systems).
#include <QApplication>

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tz/core/TzSettingsLabels.h"
#include "tz/core/TzUser.h"
#include "tz/gui/Frame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzOptions.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"
#include "tz/platform/Process.h"
#include "tz/core/TzRefDll.h"
#include "tz/ui/dialogs/TzFindDlg.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/TzNodeListDlg.h"
#include "tz/platform/Text.h"

namespace tznav {
constexpr uint32_t kOptSupport = 0x8000;
constexpr uint32_t kOptTest = 4;
constexpr uint32_t kBuildWithoutAsking = 0x10000;  // user option
constexpr uint8_t kKnowledgeNode = 0x40;
constexpr uint8_t kFilePointer = 0x01;
constexpr uint8_t kDbPointer = 0x02;
constexpr uint8_t kWebPointer = 0x04;
constexpr uint8_t kRunPointer = 0x08;
constexpr uint8_t kRemotePointer = 0x80;
constexpr unsigned kShowRefSummary = 0x7D14;

CTzMFrameWnd* MainFrameWnd() { return dynamic_cast<CTzMFrameWnd*>(AfxGetMainWnd()); }


std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Replace(std::string pattern, const std::string& value) {
    const auto at = pattern.find("%s");
    if (at != std::string::npos) pattern.replace(at, 2, value);
    return pattern;
}

uint32_t ClassFunc(uint32_t cls, uint32_t function) { return cls | (function << 16); }
uint32_t StepEvent(uint32_t step, uint32_t event) { return step | (event << 16); }
}  // namespace tznav


long TzLeadingNumber(const std::string& text) {
    errno = 0;
    const long n = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return 0;
    return n;
}

namespace {
// The last part of a name in the system's form or a native path.
std::string LastPart(const std::string& name) {
    const auto slash = name.find_last_of("\\/");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}
}  // namespace

std::string TzRefPointerProblem(const char* code, const std::string& table, const std::string& record,
                                const TzOpenRefFile* refFile) {
    const std::string trimmed = tznav::Trimmed(record);
    const std::string lead = std::string(code) + " The pointer leads to " +
                             (trimmed.empty() ? std::string() : "record " + trimmed + " of ") + table;
    if (!refFile)
        return lead + ", but no reference file is open: open it with " + tz::labels::kOpenReferenceMenu +
               " and follow the link again.";
    const std::string open = LastPart(refFile->pathName);
    if (strcasecmp(LastPart(table).c_str(), open.c_str()) != 0)
        return lead + ", which is not the open reference file " + open + ".";
    if (trimmed.empty()) return lead + ", which names no reference number.";
    if (refFile->last < refFile->first) return lead + ", which holds no references.";
    const long number = TzLeadingNumber(trimmed);
    if (number < refFile->first || number > refFile->last)
        return lead + ", which holds references " + std::to_string(refFile->first) + " to " +
               std::to_string(refFile->last) + " only.";
    return {};
}

namespace {
// The native path of a file named by its plain name in a folder of the
// system's form; empty when there is no such file.
std::string DataFileIn(const std::string& folder, const std::string& name) {
    if (folder.empty() || !tz::IsPlainName(name)) return {};
    const bool separated = folder.back() == '\\' || folder.back() == '/';
    const std::string native = tz::NativePath(folder + (separated ? "" : "\\") + name);
    std::error_code error;
    return !native.empty() && std::filesystem::is_regular_file(native, error) ? native : std::string();
}
}  // namespace

std::vector<std::string> TzRunPointerArgs(const std::string& program, const std::string& arguments,
                                          const std::string& topicFolder) {
    std::vector<std::string> argv{program};
    for (std::string& word : TzSplitCommandLine(arguments)) {
        std::string file = DataFileIn(topicFolder, word);
        argv.push_back(file.empty() ? std::move(word) : std::move(file));
    }
    return argv;
}

// ---------------------------------------------------------------------------
// Next link

void CTzNView::UpdateViewsKeepingTopLine(const char* mismatch) {
    const int top = m_screen.TopLine();
    if (m_pNodeDoc) m_pNodeDoc->UpdateAllViews(nullptr, 0, nullptr);
    if (m_screen.TopLine() != top && mismatch) LogMsg(mismatch, 1);
    m_screen.SetTopLine(top);
    ScrollToTopLine();
}

void CTzNView::OnNEXT() {
    Trace("S", "VBS116 ------- S OnNEXT --------", "TzNView::OnNEXT", 48);
    NextLink();
    Trace("E", "VBS116 ------- E OnNEXT --------", "TzNView::OnNEXT", 48);
}

void CTzNView::NextLink() {
    if (m_pApp && m_pApp->IsOpt(tznav::kOptSupport)) LogMsg("VBS116 Start CTzNView OnNEXT.", 21);
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    ++m_nNextCount;
    StopSpeaking();
    if (!m_screen.IsLinkSelected()) {
        QApplication::beep();
        return;
    }
    m_strCaption = "Next Node";
    if (m_screen.LinkCount() == 0) {
        LogMsg("VBX116 No link on page at TzL = " + std::to_string(m_nNodeLevel) + ".", 10);
        QApplication::beep();
        TzMessageBox("VBX116 No link on this page.", MB_OK, m_strCaption);
        return;
    }
    if (!CanChangePosition()) {
        QApplication::beep();
        TzMessageBox(tznav::Replace("VBI117 May not change position while Editing Node %s.", m_strNodeName), MB_OK,
                     m_strCaption);
        return;
    }
    PushPosition();
    const std::string prevFile = m_strFileName;
    const std::string prevNode = m_strNodeName;

    m_strNodeName = tznav::Trimmed(m_screen.LinkText());
    if (m_strNodeName != m_screen.LinkText()) {
        QApplication::beep();
        TzMessageBox("VBX116 Extra spaces in Link Name.", MB_OK, m_strCaption);
    }
    const std::string target = m_strNodeName;

    int result = 0;
    m_pNode = sdoc->FindRNode(m_strFileName, target, tznav::kKnowledgeNode, result);
    if (!m_pNode) {
        if (m_pApp) m_pApp->LogEventFailure(tznav::ClassFunc(4, 116), tznav::StepEvent(1, 2), 0);
        return;
    }
    if (!sdoc->GetMessages().empty()) TzMessageBox(sdoc->GetMessages(), MB_OK, m_strCaption);
    if (m_pNode->IsWaitForServer()) return;
    if (result == tznav::kKnowledgeNode) {
        ShowReachedNode();
        return;
    }
    uint8_t type = tznav::kKnowledgeNode;
    if (HandlePointers(type, result)) return;
    const std::string advice = SwitchedOffPointerAdvice(type);

    // Nothing reached: back to the node the link is on.
    if (!sdoc->ChangeFileNode(prevFile, prevNode)) return;
    RepositionOnNode(prevNode);
    if (!advice.empty()) return PointerNotFollowed(target, prevFile, advice);
    LinkNotFound(sdoc, target, prevFile, prevNode);
}

// A pointer that its switched-off feature keeps from being followed: every
// user is told which feature that is, and nobody is offered a build, since
// the node exists (so the box does not call it missing).
void CTzNView::PointerNotFollowed(const std::string& target, const std::string& prevFile, const std::string& advice) {
    const std::string text = "VBI116 Pointer not followed:\nNode: " + target + "\nFile: " + prevFile + "\n" + advice;
    LogMsg("VBI116 Pointer not followed:", 4);
    LogMsg("VBI116 Node Name: " + target, 4);
    LogMsg("VBI116 File Name: " + prevFile, 4);
    LogMsg("VBI116 Reason   : " + advice, 4);
    DropPushedPosition();
    TzMessageBox(text, MB_OK, m_strCaption);
}

// Steps 11 to 15 of the next link: the author may point the link at an
// existing node or build the missing one. Anybody else, and an author whose
// lock or build is refused, stays where the link was followed from with the
// stack as it was.
void CTzNView::LinkNotFound(CTzSDoc* sdoc, const std::string& target, const std::string& prevFile,
                            const std::string& prevNode) {
    const bool author = m_pUser && m_pUser->IsAuthor();
    const bool mayBuild = author && !sdoc->IsReadOnly() && sdoc->LockThisFile(target);
    if (!mayBuild && !m_bTellMissingNodeToAll) {
        DropPushedPosition();
        return;
    }
    bool pointerFound = mayBuild && sdoc->FindPointer(target, true) != 0;
    if (mayBuild && !pointerFound && PointLinkAtChosenNode(sdoc, target, prevFile, prevNode)) return;

    if (sdoc->IsCurrentNodeLocked()) sdoc->UnLockThisFile(target);
    const std::string reason = sdoc->GetMessages();
    LogMsg("VBS116 Knowledge Node not found:", 4);
    LogMsg("VBS116 Node Name: " + target, 4);
    LogMsg("VBS116 File Name: " + prevFile, 4);
    LogMsg("VBS116 Reason   : " + reason, 4);
    std::string text = "VBS116 Knowledge Node not found:\nNode: " + target + "\nFile: " + prevFile + "\n" + reason;
    // The browse view logs the four lines only.
    if (!m_bTellMissingNodeToAll) LogMsg(text, 4);
    ReturnToPushedPosition();
    if (pointerFound || !mayBuild) {
        TzMessageBox(text, MB_OK, m_strCaption);
        return;
    }
    text += "\nBuild now?";
    if (!m_pUser) return;
    if (m_bTellMissingNodeToAll || !m_pUser->TestUserOpt(tznav::kBuildWithoutAsking)) {
        CTzNetMsg msg;
        msg.m_strText = text;
        msg.m_List1.push_back(m_strCaption);
        const int answer = m_pApp ? m_pApp->CallDll("TzBDLL07", "ShowPrompt", &msg) : 0;
        if (msg.m_nType != 0 && !m_bTellMissingNodeToAll) m_pUser->SetUserOpt(0, tznav::kBuildWithoutAsking);
        if (answer == 0) return;
    }
    BuildLinkTarget(sdoc, text);
}

// Step 14: the "Select Node for Link" list. True when the command ended
// here (the chosen node shown, or a pointer acted on, or the choice failed
// and was reported); false to go on to Not found.
bool CTzNView::PointLinkAtChosenNode(CTzSDoc* sdoc, const std::string& target, const std::string& prevFile,
                                     const std::string& prevNode) {
    CTzNodeListDlg dlg(GetWidget());
    dlg.m_strFromFile = m_strFileName;
    dlg.m_strFromNode = target;
    if (dlg.DoModal() != IDOK || dlg.m_strSelection.empty()) return false;
    const std::string& line = dlg.m_strSelection;
    const auto tab = line.find('\t');
    const std::string file = line.substr(0, tab);
    std::string node = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    node = node.substr(0, node.find('\t'));
    std::string pointer = file;
    if (!node.empty() && !tz::EqualNoCase(node, target)) pointer += " " + node;
    if (!AddPointer(target, pointer, static_cast<int8_t>(tznav::kFilePointer))) return false;

    int result = 0;
    m_pNode = sdoc->FindRNode(m_strFileName, target, tznav::kKnowledgeNode, result);
    if (!m_pNode) {
        if (m_pApp) m_pApp->LogEventFailure(tznav::ClassFunc(4, 116), tznav::StepEvent(2, 2), 0);
        return true;
    }
    if (!sdoc->GetMessages().empty()) TzMessageBox(sdoc->GetMessages(), MB_OK, m_strCaption);
    if (m_pNode->IsWaitForServer()) return true;
    if (result == tznav::kKnowledgeNode) {
        m_screen.SetTopLine(0);
        m_screen.SetSelLinkIndex(0);
        ShowReachedNode();
        return true;
    }
    uint8_t type = tznav::kKnowledgeNode;
    if (HandlePointers(type, result)) return true;
    const std::string reason = sdoc->GetMessages();
    const std::string text =
        "VBS116 Knowledge Node not found:\nNode: " + target + "\nFile: " + prevFile + "\n" + reason;
    LogMsg("VBS116 Knowledge Node not found:", 4);
    LogMsg(text, 4);
    PopPosition();
    sdoc->ChangeFileNode(prevFile, prevNode);
    RepositionOnNode(prevNode);
    TzMessageBox(text, MB_OK, m_strCaption);
    return true;
}

// The build step of Not found: the node is built where the author chooses
// and, when that is another topic, a pointer to it is made in this one.
void CTzNView::BuildLinkTarget(CTzSDoc* sdoc, const std::string& notFoundText) {
    const std::string backFile = m_strFileName;
    const std::string backNode = m_strNodeName;
    std::string file;
    bool editNow = true;
    const bool built = BuildNewNode(file, editNow);
    sdoc->ChangeFileNode(backFile, backNode);
    RepositionOnNode(backNode);
    if (!built) return;
    if (!tz::EqualNoCase(file, m_strFileName)) {
        bool made = sdoc->LockThisFile(m_strNodeName) && AddPointer(m_strNodeName, file, static_cast<int8_t>(tznav::kFilePointer));
        if (sdoc->IsCurrentNodeLocked()) sdoc->UnLockThisFile(m_strNodeName);
        if (!made) {
            LogMsg("VBS116 TzNView::OnNEXT Logic error", 2);
            TzMessageBox(notFoundText.substr(0, notFoundText.rfind("\nBuild now?")), MB_OK, m_strCaption);
            return;
        }
    }
    sdoc->ChangeFileNode(file, m_strNodeName);
    if (editNow) {
        if (CMDIFrameWnd* main = AfxGetMainWnd()) main->PostMessage(WM_TZ_EDIT_NODE, 0, 0);
        return;
    }
    if (m_pNodeDoc) m_pNodeDoc->UpdateAllViews(nullptr, 0, nullptr);
}

// Step 16: the knowledge node that the search made current is shown.
void CTzNView::ShowReachedNode() {
    m_pNode->GetFileAndName(m_strFileName, m_strNodeName);
    if (m_screen.m_bAddLinkEntry) {
        if (CTzSDoc* sdoc = GetSDoc()) sdoc->AddLLE('4');
    }
    UpdateViewsKeepingTopLine("VBS116 nTopLine mismatch in OnNEXT");
}

// Not found, the stack side: back one level to the node the link is on.
void CTzNView::ReturnToPushedPosition() {
    PopPosition();
    if (CTzSDoc* sdoc = GetSDoc()) sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
    RepositionOnNode(m_strNodeName);
}

// A move that ends without reaching anything takes back its push: the
// level and the names are those before the link was followed.
void CTzNView::DropPushedPosition() {
    if (m_nNodeLevel == 0) return;
    PopPosition();
    m_bKeepNodeName = false;
}

// ---------------------------------------------------------------------------
// Previous link

void CTzNView::OnPREV() {
    Trace("S", "VBS117 ------- S OnPREV --------", "TzNView::OnPREV", 48);
    m_strCaption = "Previous Node";
    ++m_nPrevCount;
    StopSpeaking();
    if (!CanChangePosition()) {
        QApplication::beep();
        m_strMsg = tznav::Replace("VBI117 May not change position while Editing Node %s.", m_strNodeName);
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
        return;
    }
    PopPosition();
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !sdoc->ChangeFileNode(m_strFileName, m_strNodeName)) return;
    const int top = m_screen.TopLine();
    const int sel = m_screen.SelLink();
    if (m_pNodeDoc) m_pNodeDoc->UpdateAllViews(nullptr, 0, nullptr);
    const bool test = m_pApp && m_pApp->IsOpt(tznav::kOptTest);
    if (m_screen.TopLine() != top) {
        if (test)
            LogMsg("VBS117 nTopLine mismatch in OnPREV " + std::to_string(top) + " to " +
                       std::to_string(m_screen.TopLine()),
                   1);
        m_screen.SetTopLine(top);
        ScrollToTopLine();
    }
    if (m_screen.SelLink() != sel) {
        if (test)
            LogMsg("VBS117 nSelLink mismatch in OnPREV " + std::to_string(sel) + " to " +
                       std::to_string(m_screen.SelLink()),
                   1);
        m_screen.SelectLink(sel);
        InvalidateSelectedLink();
    }
    Trace("E", "VBS117 ------- E OnPREV --------", "TzNView::OnPREV", 48);
}

// ---------------------------------------------------------------------------
// Pointers

bool CTzNView::HandlePointers(uint8_t& type, int& result) { return ActOnPointer(type, result, false); }

bool CTzNView::DisplayPointer(uint8_t& type, int& result) { return ActOnPointer(type, result, true); }

bool CTzNView::ActOnPointer(uint8_t& type, int& result, bool display) {
    Trace("S", display ? "VBS268 ------- S DisplayPointer ----------" : "VBS279 ------- S HandlePointers ----------",
          display ? "TzNView::DisplayPointer" : "TzNView::HandlePointers", 48);
    const bool acted = PointerAction(type, result, display);
    Trace("E", display ? "VBS268 ------- E DisplayPointer ----------" : "VB279 ------- E HandlePointers ----------",
          display ? "TzNView::DisplayPointer" : "TzNView::HandlePointers", 48);
    return acted;
}

bool CTzNView::PointerAction(uint8_t& type, int& result, bool display) {
    const bool support = m_pApp && m_pApp->IsOpt(tznav::kOptSupport);
    if (support) LogMsg(display ? "VBS268 Start CTzNView DisplayPointer." : "VBS279 Start CTzNView HandlePointers.", 21);
    if (!m_pNode) return false;
    type = static_cast<uint8_t>(m_pNode->GetPointerType() & ~0x60u);
    CTzMFrameWnd* main = tznav::MainFrameWnd();
    if (!main) return false;
    if (support) {
        char text[96];
        std::snprintf(text, sizeof text, "%s for Type:%2.2X Result:%2X.",
                      display ? "VBS268 DisplayPointer" : "VBS279 HandlePointers", static_cast<unsigned>(type),
                      static_cast<unsigned>(result));
        LogMsg(text, 21);
    }
    switch (type) {
    case tznav::kWebPointer: main->RunWebBrowser(m_pNode->GetPointerNode()); break;
    case tznav::kRunPointer: {
        // The program is the pointer's file part; its arguments are the
        // words of its node part. The question names the command line (file,
        // a blank, node part); exactly the argument vector is shown and run.
        const std::string file = m_pNode->GetPointerFile(), node = m_pNode->GetPointerNode();
        CTzSDoc* sdoc = GetSDoc();
        const std::vector<std::string> argv = TzRunPointerArgs(file, node, sdoc ? sdoc->GetDirectory() : "");
        const char* question = m_bBrowseDisplayTexts ? "VBS116 Document would like to Launch pgm %s"
                                                     : "VBS268 Document would like to Launch pgm %s";
        m_strMsg = tznav::Replace(question, file + " " + node) + "\n\tPermission to proceed?";
        main->RunProgram(m_strMsg, argv);
        break;
    }
    case tznav::kDbPointer:
        if (!m_pApp || !m_pApp->IsOpt(TZOPT_REFERENCE)) return false;
        ShowReference(m_pNode->GetPointerFile(), m_pNode->GetPointerNode(), display);
        break;
    case tznav::kRemotePointer: break;
    default: return false;
    }
    ReturnAfterPointer(type, result, display);
    return true;
}

std::string CTzNView::SwitchedOffPointerAdvice(uint8_t type) const {
    if (type != tznav::kDbPointer || !m_pNode || (m_pApp && m_pApp->IsOpt(TZOPT_REFERENCE))) return {};
    using namespace tz::labels;
    return "The pointer leads to record " + m_pNode->GetPointerNode() + " of " + m_pNode->GetPointerFile() +
           ", which needs the " + Quoted(kReferenceFeature) + " feature: tick it " + OnFeaturePage() + ".";
}

void CTzNView::ShowReference(const std::string& table, const std::string& record, bool display) {
    CTzRefMgr* refMgr = nullptr;
    CTzRefDoc* refDoc = nullptr;
    if (m_pApp && m_pApp->CallDll(kTzRefDll, kTzExportGetRefMgr, &refMgr) >= 1 && refMgr && refMgr->FindRefDoc())
        refDoc = refMgr->FindRefDocOptions();
    TzOpenRefFile open;
    if (refDoc) open = {refDoc->GetRefPathName(), refDoc->GetFirstRefNo(), refDoc->GetLastRefNo()};
    const std::string problem = TzRefPointerProblem(display ? "VBI268" : "VBI279", table, record, refDoc ? &open : nullptr);
    if (!problem.empty()) {
        LogMsg(problem, 4);
        TzMessageBox(problem, MB_OK, m_strCaption.empty() ? std::string("TzB Error") : m_strCaption);
        return;
    }
    // The pointer's reference becomes current, then the main frame shows
    // its summary.
    refDoc->SelectRef(int(TzLeadingNumber(record)));
    if (CMDIFrameWnd* main = AfxGetMainWnd()) main->PostMessage(tznav::kShowRefSummary, 0, 0);
}

// Step 8 of the pointer handling: back to the position before the link.
void CTzNView::ReturnAfterPointer(uint8_t& type, int& result, bool display) {
    if (m_pNode && m_pNode->IsWaitForServer()) return;
    PopPosition();
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
    if (CTzNode* current = sdoc->GetCNode(); current && current->IsWaitForServer()) return;
    RepositionOnNode(m_strNodeName);
    m_pNode = sdoc->FindRNode(m_strFileName, m_strNodeName, type, result);
    if (!m_pNode && m_pApp) m_pApp->LogEventFailure(tznav::ClassFunc(4, display ? 268 : 279), tznav::StepEvent(1, 2), 0);
}

// ---------------------------------------------------------------------------
// Go To Selected and the double click

void CTzNView::OnGoToSelected() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    m_strCaption = "Goto Selected";
    PushPosition();
    const std::string text = GoToSelected(sdoc);
    if (text.empty()) return;
    TzMessageBox(text, MB_OK, m_strCaption);
    PopPosition();
    m_bKeepNodeName = false;
}

// The move itself; the text of its failure, empty when it succeeded or a
// remote site will answer.
std::string CTzNView::GoToSelected(CTzSDoc* sdoc) {
    std::string name;
    if (m_screen.SelChanged()) {
        name = m_screen.SelWord();
    } else {
        CTzFindDlg dlg(GetWidget());
        if (dlg.DoModal() != IDOK) return "VBI265 no text is selected.";
        name = dlg.m_strFind;
    }
    StopSpeaking();
    if (sdoc->IsFileLocked()) return tznav::Replace("VBI265 May not change position while Editing Node %s.", m_strNodeName);
    name = tznav::Trimmed(name);
    CTzNetMsg msg;
    msg.m_nType = 0;
    msg.m_strText = name;
    if (!m_pNodeDoc || !m_pNodeDoc->RequestNodeFile(&msg) || msg.m_List1.empty())
        return tznav::Replace("VBI265 Link Name '%s' not found.", name);
    const std::string file = msg.m_List1.front();
    m_strNodeName = name;
    if (!sdoc->ChangeFileNode(file, name)) {
        if (sdoc->IsRemote()) return {};
        return tznav::Replace("VBI265 File Name '%s' not found.", file);
    }
    sdoc->GetFileAndNode(m_strFileName, m_strNodeName);
    if (m_screen.m_bAddLinkEntry) sdoc->AddLLE('4');
    UpdateViewsKeepingTopLine("VBS277 nTopLine mismatch in OnNEXT");
    return {};
}

intptr_t CTzNView::OnLButtonDblClk(TzWParam, TzLParam point) {
    const TzPoint p = TzPointFromParam(point);
    const int pos = m_screen.PointToBufferPos(p.x, p.y, m_scroll);
    if (pos >= 0 && SelectLinkAt(pos)) OnNEXT();
    else OnPREV();
    return 0;
}
