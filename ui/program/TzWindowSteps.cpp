#include "TzWindowSteps.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "tz/TzMFrameWnd.h"
#include "tz/TzMainApp.h"
#include "tz/TzOptions.h"
#include "tz/gui/DocTemplate.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {
// The program's nine document templates; each is added once its classes
// exist.
struct TemplateSpec {
    unsigned id;
    const char* doc;
    const char* frame;
    const char* view;
    const char* docString;
};
const TemplateSpec kTemplates[] = {
    {129, "CTzNDoc", "CTzCFrame", "CTzNView",
     "\nTopic\nKnowledge Base Entry\nKnowledge Base Entry (*.TOP)\n.TOP\nWinTzB.Entry\nWinTzB Entry"},
    {132, "CTzNDoc", "CTzCFrame", "CTzNView",
     "\nTopic\nKnowledge Base Content\nKnowledge Base Content (*.HTX)\n.HTX\nWinTzB.Content\nWinTzB Content"},
    {131, "CTzNDoc", "CTzCFrame", "CTzNEdit", "\nTopic\n\n\n\nWinTzB.Document\nWinTzB Document"},
    {131, "CTzNDoc", "CTzCFrame", "CTzFEdit", "\nTopic\n\n\n\nWinTzB.Document\nWinTzB Document"},
    {138, "CTzChatDoc", "CTzNCFrame", "CTzChatView",
     "\nChatP\nNetwork Traffic\nNetwork Traffic (*.net)\n.net\nWinTzB.Traffic\nWinTzB Network Traffic"},
    {139, "CTzChatDoc", "CTzNCFrame", "CTzCSendView", "\n\n\n\n\n\n"},
    {227, "CTzNDoc", "CTzCFrame", "CTzNDrv",
     "\nTopic\nKnowledge Base Entry\nKnowledge Base Entry (*.xtx)\n.xtx\nWinTzB.Script\nWinTzB Script"},
    {253, "CTzRAOSD", "CTzCFrame", "CTzRAOSV",
     "\nRAO\nRAO Traffic\nRAO Traffic (*.rop)\n.rop\nTzBRAO.Traffic\nWinTzB RAO Network Traffic"},
    {225, "CTzRAOCD", "CTzCFrame", "CTzRAOCV",
     "\nRA0\nRA0 Traffic\nRA0 Traffic (*.ra0)\n.ra0\nTzBRA0.Traffic\nWinTzB RA0 Network Traffic"},
};

// The first page: "StartUp"/"FirstPage", else the default topic + ".top",
// reduced to its file name.
std::string FirstPage(CTzApp& app) {
    std::string page = app.GetProfileString("StartUp", "FirstPage", "");
    if (page.empty()) {
        app.GetDefaultTopic(page);
        page += ".top";
    }
    if (size_t cut = page.find_last_of('\\'); cut != std::string::npos) page.erase(0, cut + 1);
    return page;
}
}  // namespace

std::string TzProgramFileOf(const std::string& nativeProgram) {
    std::string drive = tz::DrivePath(nativeProgram);
    if (drive.size() > 2 && drive[1] == ':') return drive;
    return "C:\\WinVLO\\" + fs::path(nativeProgram).filename().string();
}

bool TzInstallSampleBase(const std::string& sampleFolder, const std::string& baseFolder) {
    std::string target = tz::NativePath(baseFolder);
    std::error_code ec;
    if (target.empty() || fs::exists(target, ec) || !fs::is_directory(sampleFolder, ec)) return false;
    fs::create_directories(target, ec);
    if (!ec) fs::copy(sampleFolder, target, fs::copy_options::recursive, ec);
    if (ec) {
        TzLog("TZE155 Unable to copy the sample knowledge base to " + baseFolder + ": " + ec.message(), 2);
        return false;
    }
    TzLog("TZS155 Sample knowledge base copied to " + baseFolder, 3);
    return true;
}

int TzAddDocTemplates(CDocManager& docs) {
    int added = 0;
    for (const TemplateSpec& t : kTemplates) {
        const CRuntimeClass* doc = CRuntimeClass::FromName(t.doc);
        const CRuntimeClass* frame = CRuntimeClass::FromName(t.frame);
        const CRuntimeClass* view = CRuntimeClass::FromName(t.view);
        if (!doc || !frame || !view) continue;
        docs.AddDocTemplate(std::make_unique<CMultiDocTemplate>(t.id, t.docString, doc, frame, view));
        ++added;
    }
    return added;
}

CTzMFrameWnd* TzStartWindows(CTzApp& app, int showCommand) {
    auto* frame = new CTzMFrameWnd;
    if (!frame->LoadFrame(128, 0x00CF8000)) {  // it deletes itself
        const std::string text = "TZE155 Error Loading Main Frame [contact HLS support]";
        app.LogMsg(text, 2);
        TzMessageBox(text, MB_ICONSTOP);
        return nullptr;
    }
    AfxSetMainWnd(frame);
    if (auto* mainApp = dynamic_cast<CTzMainApp*>(&app)) mainApp->SetMainFrame(frame);
    if (app.IsOpt(TZOPT_TEST)) app.LogMsg("TzS155 LoadMainFrame complete.", 3);

    std::string page = FirstPage(app);
    app.LogMsg("TZS155 First Page = " + page, 0);
    if (AfxGetDocManager()->FindTemplateFor(page)) AfxGetDocManager()->OpenDocumentFile(app.GetTzBaseDir() + page);

    frame->InitialShowWindow(showCommand);
    return frame;
}
