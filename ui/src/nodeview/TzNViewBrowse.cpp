// Topic browsing, review and listing commands of the node view: a topic
// named in the File Name dialog, or chosen in the subject map or the
// Knowledge Item dialog, is shown from its start, the review page lists the topic's knowledge nodes as links, and a
// screen report is copied to the clipboard.
#include <QApplication>

#include <memory>
#include <string>

#include "tz/kb/TzEList.h"
#include "tz/kb/TzItemDlg.h"
#include "tz/kb/TzNode.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/MessageBox.h"
#include "tz/ui/dialogs/TzFNameDlg.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/nodeview/TzNView.h"
#include "tz/ui/dialogs/TzSubMapDlg.h"

namespace tzbrowse {

// The scan's kind of a plain knowledge node (pointer nodes add their type).
constexpr int kKnowledgeNodeKind = 0x40;

}  // namespace tzbrowse

std::string TzItemTopicFile(const std::string& topic) {
    const size_t dot = topic.find('.');
    const std::string stem = dot != std::string::npos && dot > 0 ? topic.substr(0, dot) : topic;
    return stem + ".HTX";
}

void CTzNView::OnBrowseFile() {
    CTzFNameDlg dlg(GetWidget());
    dlg.m_strFileName = Screen().SelWord();
    if (dlg.DoModal() != IDOK || dlg.m_strFileName.empty()) return;
    BrowseFile(dlg.m_strFileName);
}

void CTzNView::OnDisplaySubjectMap() {
    CTzSDoc* sdoc = GetSDoc();
    CTzSubMapDlg dlg(GetWidget());
    dlg.m_pApp = m_pApp;
    if (sdoc) dlg.m_strSubject = sdoc->GetSubject();
    if (dlg.DoModal() != IDOK || !dlg.m_bBrowse || dlg.m_strFile.empty()) return;
    BrowseFile(dlg.m_strFile);
}

void CTzNView::OnSelectItem() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    std::unique_ptr<CTzItemDlg> dlg = TzCreateItemDlg(sdoc);
    dlg->m_strGroup = sdoc->GetGroup();
    dlg->m_strSubject = sdoc->GetSubject();
    dlg->m_strTopic = sdoc->GetFileName();
    dlg->m_strFocusItem = sdoc->GetFocusArea();
    dlg->m_strThisItem = m_pNode ? m_pNode->GetNodeName() : std::string();
    dlg->m_bNew = false;
    dlg->m_bUpdatePermissionChangeable = sdoc->CanUpdate({}, false);
    if (dlg->DoModal() != IDOK) return;
    BrowseFile(TzItemTopicFile(dlg->m_strTopic));
}

void CTzNView::OnReviewTopic() {
    CTzSDoc* sdoc = GetSDoc();
    if (!sdoc) return;
    m_strCaption = "Review Topic";
    sdoc->SetMode8(false);
    const std::string kept = m_pNode ? m_pNode->GetNodeName() : m_strNodeName;
    CTzEList names;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TzLinePos position = 0;
    int kind = 0;
    for (const std::string* name = sdoc->ScanStatements(position, kind, 0x40); name && !name->empty();
         name = sdoc->ScanStatements(position, kind, 0x40)) {
        if (kind == tzbrowse::kKnowledgeNodeKind) names.AddKeyNext(*name, 'K');
    }
    QApplication::restoreOverrideCursor();
    m_ReviewList.clear();
    CTzEList::Position pos{};
    names.GetHeadPosition(pos);
    while (CTzItem* item = names.GetNext(pos)) {
        m_ReviewList.push_back(item->m_strKey);
        if (!pos) break;
    }
    sdoc->FindNode(&kept);
    sdoc->SetMode8(true);
    PushPosition();
    m_strNodeName = "@";
    if (m_pNDoc) m_pNDoc->UpdateAllViews(nullptr, 0, nullptr);
}

void CTzNView::OnCopyListing() {
    if (m_strNodeName != "*" && m_strNodeName != "&") return;
    CTzLStr& screen = m_screen.ScreenBuffer();
    screen.SetSel(0, -1);
    std::string text;
    screen.GetSelText(text);
    CopyTextToClipBoard(text.c_str(), CF_TEXT);
}
