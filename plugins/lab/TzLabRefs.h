// What the lab plug-in knows of the pointer list's age: a list counts as
// current only when it was built during this run of the program, which the
// plug-in sees as a built text that changed after it first looked at the
// list. A list only loaded from its file (or one built before the plug-in
// first looked) is not current, so the lab never deletes on it.
#pragma once

class CTzPList;

// The first look at a pointer list (later looks at the same list do nothing).
void TzLabNotePointerList(const CTzPList* list);
bool TzLabIsPointerListCurrent(const CTzPList& list);
