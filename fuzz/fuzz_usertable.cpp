// Feeds arbitrary bytes as the system user table "TzBUsr.utf" and as the
// group access file of each group it names ("<group>.gac"), read by the
// user's logon and group look-up: the reading must end without a fault, the
// logon's edit of a record (its token field replaced in place) must change
// that record only, and the table must round-trip byte for byte. The token
// is left empty so that no hash is computed per input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TextTableFuzz.h"
#include "tz/core/TzUser.h"
#include "tz/kb/TzOptions.h"

namespace {

// Plain group names only: anything else never becomes a file name.
bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() < 64 &&
           name.find_first_of(std::string("\\/:\0\r\n", 7)) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTzTestApp& app = fuzztext::App();
    app.m_options |= TZOPT_SYSTEM;
    app.WriteProfileInt("Options", "HTXDocOpt", 0x1700106 | TZNDOC_SYSTEM_MEMBER);
    app.WriteProfileInt("TzBUser", "UserOptions", TZUSR_NO_SAVE);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string table = "C:\\KB1\\TzBUsr.utf";
    fuzztext::WriteFile(table, bytes);

    CTzDBFile records;
    records.SetText(bytes);
    fuzztext::RequireOneLineRule(records);
    std::vector<std::string> groups;
    const int count = records.CountLines();
    for (int n = 1; n <= count; ++n) {
        records.GetLine(n);
        const std::string* kind = records.GetField(6);
        if (!kind) continue;
        if (*kind == "Group") {
            const std::string group = *records.GetField(7);
            if (PlainName(group) && groups.size() < 4) {
                groups.push_back(group);
                fuzztext::WriteFile("C:\\KB1\\" + group + ".gac", bytes);
            }
        }
        if (*kind == "User") fuzztext::RequireEditStaysInItsLine(bytes, n, 9, "$argon2id$v=19$x");
    }

    {
        CTzUser user;
        user.SetUserNameOnly("Ann");
        user.SetUserID("ANN");
        user.LoadUserProfile();
        for (const std::string& group : groups) user.IsGroupMember(group);
    }
    fuzztext::RequireRoundTrip(table);
    for (const std::string& group : groups) {
        std::error_code ec;
        std::filesystem::remove(fuzztext::Root() / "KB1" / (group + ".gac"), ec);
    }
    return 0;
}
