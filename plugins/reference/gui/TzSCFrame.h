// The child frame of the keyword-tree template: one row of two panes side by
// side in a splitter, the keyword tree on the left and its link list on the
// right. It opens low in the MDI client, (0, 200) with 640 by 136 pixels,
// without the document's title in its caption, and moves back inside the
// MDI client on the fit message, as the system's other child frames do.
#pragma once

#include "tz/gui/Frame.h"

class QSplitter;

class CTzSCFrame : public CMDIChildWnd {
    TZ_DECLARE_DYNCREATE(CTzSCFrame)
    TZ_DECLARE_MESSAGE_MAP()

public:
    static constexpr int kLeft = 0, kTop = 200, kWidth = 640, kHeight = 136;
    static constexpr int kPaneSize = 200;

    // The splitter and the view of pane (0, column); null before creation.
    QSplitter* GetSplitter() const { return m_splitter; }
    CView* GetPane(int column) const;

    intptr_t OnFitChildFrame(TzWParam wParam, TzLParam lParam);

protected:
    bool PreCreateWindow(CREATESTRUCT& cs) override;
    // The tree (the template's view) and the link list in the splitter; a
    // view that cannot be made fails the frame.
    bool OnCreateClient(const CCreateContext& context) override;

private:
    QSplitter* m_splitter = nullptr;
};
