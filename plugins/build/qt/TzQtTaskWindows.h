// The desktop's windows of the tasks' progress dialogs (TzTaskTemplate):
// the template's lines as one-line read-only fields (object names
// "ctl<id>", for template 144 "Progress Report" the progress line
// "ctl1067") and the Cancel button ("ctl2"). The task's thread drives
// it without touching a widget: creating, the caption, the line, showing
// and destroying are queued to the user-interface thread, and the task
// thread never waits for them. Cancel and the close box post to the owner
// until the owner has let go of the window.
#pragma once

#include <memory>

#include "TzTaskWindow.h"

class TzQtTaskWindows : public TzTaskWindowFactory {
public:
    // Null when no QApplication runs.
    std::unique_ptr<TzTaskWindow> CreateTaskWindow(const TzTaskTemplate& dialog, TzMessageTarget* owner) override;
};

// Installs one shared TzQtTaskWindows as the task window factory when a
// QApplication runs (true); each true is matched by one remove, and the
// last remove restores the factory that was in use before.
bool TzInstallQtTaskWindows();
void TzRemoveQtTaskWindows();
