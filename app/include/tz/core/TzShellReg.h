// Registration of the program's document types with the desktop: a desktop
// entry "WinVLO.desktop" under applications/ and a MIME package "WinVLO.xml"
// under mime/packages/ of the user's data folder ($XDG_DATA_HOME, default
// ~/.local/share). Each file is written only when its content differs, and
// through a temporary file renamed over it, so running it at every start
// changes nothing once registered.
#pragma once

#include <string>
#include <vector>

#include "tz/core/TzAppWindows.h"

// The MIME type of a template's type id ("WinTzB.Entry" ->
// "application/x-wintzb-entry"); empty for an empty id.
std::string TzMimeTypeOf(const std::string& typeId);

// Registers every template that has a file extension, with the program as
// the opener. False (nothing half-written) when the program path cannot be
// written into a desktop entry or a file cannot be written.
bool TzRegisterShellTypes(const std::string& programPath, const std::vector<TzDocTemplateSpec>& specs);
