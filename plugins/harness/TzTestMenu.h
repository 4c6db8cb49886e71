// The test menus of the plug-in: menu 238 is the plug-in's own, every other
// id comes from the program's menu resources (the plug-in's menus first,
// then the program's). A popup is shown at the top left of the screen; the
// chosen item goes to the main window as its command, or back to the caller.
#pragma once

#include <string>
#include <vector>

#include "tz/platform/Object.h"
#include "tz/ui/frame/TzPopupMenus.h"

// The plug-in's own menu.
inline constexpr unsigned kTzTestMenuId = 238;
// The program's test menu.
inline constexpr unsigned kTzProgramTestMenuId = 229;

class CTzTestMenu : public CObject {
    TZ_DECLARE_DYNCREATE(CTzTestMenu)

public:
    // The popups of a menu through the resource chain; empty when no
    // resource has that id.
    static const std::vector<TzPopupData>& Popups(unsigned menuId);

    // Shows popup `index` of the menu and sends the chosen item's command to
    // the main window. Nothing is shown when the menu or popup is missing or
    // there is no user interface.
    void Track(unsigned menuId, int index);
    // As Track, but the chosen command (0 when none) is returned, not sent.
    unsigned TrackReturn(const std::vector<TzPopupData>& popups, int index);
};
