// The monthly note topics of a year: twelve topics "Notes<yy><L>.htx" (L the
// month's letter "A".."L"), each with a node per day, created beside the
// note directory topic "NotesDir.htx" and pointed to from it. A topic that
// exists already is never written again.
#pragma once

#include <functional>
#include <string>

class CTzApp;

// The text of one monthly topic: yy the two year characters, month 1..12 of
// year (2000 and later), every line ended by CR LF.
std::string TzComposeNoteTopic(const std::string& yy, int month, int year, const std::string& copyright);

// The same layout with `self` as the first node's name and `dayBody`
// writing each day node's lines after ";cursor(0)" (the default body is two
// note rules).
std::string TzComposeNoteTopic(const std::string& self, const std::string& yy, int month, int year,
                               const std::string& copyright, const std::function<void(std::string&)>& dayBody);

// Builds the year named by the characters 6 and 7 of `fileName` (as the
// "File Name" dialog gave it): 7 when done, -7 when the name is too short to
// hold them, they would make a name that is not plain ("/", "\\", ":", ...),
// they give a year outside 0..99, or "NotesDir.htx" does not open
// or cannot be locked. Boxes go to the program's message box.
int TzBuildNoteFiles(CTzApp& app, const std::string& fileName);
