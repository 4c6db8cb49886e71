// The exports of the sleep-mode plug-in TzBDLL15 as plain functions, so that
// the task and the worker call them as the loader does. Each takes a
// CTzNetMsg owned by the caller, or null.
//
//   RunSleep (2)         2 started; 0 a run is active; -2 a worker object
//                        exists or the thread was not made
//   StopSleep (3)        0; stops the worker (bounded wait, none on the
//                        user-interface thread)
//   RunSleepMode (4)     4 started; -4 a task exists or was not made
//   StopSleepMode (5)    5 stop posted; -5 no task
//   ScanOneTopic (6)     6 done; -6 refused or cancelled
//   ScanAllPointers (7)  7 done; -7 refused
#pragma once

int TzRunSleep(void* arg);
int TzStopSleep(void* arg);
int TzRunSleepMode(void* arg);
int TzStopSleepMode(void* arg);

// How long a stop waits for the worker, off the user-interface thread.
inline constexpr unsigned kTzSleepStopWaitMs = 60000;
