// What the plug-in's exports do: RunRef opens the reference file named in
// the profile and its views, NewRef lets the user choose or create another
// reference file.
#pragma once

#include <optional>
#include <string>

class CTzApp;
class CTzRefMgr;

// The three files of a chosen reference file name: the text before the last
// "." of the file name (never of a folder name) with ".Ref", ".flk" and
// ".fli", whatever extension was typed. None when the file name has no "."
// after its first character.
struct TzRefFileNames {
    std::string refFile;
    std::string kwTree;
    std::string index;
};
std::optional<TzRefFileNames> TzDeriveRefFileNames(const std::string& chosen);

// 10 when the reference file is open and its views are shown; -10 without
// an application, a main window or a file name, or when the file cannot be
// opened. An open reference document is shown instead of opening a file
// again; the file opens with the reference table template whatever its
// extension.
int TzRunRef(CTzApp* app, CTzRefMgr* manager);

// Runs the file dialog and gives the chosen path (native), or none when it
// was cancelled.
std::optional<std::string> TzAskRefFileName(const std::string& current);

// 12 when a file was chosen or created, its names stored in the profile
// ("DBF"/"RefFile", "KWTree", "DBFIndex") and handed to TzRunRef; -12 after
// "TZE136 Can not create DBF." otherwise.
int TzNewRef(CTzApp* app, CTzRefMgr* manager);
