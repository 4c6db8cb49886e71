// The node buffer's guard of the topic document: the knowledge-base state
// record's busy mark is set while a cut node waits to be pasted, and its name
// holds the node last copied or cut.
#include "SDocSupport.h"
#include "tz/kb/TzApp.h"
#include "tz/core/TzBSelf.h"
#include "tz/kb/TzSDoc.h"

bool CTzSDoc::ReleaseTzB() {
    CTzBSelf* state = tz::sdoc::StateRecord();
    if (!state || state->IsBusy()) return false;
    state->SetName({});
    return true;
}

bool CTzSDoc::IsTzBAvailable() {
    CTzBSelf* state = tz::sdoc::StateRecord();
    return state && !state->IsBusy();
}

bool CTzSDoc::EndTzBWork() {
    CTzBSelf* state = tz::sdoc::StateRecord();
    if (!state) return false;
    state->ClearBusy();
    ReleaseTzB();
    return true;
}
