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
};

CWinApp* AfxGetApp();
