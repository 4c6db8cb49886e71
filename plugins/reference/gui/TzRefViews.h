// The plug-in's document templates and the views of a reference document.
//
// Six document templates of CTzRefDocument are registered once with
// the application's document manager, in this order: the reference table
// (resource 134, the only one with the ".Ref" filter), the summary, the form,
// the list, the keyword tree (in the splitter frame CTzSCFrame, with the
// keyword link list beside it) and the field editor (resource 135). A view
// whose own code has not landed yet is a plain stand-in view of its class,
// so the templates, the view commands and the manager already find and
// activate views by class.
#pragma once

#include <string>

#include "tz/gui/View.h"

class CDocTemplate;
class CDocument;
struct CRuntimeClass;

// A view that shows nothing of its own yet but one status line: its name,
// the current reference number within the file's range, and the current
// reference's title. The line follows every update of the document.
class CTzRefStandInView : public CView {
    TZ_DECLARE_DYNCREATE(CTzRefStandInView)

public:
    // The view's name at the start of its status line.
    virtual const char* GetViewName() const { return "Reference"; }
    // The status line as it shows now.
    std::string GetStatusLine() const;
    void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject) override;

protected:
    QWidget* CreateViewWidget(QWidget* parent) override;
};

#define TZ_REF_STAND_IN_VIEW(Name, Title)                              \
    class Name : public CTzRefStandInView {                            \
        TZ_DECLARE_DYNCREATE(Name)                                     \
                                                                       \
    public:                                                            \
        const char* GetViewName() const override { return Title; }     \
    };

TZ_REF_STAND_IN_VIEW(CTzListView, "Reference Table")  // reference table (report list)
TZ_REF_STAND_IN_VIEW(CTzFormView, "Reference Form")    // reference form
TZ_REF_STAND_IN_VIEW(CTzRefLst, "Reference List")      // reference list (rows)
TZ_REF_STAND_IN_VIEW(CTzDEdit, "Field Editor")         // field editor

#undef TZ_REF_STAND_IN_VIEW

#include "TzRefSummaryViews.h"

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
// none could be made. opened (when given) tells whether the view is new.
CView* TzShowRefViewOf(CDocument* doc, const CRuntimeClass* viewClass, bool* opened = nullptr);
