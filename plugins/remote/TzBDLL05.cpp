// TzBDLL05: the remote operations library. A remote administrator's console
// names an operation in its request; the administered side calls the export
// of that name with the request message (text: the operation's name; first
// list: its items), and the export leaves its reply items in the first list
// with the text unchanged. Each answers 1 when it did its work, 0 when it
// could not (no application, no message, a table build that did not start).
//
//   GetEnvironment        the 33 environment items (TzRemoteEnvironment.h)
//   GetSystemEnvironment  the system folder and the four system tables
//   GetSystemFiles        the four system tables and the group access files
//   ModifyEnvironment     applies the request's items by position; no items
//   DisplayTzBStatus      the knowledge base's status lines
//   BuildTzBTables        starts the table build; one line
//
// The first four run in the session's task thread, the last two in the
// application's thread.
#include <string>
#include <vector>

#include "TzRemoteEnvironment.h"
#include "TzRemoteSystem.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PluginExport.h"

namespace {

// Runs one operation: the reply items replace the request's.
template <class Operation>
int Reply(void* arg, Operation operation) {
    CTzApp* app = TzGetApp();
    if (!app || !arg) return 0;
    auto* msg = static_cast<CTzNetMsg*>(arg);
    return operation(*app, msg->m_List1) ? 1 : 0;
}

}  // namespace

TZ_PLUGIN_EXPORT int GetEnvironment(void* arg) {
    return Reply(arg, [](CTzApp& app, std::vector<std::string>& items) {
        items = tz::remote::ReadEnvironment(app);
        return true;
    });
}

TZ_PLUGIN_EXPORT int GetSystemEnvironment(void* arg) {
    return Reply(arg, [](CTzApp& app, std::vector<std::string>& items) {
        items = tz::remote::SystemEnvironment(app);
        return true;
    });
}

TZ_PLUGIN_EXPORT int GetSystemFiles(void* arg) {
    return Reply(arg, [](CTzApp& app, std::vector<std::string>& items) {
        items = tz::remote::SystemFiles(app);
        return true;
    });
}

TZ_PLUGIN_EXPORT int ModifyEnvironment(void* arg) {
    return Reply(arg, [](CTzApp& app, std::vector<std::string>& items) {
        tz::remote::ApplyEnvironment(app, items);
        items.clear();
        return true;
    });
}

TZ_PLUGIN_EXPORT int DisplayTzBStatus(void* arg) {
    return Reply(arg, [](CTzApp& app, std::vector<std::string>& items) {
        items = tz::remote::StatusLines(app);
        return true;
    });
}

TZ_PLUGIN_EXPORT int BuildTzBTables(void* arg) {
    return Reply(arg, [](CTzApp& app, std::vector<std::string>& items) {
        bool started = false;
        items = tz::remote::BuildTables(app, started);
        return started;
    });
}
