// The fields of the node scan and its steps over a screen buffer of its own.
#pragma once

#include <optional>
#include <string>

#include "tz/kb/TzLStr.h"

// The fields of the scan and its steps. Without a buffer no step changes
// anything.
struct TzScanState {
    std::optional<CTzLStr> buffer;
    std::string word;
    int pos = 0;
    int line = 0;
    int column = 0;
    std::string lineText;
    std::string text2;

    explicit TzScanState(std::optional<CTzLStr> buf);
    void NextWord();
    void NextLine();
    // Next word until the word comes back empty (the end of the text).
    void ScanAll();
    // Advances to the word equal to the word field.
    void FindWord();
};
