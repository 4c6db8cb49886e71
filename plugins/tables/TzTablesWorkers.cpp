#include "TzTablesWorkers.h"

namespace {

// The shape every worker shares until its steps are filled in: it shows its
// dialog and ends.
int Begin(TzWork& work) {
    work.Show();
    return work.Stopped() ? -1 : 0;
}

}  // namespace

int BldAllTables(TzWork& work) { return Begin(work); }
int BuildAllIndex(TzWork& work) { return Begin(work); }
int BuildSubjectIndex(TzWork& work) { return Begin(work); }
