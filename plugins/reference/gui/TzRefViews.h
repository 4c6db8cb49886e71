// The plug-in's document templates and the views of a reference document.
//
// Six document templates of CTzRefDocument are registered once with
// the application's document manager, in this order: the reference table
// (resource 134, the only one with the ".Ref" filter), the summary, the form,
// the list, the keyword tree and the field editor (resource 135). A view
// whose own code has not landed yet is a plain stand-in view of its class,
// so the templates, the view commands and the manager already find and
// activate views by class.
#pragma once

#include "tz/gui/View.h"

class CDocTemplate;
class CDocument;
struct CRuntimeClass;

// A view that shows nothing of its own yet.
class CTzRefStandInView : public CView {
    TZ_DECLARE_DYNCREATE(CTzRefStandInView)
};

#define TZ_REF_STAND_IN_VIEW(Name)                    \
    class Name : public CTzRefStandInView {           \
        TZ_DECLARE_DYNCREATE(Name)                    \
    };

TZ_REF_STAND_IN_VIEW(CTzListView)  // reference table (report list)
TZ_REF_STAND_IN_VIEW(CTzRefView)   // reference summary
TZ_REF_STAND_IN_VIEW(CTzFormView)  // reference form
TZ_REF_STAND_IN_VIEW(CTzRefLst)    // reference list (rows)
TZ_REF_STAND_IN_VIEW(CTzTView)     // keyword tree
TZ_REF_STAND_IN_VIEW(CTzDEdit)     // field editor

#undef TZ_REF_STAND_IN_VIEW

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
// Forgets the templates (the document manager owns them); at unload.
void TzForgetRefTemplates();

// Activates the document's existing view of viewClass, or opens one in a new
// child frame with the template of that view class; the view, or null when
// none could be made.
CView* TzShowRefViewOf(CDocument* doc, const CRuntimeClass* viewClass);
