// The node view's handlers whose features are not built yet, one small
// function each: a menu command tells that the function is not active, the
// focus bar's notifications do nothing. Each goes when its feature comes.
#include "tz/kb/TzApp.h"
#include "tz/ui/TzNView.h"

namespace tzvpend {
void NotActive(CTzApp* app) {
    if (app) app->ShowTextInactive();
}
}  // namespace tzvpend

// ---- Screen reports and listings
void CTzNView::OnShowNodesInTopic() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnShowNodeChangeDates() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnShowPointersInTopic() { tzvpend::NotActive(m_pApp); }
void CTzNView::ShowPointersOfKind(PointerKind) { tzvpend::NotActive(m_pApp); }
void CTzNView::OnShowPointers() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnListDuplicateNodes() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnShowFiles() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnShowLinks() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnLocateNode() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnCountNodesByDirectory() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnExamineSubject() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnEvaluateTzB() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnExploreKeywords() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnDisplayDocName() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnCountDocLines() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnShowViewPosition() { tzvpend::NotActive(m_pApp); }
void CTzNView::DisplayStatus() { tzvpend::NotActive(m_pApp); }

// ---- Index, refocus and browse
void CTzNView::OnBrowseFile() { tzvpend::NotActive(m_pApp); }

// ---- Topic browsing, review and listing
void CTzNView::OnReviewTopic() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnDisplaySubjectMap() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnSelectItem() { tzvpend::NotActive(m_pApp); }

// ---- Node clipboard
void CTzNView::OnCutNode() { tzvpend::NotActive(m_pApp); }

// ---- Node text and context edits
void CTzNView::OnEditContext() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnAnsiToOem() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnTabsToSpace() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnReformatPage() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnNodeDisplayPreference() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnAppendToNode() { tzvpend::NotActive(m_pApp); }

// ---- Links, pointers, aliases and index texts
void CTzNView::OnNewLink() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnNewPointer() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnNewAlias() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnAppendWebLink() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnViewPointer() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnEditPointer() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnRemovePointer() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnRemoveLink() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnChangeIndxf() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnDeleteIndxf() { tzvpend::NotActive(m_pApp); }

// ---- Kept as the base view does them until then
void CTzNView::OnCopyListing() { CTzSView::OnCopyListing(); }
