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
//   StartThinking (16)   the think task for a phrase (TzThinkTask.h)
//   ThinkAboutNode (18)  the think task for the view's node
//   CheckSpelling (11), ShowFocusDlg (12), ShowNodeRef (13), ShowNode (14),
//   ShowWords (15), ShowModel (17)
//                        their dialogs are not part of this plug-in yet:
//                        after the caller check they refuse with their
//                        negative number and start nothing
//
// The calling view is remembered through a weak handle on its window: once
// the view closes the handle is empty, and the tasks only ever see the
// snapshot taken here on the caller's thread.
#include <strings.h>

#include <QPointer>
#include <QWidget>

#include "TzThinkTask.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/kb/TzSDoc.h"
#include "tz/platform/PluginExport.h"
#include "tz/ui/TzNDoc.h"
#include "tz/ui/TzSView.h"

namespace {

// A view remembered without holding it: empty once its window is gone.
// User-interface thread only.
class TzViewHandle {
public:
    void Set(CTzSView* view) {
        m_view = view;
        m_widget = view ? view->GetWidget() : nullptr;
    }
    void Clear() { Set(nullptr); }
    CTzSView* Get() const { return m_widget ? m_view : nullptr; }

private:
    CTzSView* m_view = nullptr;
    QPointer<QWidget> m_widget;
};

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

// The exports whose dialogs this plug-in does not have yet.
int NotAvailable(void* caller, int number) {
    if (!CallingView(caller)) return -number;
    return -number;
}

}  // namespace

TZ_PLUGIN_EXPORT int TzPluginAttach(void*) {
    g_thinkView.Clear();
    return 1;
}

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) { return TzEndThinkTasks(10000) ? 1 : 0; }

TZ_PLUGIN_EXPORT int CheckSpelling(void*, void* caller) { return NotAvailable(caller, 11); }

TZ_PLUGIN_EXPORT int ShowFocusDlg(void*, void* caller) {
    if (!CallingDocument(caller)) return -12;
    return -12;
}

TZ_PLUGIN_EXPORT int ShowNodeRef(void*, void* caller) { return NotAvailable(caller, 13); }

TZ_PLUGIN_EXPORT int ShowNode(void*, void* caller) { return NotAvailable(caller, 14); }

// No caller check: the spell-check dialog calls it with a temporary message.
TZ_PLUGIN_EXPORT int ShowWords(void*, void*) { return -15; }

TZ_PLUGIN_EXPORT int StartThinking(void*, void* caller) { return StartThink(caller, false, 16); }

TZ_PLUGIN_EXPORT int ShowModel(void*, void* caller) { return NotAvailable(caller, 17); }

TZ_PLUGIN_EXPORT int ThinkAboutNode(void*, void* caller) { return StartThink(caller, true, 18); }

// For the tests of this plug-in: the next task start cannot make its thread.
TZ_PLUGIN_EXPORT int ThinkFailNextStart(void*) {
    TzFailNextThinkStart();
    return 1;
}
