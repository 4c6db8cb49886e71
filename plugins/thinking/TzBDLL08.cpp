// TzBDLL08: the thinking plug-in behind the node view's thinking,
// node-reference, show-node, focus, spell-check and dictionary commands.
//
// Eight exports, each called with two arguments (the caller's message or
// null, and the calling object). Each checks its caller by the class-name
// text of the object: a view whose text is "TzSView" (without regard to
// case), a topic document whose text is "TzSDoc". A missing or wrong caller
// gets the export's negative number, without a message or a log line; a task
// thread that cannot be made gives -2.
//
//   CheckSpelling (11)   the spell-check task of the view, or its next word
//                        (TzSpellCheck.h)
//   ShowFocusDlg (12)    the modal focus dialog; its result (TzFocusDlg.h)
//   ShowNode (14), ShowWords (15), ShowModel (17), ShowNodeRef (13)
//                        the viewer tasks of TzViewerDialogs.h; ShowWords
//                        takes any caller
//   StartThinking (16)   the think task for a phrase (TzThinkTask.h)
//   ThinkAboutNode (18)  the think task for the view's node
//
// The calling view is remembered through a weak handle on its window: once
// the view closes the handle is empty. The think task sees only the
// snapshot taken here on the caller's thread; the viewer tasks reach the
// view through their own weak handle. Before the plug-in goes, every task
// it started is stopped.
#include <strings.h>

#include "TzDialogTask.h"
#include "TzFocusDlg.h"
#include "TzSpellCheck.h"
#include "TzThinkTask.h"
#include "TzViewerDialogs.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PluginExport.h"
#include "tz/ui/nodeview/TzNDoc.h"
#include "tz/ui/textview/TzSView.h"

namespace {

// The view for thinking and the model.
TzViewHandle g_thinkView;

CObject* AsObject(void* caller) { return static_cast<CObject*>(caller); }

CTzSView* CallingView(void* caller) {
    auto* view = caller ? dynamic_cast<CTzSView*>(AsObject(caller)) : nullptr;
    return view && strcasecmp(view->m_strClassName.c_str(), "TzSView") == 0 ? view : nullptr;
}

CTzSDoc* CallingDocument(void* caller) {
    auto* doc = caller ? dynamic_cast<CTzSDoc*>(AsObject(caller)) : nullptr;
    return doc && doc->GetObjectName() == "TzSDoc" ? doc : nullptr;
}

// What the think dialog needs of the view, taken now.
TzThinkCaller Snapshot(CTzSView* view) {
    TzThinkCaller caller;
    if (!view) return caller;
    caller.hasView = true;
    if (CTzSDoc* doc = view->GetSDoc()) {
        caller.fileName = doc->GetFileName();
        if (const std::string* node = doc->GetNodeName()) caller.nodeName = *node;
    }
    caller.findText = view->Screen().SelWord();
    if (CTzNDoc* ndoc = view->GetNDoc()) {
        CTzNetMsg request;
        ndoc->RequestGroupList(&request);
        caller.groups = request.m_List1;
    }
    return caller;
}

int StartThink(void* caller, bool nodeMode, int number) {
    CTzSView* view = CallingView(caller);
    if (!view) return -number;
    g_thinkView.Set(view);
    return TzStartThinkTask(Snapshot(g_thinkView.Get()), nodeMode) ? number : -2;
}

// The viewer tasks started for a view: the message's type word becomes 0.
int StartForView(void* arg, void* caller, int number, int (*start)(CTzSView&)) {
    CTzSView* view = CallingView(caller);
    if (!view) return -number;
    const int result = start(*view);
    if (result > 0 && arg) static_cast<CTzNetMsg*>(arg)->m_nType = 0;
    return result;
}

}  // namespace

TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    g_thinkView.Clear();
    return 1;
}

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    // The think tasks first: the viewer tasks' end also runs what the ended
    // tasks left for the user-interface thread.
    const bool think = TzEndThinkTasks(10000);
    return TzEndDialogTasks(10000) && think ? 1 : 0;
}

TZ_PLUGIN_EXPORT int CheckSpelling(void* arg, void* caller) {
    return StartForView(arg, caller, 11, TzCheckSpelling);
}

TZ_PLUGIN_EXPORT int ShowFocusDlg(void* arg, void* caller) {
    CTzSDoc* doc = CallingDocument(caller);
    if (!doc) return -12;
    CTzNetMsg local;
    return TzRunFocusDlg(*doc, arg ? *static_cast<CTzNetMsg*>(arg) : local);
}

TZ_PLUGIN_EXPORT int ShowNodeRef(void* arg, void* caller) {
    return StartForView(arg, caller, 13, TzShowNodeRef);
}

TZ_PLUGIN_EXPORT int ShowNode(void* arg, void* caller) {
    return StartForView(arg, caller, 14, TzShowNode);
}

// No caller check: the spell-check dialog calls it with a temporary message.
TZ_PLUGIN_EXPORT int ShowWords(void* arg, void*) {
    const int result = TzShowWords();
    if (result > 0 && arg) static_cast<CTzNetMsg*>(arg)->m_nType = 0;
    return result;
}

TZ_PLUGIN_EXPORT int StartThinking(void*, void* caller) { return StartThink(caller, false, 16); }

TZ_PLUGIN_EXPORT int ShowModel(void*, void* caller) {
    CTzSView* view = CallingView(caller);
    if (!view) return -17;
    g_thinkView.Set(view);
    return TzShowModel(*view);
}

TZ_PLUGIN_EXPORT int ThinkAboutNode(void*, void* caller) { return StartThink(caller, true, 18); }

#ifdef TZ_PLUGIN_TEST_DOORS
// For the tests of this plug-in: the next task start cannot make its thread.
TZ_PLUGIN_EXPORT int ThinkFailNextStart(void*) {
    TzFailNextThinkStart();
    return 1;
}
#endif
