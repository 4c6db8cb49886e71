// The checks that the administration plug-in makes on what becomes a file
// name or a table field.
#pragma once

#include <string>

// An id of a user, group or subject: 1 to 8 letters, digits and "_". Ids
// become file and folder names (".gac" files, group folders, path entries).
bool TzIsAdminId(const std::string& id);

// A value that fits one field of a text table: no "<>" (the field end) and
// no CR or LF (the line end).
bool TzIsFieldValue(const std::string& value);

// Refuses an id: the information box and log line
// "KJS140 Invalid id '%s': use 1 to 8 letters, digits or _." Always false.
bool TzRefuseId(const std::string& id);

// Refuses a value: "KJS141 Not saved - a field holds <>, CR or LF." Always
// false.
bool TzRefuseValue();
