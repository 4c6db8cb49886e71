// The structure plug-in's four task kinds on the analysis-task layer
// (TzAnalysisTask.h, TzWorker.h): the structure build (dialog 273), the
// topic scan (252), the pointer scan (243) and the topic analysis (254).
//
// Each kind has one worker control block, shared by all its tasks. An
// export refuses while the block's word is not 0; a task thread owns one
// modeless dialog and holds the worker it starts (a start claims the block,
// so one worker of a kind runs at a time). How the kinds differ:
//
//                     build      topic scan   pointer scan  analysis
//   worker started by OK+ask     TASK_CMD_START "Scan" (OK) TASK_CMD_START
//   OK                cancel while a worker is held; else asks, starts
//                                destroys     stops, starts destroys
//   close box         as Cancel  logs, Cancel as Cancel     logs, Cancel
//   WM_DESTROY        stop+wait  stop request, no wait;     as topic scan
//                                dialog detached
//   TASK_CMD_STOP     closes     stop+wait, closes  closes  as topic scan
//   ExitInstance      logs       drops the dialog, stop+wait, logs
//
// A stop with wait is a join with a time-out on the task thread; a worker
// that outlives it keeps its thread object (the plug-in's worker list)
// until it ends, and holds the block until then.
//
// Every kind's dialog stays open when its worker ends; the user closes it.
#pragma once

#include <string>

#include "TzAnalysisTask.h"
#include "TzWorker.h"

enum TzStructKindId { kTzBuildStructure = 0, kTzScanTopics, kTzScanPointers, kTzAnalyzeTopics, kTzStructKinds };

// The plug-in's blocks and worker threads.
TzWorkerBlock& TzStructBlock(int kind);
TzTaskHost& TzStructHost();

// The export's start: refused (false) while the kind's word is not 0 or
// when the task thread cannot be made.
bool TzStartStructTask(int kind);
// For tests: the next start's task thread cannot be made.
void TzFailNextStructTask();

// Ends every task and worker before the plug-in goes; false when a task
// still lived after timeoutMs.
bool TzEndStructTasks(unsigned timeoutMs);

// For tests: the kind's worker becomes one that runs until it is stopped
// and then, while `hold` is set, until it is released.
void TzUseTestWorker(int kind);
// Back to the kinds' own workers (at attach).
void TzResetStructKinds();
void TzHoldTestWorker(bool hold);

// The structure walk as the build's worker (TzStruct.h).
int BldStruct(TzWork& work);

// The scans as workers (TzScans.h). The export leaves the start in the
// block's text: the topic scan's start topic, the pointer scan's wanted
// file, the analysis' start topic and start node (the two separated by a
// line feed).
int ScanAllTopics(TzWork& work);
int ScanAllPointers(TzWork& work);
int AnalyzeAllTopics(TzWork& work);
