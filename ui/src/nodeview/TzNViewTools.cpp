// The node view's tool, status and focus commands: the home page, the
// user's focus, speaking the node, the table and editor status boxes, the
// places of a link, the buffer sizes, the developer's test functions and the
// node server's update lock.
#include <QApplication>

#include <cstdio>
#include <strings.h>

#include "tz/core/TzBSelf.h"
#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzL.h"
#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzVoice.h"
#include "tz/core/TzWords.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzLStr.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPList.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace {
constexpr uint32_t kOptTest = 0x4;
constexpr uint32_t kNDocOptFocusOnChange = 0x400000;
constexpr int kCursorWanted = 0x100;
constexpr int kSetFocus = 0x200;
constexpr int kPlacesShown = 10;
}  // namespace

std::string TzNodesForLinkReport(CTzL& links, CTzF& files, CTzD& paths, const std::string& link) {
    std::string report;
    CTzL::Position pos{};
    const CTzLLE* entry = links.FindByName(link, pos);
    if (!entry) return report;
    const std::string first = entry->m_strName;
    for (int counter = 1; entry; ++counter) {
        if (counter > kPlacesShown) {
            // Only a place beyond the tenth is worth the note.
            report += "   ... more ...";
            break;
        }
        const CTzFLE* file = files.FindById(entry->m_nFID);
        const std::string* dir = file ? paths.GetDirAt(file->m_nDID) : nullptr;
        if (!dir || dir->empty()) break;
        char number[16];
        std::snprintf(number, sizeof number, "%.2d", counter);
        report += std::string(number) + " " + *dir + file->m_strName + " " + entry->m_strName + "\n";
        entry = links.GetNext(pos);
        if (entry && strcasecmp(entry->m_strName.c_str(), first.c_str()) != 0) entry = nullptr;
    }
    return report;
}

// ---------------------------------------------------------------------------
// Home page and the focus

void CTzNView::OnGoToHomePage() {
    CTzParm* parm = m_pApp ? m_pApp->GetParm() : nullptr;
    CTzSDoc* sdoc = GetSDoc();
    if (!parm || !sdoc) return;
    if (!sdoc->ChangeFileNode(parm->GetHomePage(), std::string())) return;
    m_pNode = sdoc->GetCNode();
    if (m_pNode) m_pNode->GetFileAndName(m_strFileName, m_strNodeName);
    if (m_screen.m_bAddLinkEntry) sdoc->AddLLE('4');
    m_nNodeLevel = 0;
    m_screen.SetTopLine(0);
    m_screen.SetSelLinkIndex(0);
    if (m_pNodeDoc) m_pNodeDoc->UpdateAllViews(nullptr, 0, nullptr);
    if (m_screen.TopLine() != 0) LogMsg("VBS278 nTopLine mismatch in OnNEXT", 1);
    m_screen.SetTopLine(0);
    ScrollToTopLine();
}

void CTzNView::OnFocus() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !m_pApp) return;
    CTzNetMsg block;
    const int answer = m_pApp->CallDll2("TzBDLL08", "ShowFocusDlg", &block, sdoc);
    int position = 0;
    const bool hasCursor = m_pNode && m_pNode->GetCursor(m_strNodeName, position);
    if (answer != 1) return;
    if ((block.m_nType & kCursorWanted) && !hasCursor && m_pNode) {
        // Without the lock nothing is changed; a failed store is told.
        if (!sdoc->LockThisFile(m_strNodeName)) {
            QApplication::beep();
            return;
        }
        if (!m_pNode->SetCursor(m_strNodeName, 0, true)) QApplication::beep();
        if (!sdoc->SaveFile(true)) {
            sdoc->UnLockThisFile(m_strNodeName);
            m_strMsg = "VBE219 Unable to Save changes!";
            TzMessageBox(m_strMsg, MB_OK, m_strCaption);
            RefreshNode(m_strFileName, m_strNodeName);
            return;
        }
        sdoc->FindNode(&m_strNodeName);
    }
    if (block.m_nType & kSetFocus) {
        sdoc->SetFocusArea(block.m_strText);
        LogMsg("VBB108 CTzNView Focus changed.", 14);
    }
}

void CTzNView::OnChangeFocus() {
    m_strNodeName.clear();
    m_bKeepNodeName = true;
    m_screen.SetTopLine(0);
    m_screen.SetSelLinkIndex(0);
    if (m_pNodeDoc) m_pNodeDoc->SetTopLine(0);
    if (m_pApp && m_pApp->IsOpt(kOptTest)) {
        char text[80];
        std::snprintf(text, sizeof text, "VBS141 CTzNView OnChangeFocus SetTopLine = %3d.", m_screen.TopLine());
        LogMsg(text, 41);
    }
    if (m_pNodeDoc) m_pNodeDoc->UpdateAllViews(nullptr, 0, nullptr);
    CTzSDoc* sdoc = GetSDoc();
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (sdoc && user && user->TestNDocOpt(kNDocOptFocusOnChange)) {
        const std::string* name = sdoc->GetNodeName();
        sdoc->SetFocusArea(name ? *name : std::string());
    }
}

void CTzNView::OnListSessionFocus() {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (CTzFocus* focus = user ? user->GetFocus() : nullptr) focus->ShowFocusList();
}

// ---------------------------------------------------------------------------
// Speech and status boxes

void CTzNView::OnSpeakNode() {
    CTzSDoc* sdoc = GetSDoc();
    CTzVoice* voice = m_pApp ? m_pApp->GetVoice() : nullptr;
    if (!sdoc || !voice) return;
    std::string text;
    if (m_screen.SelChanged()) {
        text = m_screen.SelWord();
    } else {
        m_pNode = sdoc->GetCNode();
        if (!m_pNode || !m_pNode->GetNodeText(m_strNodeName, text)) return;
    }
    CTzString normal;
    normal.SetText(text);
    normal.NormalizeBlanks();
    if (!voice->SpeakText(normal.GetText())) LogMsg("VBX220 Voice Text Speak failed.", 3);
}

void CTzNView::OnTableStatus() {
    if (!m_pApp) return;
    std::string all, part;
    if (m_pBMgr) {
        m_pBMgr->GetStatusText(part);
        all += part;
    }
    if (CTzD* paths = m_pApp->GetPathTable(); paths && (part.clear(), paths->GetStatusText(part), true)) all += part;
    if (CTzF* files = m_pApp->GetFileTable(); files && (part.clear(), files->GetStatusText(part), true)) all += part;
    if (CTzL* links = m_pApp->GetLinkTable(); links && (part.clear(), links->GetStatusText(part), true)) all += part;
    if (auto* plist = dynamic_cast<CTzPList*>(m_pApp->GetComponent("TzPList"))) {
        part.clear();
        plist->GetListStatus(part);
        all += part;
    }
    for (const char* name : {"TzWords", "TzAuxWords"}) {
        if (auto* words = dynamic_cast<CTzWords*>(m_pApp->GetComponent(name))) {
            part.clear();
            words->GetStatusText(part);
            all += part;
        }
    }
    TzMessageBox(all, MB_OK, "TzB Table Status");
}

void CTzNView::OnShowEditors() {
    CTzSDoc* sdoc = m_pNodeDoc ? m_pNodeDoc->GetSDoc() : nullptr;
    if (!sdoc) return;
    std::string text;
    sdoc->GetEditorList(text);
    if (text.empty()) text = "VBS283 No Editors active for this Node";
    TzMessageBox(text, MB_OK, "Show Editors");
}

void CTzNView::OnShowNodesForLink() {
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    CTzD* paths = m_pApp ? m_pApp->GetPathTable() : nullptr;
    m_strReport.clear();
    if (links && files && paths) m_strReport = TzNodesForLinkReport(*links, *files, *paths, m_screen.LinkText());
    if (m_strReport.empty()) m_strReport = "VBS153 No Nodes match selected Link";
    TzMessageBox(m_strReport, MB_OK, "Show Nodes");
    m_strReport.clear();
}

void CTzNView::OnShowBufferSizes() {
    if (CTzLStr* buffer = GetActiveBuffer()) CTzStr(*buffer).DisplayStrSizes();
    CTzSDoc* sdoc = GetSDoc();
    CTzNode* node = sdoc ? sdoc->GetCNode() : nullptr;
    if (node) CTzStr(node->GetText()).DisplayStrSizes();
}

// ---------------------------------------------------------------------------
// Test functions and the update lock

void CTzNView::OnTestFunctionOne() {
    m_strMsg = "VBS285 Run function to call TzBDLL08::ShowModel?";
    if (!m_pApp || TzMessageBox(m_strMsg, MB_YESNO) != IDYES) return;
    CTzNetMsg block;
    m_pApp->CallDll2("TzBDLL08", "ShowModel", &block, this);
}

// The network layer offers no test function to run: the question is asked
// and a Yes finds nothing to start.
void CTzNView::OnNetFunctionTwo() {
    m_strMsg = "VBS285 Run function to call TzNet::RunTestFunction?";
    if (!m_pApp || TzMessageBox(m_strMsg, MB_YESNO) != IDYES) return;
    if (!m_pApp->GetNet()) return;
    LogMsg("VBS285 The network manager has no test function.", 14);
}

void CTzNView::OnRequestReadForUpdate() {
    if (CTzSDoc* sdoc = GetSDoc()) sdoc->RequestReadForUpdate();
}

void CTzNView::OnReleaseReadForUpdate() {
    if (CTzSDoc* sdoc = GetSDoc()) sdoc->ReleaseReadForUpdate();
}
