// Node text and context edits of the node view: Append to Node, ANSI to
// OEM, Tabs to Space, Reformat Page, Edit Context, Node Display Preference
// and Cut Node, and the steps that every edit of the node on the screen
// shares (compound-node refusal, store, reading the node again).
#include <QApplication>
#include <QWidget>

#include <functional>
#include <string>

#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzCodePage.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/kb/TzString.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzCtxtDlg.h"
#include "tz/ui/dialogs/TzNDisplayDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"

namespace tzedits {

constexpr uint32_t kStoreCutWithoutAsking = 0x80000;
constexpr uint32_t kReformatWithoutAsking = 0x100000;
constexpr size_t kStandardWidth = 80;
constexpr char kPromptDll[] = "TzBDLL07";

bool IsReportName(const std::string& name) { return name == "*" || name == "&"; }

}  // namespace tzedits

std::string TzTabsToSpaces(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t pos = 0;
    std::string line;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        line.clear();
        for (size_t i = pos; i < end; ++i)
            if (text[i] != '\r') line += text[i];
        CTzString::ExpandTabs(line);
        out += line;
        out += '\n';
        pos = end + 1;
    }
    return out;
}

// ---- shared steps of the edits ----------------------------------------------

bool CTzNView::RefuseCompoundNode(const std::string& text, const std::string& caption) {
    if (!m_pNode || !m_pNode->HasStatementAfterText()) return false;
    TzMessageBox(text, MB_OK, caption);
    return true;
}

bool CTzNView::StoreEditedNode(const std::string& failText, const std::string& caption) {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !m_pNode) return false;
    m_pNode->SetFlags(0, TZNODE_CHG_TEXT);
    if (sdoc->SaveFile(true)) return true;
    sdoc->UnLockThisFile(m_strNodeName);
    TzMessageBox(failText, MB_OK, caption);
    ReReadNode(m_strFileName, m_strNodeName);
    return false;
}

void CTzNView::ReReadNode(const std::string& file, const std::string& node) {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    // The document's lines still hold the refused change: read the file again.
    const std::string path = sdoc->GetPathName();
    sdoc->SetModified(false);
    sdoc->OnOpenDocument(path);
    RefreshNode(file, node);
    m_pNode = sdoc->GetCNode();
}

void CTzNView::AppendToScreen(const std::string& added, int selStart) {
    m_screen.ScreenBuffer().AppendText(added);
    m_screen.TextChanged();
    ScanLinks();
    SelectLinkAt(selStart + 1);
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
}

bool CTzNView::AskPrompt(const std::string& text, const std::string& first, uint32_t optionBit) {
    CTzNetMsg question;
    question.m_strText = text;
    question.m_List1.push_back(first);
    question.m_nType = 0;
    const int answer = m_pApp ? m_pApp->CallDll(tzedits::kPromptDll, "ShowPrompt", &question) : 0;
    if (question.m_nType != 0 && m_pUser) m_pUser->SetUserOpt(0, optionBit);
    return answer != 0;
}

std::string CTzNView::PointerDialogDate() const {
    if (!m_pNode) return {};
    return m_pNode->GetCDate().empty() ? m_pNode->GetBDate() : m_pNode->GetCDate();
}

// ---- Append to Node ------------------------------------------------------------

void CTzNView::OnAppendToNode() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !m_pNode) return;
    if (RefuseCompoundNode("VBS281 Not allowed to modify compound node!", "New Link")) return;
    std::string clip;
    CopyTextFromClipBoard(clip, CF_TEXT);
    if (clip.empty()) {
        TzMessageBox("VBS281 Valid Text was not Copied.\n\tCopy Text from Source and try again.",
                     MB_OK | MB_ICONEXCLAMATION, "AppendToNode");
        return;
    }
    if (!sdoc->LockThisFile(m_strNodeName)) return;
    int selStart = 0, selEnd = 0;
    m_screen.ScreenBuffer().GetSel(selStart, selEnd);
    std::string now;
    if (m_pApp) m_pApp->GetDateTimeText(now);
    const std::string user = m_pUser ? m_pUser->GetUserName() : std::string();
    const std::string added = "-------- Appended by " + user + " at " + now + " --------\n" + clip;
    m_pNode->EditText().AppendText(added);
    if (StoreEditedNode("VBE267 Unable to Save changes!", "AppendToNode")) {
        m_strMsg = "VBP267 New Text Appended to Node '" + m_strNodeName + "'.";
        LogMsg(m_strMsg, 3);
    }
    AppendToScreen(added, selStart);
    RepositionOnNode(m_strNodeName);
}

// ---- ANSI to OEM and Tabs to Space -------------------------------------------

void CTzNView::ConvertNodeText(const char* code, const char* caption, void (*change)(std::string& text)) {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    const std::string* current = sdoc->GetNodeName();
    CTzNode* node = sdoc->GetCNode();
    if (!current || !node) return;
    const std::string name = *current;
    const std::string file = sdoc->GetFileName();
    if (tzedits::IsReportName(name)) return;
    m_pNode = node;
    if (RefuseCompoundNode(std::string("VSS") + code + " Not allowed to modify compound node!", caption)) return;
    if (!sdoc->LockThisFile(name)) return;
    change(node->EditText());
    node->SetFlags(0, TZNODE_CHG_TEXT);
    if (sdoc->SaveFile(true)) {
        LogMsg(std::string("VSP") + code + " " + caption + " for Node '" + name + "'.", 3);
    } else {
        sdoc->UnLockThisFile(name);
        TzMessageBox(std::string("VSE") + code + " Unable to Save changes!", MB_OK, caption);
        ReReadNode(file, name);
    }
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
    else Invalidate();
}

void CTzNView::OnAnsiToOem() {
    ConvertNodeText("275", "AnsiToOem", [](std::string& text) { tz::AnsiToOem(text); });
}

void CTzNView::OnTabsToSpace() {
    ConvertNodeText("276", "TabsToSpace", [](std::string& text) { text = TzTabsToSpaces(text); });
}

// ---- Reformat Page -------------------------------------------------------------

std::string TzReformatLines(const CTzNode& node, CTzSDoc& doc, const std::function<bool()>& split, bool& changed) {
    bool asked = false;
    bool splitting = false;
    std::string out;
    out.reserve(static_cast<size_t>(node.GetTextLength()) + 64);
    std::string line;
    const int length = node.GetTextLength();
    for (int pos = 0; pos < length && node.GetNextTextLine(pos, line);) {
        // Statement lines (embedded nodes, for example) stay as they are.
        const bool tooLong = line.size() > tzedits::kStandardWidth && line[0] != ';';
        if (tooLong && !asked) {
            asked = true;
            splitting = split();
        }
        if (tooLong && splitting) {
            while (line.size() > tzedits::kStandardWidth) {
                int rest = 0;
                out += doc.SplitLongLine(line, rest);
                out += '\n';
                changed = true;
            }
            if (!line.empty()) out += line + '\n';
            continue;
        }
        out += line;
        out += '\n';
    }
    return out;
}

void CTzNView::OnReformatPage() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    m_pNode = sdoc->GetCNode();
    if (!m_pNode) return;
    const std::string name = m_pNode->GetNodeName();
    // Only a plain knowledge node is reformatted.
    if (m_pNode->GetPointerType() != 0x40) return;
    if (RefuseCompoundNode("VBS284 Not allowed to modify compound node!", "Reformat Page")) return;
    if (!sdoc->LockThisFile(name)) return;
    bool changed = false;
    const bool withoutAsking = m_pUser && m_pUser->TestUserOpt(tzedits::kReformatWithoutAsking);
    m_strReport = TzReformatLines(*m_pNode, *sdoc, [&] {
        return withoutAsking || AskPrompt("VBS284 Set '" + name + "' to standard width?", "Begin Node Format",
                                          tzedits::kReformatWithoutAsking);
    }, changed);
    if (!changed) {
        sdoc->UnLockThisFile(name);
        return;
    }
    if (!sdoc->ReplaceNode(name, m_strReport) || !sdoc->SaveFile(true)) {
        sdoc->UnLockThisFile(name);
        TzMessageBox("VBE284 Unable to Save changes!", MB_OK, "Reformat Page");
        ReReadNode(sdoc->GetFileName(), name);
    } else {
        LogMsg("VBP284 Node '" + name + "' set to standard width.", 3);
    }
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
}

// ---- Edit Context ----------------------------------------------------------------

void CTzNView::OnEditContext() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !m_pNode) return;
    int8_t parentLevel = 0, ownLevel = 0;
    m_pNode->GetAccessLevels(parentLevel, ownLevel);
    CTzCtxtDlg dlg(GetWidget());
    dlg.m_pApp = m_pApp;
    dlg.m_strItem = m_pNode->GetNodeName();
    dlg.m_strTitle = m_pNode->GetTitle();
    dlg.m_strBDate = m_pNode->GetBDate();
    dlg.m_strCDate = m_pNode->GetCDate();
    m_pNode->GetAuthor(dlg.m_strAuthor);
    dlg.m_strEditor = m_pNode->GetEditor();
    dlg.m_bModify = sdoc->CanUpdate({}, false);
    dlg.m_nShareLevel = ownLevel != 0 ? ownLevel : parentLevel;
    const bool bDateEmpty = dlg.m_strBDate.empty();
    const bool cDateEmpty = dlg.m_strCDate.empty();
    if (dlg.DoModal() != IDOK) return;
    if (!sdoc->LockThisFile(m_strNodeName)) return;
    bool changed = false;
    // Only a date that is still empty can be added.
    if (dlg.m_bAddCDate && cDateEmpty) changed |= m_pNode->SetCDate(dlg.m_strItem, dlg.m_strCDate);
    if (dlg.m_bAddBDate && bDateEmpty) changed |= m_pNode->SetBDate(dlg.m_strItem, dlg.m_strBDate);
    if (dlg.m_bChangeTitle) {
        if (m_pNode->SetTitle(m_strNodeName, dlg.m_strTitle)) {
            changed = true;
        } else {
            LogMsg("VBE107 Replace Title failed.", 2);
            TzMessageBox("VBE107 Unable to Save changes!", MB_OK, "Edit Context");
        }
    }
    if (!changed) {
        sdoc->UnLockThisFile(m_strNodeName);
        return;
    }
    if (sdoc->SaveFile(true)) {
        m_strMsg = "VBP107 Context changed for Node " + m_strNodeName + ".";
        LogMsg(m_strMsg, 3);
    } else {
        sdoc->UnLockThisFile(m_strNodeName);
        TzMessageBox("VBE107 Unable to Save changes!", MB_OK, "Edit Context");
        ReReadNode(m_strFileName, m_strNodeName);
    }
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
}

// ---- Node Display Preference --------------------------------------------------

void CTzNView::OnNodeDisplayPreference() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !m_pNode) return;
    CTzNDisplayDlg dlg(GetWidget());
    char letter = ' ';
    m_pNode->GetAutoWrap(letter);
    if (letter != ' ' && letter != 0) dlg.m_strAutoWrap = std::string(1, letter);
    int cursor = 0;
    const bool hadCursor = m_pNode->GetCursor(m_strNodeName, cursor);
    dlg.m_bKeepCursor = hadCursor;
    if (dlg.DoModal() != IDOK || !dlg.m_bChanged) return;
    if (!sdoc->LockThisFile(m_strNodeName)) return;
    m_pNode->SetAutoWrap(dlg.m_strAutoWrap.empty() ? ' ' : dlg.m_strAutoWrap[0]);
    bool refused = false;
    if (dlg.m_bKeepCursor && !hadCursor) refused = !m_pNode->SetCursor(m_strNodeName, 0, true);
    else if (!dlg.m_bKeepCursor && hadCursor) refused = !m_pNode->SetCursor(m_strNodeName, -1, false);
    if (refused) QApplication::beep();
    if (!sdoc->SaveFile(true)) {
        sdoc->UnLockThisFile(m_strNodeName);
        TzMessageBox("VBE244 Unable to Save changes!", MB_OK, "Node Display Preference");
        ReReadNode(m_strFileName, m_strNodeName);
        return;
    }
    sdoc->FindNode(&m_strNodeName);
}

// ---- Cut Node -----------------------------------------------------------------------

void CTzNView::OnCutNode() {
    if (TzMessageBox("VBA142 Remove this Node?", MB_OKCANCEL, "CutNode") != IDOK) return;
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    OnCopyNode();
    if (!sdoc->LockThisFile(m_strNodeName)) return;
    std::string source;
    if (!sdoc->CutNode(m_strNodeName, source)) {
        sdoc->UnLockThisFile(m_strNodeName);
        return;
    }
    // From here on the document's lines lack the node: every way out but the
    // store reads the file again, so that the cut never reaches it unasked.
    auto giveUp = [&] {
        sdoc->UnLockThisFile(m_strNodeName);
        sdoc->EndTzBWork();
        ReReadNode(m_strFileName, m_strNodeName);
        OnPREV();
    };
    const bool ask = !(m_pUser && m_pUser->TestUserOpt(tzedits::kStoreCutWithoutAsking));
    if (ask && !AskPrompt("VBA142 Save change?", "CutNode", tzedits::kStoreCutWithoutAsking)) {
        giveUp();
        return;
    }
    if (!sdoc->SaveFile(true)) {
        QApplication::beep();
        giveUp();
        return;
    }
    LogMsg("VBS142 '" + m_strNodeName + "' Node Deleted from '" + sdoc->GetTitle() + "'.", 3);
    if (!sdoc->IsRemote()) {
        CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
        if (!links || !links->RemoveLinkOfFile(m_strNodeName, m_strFileName)) LogMsg("VBE142 Remove LLE Failed.", 2);
    }
    OnPREV();
}
