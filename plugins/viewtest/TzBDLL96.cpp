// TzBDLL96: the view test plug-in.
//
// RunTestView (argument not read): opens or brings forward the plug-in's
// view on the main frame's active node document. Returns 10, or -10 without
// a main window or an active node document. The template is built once, from
// the node document and child frame classes the main frame names and the
// plug-in's own view class, and stays with the program's document manager.
//
// The view shows the topic file's name and, like the plug-in views of the
// system, sets its flag in the node document (the developer-view flag) while
// it shows the document.
#include <QLabel>

#include <memory>

#include "tz/core/TzMFrame.h"
#include "tz/gui/DocTemplate.h"
#include "tz/gui/Frame.h"
#include "tz/gui/Text.h"
#include "tz/gui/View.h"
#include "tz/kb/TzApp.h"
#include "tz/platform/PluginExport.h"
#include "tz/ui/nodeview/TzNDoc.h"

namespace {
constexpr unsigned kTestViewTemplateId = 129;

class CTzTestView : public CView {
    TZ_DECLARE_DYNCREATE(CTzTestView)

public:
    void OnInitialUpdate() override {
        if (CTzNDoc* doc = NodeDoc()) doc->SetDevViewActive(true);
        CView::OnInitialUpdate();
    }
    void OnUpdate(CView*, TzLParam, CObject*) override {
        auto* label = qobject_cast<QLabel*>(GetWidget());
        CTzNDoc* doc = NodeDoc();
        if (label && doc) label->setText(TzToQString(doc->GetTopicFileName()));
    }

protected:
    // The view leaves its document right after its window goes.
    void OnDestroy() override {
        if (CTzNDoc* doc = NodeDoc()) doc->SetDevViewActive(false);
        CView::OnDestroy();
    }
    QWidget* CreateViewWidget(QWidget* parent) override {
        auto* label = new QLabel(parent);
        label->setObjectName(QStringLiteral("TzTestView"));
        return label;
    }

private:
    CTzNDoc* NodeDoc() const { return dynamic_cast<CTzNDoc*>(GetDocument()); }
};

TZ_IMPLEMENT_DYNCREATE(CTzTestView, CView)

CTzMFrame* MainFrame() {
    CTzApp* app = TzGetApp();
    return app ? app->GetMainFrame() : nullptr;
}

TzPluginTemplates g_templates;

// The plug-in's template, built once for each load from the main frame's
// classes.
CDocTemplate* TestViewTemplate(CTzMFrame& frame) {
    if (g_templates.IsEmpty())
        g_templates.Add(std::make_unique<CMultiDocTemplate>(kTestViewTemplateId, "\nTestView\n\n\n\n\n",
                                                            frame.GetNodeDocClass(), frame.GetChildFrameClass(),
                                                            TZ_RUNTIME_CLASS(CTzTestView)));
    return g_templates.Get().front();
}
}  // namespace

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    g_templates.RemoveAll();
    return 1;
}

TZ_PLUGIN_EXPORT int RunTestView(void*) {
    CTzMFrame* frame = MainFrame();
    CTzNDocLink* doc = frame ? frame->GetActiveNodeDoc() : nullptr;
    if (!doc) return -10;
    const CRuntimeClass* viewClass = TZ_RUNTIME_CLASS(CTzTestView);
    if (frame->ActivateViewOfClass(doc, viewClass)) return 10;
    return frame->OpenViewOfClass(TestViewTemplate(*frame), doc, viewClass) ? 10 : -10;
}
