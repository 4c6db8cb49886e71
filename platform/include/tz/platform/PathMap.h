// Paths in the system's own form ("C:\KB1\Group\HTX\Subject\Title.htx") are
// what the program stores and shows; the functions here turn them into native
// paths at the moment a file is opened, and native paths back into drive form.
//
// Mapping rules of NativePath:
// - "X:" + rest: the drive letter (either case) maps to a folder; "C:" is the
//   user's home folder ($HOME) until set otherwise, every other letter is
//   unmapped until SetDriveMapping or LoadDriveMappings sets it. "X:rest" is
//   read as "X:\rest".
// - An unmapped drive, and a network path ("\\server\share\..."), give an
//   EMPTY result; opening "" fails, so callers report an ordinary open error.
// - A path starting with one backslash is rooted on drive C:.
// - Backslashes become slashes (forward slashes are accepted as well); "."
//   and ".." of a drive path are taken out by name and ".." stops at the
//   drive's root, so a drive path never leaves its mapped folder.
// - A path starting with '/' is native: kept unchanged, backslashes included.
// - A relative path stays relative to the current folder.
// - Each component that does not exist as written is matched without regard
//   to case (ASCII letters) against the entries of its folder; the first
//   match in name order wins. From the first component that matches nothing,
//   the rest is kept as written, so new files can be created. A path that
//   exists as written costs one stat and no folder listing; of one that does
//   not, the folders are looked up from the deepest until one exists, and
//   only the folder of a component that does not exist as written is listed.
//
// NativePath does not confine a path to a knowledge base: callers that take
// paths from outside check them against the base first.
#pragma once

#include <string>

class TzIniProfile;

namespace tz {

std::string NativePath(const std::string& path);

// The native path as written: NativePath without the matching of case, so it
// never touches the file system. NativePath(path) is this path when the path
// exists as written; empty where NativePath is empty.
std::string MappedPath(const std::string& path);

// A native absolute path in drive form ("X:\..." with backslashes) when a
// mapped folder covers it (the longest such folder wins); anything else is
// returned unchanged.
std::string DrivePath(const std::string& native);

// Maps a drive letter (either case) to a native absolute folder; an empty
// folder unmaps the letter. False for a letter outside A-Z or a folder that is
// not absolute. Thread-safe.
bool SetDriveMapping(char letter, const std::string& folder);

// The folder a drive letter maps to; empty when unmapped.
std::string DriveMapping(char letter);

// Sets the mappings found in the profile's section "Drives", keys "A" to "Z"
// (value: a native folder). Letters without a key keep their mapping.
void LoadDriveMappings(const TzIniProfile& profile);

}  // namespace tz
