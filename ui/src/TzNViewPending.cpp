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

// ---- Topics and the focus bar
void CTzNView::OnNewTopic() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnCreateFileOnRemote() { tzvpend::NotActive(m_pApp); }

// ---- Tools, status and focus
void CTzNView::OnFocus() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnChangeFocus() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnListSessionFocus() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnGoToHomePage() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnSpeakNode() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnShowNodesForLink() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnShowEditors() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnTestFunctionOne() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnNetFunctionTwo() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnTableStatus() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnShowBufferSizes() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnRequestReadForUpdate() { tzvpend::NotActive(m_pApp); }
void CTzNView::OnReleaseReadForUpdate() { tzvpend::NotActive(m_pApp); }

// ---- Kept as the base view does them until then
void CTzNView::OnCopyListing() { CTzSView::OnCopyListing(); }

// ---- The focus bar's topic box and Load Changes
void CTzNView::OnFocusTopicSelected() {}
void CTzNView::OnFocusTopicKillFocus() {}
void CTzNView::OnLoadChanges() {}
