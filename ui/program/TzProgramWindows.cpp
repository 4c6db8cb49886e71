#include "TzProgramWindows.h"

#include <memory>

#include "tz/ui/dialogs/TzAppDlgs.h"
#include "tz/core/TzMainApp.h"
#include "tz/ui/frame/TzMFrameWnd.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/FontWarmUp.h"
#include "tz/gui/Frame.h"
#include "tz/gui/RecentFiles.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"

namespace {
// The parent of the application's dialogs: the main window, when there is one.
QWidget* MainWidget() {
    CMDIFrameWnd* main = AfxGetMainWnd();
    return main ? main->GetWidget() : nullptr;
}

// A chosen file that no document template opens: the box names it and the
// kinds of file the program opens, and the log keeps the same on one line,
// as information: the user's choice is no error of the program.
void RefuseUnknownFile(const std::string& path, const std::vector<std::string>& kinds) {
    std::string known;
    for (const std::string& kind : kinds) known += (known.empty() ? "" : ", ") + kind;
    const std::string head = "TzX178 No document type opens '" + path + "'.";
    const std::string tail = "The program opens: " + known + ".";
    if (CTzApp* app = TzGetApp()) app->LogMsg(head + " " + tail, 3);
    TzMessageBox(head + "\n\t" + tail, MB_OK | MB_ICONEXCLAMATION);
}
}  // namespace

void TzProgramWindows::LoadStdProfileSettings(int recentFiles) {
    AfxSetRecentFileList(std::make_unique<TzRecentFileList>(recentFiles));
}

int TzProgramWindows::AddDocTemplates(const std::vector<TzDocTemplateSpec>& specs) {
    int added = 0;
    for (const TzDocTemplateSpec& t : specs) {
        // A template is added once the program has its classes.
        const CRuntimeClass* doc = CRuntimeClass::FromName(t.doc);
        const CRuntimeClass* frame = CRuntimeClass::FromName(t.frame);
        const CRuntimeClass* view = CRuntimeClass::FromName(t.view);
        if (!doc || !frame || !view) continue;
        AfxGetDocManager()->AddDocTemplate(std::make_unique<CMultiDocTemplate>(t.id, t.docString, doc, frame, view));
        ++added;
    }
    return added;
}

CTzMFrame* TzProgramWindows::LoadMainFrame() {
    TzFontWarmUp::Wait();  // the frame's bars measure text at once
    auto* frame = new CTzMFrameWnd;
    if (!frame->LoadFrame(128, 0x00CF8000)) return nullptr;  // it deletes itself
    AfxSetMainWnd(frame);
    return frame;
}

bool TzProgramWindows::OpenDocumentFile(const std::string& path) {
    CDocManager* docs = AfxGetDocManager();
    if (!path.empty()) return docs->OpenDocumentFile(path) != nullptr;
    const auto& templates = docs->GetTemplates();
    return !templates.empty() && templates.front()->OpenDocumentFile({}) != nullptr;
}

bool TzProgramWindows::PromptOpenFile(const std::string& folder) {
    CDocManager* docs = AfxGetDocManager();
    const std::string chosen = docs->PromptFileToOpen(tz::NativePath(folder));
    if (chosen.empty()) return false;
    if (!docs->FindTemplateFor(chosen)) {
        RefuseUnknownFile(chosen, docs->OpenFileKinds());
        return false;
    }
    return docs->OpenDocumentFile(chosen) != nullptr;
}

bool TzProgramWindows::SaveAllModified() { return AfxGetDocManager()->SaveAllModified(); }

void TzProgramWindows::DeleteClosedWindows() { TzDeletePendingObjects(); }

void TzProgramWindows::RunAboutBox() { CAboutDlg(MainWidget()).DoModal(); }

bool TzProgramWindows::RunCommentDialog(std::string& comment) {
    CTzAMsgDlg dlg(MainWidget());
    if (dlg.DoModal() != IDOK) return false;
    comment = dlg.m_strComment;
    return true;
}

TzAppCommandTarget::TzAppCommandTarget(CTzMainApp& app) : m_app(app) { TzSetAppCommandTarget(this); }

TzAppCommandTarget::~TzAppCommandTarget() { TzSetAppCommandTarget(nullptr); }

bool TzAppCommandTarget::OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) {
    if (!m_app.HasCommand(id)) return false;
    switch (call) {
    case TzCmdCall::Probe: return true;
    case TzCmdCall::Update:
        if (ui) ui->Enable(m_app.IsCommandEnabled(id));
        return true;
    case TzCmdCall::Run: return m_app.OnCommand(id);
    }
    return false;
}
