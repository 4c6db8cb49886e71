// What the path-table fuzz targets share: a private temporary folder, made
// once per process, that holds drive C: ("<folder>/C"); a test application
// over C:\KB1\; and the checks that nothing was made beside the drive in that
// folder and that every directory the table took is a folder of a drive,
// named by plain parts, inside that drive's folder (so no folder is made from
// it anywhere else, the current folder included).
// Any breach aborts, which libFuzzer reports as a finding. The folder lies in
// /dev/shm where there is one: the table's saves reach the disk at once, which
// on a memory file system costs nothing. Message boxes take their default
// button without a word.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TzKbTestApp.h"
#include "TzTestFiles.h"
#include "tz/core/TzD.h"
#include "tz/kb/TzPath.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PathMap.h"
#include "tz/platform/PlainName.h"

namespace pathfuzz {

namespace fs = std::filesystem;

struct Folder {
    fs::path root;   // the private folder
    fs::path drive;  // drive C:
};

inline void RemovePrivateFolder();

constexpr const char* kFolderPrefix = "tz-pathtable-fuzz-";

// libFuzzer ends without running exit handlers, so a private folder outlives
// its process: the folders of processes that are gone are removed first. A
// folder's name holds its process id.
inline void RemoveFoldersOfEndedProcesses(const fs::path& parent) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) != 0) continue;
        const long pid = std::strtol(name.c_str() + std::strlen(kFolderPrefix), nullptr, 10);
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), ec);
    }
}

class QuietBoxes : public TzMessageBoxHandler {
public:
    int Show(const std::string&, const std::string&, unsigned style) override { return TzDefaultButton(style); }
};

inline const Folder& Private() {
    static const Folder folder = [] {
        std::error_code ec;
        const fs::path parent = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        RemoveFoldersOfEndedProcesses(parent);
        std::string pattern = (parent / (kFolderPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) std::abort();
        Folder f{pattern, fs::path(pattern) / "C"};
        fs::create_directories(f.drive);
        if (!tz::SetDriveMapping('C', f.drive.string())) std::abort();
        std::atexit(RemovePrivateFolder);
        static QuietBoxes boxes;
        TzSetMessageBoxHandler(&boxes);
        return f;
    }();
    return folder;
}

inline void RemovePrivateFolder() {
    std::error_code ec;
    fs::remove_all(Private().root, ec);
}

// The application of the targets, made once: its log lines are dropped
// before each input.
inline CTzKbTestApp& App() {
    static CTzKbTestApp* app = [] {
        Private();
        auto* made = new CTzKbTestApp;
        made->m_systemId = "SYS1";
        return made;
    }();
    app->ClearLines();
    return *app;
}

// Empties drive C: and gives it the knowledge-base folder.
inline void ResetDrive() {
    const Folder& f = Private();
    std::error_code ec;
    fs::remove_all(f.drive, ec);
    fs::create_directories(f.drive / "KB1");
}

// The parts of an input, cut at each "\n==\n"; missing parts are empty.
inline std::vector<std::string> SplitParts(const std::string& bytes, std::size_t count) {
    static const std::string cut = "\n==\n";
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (parts.size() + 1 < count) {
        const std::size_t at = bytes.find(cut, from);
        if (at == std::string::npos) break;
        parts.push_back(bytes.substr(from, at - from));
        from = at + cut.size();
    }
    parts.push_back(from <= bytes.size() ? bytes.substr(from) : std::string());
    parts.resize(count);
    return parts;
}

// Nothing lies beside the drive in the private folder.
inline void CheckNothingBesideTheDrive() {
    const Folder& f = Private();
    for (const auto& entry : fs::directory_iterator(f.root))
        if (entry.path() != f.drive) std::abort();
}

// Every directory is a drive part and plain names, and maps inside its
// drive's folder (or nowhere, on a drive without a folder).
inline void CheckDirectories(CTzD& table) {
    const std::string drive = Private().drive.string();
    for (int n = 1; n <= table.GetDirCount(); ++n) {
        const std::string& dir = *table.GetDirAt(n);
        CTzPath path;
        path.SetTzBPath(dir);
        if (!tz::IsDrivePart(path.m_drive)) std::abort();
        std::size_t from = path.m_drive.size();
        for (std::size_t cut; (cut = dir.find('\\', from)) != std::string::npos; from = cut + 1)
            if (cut > from && !tz::IsPlainName(dir.substr(from, cut - from))) std::abort();
        const std::string native = tz::MappedPath(dir);
        if (!native.empty() && native.compare(0, drive.size(), drive) != 0) std::abort();
    }
}

inline std::vector<std::string> Dirs(CTzD& table) {
    std::vector<std::string> dirs;
    for (int n = 1; n <= table.GetDirCount(); ++n) dirs.push_back(*table.GetDirAt(n));
    return dirs;
}

}  // namespace pathfuzz
