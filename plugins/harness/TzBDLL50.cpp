// The test plug-in: developer test menus and messages, the path test, the
// network operations test, the user cancel of the node server and the node
// scan. Each export ignores its argument and answers its ordinal.
#include <string>

#include "TzNetOpr.h"
#include "TzScanNode.h"
#include "TzTestMenu.h"
#include "TzTestView.h"
#include "TzUserCancel.h"
#include "tz/kb/TzString.h"
#include "tz/platform/MessageBox.h"
#include "tz/platform/PluginExport.h"

namespace {
// The popups of the menu exports.
struct MenuExport {
    unsigned menu;
    int popup;
};
int TrackMenu(MenuExport m, int ordinal) {
    CTzTestMenu().Track(m.menu, m.popup);
    return ordinal;
}
}  // namespace

TZ_PLUGIN_EXPORT int TzPluginAttach(void*) { return 1; }

TZ_PLUGIN_EXPORT int TzPluginDetach(void*) {
    const bool scans = CTzScanNodeTask::EndAll(10000);
    return CTzNetOprTask::EndAll(10000) && scans ? 1 : 0;
}

TZ_PLUGIN_EXPORT int RunTest(void*) { return TrackMenu({kTzTestMenuId, 0}, 10); }

TZ_PLUGIN_EXPORT int RunTest2(void*) {
    TzMessageBox("TzBDLL50::RunTest was run - test 10", MB_OK | MB_ICONINFORMATION);
    return 11;
}

TZ_PLUGIN_EXPORT int RunTestPhone(void*) { return TrackMenu({kTzProgramTestMenuId, 1}, 12); }

// The voice menu "IDR_TzB_TEST" is not among the resources: nothing shows.
TZ_PLUGIN_EXPORT int RunVoiceLab(void*) {
    static const std::vector<TzPopupData> none;
    CTzTestMenu().TrackReturn(none, 2);
    return 13;
}

TZ_PLUGIN_EXPORT int RunTestDLL(void*) { return TrackMenu({kTzProgramTestMenuId, 3}, 14); }

TZ_PLUGIN_EXPORT int RunTestOther(void*) { return TrackMenu({kTzProgramTestMenuId, 4}, 15); }

TZ_PLUGIN_EXPORT int RunStrTest(void*) {
    CTzStr text;
    text.DisplayStrSizes();
    TzMessageBox("DDS101 nDataLen = " + std::to_string(text.size()) + ", nBufLen = " + std::to_string(text.capacity()),
                 MB_OK | MB_ICONINFORMATION);
    return 16;
}

TZ_PLUGIN_EXPORT int RunTestFunc(void*) { return TrackMenu({kTzProgramTestMenuId, 6}, 17); }

TZ_PLUGIN_EXPORT int RunTzPath(void*) {
    CTzTestView view;
    view.OnTzPath();
    return 18;
}

TZ_PLUGIN_EXPORT int RunNetOpr(void*) { return CTzNetOprTask::Start() ? 19 : -19; }

TZ_PLUGIN_EXPORT int CancelUser(void*) { return TzCancelUser(); }

TZ_PLUGIN_EXPORT int ScanNode(void*) { return CTzScanNodeTask::Start(TzTakeActiveBuffer()) ? 21 : -2; }
