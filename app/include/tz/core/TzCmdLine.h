// The program's command line: an optional document to open and the switches
// that start the program as an embedded object or for automation.
//
// Switches begin with '-' (or are "/Embedding" and "/Automation", in any
// case, as the desktop may pass them); the first other argument is the file
// name. A native path becomes the system's drive form when a mapped drive
// covers it (a relative one is taken from the current folder first);
// anything else is kept as given. Further arguments are ignored.
#pragma once

#include <string>
#include <vector>

struct TzCommandLine {
    enum class Shell { FileNew, FileOpen };

    Shell shell = Shell::FileNew;  // FileOpen when a file name was given
    std::string fileName;
    bool embedding = false;   // "-Embedding": started to serve an embedded object
    bool automation = false;  // "-Automation": started to be driven by another program

    // No window is shown: the program serves an object or another program.
    bool RunsHidden() const { return embedding || automation; }
};

// args without the program name.
TzCommandLine TzParseCommandLine(const std::vector<std::string>& args);
