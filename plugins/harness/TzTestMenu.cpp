#include "TzTestMenu.h"

#include <QApplication>
#include <QMenu>

#include <memory>

#include "tz/core/TzMFrame.h"
#include "tz/gui/CmdTarget.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"

TZ_IMPLEMENT_DYNCREATE(CTzTestMenu, CObject)

namespace {

// Menu 238 of the plug-in.
const char* const kMenu238 = R"(
[Test]
33043 Call TzBDLL 01
33047 Call TzBDLL 02
33044 Call TzBDLL 10
33045 Call TzBDLL 20
-
33020 Switch to Ref Summary
-
32865 Test ICON
-
33069 Run DBM
-
33079 Run &Phone support
-
33080 Run &Listen function
33081 &Microphone Setup Wizard
33082 &Build WAV file
33084 Run &Edit WAV File
-
32776 Tz&Path
[Phone]
33079 Run &Phone support
[Voice Lab]
33080 Run &Listen function
33081 &Microphone Setup Wizard
33082 &Build WAV file
33084 Run &Edit WAV File
33088 Run View Phone Log
[Test DLL ]
33043 Call TzBDLL 01
33047 Call TzBDLL 02
33044 Call TzBDLL 10
33045 Call TzBDLL 20
-
33069 Run DBM
[Functions]
32776 Tz&Path
)";

QMenu* BuildMenu(const TzPopupData& popup) {
    auto* menu = new QMenu;
    menu->setTitle(TzToQString(popup.name));
    for (const TzMenuItem& item : popup.items) {
        if (item.id == 0) menu->addSeparator();
        else TzAddPopupCommand(menu, item.id, item.text);
    }
    return menu;
}

}  // namespace

const std::vector<TzPopupData>& CTzTestMenu::Popups(unsigned menuId) {
    static const std::vector<TzPopupData> own = TzParseMenuResource(kMenu238);
    if (menuId == kTzTestMenuId) return own;
    return TzMenuResource(menuId);
}

unsigned CTzTestMenu::TrackReturn(const std::vector<TzPopupData>& popups, int index) {
    if (!QApplication::instance() || index < 0 || index >= static_cast<int>(popups.size())) return 0;
    std::unique_ptr<QMenu> menu(BuildMenu(popups[index]));
    QAction* chosen = menu->exec(QPoint(10, 10));
    return chosen ? chosen->data().toUInt() : 0;
}

void CTzTestMenu::Track(unsigned menuId, int index) {
    const unsigned id = TrackReturn(Popups(menuId), index);
    if (id == 0) return;
    CTzApp* app = TzGetApp();
    if (auto* frame = dynamic_cast<CCmdTarget*>(app ? app->GetMainFrame() : nullptr)) frame->RunCommand(id);
}
