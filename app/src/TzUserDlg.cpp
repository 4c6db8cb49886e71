#include "tz/core/TzUserDlg.h"

#include <atomic>

#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"

namespace {
std::atomic<TzUserDlgFactory> g_factory{nullptr};
}  // namespace

int CTzHeadlessUserDlg::DoModal() {
    TzLog("KES119 No display for the logon dialog: cancelled.", 3);
    return IDCANCEL;
}

TzUserDlgFactory TzSetUserDlgFactory(TzUserDlgFactory factory) { return g_factory.exchange(factory); }

std::unique_ptr<CTzUserDlg> TzCreateUserDlg() {
    if (TzUserDlgFactory factory = g_factory.load()) {
        if (std::unique_ptr<CTzUserDlg> dlg = factory()) return dlg;
    }
    return std::make_unique<CTzHeadlessUserDlg>();
}
