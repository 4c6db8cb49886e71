// Pointer, link and index-text edits of the node view: the current node's
// index text changed or deleted, a "^" link turned back into text, and the
// pointer of the node a selected link names shown, changed or removed. Each
// shows its values in the Item Pointer dialog, changes the node object under
// the topic file's lock and stores the file.
#include <QApplication>

#include <string>

#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/core/TzRACF.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/TzPtrDlg.h"

namespace tzptredits {

constexpr uint32_t kLinkFilePointers = 0x2000000;
constexpr uint8_t kKnowledgeNode = 0x40;

// The pointer's values of the node object into the dialog.
void FillFromPointer(CTzPtrDlg& dlg, const CTzNode& node, const std::string& linkText, const std::string& date) {
    dlg.m_strNodeName = linkText;
    dlg.m_nPtrType = node.GetPointerType() & 0x1F;
    if (dlg.m_nPtrType == 0) dlg.m_nPtrType = TZ_PTRDLG_TZB;
    dlg.m_strSystemName = node.GetRemoteSystem();
    dlg.m_strFileName = node.GetPointerFile();
    dlg.m_strLinkName = node.GetPointerNode();
    dlg.m_strLinkExt.clear();
    dlg.m_strChangeDate = date;
}

std::string ChangeDateOf(const CTzNode& node) { return node.GetCDate().empty() ? node.GetBDate() : node.GetCDate(); }

}  // namespace tzptredits

void TzSplitIndexText(const std::string& text, std::string& file, std::string& link) {
    const size_t blank = text.find(' ');
    if (blank == std::string::npos || blank == 0) {
        file = text;
        link.clear();
        return;
    }
    file = text.substr(0, blank);
    link = text.substr(blank + 1);
}

// ---- index texts ---------------------------------------------------------------------

void CTzNView::OnChangeIndxf() {
    m_strCaption = "Change Indxf Pointer";
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    int result = 0;
    m_pNode = sdoc->FindRNode(m_strFileName, m_strNodeName, tzptredits::kKnowledgeNode, result);
    if (!m_pNode) return;
    const std::string text = m_pNode->GetIndxf();
    if (text.empty()) {
        m_strMsg = "VBS157 No Indxf for Node " + m_strNodeName + ".";
        LogMsg(m_strMsg, 14);
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
        return;
    }
    CTzPtrDlg dlg(GetWidget());
    dlg.m_strNodeName = m_strNodeName;
    TzSplitIndexText(text, dlg.m_strFileName, dlg.m_strLinkName);
    dlg.m_bModify = 1;
    dlg.m_strChangeDate = tzptredits::ChangeDateOf(*m_pNode);
    if (dlg.DoModal() != IDOK || !dlg.m_bModify) return;
    if (sdoc->ChangeIndxf(m_strNodeName, dlg.m_strFileName + " " + dlg.m_strLinkName)) {
        LogMsg("VBP157 Indxf changed for Node " + m_strNodeName + ".", 3);
    } else {
        m_strMsg = "VBE157 Replace Indxf failed.";
        LogMsg(m_strMsg, 2);
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
    }
}

void CTzNView::OnDeleteIndxf() {
    m_strCaption = "Remove Indxf Pointer";
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    int result = 0;
    m_pNode = sdoc->FindRNode(m_strFileName, m_strNodeName, tzptredits::kKnowledgeNode, result);
    if (!m_pNode) return;
    if (m_pNode->GetIndxf().empty()) {
        m_strMsg = "VBS158 No Indxf for Node " + m_strNodeName + ".";
        LogMsg(m_strMsg, 14);
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
        return;
    }
    if (TzMessageBox("VBS158 Confirm deleting Indxf for Node " + m_strNodeName + ".", MB_YESNO, m_strCaption) != IDYES)
        return;
    if (sdoc->DeleteIndxf(m_strNodeName)) {
        LogMsg("VBP158 Indxf removed for Node " + m_strNodeName + ".", 3);
    } else {
        m_strMsg = "VBE158 Remove Indxf statement failed.";
        LogMsg(m_strMsg, 2);
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
    }
}

// ---- Remove Link -----------------------------------------------------------------------

void CTzNView::OnRemoveLink() {
    CTzSDoc* sdoc = GetSDoc();
    if (!m_screen.IsLinkSelected() || !sdoc || !m_pNode) {
        QApplication::beep();
        return;
    }
    if (!sdoc->LockThisFile(m_strNodeName)) return;
    CTzLStr& text = m_pNode->EditText();
    text.SetSel(m_screen.LinkStart() - 1, m_screen.LinkEnd() + 1);
    std::string link;
    text.GetSelText(link);
    TrimLinkText(link);
    if (text.ReplaceSel(link)) {
        if (StoreEditedNode("VBE144 Unable to Save changes!", "Remove Link"))
            LogMsg("VBP144 Remove Link for Node " + m_strNodeName + ".", 3);
    } else {
        LogMsg("VBE144 Remove Link failed.", 2);
        TzMessageBox("VBE144 Unable to Save changes!", MB_OK, "Remove Link");
    }
    sdoc->UnLockThisFile(m_strNodeName);
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
}

// ---- pointers ----------------------------------------------------------------------------

void CTzNView::OnViewPointer() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    const std::string link = m_screen.LinkText();
    CTzNode* node = sdoc->FindPointer(link, true) != 0 ? sdoc->GetCNode() : nullptr;
    if (!node) {
        m_strMsg = "VBS271 No Pointer for Link " + link + ".";
        LogMsg(m_strMsg, 10);
        TzMessageBox(m_strMsg, MB_OK, "Node Pointer");
        RepositionOnNode(m_strNodeName);
        return;
    }
    CTzPtrDlg dlg(GetWidget());
    tzptredits::FillFromPointer(dlg, *node, link, tzptredits::ChangeDateOf(*node));
    dlg.m_bShowMode = 1;
    dlg.m_bModify = 0;
    node->GetStatus(dlg.m_strInfo);
    int8_t parentLevel = 0, ownLevel = 0;
    node->GetAccessLevels(parentLevel, ownLevel);
    dlg.m_nSecLevel1 = static_cast<uint8_t>(ownLevel != 0 ? ownLevel : parentLevel);
    uint8_t share = 0;
    auto* racf = m_pApp ? dynamic_cast<CTzRACF*>(m_pApp->GetComponent("TzRacf")) : nullptr;
    if (racf && racf->GetFileShareLevel(node->GetPointerFile(), share)) dlg.m_nSecLevel2 = share;
    dlg.DoModal();
    RepositionOnNode(m_strNodeName);
}

void CTzNView::OnEditPointer() {
    CTzSDoc* sdoc = GetSDoc();
    if (!m_pUser || !sdoc) return;
    bool viewOnly = !m_pUser->IsAuthor();
    bool locked = false;
    if (!viewOnly) {
        locked = sdoc->LockThisFile(m_strNodeName);
        viewOnly = !locked;
    }
    auto release = [&] {
        if (locked) sdoc->UnLockThisFile(m_strNodeName);
    };
    const std::string link = m_screen.LinkText();
    CTzNode* node = sdoc->FindPointer(link, true) != 0 ? sdoc->GetCNode() : nullptr;
    if (!node) {
        m_strMsg = "VBS126 No Pointer for Link " + link + ".";
        LogMsg(m_strMsg, 10);
        TzMessageBox(m_strMsg, MB_OK, "Node Pointer");
        release();
        RepositionOnNode(m_strNodeName);
        return;
    }
    CTzPtrDlg dlg(GetWidget());
    tzptredits::FillFromPointer(dlg, *node, link, tzptredits::ChangeDateOf(*node));
    dlg.m_bModify = sdoc->IsReadOnly() ? 0 : 1;
    dlg.m_bShowMode = viewOnly ? 1 : 0;
    // A dialog for viewing changes nothing, whatever its answer.
    if (dlg.DoModal() != IDOK || !dlg.m_bModify || viewOnly) {
        release();
        RepositionOnNode(m_strNodeName);
        return;
    }
    bool sameFile = false;
    const std::string target =
        TzPointerTarget(dlg.m_nPtrType, dlg.m_strSystemName, dlg.m_strFileName, dlg.m_strLinkName, m_strFileName, sameFile);
    if (!TzIsValidPointer(dlg.m_strFileName, dlg.m_strLinkName, link, m_strFileName)) {
        TzMessageBox("VBS126 Pointer is invalid.", MB_OK, m_strCaption);
        release();
        RepositionOnNode(m_strNodeName);
        return;
    }
    if (!node->SetPointer(link, target, dlg.m_nPtrType)) {
        release();
        LogMsg("VBE126 Replace Pointer failed.", 2);
        TzMessageBox("VBE126 Unable to Save changes!", MB_OK, "Node Pointer");
    } else if (!sdoc->SaveFile(true)) {
        release();
        TzMessageBox("VBE126 Unable to Save changes!", MB_OK, "Node Pointer");
        ReReadNode(m_strFileName, m_strNodeName);
    } else {
        LogMsg("VBP126 Pointer changed for Node '" + link + "'.", 3);
        const bool entry = dlg.m_nPtrType != 1 || m_pUser->TestNDocOpt(tzptredits::kLinkFilePointers) || sameFile;
        CTzL* links = m_pApp ? m_pApp->GetLinkTable() : nullptr;
        CTzF* files = m_pApp ? m_pApp->GetFileTable() : nullptr;
        uint16_t fileId = 0;
        if (entry && links && files && files->GetFileId(fileId, m_strFileName)) {
            CTzLLE lle;
            lle.m_strName = link;
            lle.m_nFID = fileId;
            lle.m_cFlag = '8';
            links->AddLink(lle);
        }
    }
    RepositionOnNode(m_strNodeName);
}

void CTzNView::OnRemovePointer() {
    m_strCaption = "Remove Pointer";
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc || !sdoc->LockThisFile(m_strNodeName)) return;
    const std::string link = m_screen.LinkText();
    CTzNode* node = sdoc->FindPointer(link, true) != 0 ? sdoc->GetCNode() : nullptr;
    if (!node) {
        m_strMsg = "VBS143 No Pointer for Node " + link + ".";
        LogMsg(m_strMsg, 10);
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
        sdoc->FindNode(&m_strNodeName);
        sdoc->UnLockThisFile(m_strNodeName);
        return;
    }
    CTzPtrDlg dlg(GetWidget());
    tzptredits::FillFromPointer(dlg, *node, link, tzptredits::ChangeDateOf(*node));
    dlg.m_bRemoveMode = 1;
    if (dlg.DoModal() != IDOK) {
        sdoc->UnLockThisFile(m_strNodeName);
        // The view stays where it was: its node is made current again.
        sdoc->FindNode(&m_strNodeName);
        return;
    }
    if (!node->RemovePointer(link)) {
        sdoc->UnLockThisFile(m_strNodeName);
        LogMsg("VBE143 Remove Pointer failed.", 2);
        TzMessageBox("VBE143 Unable to Save changes!", MB_OK, m_strCaption);
    } else if (!sdoc->SaveFile(true)) {
        sdoc->UnLockThisFile(m_strNodeName);
        TzMessageBox("VBE143 Unable to Save changes!", MB_OK, m_strCaption);
        ReReadNode(m_strFileName, m_strNodeName);
    } else {
        LogMsg("VBP143 Pointer removed for Node '" + link + "'.", 3);
    }
    RepositionOnNode(m_strNodeName);
}
