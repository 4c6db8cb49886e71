// The window steps of the program's start, in one place for the start-up
// programme: the document templates, the main frame, the first page and the
// window shown; and the first run's copy of the sample knowledge base.
#pragma once

#include <string>

class CDocManager;
class CTzApp;
class CTzMFrameWnd;

// The program file in the system's path form: the native path in drive form
// when a mapped drive covers it, else "C:\WinVLO\" and its file name (so the
// application folder is "C:\").
std::string TzProgramFileOf(const std::string& nativeProgram);

// Copies the sample knowledge base (a native folder) into the knowledge-base
// folder (drive form) when that folder does not exist yet; true when copied.
bool TzInstallSampleBase(const std::string& sampleFolder, const std::string& baseFolder);

// Adds the program's document templates whose document, frame and view
// classes are part of the program (by run-time class name); returns how many.
int TzAddDocTemplates(CDocManager& docs);

// Loads the main frame with its bars, makes it the main window, opens the
// first page when a template takes it and shows the window with the show
// command (its saved placement first). Null, with the message shown, when
// the frame cannot be loaded. The program's application object learns of
// its main frame.
CTzMFrameWnd* TzStartWindows(CTzApp& app, int showCommand);
