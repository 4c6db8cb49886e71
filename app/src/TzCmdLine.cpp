#include "tz/core/TzCmdLine.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "tz/platform/PathMap.h"

namespace {

// The switch name without its '-' or '/'; empty for a plain argument.
std::string SwitchName(const std::string& arg) {
    if (arg.size() > 1 && arg[0] == '-') return arg.substr(arg[1] == '-' ? 2 : 1);
    if (arg.size() > 1 && arg[0] == '/') {
        const std::string name = arg.substr(1);
        for (const char* known : {"Embedding", "Automation"})
            if (strcasecmp(name.c_str(), known) == 0) return name;
    }
    return {};
}

// A name in drive form stays; a native path is shown in drive form where a
// mapping covers it.
std::string FileNameOf(const std::string& arg) {
    if (arg.size() > 1 && arg[1] == ':') return arg;
    std::error_code ec;
    std::filesystem::path native = std::filesystem::absolute(arg, ec);
    if (ec) return arg;
    const std::string full = native.lexically_normal().string();
    const std::string drive = tz::DrivePath(full);
    return drive != full ? drive : arg;
}

}  // namespace

TzCommandLine TzParseCommandLine(const std::vector<std::string>& args) {
    TzCommandLine line;
    for (const std::string& arg : args) {
        if (const std::string name = SwitchName(arg); !name.empty()) {
            if (strcasecmp(name.c_str(), "Embedding") == 0) line.embedding = true;
            if (strcasecmp(name.c_str(), "Automation") == 0) line.automation = true;
            continue;
        }
        if (arg.empty() || !line.fileName.empty()) continue;
        line.fileName = FileNameOf(arg);
        line.shell = TzCommandLine::Shell::FileOpen;
    }
    return line;
}
