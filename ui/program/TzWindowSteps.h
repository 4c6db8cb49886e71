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
