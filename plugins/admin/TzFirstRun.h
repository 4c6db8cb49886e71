// First-run defaults and one-time conversions: the work behind the exports
// SetupApp, SetupTzB, InitializeTzB and RunSpin. No widgets.
#pragma once

class CTzApp;
class CTzNetMsg;
class CTzSAdminObj;

// 32 / -32 without application: writes the first-run profile defaults
// (user, owner, knowledge base, copyright of the clock's year, empty web
// browser and text editor, meaning the desktop's opener) and, when the
// installer names a drive ("C:" form) and the program is not on a portable
// device, puts that drive into the path table and the batch files.
int TzSetupApp(CTzApp* app, CTzSAdminObj* admin);
// 39 / -39 without application: the work-area topic beside the home page.
int TzSetupTzB(CTzApp* app, CTzSAdminObj* admin);
// 15: the main window maximised and an empty web browser.
int TzInitializeTzB(CTzApp* app);
// 36 / -36 (no request, type word 0, no application or user): with bit 0,
// the old "TRUE"/"FALSE" flags become option bits and the trap levels go to
// the log.
int TzRunSpin(CTzApp* app, CTzNetMsg* request);
