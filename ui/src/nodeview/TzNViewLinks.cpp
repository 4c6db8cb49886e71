// Creating links, pointers and aliases from the node view: New Link marks
// the screen's selection in the node text, Append Web Link adds a web link
// line and its web pointer, New Pointer builds the pointer node a selected
// link names, New Alias a pointer of another name to the node on the screen.
#include <QApplication>

#include <string>

#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzItemNames.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzPtr.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzAliasDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/TzPtrDlg.h"
#include "tz/platform/Text.h"

namespace tzlinks {

constexpr uint32_t kLinkFilePointers = 0x2000000;
constexpr uint8_t kWebPointer = 4;
constexpr uint8_t kFilePointer = 1;
constexpr uint8_t kAliasPointer = 'A';  // a file pointer marked "Special"

}  // namespace tzlinks

std::string TzPointerTarget(uint8_t type, const std::string& system, const std::string& file,
                            const std::string& link, const std::string& ownFile, bool& sameFile) {
    std::string target;
    if (type == tzlinks::kFilePointer && !system.empty()) target = system + " ";
    target += file;
    sameFile = tz::EqualNoCase(target, ownFile);
    if (!link.empty()) target += " " + link;
    return target;
}

bool TzIsValidPointer(const std::string& file, const std::string& link, const std::string& pointerName,
                      const std::string& ownFile) {
    if (file.empty()) return false;
    if (!tz::EqualNoCase(file, ownFile)) return true;
    return !link.empty() && !tz::EqualNoCase(link, pointerName);
}

bool TzIsCopiedWebAddress(const std::string& text) {
    if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) return false;
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7F || c == '"' || c == '\'') return false;
    return true;
}

// ---- New Link ----------------------------------------------------------------------

void CTzNView::OnNewLink() {
    Trace("S", "VBS130 ------- S ChangeLink --------", "TzNView::OnNewLink", 24);
    CTzSDoc* sdoc = GetSDoc();
    const bool run = sdoc && m_pNode && m_strNodeName != "*" && m_strNodeName != "&";
    if (run && !RefuseCompoundNode("VBS130 Not allowed to modify compound node!", "New Link") &&
        sdoc->LockThisFile(m_strNodeName)) {
        CTzLStr& screen = m_screen.ScreenBuffer();
        std::string text;
        screen.GetSelText(text);
        if (!IsValidLinkText(text)) {
            sdoc->UnLockThisFile(m_strNodeName);
            m_strMsg = "VBS130 Valid Link is not Selected.";
            TzMessageBox(m_strMsg, MB_OK | MB_ICONEXCLAMATION, "New Link");
        } else {
            int start = 0, end = 0;
            screen.GetSel(start, end);
            int nameStart = start + 1;
            std::string markup = "~" + text + "~";
            // A whole word: the marks take the place of the blanks around it.
            if (IsSelectionWholeWord()) {
                --start;
                ++end;
                nameStart = start + 1;
                markup = "^" + text + "^";
            }
            CTzLStr& nodeText = m_pNode->EditText();
            nodeText.SetSel(start, end);
            if (!nodeText.ReplaceSel(markup)) {
                LogMsg("VBE130 New Link failed.", 2);
                TzMessageBox("VBE130 Unable to Save changes!", MB_OK, "New Link");
                sdoc->UnLockThisFile(m_strNodeName);
            } else {
                if (StoreEditedNode("VBE130 Unable to Save changes!", "New Link")) {
                    m_strMsg = "VBP130 New Link for Node " + m_strNodeName + ".";
                    LogMsg(m_strMsg, 3);
                }
                screen.SetSel(start, end);
                screen.ReplaceSel(markup);
                m_screen.TextChanged();
                ScanLinks();
                SelectLinkAt(nameStart);
                if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
            }
        }
    }
    Trace("E", "VBS130 ------- E ChangeLink --------", "TzNView::OnNewLink", 24);
}

// ---- Append Web Link ----------------------------------------------------------------

void CTzNView::OnAppendWebLink() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !m_pNode) return;
    if (RefuseCompoundNode("VBS267 Not allowed to modify compound node!", "New Link")) return;
    std::string address;
    CopyTextFromClipBoard(address, CF_TEXT);
    CTzPtr web;
    // The key becomes a node name, so it follows the node-name rule too.
    if (!TzIsCopiedWebAddress(address) || !web.SetURL(address) || !tz::IsItemName(web.GetKey())) {
        TzMessageBox("VBS267 Valid URL was not Copied.\n\tCopy URL from Web Browser and try again.",
                     MB_OK | MB_ICONEXCLAMATION, "Insert Web Link");
        return;
    }
    if (!sdoc->LockThisFile(m_strNodeName)) return;
    int selStart = 0, selEnd = 0;
    m_screen.ScreenBuffer().GetSel(selStart, selEnd);
    const std::string key = web.GetKey();
    const std::string line = " - ~" + key + "~[web]\n";
    m_pNode->EditText().AppendText(line);
    // A link line that could not be stored gets no pointer either.
    if (!StoreEditedNode("VBE267 Unable to Save changes!", "Insert Web Link")) {
        if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
        return;
    }
    LogMsg("VBP267 New Link for Node " + m_strNodeName + ".", 3);
    AppendToScreen(line, selStart);

    if (sdoc->LocateNode(key) != 0) {
        CTzNode* found = sdoc->GetCNode();
        if (!found || found->GetPointerType() != tzlinks::kWebPointer)
            TzMessageBox("VBE267 Existing Item conflicts with new Link!", MB_OK, "Insert Web Link");
    } else if (!sdoc->AddPointer(key, "Web", address, tzlinks::kWebPointer)) {
        TzMessageBox("VBE267 Unable to add Pointer!", MB_OK, "Insert Web Link");
    }
    RepositionOnNode(m_strNodeName);
    m_pNode = sdoc->GetCNode();
}

// ---- New Pointer ------------------------------------------------------------------------

void CTzNView::OnNewPointer() {
    CTzSDoc* sdoc = GetSDoc();
    if (!m_pUser || !sdoc) return;
    m_strCaption = "Add Pointer";
    const std::string name = tz::Trimmed(m_screen.LinkText(), " ");
    m_screen.SetLinkText(name);
    if (!tz::IsItemName(name)) {
        QApplication::beep();
        TzMessageBox("VBS134 Pointer is invalid.", MB_OK, m_strCaption);
        return;
    }
    if (!sdoc->LockThisFile(m_strNodeName)) {
        QApplication::beep();
        return;
    }
    if (sdoc->LocateNode(name) != 0) {
        QApplication::beep();
        m_strMsg = "VBS134 Item " + name + " Already exists.";
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
        sdoc->UnLockThisFile(m_strNodeName);
        RepositionOnNode(m_strNodeName);
        return;
    }
    CTzPtrDlg dlg(GetWidget());
    dlg.m_strNodeName = name;
    dlg.m_bAddMode = 1;
    dlg.m_bModify = 1;
    dlg.m_strChangeDate = PointerDialogDate();
    if (dlg.DoModal() != IDOK || !dlg.m_bModify) {
        sdoc->UnLockThisFile(m_strNodeName);
        RepositionOnNode(m_strNodeName);
        return;
    }
    bool sameFile = false;
    const std::string target =
        TzPointerTarget(dlg.m_nPtrType, dlg.m_strSystemName, dlg.m_strFileName, dlg.m_strLinkName, m_strFileName, sameFile);
    if (!TzIsValidPointer(dlg.m_strFileName, dlg.m_strLinkName, name, m_strFileName)) {
        TzMessageBox("VBS134 Pointer is invalid.", MB_OK, m_strCaption);
        sdoc->UnLockThisFile(m_strNodeName);
        return;
    }
    m_pNode = sdoc->GetCNode();
    if (!AddPointer(name, target, static_cast<int8_t>(dlg.m_nPtrType))) {
        sdoc->UnLockThisFile(m_strNodeName);
        ReReadNode(m_strFileName, m_strNodeName);
        RepositionOnNode(m_strNodeName);
        return;
    }
    const bool entry = dlg.m_nPtrType != tzlinks::kFilePointer || m_pUser->TestNDocOpt(tzlinks::kLinkFilePointers) || sameFile;
    CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
    CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
    uint16_t fileId = 0;
    if (entry && links && files && files->GetFileId(fileId, m_strFileName)) {
        CTzLLE lle;
        lle.m_strName = name;
        lle.m_nLID = 0;
        lle.m_nFID = fileId;
        lle.m_cFlag = '8';
        links->AddLink(lle);
    }
    RepositionOnNode(m_strNodeName);
    m_pNode = sdoc->GetCNode();
}

// ---- New Alias ------------------------------------------------------------------------------

void CTzNView::OnNewAlias() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    CTzAliasDlg dlg(GetWidget());
    dlg.m_strAliasName = m_screen.SelWord();
    dlg.m_strAliasNodeName = m_strNodeName;
    if (dlg.DoModal() != IDOK) return;
    // An alias is a file pointer to this node of this topic, marked "Special".
    if (!sdoc->AddPointer(dlg.m_strAliasName, sdoc->GetFileName(), m_strNodeName, tzlinks::kAliasPointer))
        QApplication::beep();
    RepositionOnNode(m_strNodeName);
    m_pNode = sdoc->GetCNode();
}
