// What the application's commands use of the reference-manager plug-in,
// reached by name through CTzApp::CallDll with no argument; the results are
// not used; and the reference manager that GetRefMgr hands out.
#pragma once

#include "tz/platform/MessageTarget.h"

inline constexpr const char* kTzRefDll = "TzBDLL40";

// Opens the reference manager's view on the current reference file.
inline constexpr const char* kTzExportRunRef = "RunRef";
// Lets the user choose a new reference file.
inline constexpr const char* kTzExportNewRef = "NewRef";

// The reference manager; argument: the address of a CTzRefMgr pointer to fill
// in (a pointer does not fit the int result), result 1 or more when done.
inline constexpr const char* kTzExportGetRefMgr = "GetRefMgr";

class CDocument;  // the window layer's document

// The options of an open reference document that the settings pages read and
// set. The reference manager's document implements them; each setter stores
// its value in the profile.
class CTzRefDoc {
public:
    virtual ~CTzRefDoc() = default;
    // The default view: TRUE the browse view, FALSE the edit view.
    virtual int IsBrowseView() = 0;
    virtual void SetBrowseView(int browse) = 0;
    // "Edit KWTree when Reference Keyword changes".
    virtual int IsEditKWTree() = 0;
    virtual void SetEditKWTree(int edit) = 0;
    // The edit view to open (1 form view, 2 topic view, 3 type view), stored
    // as "View"/"RefEdView".
    virtual void SetRefEdView(int view) = 0;
};

// The reference manager of the plug-in: one object that lives as long as the
// plug-in is loaded. Other deliverables use it only through these operations,
// in this order.
class CTzRefMgr {
public:
    virtual ~CTzRefMgr() = default;
    // The open reference document, or null.
    virtual CDocument* FindRefDoc() = 0;
    // A find-and-replace notification for the active reference document.
    virtual int FindReplace(TzWParam wParam, TzLParam lParam) = 0;
    // Activates or opens the field editor of the active reference document.
    virtual int OpenEditView() = 0;
    // Activates or opens the reference view with its summary on.
    virtual int ShowRefSummary(TzWParam wParam, TzLParam lParam) = 0;
    // Activates or opens the reference view in the mode the parameters give.
    virtual int ShowRefView(TzWParam wParam, TzLParam lParam) = 0;
    // The options of the first open reference document (the one FindRefDoc
    // gives), or null.
    virtual CTzRefDoc* FindRefDocOptions() { return nullptr; }
};
