// What the application's start-up and shut-down need of the window layer.
// The program (Qt) fills this interface and hands it to
// CTzMainApp::InitInstance; without it (tests, tools) the application runs
// headless: no templates, no main frame, nothing opened.
#pragma once

#include <string>
#include <vector>

class CTzMFrame;

// One of the program's document templates: resource id, run-time class names
// of document, frame and view, and the document string (window title, document
// name, file-type name, filter name, extension, type id, type name, separated
// by '\n').
struct TzDocTemplateSpec {
    unsigned id;
    const char* doc;
    const char* frame;
    const char* view;
    const char* docString;
};

// The nine templates in the order they are added.
const std::vector<TzDocTemplateSpec>& TzDocTemplateSpecs();

class TzAppWindows {
public:
    virtual ~TzAppWindows() = default;
    // The recent-file list with that many entries.
    virtual void LoadStdProfileSettings(int recentFiles) = 0;
    // Adds the templates whose classes the program has; how many were added.
    virtual int AddDocTemplates(const std::vector<TzDocTemplateSpec>& specs) = 0;
    // Loads the main frame with its bars and makes it the main window
    // (accepting dropped files); null when it cannot be loaded.
    virtual CTzMFrame* LoadMainFrame() = 0;
    // Opens a document through the templates; an empty path makes a new
    // document of the first template. False when nothing was opened.
    virtual bool OpenDocumentFile(const std::string& path) = 0;
    // The framework's save-all of the open documents (asking about modified
    // ones); false when the program must not close.
    virtual bool SaveAllModified() = 0;
    // The framework's own idle work; true when it wants more idle time.
    virtual bool OnIdle(long count) = 0;
    // At the application's end, before it lets go of its user, components
    // and plug-ins: the window objects that were closed but whose deletion
    // is still put off are deleted now, so none outlives the application.
    virtual void DeleteClosedWindows() {}
    // The open-file dialog, starting in `folder` (system path form); the
    // chosen file opens through the templates. False when cancelled or
    // nothing opened; a window layer without dialogs answers false.
    virtual bool PromptOpenFile(const std::string& folder) {
        (void)folder;
        return false;
    }
    // The About box (dialog 100), run modally. A window layer without
    // dialogs shows nothing.
    virtual void RunAboutBox() {}
    // The "Log Comment" dialog (template 160), run modally: true when the
    // user pressed OK, and then `comment` holds the text entered (at most 40
    // characters). A window layer without dialogs answers false.
    virtual bool RunCommentDialog(std::string& comment) {
        (void)comment;
        return false;
    }
};
