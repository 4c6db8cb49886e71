// Views: a window showing a document, told of its changes. A view routes
// commands to itself, then to its document.
#pragma once

#include "tz/gui/Wnd.h"

class CDocument;
class CFrameWnd;

class CView : public CWnd {
    TZ_DECLARE_DYNAMIC(CView)

public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const { return m_pFrame; }

    // Called once after the frame is made; by default an update without hint.
    virtual void OnInitialUpdate();
    // The document changed (sender: the view that changed it, or null). By
    // default the view repaints what it shows (Invalidate); a view that
    // overrides this calls the base's once it has taken the change in.
    virtual void OnUpdate(CView* sender, TzLParam hint, CObject* hintObject);
    // The MDI child frame of this view became active or inactive: the view
    // that goes is told first (activate false), then the one that comes
    // (activate true); either of the two may be null. Nothing by default.
    virtual void OnActivateView(bool activate, CView* activateView, CView* deactiveView);

    bool OnCmdMsg(unsigned id, TzCmdCall call, CCmdUI* ui) override;

    // Makes the view's widget inside the frame's widget, or inside parent
    // (a pane of the frame, such as a splitter) when one is given.
    bool Create(CFrameWnd* frame, CDocument* doc, unsigned id, QWidget* parent = nullptr);

protected:
    // The widget that shows the view; a plain widget by default.
    virtual QWidget* CreateViewWidget(QWidget* parent);
    void PostNcDestroy() override;

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;
    CFrameWnd* m_pFrame = nullptr;
};
