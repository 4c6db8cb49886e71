// The workers of the table builder. Each follows the worker protocol of the
// task layer (TzWorker.h): it takes the dialog from its block when it
// begins, reports only while no stop was requested, and returns 0 when done
// or a negative value when it failed or was stopped.
#pragma once

#include "TzWorker.h"

// Rebuilds the path, file, link and pointer tables (tables block).
int BldAllTables(TzWork& work);
// Builds the index topic and the subject index topics (index block; the
// block's options hold the caller's type word).
int BuildAllIndex(TzWork& work);
// Builds the subject index topic of the subject named in the block's text.
int BuildSubjectIndex(TzWork& work);

// Called by the table and index workers once they hold the table manager's
// lock ("TzBMgr"): BuildKBTables and BuildKBIndex hand back only then (or
// once their worker has ended without it), so a caller that takes the lock
// next waits for the build.
void TzSignalBuildLocked();
// Before a worker is started: no lock signalled yet.
void TzResetBuildLocked();
// Waits until the worker has signalled the lock or the block's worker has
// ended, at most kTzBuildLockWaitMs (a lock another thread holds for long
// does not hold up the caller).
inline constexpr unsigned kTzBuildLockWaitMs = 3000;
void TzWaitBuildLocked(const TzWorkerBlock& block);
