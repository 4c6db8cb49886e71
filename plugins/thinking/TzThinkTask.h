// The think task: a task thread ("TzThink About" or "TzThink About Node",
// level 1) that owns the criteria dialog (CTzThinkDlg, template 223
// "ThinkAbout"), and the thinking worker (CTzRTask, "TzThinking Task"), a
// second task thread that runs one pass per request.
//
//   export (user-interface thread)  takes a snapshot of the calling view
//                                   and starts the task
//   task thread                     the dialog's logic; its window is a Qt
//                                   dialog on the user-interface thread,
//                                   driven by queued calls, whose buttons
//                                   and choices come back as posted
//                                   WM_COMMANDs carrying the controls
//   worker thread                   the passes; each TASK_CMD_CONTINUE
//                                   carries its own copy of the criteria
//
// The worker shows its report through a progress sink that the dialog lets
// go when it closes: a worker whose dialog has gone finishes its pass
// quietly and ends on the stop the dialog posted.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What the dialog needs of the view that called the export, taken on the
// user-interface thread while the view surely lives: the task never reaches
// the view itself.
struct TzThinkCaller {
    bool hasView = false;
    std::string fileName;
    std::string nodeName;
    std::string findText;  // the view's last find text
    // The node document's group list; none without a node document.
    std::optional<std::vector<std::string>> groups;
};

// Template 223 and its controls.
inline constexpr int IDD_TZ_THINK = 223;
enum : int {
    IDC_THINK_PHRASE = 1066,
    IDC_THINK_GROUP = 1017,
    IDC_THINK_SUBJECT = 1018,
    IDC_THINK_TOPIC = 1019,
    IDC_THINK_REFERENCE = 1067,
    IDC_THINK_REPORT = 1068,
    IDC_THINK_HELP = 32951,
    IDC_THINK_IN_TZB = 1434,
    IDC_THINK_IN_GROUP = 1435,
    IDC_THINK_IN_SUBJECT = 1436,
    IDC_THINK_IN_TOPIC = 1437,
    IDC_THINK_PRIVATE = 1393,
    IDC_THINK_SHARE = 1396,
    IDC_THINK_PUBLIC = 1394,
};

// Starts the think task in phrase or node mode; false when its thread
// cannot be made.
bool TzStartThinkTask(const TzThinkCaller& caller, bool nodeMode);
// Before the plug-in goes: stops every think task (their dialogs close and
// stop their workers) and waits up to timeoutMs for all their threads.
bool TzEndThinkTasks(unsigned timeoutMs);
// For tests: the next task start cannot make its thread.
void TzFailNextThinkStart();
