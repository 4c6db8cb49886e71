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

