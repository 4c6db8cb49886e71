// The plug-in's document templates and the views of a reference document.
//
// Six document templates of CTzRefDocument are registered once with
// the application's document manager, in this order: the reference table
// (resource 134, the only one with the ".Ref" filter), the summary, the form,
// the list, the keyword tree (in the splitter frame CTzSCFrame, with the
// keyword link list beside it) and the field editor (resource 135). The
// view commands and the manager find and activate views by class.
#pragma once

#include <string>

#include "tz/gui/View.h"

class CDocTemplate;
class CDocument;
struct CRuntimeClass;

#include "TzListView.h"
#include "TzRefLst.h"
#include "TzRefSummaryViews.h"
#include "TzFormView.h"
#include "TzRefEdit.h"

inline constexpr unsigned kRefTableResource = 134;
inline constexpr unsigned kRefViewResource = 135;
inline constexpr const char* kRefTableDocString = "\nWinTzB\n\nWinTzB Reference (*.Ref)\n.Ref\nWinTzB.Ref\nWinTzB Ref";
inline constexpr const char* kRefViewDocString = "\nWinTzB\n\n\n\nWinTzB.Ref\nWinTzB Ref";

// Registers the six templates unless this run already did; true when they
// were registered now.
bool TzRegisterRefTemplates();
// The registered template whose view is of viewClass; null before
// registration.
CDocTemplate* TzRefTemplateOf(const CRuntimeClass* viewClass);
// The reference table template (it opens reference files of any extension).
CDocTemplate* TzRefTableTemplate();
// Removes the templates with the windows they show (TzPluginTemplates), so
// that a later load registers them anew; at unload.
void TzRemoveRefTemplates();

// Activates the document's existing view of viewClass, or opens one in a new
// child frame with the template of that view class; the view, or null when
// none could be made. opened (when given) tells whether the view is new.
CView* TzShowRefViewOf(CDocument* doc, const CRuntimeClass* viewClass, bool* opened = nullptr);
