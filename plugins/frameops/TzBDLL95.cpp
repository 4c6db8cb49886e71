// TzBDLL95: calls the main frame's operations from a plug-in, through the
// frame that the application object hands out.
//
// FrameOp (a CTzNetMsg): the message's text names the operation, its first
// list holds the text arguments. On return the type word holds the result
// (1/0 for true/false and for "found"/"none"), the second list the texts the
// operation gives back (class names, the pending name, rewritten texts).
// Returns 1 when the operation was called, -1 without a frame or for an
// unknown name.
#include <functional>
#include <map>
#include <string>

#include "tz/core/TzMFrame.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/platform/PluginExport.h"

namespace {
std::string ClassName(const CRuntimeClass* cls) { return cls ? cls->m_lpszClassName : ""; }

std::string Arg(const CTzNetMsg& msg, size_t i) { return i < msg.m_List1.size() ? msg.m_List1[i] : std::string{}; }

using Op = std::function<int(CTzMFrame&, CTzNetMsg&)>;

const std::map<std::string, Op>& Operations() {
    static const std::map<std::string, Op> ops = {
        {"GetNodeViewClass",
         [](CTzMFrame& f, CTzNetMsg& m) { m.m_List2 = {ClassName(f.GetNodeViewClass())}; return 1; }},
        {"GetChildFrameClass",
         [](CTzMFrame& f, CTzNetMsg& m) { m.m_List2 = {ClassName(f.GetChildFrameClass())}; return 1; }},
        {"GetNodeDocClass",
         [](CTzMFrame& f, CTzNetMsg& m) { m.m_List2 = {ClassName(f.GetNodeDocClass())}; return 1; }},
        {"OpenRSOView",
         [](CTzMFrame& f, CTzNetMsg& m) { return int(f.OpenRSOView(Arg(m, 0), Arg(m, 1), Arg(m, 2), Arg(m, 3))); }},
        {"TakePendingOpenName",
         [](CTzMFrame& f, CTzNetMsg& m) {
             std::string name;
             f.TakePendingOpenName(name);
             m.m_List2 = {name};
             return 1;
         }},
        {"RunFunction",
         [](CTzMFrame& f, CTzNetMsg& m) {
             std::string question = Arg(m, 0), command = Arg(m, 1);
             const int done = f.RunFunction(question, command);
             m.m_List2 = {question, command};
             return done;
         }},
        {"RunTextEditor", [](CTzMFrame& f, CTzNetMsg& m) { return int(f.RunTextEditor(Arg(m, 0), Arg(m, 1))); }},
        {"RunWebBrowser", [](CTzMFrame& f, CTzNetMsg& m) { return int(f.RunWebBrowser(Arg(m, 0))); }},
        {"OpenUrl", [](CTzMFrame& f, CTzNetMsg& m) { return int(f.OpenUrl(Arg(m, 0))); }},
        {"OpenRefFieldEditor", [](CTzMFrame& f, CTzNetMsg&) { return f.OpenRefFieldEditor(); }},
        {"FindFirstNodeDoc", [](CTzMFrame& f, CTzNetMsg&) { return int(f.FindFirstNodeDoc() != nullptr); }},
        {"GetActiveNodeDoc", [](CTzMFrame& f, CTzNetMsg&) { return int(f.GetActiveNodeDoc() != nullptr); }},
        {"GetActiveSDoc", [](CTzMFrame& f, CTzNetMsg&) { return int(f.GetActiveSDoc() != nullptr); }},
        {"FindFirstRAOSD", [](CTzMFrame& f, CTzNetMsg&) { return int(f.FindFirstRAOSD() != nullptr); }},
        {"FindFirstRAOCD", [](CTzMFrame& f, CTzNetMsg&) { return int(f.FindFirstRAOCD() != nullptr); }},
        {"ShowRefView", [](CTzMFrame& f, CTzNetMsg&) { return f.ShowRefView(1, 2); }},
        {"OnFindReplace", [](CTzMFrame& f, CTzNetMsg&) { return f.OnFindReplace(1, 2); }},
        {"BrowseNodes",
         [](CTzMFrame& f, CTzNetMsg&) {
             f.BrowseNodes();
             return 1;
         }},
        {"CloseAllDocuments",
         [](CTzMFrame& f, CTzNetMsg&) {
             f.CloseAllDocuments();
             return 1;
         }},
        {"CountDocTemplates",
         [](CTzMFrame& f, CTzNetMsg&) {
             f.CountDocTemplates(nullptr);
             return 1;
         }},
    };
    return ops;
}
}  // namespace

TZ_PLUGIN_EXPORT int FrameOp(void* arg) {
    auto* msg = static_cast<CTzNetMsg*>(arg);
    CTzApp* app = TzGetApp();
    CTzMFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (!msg || !frame) return -1;
    auto op = Operations().find(msg->m_strText);
    if (op == Operations().end()) return -1;
    msg->m_List2.clear();
    msg->m_nType = static_cast<uint32_t>(op->second(*frame, *msg));
    return 1;
}
