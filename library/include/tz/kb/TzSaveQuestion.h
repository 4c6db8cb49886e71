// The question a window asks before it lets go of changes the user made
// ("Save changes to ...?").
//
// An end of the program that nobody may be there to answer (a signal, the
// desktop session's end) is an unattended end: while it lasts the question
// is not shown, and one already open when it begins counts as Yes, so the
// changes are saved, never thrown away. The log names each question so
// answered.
#pragma once

#include <string>

// Marks the start (true) and the end (false) of an unattended end.
void TzSetUnattendedEnd(bool unattended);
bool TzIsUnattendedEnd();

// Asks through TzMessageBox and returns its answer; IDYES during an
// unattended end (see above), with the line "TzS164 Nobody to answer at the
// program's end: saved as Yes: <text>" in the log.
int TzAskSaveChanges(const std::string& text, unsigned style, const std::string& caption = {});
