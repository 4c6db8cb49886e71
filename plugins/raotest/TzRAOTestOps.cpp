// A stand-in of the operations library "TzBDLL05": the seven remote
// operations over an environment kept in the profile section "RAOTest"
// (values "Item01" to "Item33"; an item never set reads "Value NN", item 33
// the knowledge-base folder).
//
//   GetEnvironment        the 33 items; 15 (password) and 18 (token) as asterisks
//   GetSystemEnvironment  five values, then "Loaded <n>": how often the
//                         library was loaded in this process
//   GetSystemFiles        six file names of the knowledge-base folder
//   ModifyEnvironment     stores the request's values by position; an item
//                         sent as asterisks stays as it is
//   DisplayTzBStatus      "TzB Status OK", then "Thread <id>" of the thread
//                         that ran it (std::hash of its id)
//   BuildTzBTables        "Tables built"
//   LoadEventTable        no items
// Every export answers 1.
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PluginExport.h"

namespace {

constexpr int kItems = 33;
constexpr const char* kHidden = "********";
std::atomic<int> g_loads{0};

std::string Key(int position) {
    char key[8];
    std::snprintf(key, sizeof key, "Item%02d", position);
    return key;
}

std::string Stored(CTzApp& app, int position) {
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "Value %02d", position);
    const std::string standard = position == kItems ? app.GetTzBaseDir() : std::string(fallback);
    return app.GetProfileString("RAOTest", Key(position), standard);
}

bool IsHidden(int position) { return position == 15 || position == 18; }

bool AllAsterisks(const std::string& value) {
    return !value.empty() && value.find_first_not_of('*') == std::string::npos;
}

CTzNetMsg* Msg(void* arg) { return static_cast<CTzNetMsg*>(arg); }

}  // namespace

TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    ++g_loads;
    return 1;
}

TZ_PLUGIN_EXPORT int GetEnvironment(void* arg) {
    CTzApp* app = TzGetApp();
    if (!app || !arg) return 0;
    Msg(arg)->m_List1.clear();
    for (int n = 1; n <= kItems; ++n) Msg(arg)->m_List1.push_back(IsHidden(n) ? kHidden : Stored(*app, n));
    return 1;
}

TZ_PLUGIN_EXPORT int GetSystemEnvironment(void* arg) {
    CTzApp* app = TzGetApp();
    if (!app || !arg) return 0;
    const std::string base = app->GetTzBaseDir();
    Msg(arg)->m_List1 = {base,           base + "TzBUsr.utf", base + "Grp.pth", base + "TzBSub.acf",
                         base + "Sys.pth", "Loaded " + std::to_string(g_loads.load())};
    return 1;
}

TZ_PLUGIN_EXPORT int GetSystemFiles(void* arg) {
    CTzApp* app = TzGetApp();
    if (!app || !arg) return 0;
    const std::string base = app->GetTzBaseDir();
    Msg(arg)->m_List1 = {base + "TzBUsr.utf", base + "Grp.pth",   base + "TzBSub.acf",
                         base + "Sys.pth",    base + "Admin.gac", base + "Users.gac"};
    return 1;
}

TZ_PLUGIN_EXPORT int ModifyEnvironment(void* arg) {
    CTzApp* app = TzGetApp();
    if (!app || !arg) return 0;
    std::vector<std::string>& values = Msg(arg)->m_List1;
    for (int n = 1; n <= kItems && n <= static_cast<int>(values.size()); ++n) {
        const std::string& value = values[static_cast<std::size_t>(n - 1)];
        if (IsHidden(n) && AllAsterisks(value)) continue;
        app->WriteProfileString("RAOTest", Key(n), value);
    }
    values.clear();
    return 1;
}

TZ_PLUGIN_EXPORT int DisplayTzBStatus(void* arg) {
    if (!arg) return 0;
    Msg(arg)->m_List1 = {"TzB Status OK",
                         "Thread " + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()))};
    return 1;
}

TZ_PLUGIN_EXPORT int BuildTzBTables(void* arg) {
    if (!arg) return 0;
    Msg(arg)->m_List1 = {"Tables built"};
    return 1;
}

TZ_PLUGIN_EXPORT int LoadEventTable(void* arg) {
    if (!arg) return 0;
    Msg(arg)->m_List1.clear();
    return 1;
}
