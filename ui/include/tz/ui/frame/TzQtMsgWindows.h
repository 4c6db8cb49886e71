// The desktop's status monitor windows: the templates "Message" (248),
// "Reminder" (250) and "Status" (251), each a modeless dialog with the
// multi-line text (edit control 1420, vertical scroll bar), OK and Cancel.
//
// A monitor thread drives its window without touching a widget: creating,
// setting the text or caption and destroying are queued to the
// user-interface thread, and the monitor never waits for it. The window
// reports OK and Cancel (WM_COMMAND with IDOK, IDCANCEL) and its close box
// (WM_CLOSE) by posting to its owner, and stays until the owner destroys
// it; once the owner has let go of the window nothing more is posted to it.
#pragma once

#include <memory>

#include "tz/core/TzMsgWindow.h"

class TzQtMsgWindows : public TzMsgWindowFactory {
public:
    // Null for an unknown template or when no desktop runs.
    std::unique_ptr<TzMsgWindow> CreateMsgWindow(int templateId, TzMessageTarget* owner) override;
};
