// TzBDLL19: the help plug-in.
//
// ShowView (10): shows a help node in the viewer (TzHelpViewer.h). The
// message's string list, when given, names the topic (item 0) and the node
// (item 1); what is not named stays as last used. The topics are read from
// the help folder below the program's folder (TzHelpData.h).
// ShowHelp (11): the help sheet with its contents and index
// (TzHelpSheet.cpp); always 11.
#include <mutex>

#include "TzHelpViewer.h"
#include "tz/gui/QtUiLoop.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PluginExport.h"

namespace {

// The topic and node last asked for; only ShowView's callers use them.
std::mutex g_namesMutex;
TzHelpRequest g_names;

}  // namespace

TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    std::lock_guard lock(g_namesMutex);
    g_names = {"TzBHelp.htx", "About"};
    return 1;
}

// The viewer ends, and its window's last work queued to the user-interface
// thread runs, before the library goes.
TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    const bool ended = TzEndHelpView(10000);
    TzFlushUiThread(5000);
    return ended ? 1 : 0;
}

TZ_PLUGIN_EXPORT int ShowView(void* arg) {
    auto* msg = static_cast<CTzNetMsg*>(arg);
    TzHelpRequest request;
    {
        std::lock_guard lock(g_namesMutex);
        if (msg && !msg->m_List1.empty()) g_names.topic = msg->m_List1[0];
        if (msg && msg->m_List1.size() > 1) g_names.node = msg->m_List1[1];
        request = g_names;
    }
    bool started = false;
    const int result = TzShowHelpView(request, &started);
    if (started && msg) msg->m_nType = 0;
    return result;
}

TZ_PLUGIN_EXPORT int ShowHelp(void*, void*) { return TzRunHelpSheet(); }
