// The help viewer: one task thread (CTzViewTsk, "TzViewTsk", level 1, a task
// of the analysis-task layer without worker, TzAnalysisTask.h) that owns the
// viewer dialog's logic (CTzViewDlg, template 286). The dialog's
// window is a Qt dialog on the user-interface thread; the task thread drives
// it by queued calls and gets its buttons back as posted WM_COMMANDs.
//
// Each request carries its topic and node with it: ShowView hands the task a
// snapshot (at creation, or inside the posted TASK_CMD_CONTINUE), so no name
// is shared between the threads.
#pragma once

#include <string>

struct TzHelpRequest {
    std::string topic;
    std::string node;
};

inline constexpr int IDD_TZ_HELP_VIEW = 286;
inline constexpr int IDC_TZ_HELP_TEXT = 1066;
inline constexpr int IDC_TZ_HELP_TOPICS = 1451;
inline constexpr const char* kTzHelpCaption = "Application Help";
inline constexpr const char* kTzHelpTopicsCaption = "Application Help Topics";

// Starts the viewer with the request, or hands the request to the running
// one. 10, or -2 when the thread cannot be made.
// `started` tells whether a new viewer was started.
int TzShowHelpView(const TzHelpRequest& request, bool* started = nullptr);
// Ends a running viewer and waits (up to timeoutMs) for its thread; true
// when none is left.
bool TzEndHelpView(unsigned timeoutMs);
// Runs the help sheet modally on the user-interface thread (see
// TzHelpSheet.h); defined there.
int TzRunHelpSheet();
// Shows the open sheet in front; false when none is open.
bool TzRaiseHelpSheet();
