#include "tz/platform/MachineValues.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <mutex>

#include "tz/platform/Profile.h"

namespace tz {

namespace {

std::mutex g_machineMutex;
std::string g_machineFile;  // empty: the default

constexpr const char* kAccountKey = "Software\\Microsoft\\Windows\\CurrentVersion";
constexpr std::size_t kMaxValue = 60;

}  // namespace

std::string MachineValuesFile() {
    std::lock_guard lock(g_machineMutex);
    if (!g_machineFile.empty()) return g_machineFile;
    const std::string profile = TzIniProfile::MachineFile("WinVLO");
    return profile.substr(0, profile.rfind('/') + 1) + "Machine.ini";
}

void SetMachineValuesFile(const std::string& file) {
    std::lock_guard lock(g_machineMutex);
    g_machineFile = file;
}

std::string AccountFullName() {
    std::string name;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) {
        if (found->pw_gecos) {
            name = found->pw_gecos;
            name = name.substr(0, name.find(','));
        }
        if (name.empty() && found->pw_name) name = found->pw_name;
    }
    if (name.empty())
        if (const char* login = getlogin()) name = login;
    return name;
}

std::string MachineString(const std::string& keyPath, const std::string& valueName) {
    std::string value;
    if (strcasecmp(keyPath.c_str(), kAccountKey) == 0) {
        if (strcasecmp(valueName.c_str(), "RegisteredOwner") == 0) value = AccountFullName();
    } else {
        // Read afresh each time: the file is the installer's, and small.
        const TzIniProfile file(MachineValuesFile());
        value = file.GetString(keyPath, valueName, "");
    }
    if (value.size() > kMaxValue) value.resize(kMaxValue);
    return value;
}

}  // namespace tz
