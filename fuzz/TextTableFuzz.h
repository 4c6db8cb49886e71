// Shared by the fuzz targets of the "<>" text tables: one private temporary
// folder per process mapped as drive C: (the knowledge base at C:\KB1\), a
// test application object whose log lines are dropped after every input, and
// the checks every text table owes its readers.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TzTestApp.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzLineRule.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/File.h"
#include "tz/platform/Text.h"

namespace fuzztext {

// Stops the run with a message libFuzzer reports as a crash.
inline void Require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// A save that should work did not: says why before stopping the run.
inline void RequireSaved(bool ok, const std::string& drivePath, const char* what) {
    if (ok) return;
    TzFile file;
    if (!file.Open(drivePath, TzFile::modeReadWrite)) std::fprintf(stderr, "%s\n", file.ErrorText().c_str());
    Require(false, what);
}

// The folder behind drive C:, made once per process and removed at exit.
// Never destroyed, so that the exit handler still finds it.
inline const std::filesystem::path& Root() {
    static const std::filesystem::path* root = [] {
        // In memory where there is such a folder: every save syncs its file.
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "tzfuzz-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        tz::SetDriveMapping('C', pattern);
        std::filesystem::create_directories(std::filesystem::path(pattern) / "KB1");
        std::filesystem::create_directories(std::filesystem::path(pattern) / "Prog" / "Prp" / "WinVLO");
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Root(), ignored);
        });
        return made;
    }();
    return *root;
}

// The application object of every input: knowledge base C:\KB1\, program
// folder C:\Prog\.
inline CTzTestApp& App() {
    static CTzTestApp* app = [] {
        Root();
        auto* made = new CTzTestApp;
        made->m_baseDir = "C:\\KB1\\";
        made->m_appFolder = "C:\\Prog\\";
        return made;
    }();
    app->ClearLines();
    return *app;
}

// Writes the bytes as a file given in drive form ("C:\KB1\EList.dbf").
inline void WriteFile(const std::string& drivePath, const std::string& bytes) {
    CTzDBFile file;
    file.SetText(bytes);
    RequireSaved(file.SaveTzStr(drivePath), drivePath, "write the input file");
}

inline std::string ReadFile(const std::string& drivePath) {
    CTzDBFile file;
    Require(file.LoadTzStr(drivePath, false), "read a file back");
    return file.GetText();
}

// The lines of a record as GetLine gives them, from 1 to CountLines.
inline std::vector<std::string> LinesOf(CTzString& record) {
    std::vector<std::string> lines;
    const int count = record.CountLines();
    for (int n = 1; n <= count; ++n) {
        const std::string* line = record.GetLine(n);
        Require(line != nullptr, "GetLine finds every counted line");
        lines.push_back(*line);
    }
    return lines;
}

// Counting, reading, walking and the table splitter agree on the lines.
inline void RequireOneLineRule(CTzString& record) {
    const std::vector<std::string> lines = LinesOf(record);
    std::vector<std::string> walked;
    std::size_t offset = 0;
    while (const std::string* line = record.GetNextLine(offset)) walked.push_back(*line);
    Require(walked == lines, "GetNextLine walks the counted lines");
    const std::vector<std::string> split = tz::SplitTextLines(record.GetText());
    Require(split.size() == lines.size(), "the table splitter counts the same lines");
    for (std::size_t i = 0; i < split.size(); ++i)
        Require(tz::Trimmed(split[i]) == lines[i], "the table splitter reads the same lines");
}

// Load, store, load, store through the text table gives the same bytes.
inline void RequireRoundTrip(const std::string& drivePath) {
    CTzDBFile first;
    Require(first.LoadTzStr(drivePath, false), "load");
    RequireSaved(first.SaveTzStr(drivePath), drivePath, "store");
    CTzDBFile second;
    Require(second.LoadTzStr(drivePath, false), "load again");
    Require(second.GetText() == first.GetText(), "a loaded table stores its bytes");
    RequireSaved(second.SaveTzStr(drivePath), drivePath, "store again");
    Require(ReadFile(drivePath) == first.GetText(), "a second store gives the same bytes");
}

// Replacing record n through the current line, as the logon and the tables
// do (field set, line stored back), changes line n only.
inline void RequireEditStaysInItsLine(const std::string& text, int n, int field, const std::string& value) {
    CTzDBFile table;
    table.SetText(text);
    std::vector<std::string> expected = LinesOf(table);
    if (n < 1 || n > static_cast<int>(expected.size())) return;
    table.GetLine(n);
    table.SetField(value, field);
    const std::string edited = table.GetCurrentLine();
    Require(table.StoreCurrentLine(n), "store the current line");
    expected[static_cast<std::size_t>(n) - 1] = tz::Trimmed(edited);
    Require(LinesOf(table) == expected, "an edit changes its own line only");
}

}  // namespace fuzztext
