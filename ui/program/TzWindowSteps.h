// The program's own steps around the application's start: the program file
// in the system's path form and the first run's copy of the sample knowledge
// base. The window steps themselves are TzProgramWindows'.
#pragma once

#include <string>

// The program file in the system's path form: the native path in drive form
// when a mapped drive covers it, else "C:\WinVLO\" and its file name (so the
// application folder is "C:\").
std::string TzProgramFileOf(const std::string& nativeProgram);

// Copies the sample knowledge base (a native folder) into the knowledge-base
// folder (drive form) when that folder does not exist yet; true when copied.
bool TzInstallSampleBase(const std::string& sampleFolder, const std::string& baseFolder);

class CTzApp;

// Copies the sample databases (a native folder with one folder per database
// type) into the application's DBD directory when that directory does not
// exist yet; then points the profile's food-log keys that are not set at the
// sample food log: "DBF"/"DBDFile" at "Food\Food.DBD" and "DBF"/"Food",
// "Meals" and "Recipe" at the data files beside it. True when copied.
bool TzInstallSampleDatabases(const std::string& sampleFolder, CTzApp& app);
