// TzBDLL27: the mail centre (TzMailCentre.h).
//
// RunEMSC (ordinal 1): registers the mail template once (logging that the
// client starts), makes sure "eMail01.tml" exists in the knowledge-base
// folder and opens it in the mail centre window. 1 when the window opened,
// 0 otherwise. When the library is freed, the template goes with its
// windows.
#include <memory>

#include "TzMailCentre.h"
#include "tz/gui/DocTemplate.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/PluginExport.h"

namespace {

const char* const kMailDocString =
    "\neMail\neMail List\neMail List(*.tml)\n.tml\nWinTzBeMail.List\nWinTzB eMail List";

TzPluginTemplates g_templates;

// Made once for each load of the plug-in; the document manager owns it.
void RegisterTemplate(CTzApp& app) {
    if (!g_templates.IsEmpty()) return;
    g_templates.Add(std::make_unique<CMultiDocTemplate>(kTzMailTemplateId, kMailDocString,
                                                        TZ_RUNTIME_CLASS(CTzECMDoc), TZ_RUNTIME_CLASS(CTzECCFrm),
                                                        TZ_RUNTIME_CLASS(CTzECTView)));
    app.LogMsg("LMS146 eMail Client is Starting.", 3);
}

}  // namespace

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    g_templates.RemoveAll();
    return 1;
}

TZ_PLUGIN_EXPORT int RunEMSC(void*) {
    CTzApp* app = TzGetApp();
    if (!app) return 0;
    RegisterTemplate(*app);
    const std::string path = app->GetTzBaseDir() + "eMail01.tml";
    CTzPath file;
    file.SetFilePath(path);
    file.MakeFile(path);
    return AfxGetDocManager()->OpenDocumentFile(path) ? 1 : 0;
}
