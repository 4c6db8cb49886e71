// The one application object of the process. The application class of the
// program (and the small ones of tests) derive from CWinApp; library code and
// plug-ins reach it through AfxGetApp().
#pragma once

#include "tz/platform/Object.h"

class CWinApp : public CObject {
public:
    CWinApp();             // becomes the current application object
    ~CWinApp() override;   // stops being it
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The program is about to close: may every open document be left? The
    // main frame asks it before it closes (true: close). By default the
    // documents' own save-all decides (see SetDocumentsSaveAll).
    virtual bool SaveAllModified();

    // The save-all of the open documents, installed by the document layer
    // when it is loaded; without one there is nothing to save.
    using DocumentsSaveAll = bool (*)();
    static void SetDocumentsSaveAll(DocumentsSaveAll saveAll);
};

CWinApp* AfxGetApp();
