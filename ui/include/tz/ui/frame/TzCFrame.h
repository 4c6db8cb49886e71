// The MDI child frame of the system's document windows: created in the
// top-left corner of the MDI client with the size of the main window's
// client area, and moved and shrunk into the visible MDI client area when it
// receives the fit message.
#pragma once

#include <optional>

#include "tz/gui/Frame.h"

class CTzApp;

// Asks an MDI child frame to fit itself into the MDI client area (wParam
// and lParam 0); posted by the main frame's layout and by the editors.
inline constexpr unsigned WM_TZ_FIT_CHILD_FRAME = 0x8002;

class CTzCFrame : public CMDIChildWnd {
    TZ_DECLARE_DYNCREATE(CTzCFrame)
    TZ_DECLARE_MESSAGE_MAP()

public:
    CTzCFrame();

    // Where a frame at win (screen coordinates) goes inside area (the MDI
    // client's visible area): the new rectangle relative to the
    // area's corner, or none when win lies wholly inside. Width and height
    // are measured from the frame's current left and top edges, so a frame
    // that stood left of or above the area may need a second fit.
    static std::optional<TzRect> FitIntoArea(const TzRect& win, const TzRect& area);

    intptr_t OnFitChildFrame(TzWParam wParam, TzLParam lParam);

protected:
    bool PreCreateWindow(CREATESTRUCT& cs) override;

private:
    CTzApp* m_pApp;
};
