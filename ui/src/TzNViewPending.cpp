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

