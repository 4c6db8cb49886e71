// The window layer of the program for the application's start and close:
// document templates, the main frame, opening documents through the
// templates, the save-all of the open documents, and the application's own
// dialogs.
#pragma once

#include "tz/core/TzAppWindows.h"
#include "tz/gui/CmdTarget.h"

class TzProgramWindows : public TzAppWindows {
public:
    // The recent-file list is kept by the document manager itself.
    void LoadStdProfileSettings(int recentFiles) override;
    int AddDocTemplates(const std::vector<TzDocTemplateSpec>& specs) override;
    CTzMFrame* LoadMainFrame() override;
    bool OpenDocumentFile(const std::string& path) override;
    bool PromptOpenFile(const std::string& folder) override;
    bool SaveAllModified() override;
    bool OnIdle(long) override { return false; }
    void DeleteClosedWindows() override;
    // The About box and the "Log Comment" dialog over the main window.
    void RunAboutBox() override;
    bool RunCommentDialog(std::string& comment) override;
};

class CTzMainApp;

// The application as the last stop of command routing: menu items, tool-bar
// buttons and accelerators reach the application's own command table, and
// its enabling rules decide their state. Installed for its lifetime.
class TzAppCommandTarget : public CCmdTarget {
public:
    explicit TzAppCommandTarget(CTzMainApp& app);
    ~TzAppCommandTarget() override;
    bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) override;

private:
    CTzMainApp& m_app;
};
