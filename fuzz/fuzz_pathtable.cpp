// Feeds arbitrary bytes as the path table "TzB.PTH" and the subject table
// "TzBSub.acf" (the two parts cut at "\n==\n") of a knowledge base on a drive
// C: inside a private temporary folder, and loads them as the program does at
// start-up. Every directory taken must be a folder of a drive named by plain
// parts, nothing may be made beside the drive, and the directory list must
// come back the same: stored as the backup copy and that copy loaded as the
// path table, it gives the same list and the same stored bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PathTableFuzz.h"

namespace {

// Loads the path table and stores its backup copy; the copy's bytes.
std::string LoadAndStore(std::vector<std::string>& dirs) {
    CTzD table;
    table.LoadPathTable();
    pathfuzz::CheckDirectories(table);
    dirs = pathfuzz::Dirs(table);
    if (!table.SavePathTable()) std::abort();
    return TzReadFile(pathfuzz::Private().drive / "KB1" / "TzBBkp.pth");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> parts = pathfuzz::SplitParts(bytes, 2);
    pathfuzz::App();
    pathfuzz::ResetDrive();
    const auto kb = pathfuzz::Private().drive / "KB1";
    TzWriteFile(kb / "TzB.PTH", parts[0]);
    TzWriteFile(kb / "TzBSub.acf", parts[1]);

    std::vector<std::string> first, second;
    const std::string stored = LoadAndStore(first);
    pathfuzz::CheckNothingBesideTheDrive();

    TzWriteFile(kb / "TzB.PTH", stored);
    const std::string again = LoadAndStore(second);
    if (second != first || again != stored) std::abort();
    pathfuzz::CheckNothingBesideTheDrive();
    return 0;
}
