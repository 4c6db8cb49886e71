// Feeds arbitrary bytes as the path files of a member of a defined system:
// the group list "Grp.pth", the group path file of group "G" and the system
// path list "TzBSys.pth" (the three parts cut at "\n==\n"), on a drive C:
// inside a private temporary folder, and loads the path table as the program
// does at start-up. Every directory taken must be a folder of a drive named
// by plain parts and nothing may be made beside the drive. Group path files
// are only read, so there is no stored form to compare.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PathTableFuzz.h"
#include "tz/core/TzUser.h"

namespace {

CTzUser& Member() {
    static CTzUser* user = [] {
        pathfuzz::App();
        auto* made = new CTzUser;
        made->SetNDocOpt(0, TZNDOC_SYSTEM_MEMBER);
        return made;
    }();
    return *user;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> parts = pathfuzz::SplitParts(bytes, 3);
    CTzKbTestApp& app = pathfuzz::App();
    app.m_user = &Member();
    pathfuzz::ResetDrive();
    const auto drive = pathfuzz::Private().drive;
    TzWriteFile(drive / "KB1" / "TzB.PTH", "C:\\KB1\\Garden\\HTX\\Roses\\\r\n");
    TzWriteFile(drive / "KB1" / "Grp.pth", parts[0]);
    TzWriteFile(drive / "Sys" / "TzB" / "SYS1" / "KB1" / "G.pth", parts[1]);
    TzWriteFile(drive / "KB1" / "TzBSys.pth", parts[2]);

    {
        CTzD table;
        table.LoadPathTable();
        pathfuzz::CheckDirectories(table);
    }
    pathfuzz::CheckNothingBesideTheDrive();
    return 0;
}
