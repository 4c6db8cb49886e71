#include "TzRemoteSystem.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "tz/core/TzD.h"
#include "tz/core/TzF.h"
#include "tz/core/TzL.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PathMap.h"

namespace tz::remote {

namespace {

constexpr const char* kTableBuilder = "TzBDLL03";
constexpr const char* kBuildTables = "BuildTzBTables";
constexpr int kBuildStarted = 2;  // the builder's answer when its task started

// A count of a table, or "not loaded" without the table.
template <class Table, class Counter>
std::string Count(const char* label, Table* table, Counter count) {
    return std::string(label) + (table ? std::to_string(count(*table)) : std::string("not loaded"));
}

// The group access files of the folder (drive form), in name order.
std::vector<std::string> GroupFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(tz::NativePath(folder), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".gac") == 0 &&
            entry.is_regular_file(ec))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (std::string& name : names) name = folder + name;
    return names;
}

}  // namespace

std::vector<std::string> SystemEnvironment(CTzApp& app) {
    const std::string users = app.GetUserBaseDir();
    const std::string base = app.GetTzBaseDir();
    return {app.GetSystemDir(), users + "TzBUsr.utf", base + "TzB.pth", base + "TzBSub.acf", users + "TzBSys.pth"};
}

std::vector<std::string> SystemFiles(CTzApp& app) {
    std::vector<std::string> files = SystemEnvironment(app);
    files.erase(files.begin());
    for (std::string& group : GroupFiles(app.GetUserBaseDir())) files.push_back(std::move(group));
    return files;
}

std::vector<std::string> StatusLines(CTzApp& app) {
    std::vector<std::string> lines;
    std::string status;
    app.GetTzBStatus(status);
    if (!status.empty()) lines.push_back(status);
    lines.push_back("Knowledge Base ID ....: " + app.GetTzBaseID());
    lines.push_back("Knowledge Base folder : " + app.GetTzBaseDir());
    CTzD* paths = app.GetPathTable();
    lines.push_back(Count("Groups ...............: ", paths, [](CTzD& t) { return t.GetGroupCount(); }));
    lines.push_back(Count("Subjects .............: ", paths, [](CTzD& t) { return t.GetSubjectCount(); }));
    lines.push_back(Count("Files ................: ", app.GetFileTable(), [](CTzF& t) { return t.GetCount(); }));
    lines.push_back(Count("Nodes ................: ", app.GetLinkTable(), [](CTzL& t) { return t.GetCount(); }));
    lines.push_back("Tables valid .........: " + app.GetProfileString("TzBase", "TzBaseValid", "FALSE"));
    return lines;
}

std::vector<std::string> BuildTables(CTzApp& app, bool& started) {
    const int result = app.CallDll(kTableBuilder, kBuildTables, nullptr);
    started = result == kBuildStarted;
    if (started) return {"The TzB Tables build has started."};
    return {"The TzB Tables build did not start (" + std::to_string(result) + ")."};
}

}  // namespace tz::remote
