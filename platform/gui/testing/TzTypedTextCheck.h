// Checks that every view class the program has (its own and those of the
// plug-ins loaded) is a place of typed text (tz/gui/TypedText.h) or is
// named here as a view that takes no typed text: a view added later that
// lets the user type, without a place on the list, fails the tests that
// run this check.
#pragma once

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tz/gui/Frame.h"
#include "tz/gui/TypedText.h"
#include "tz/gui/View.h"
#include "tz/platform/ClassList.h"

// The views that take no typed text, each for the reason given.
inline const std::set<std::string>& TzViewsWithoutTypedText() {
    static const std::set<std::string> views = {
        "CView",          // the framework's plain view
        "CRichEditView",  // the framework's rich-edit base (its editors are places)
        "CScrollViewEx",  // a drawn text screen
        "CTzSView",       // the drawn text view: links chosen, nothing typed
        "CTzNView",       // the node view (a drawn text view)
        "CTzNDrv",        // the node view of a remote system
        "CTzRAOLogView",  // the remote sessions' logs, read-only
        "CTzChatView",    // the discussion's transcript, read-only
        "CECView",        // the topic-file editor's base; no template opens it alone
        "CTzEdit",        // the notes editor's base; the bound editor (CTzDEdit) is the place
        "CTzRAOSV",       // the remote server's session log, read-only
        "CTzRAOCV",       // the remote client's session log, read-only
        "CTzView",        // the reference plug-in's drawn view
        "CTzRefView",     // the reference summary (drawn)
        "CTzLView",       // the reference link list (drawn)
        "CTzRefLst",      // the reference rows (drawn)
        "CTzTView",       // the reference keyword tree: items chosen, not edited
        "CTzTreeView",    // the knowledge tree: items chosen, not edited
        "CTzBView",       // the browse view (a node view)
        "CTzLabV",        // the lab's report (a drawn text view)
        "CTzDev",         // the developer's report (a drawn text view)
        "CTzECTView",     // the mail folders' tree
        "CTzECDView",     // the selected mail's text, shown: nothing typed there is stored
    };
    return views;
}

// The view classes registered now that can be made and are neither a place
// of typed text nor named above (nor among the test's own views).
inline std::vector<std::string> TzViewsWithoutATypedTextPlace(const std::set<std::string>& testViews = {}) {
    std::vector<std::string> missing;
    const CRuntimeClass* view = TZ_RUNTIME_CLASS(CView);
    for (const CRuntimeClass* cls : TzRegisteredClasses()) {
        if (!cls->IsDerivedFrom(view) || TzViewsWithoutTypedText().count(cls->m_lpszClassName) ||
            testViews.count(cls->m_lpszClassName))
            continue;
        std::unique_ptr<CObject> made(cls->CreateObject());
        if (made && !dynamic_cast<TzTypedTextView*>(made.get())) missing.push_back(cls->m_lpszClassName);
    }
    return missing;
}

// The titles of the child windows in the area that hold a control the user
// can type into and have no place of typed text.
inline std::vector<std::string> TzEditableWindowsWithoutAPlace(QMdiArea* area) {
    std::vector<std::string> missing;
    if (!area) return missing;
    for (QMdiSubWindow* sub : area->subWindowList()) {
        bool editable = false;
        for (QWidget* w : sub->findChildren<QWidget*>()) {
            if (auto* line = qobject_cast<QLineEdit*>(w)) editable |= !line->isReadOnly();
            if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) editable |= !plain->isReadOnly();
            if (auto* rich = qobject_cast<QTextEdit*>(w)) editable |= !rich->isReadOnly();
        }
        bool placed = false;
        for (TzTypedTextView* place : TzTypedTextPlaces())
            if (CFrameWnd* f = place->TypedTextFrame(); f && f->GetWidget() == sub) placed = true;
        if (editable && !placed) missing.push_back(sub->windowTitle().toStdString());
    }
    return missing;
}
