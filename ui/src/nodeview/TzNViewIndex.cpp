// Node view commands among the reports: Show Index, Add Indxf, ReFocus,
// Browse File and Stop speaking. They move the view over its position stack
// and change topic files only through the topic document.
#include <QApplication>

#include <string>

#include "tz/core/TzParm.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzIndxfDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/TzPtrDlg.h"
#include "tz/ui/dialogs/models/TzSmallDlgModels.h"

namespace tzindex {
constexpr uint8_t kKnowledgeNode = 0x40;
constexpr const char* kIndexCaption = "INDEX request";
}  // namespace tzindex

// ---------------------------------------------------------------------------
// Show Index

void CTzNView::OnShowIndex() {
    CTzSDoc* sdoc = GetSDoc();
    if (!m_screen.m_bLinkNav || !sdoc) return;
    PushPosition();
    if (CTzParm* parm = m_pApp ? m_pApp->GetParm() : nullptr) m_strFileName = parm->GetHomePage();
    sdoc->ChangeFileNode(m_strFileName, {});
    const std::string* current = sdoc->GetNodeName();
    m_strNodeName = current ? *current : std::string();
    // A refused lock leaves the file as it was read.
    if (sdoc->LockThisFile()) sdoc->UnLockThisFile();
    // The home topic's own index entries, not the nodes visited so far.
    sdoc->CollectTopicIndexEntries();
    sdoc->FindNode(&m_strNodeName);

    // Back to the pushed position, as it was shown.
    auto goBack = [this, sdoc] {
        PopPosition();
        sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
        UpdateViewsKeepingTopLine(nullptr);
    };
    if (sdoc->GetIndexEntries().empty()) {
        QApplication::beep();
        TzMessageBox("VBS111 No Index found.", MB_OK, tzindex::kIndexCaption);
        goBack();
        return;
    }
    CTzIndxfDlg dlg;
    if (dlg.DoModal() != IDOK) {
        goBack();
        return;
    }
    const auto [file, node] = tz::dlg::SplitIndexLine(dlg.m_strSelection);
    if (sdoc->OpenTopic(file)) {
        // The display shows the index node, not the topic's first node.
        m_strNodeName = node;
        m_bKeepNodeName = true;
        UpdateViewsKeepingTopLine(nullptr);
        return;
    }
    PopPosition();
    QApplication::beep();
    TzMessageBox("VBX111 No Index found.", MB_OK, tzindex::kIndexCaption);
    sdoc->ChangeFileNode(m_strFileName, m_strNodeName);
    RepositionOnNode(m_strNodeName);
}

// ---------------------------------------------------------------------------
// Add Indxf

void CTzNView::OnAddIndxf() {
    m_strCaption = "Add Indxf Pointer";
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    int kind = 0;
    m_pNode = sdoc->FindRNode(m_strFileName, m_strNodeName, tzindex::kKnowledgeNode, kind);
    if (!m_pNode) return;
    if (!m_pNode->GetIndxf().empty()) {
        m_strMsg = "VBS156 Indxf already exist for Node " + m_strNodeName + ".";
        LogMsg(m_strMsg, 14);
        TzMessageBox(m_strMsg, MB_OK, m_strCaption);
        return;
    }
    CTzPtrDlg dlg;
    dlg.m_bAddMode = 1;
    dlg.m_strNodeName = m_strNodeName;
    dlg.m_bModify = 1;
    dlg.m_strChangeDate = m_pNode->GetCDate().empty() ? m_pNode->GetBDate() : m_pNode->GetCDate();
    if (dlg.DoModal() != IDOK || !dlg.m_bModify) return;
    const std::string text = dlg.m_strFileName + " " + dlg.m_strLinkName;
    if (sdoc->AddIndxf(m_strNodeName, text)) {
        LogMsg("VBP156 Indxf added for Node " + m_strNodeName + ".", 3);
        return;
    }
    m_strMsg = "VBE156 Add Indxf statement failed.";
    LogMsg(m_strMsg, 2);
    TzMessageBox(m_strMsg, MB_OK, m_strCaption);
}

// ---------------------------------------------------------------------------
// ReFocus, Browse File, Stop speaking

void CTzNView::OnReFocus() {
    CTzUser* user = m_pApp ? m_pApp->GetUser() : nullptr;
    if (!user || !user->GetFocus()) return;
    while (m_nNodeLevel > 0) PopPosition();
    if (CTzSDoc* sdoc = GetSDoc()) sdoc->ChangeFileNode(m_strFileName, {});
    if (m_pNodeDoc) m_pNodeDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzNView::BrowseFile(const std::string& fileName) {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    PushPosition();
    if (sdoc->ChangeFileNode(fileName, {})) {
        m_strNodeName.clear();
        if (m_pNodeDoc) m_pNodeDoc->UpdateAllViews(nullptr, 0, nullptr);
        return;
    }
    if (sdoc->IsRemote()) return;
    TzMessageBox("VBF128 File = '" + fileName + "' not found.", MB_OK, "Browse File");
    PopPosition();
    RefreshNode(m_strFileName, m_strNodeName);
}

void CTzNView::OnStopSpeaking() { StopSpeaking(); }
