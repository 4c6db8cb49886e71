#include "tz/kb/TzItemDlg.h"

#include <atomic>

#include "tz/kb/TzApp.h"
#include "tz/platform/MessageBox.h"

namespace {
std::atomic<TzItemDlgFactory> g_factory{nullptr};
}  // namespace

int CTzHeadlessItemDlg::DoModal() {
    TzLog("CAS101 No display for the Knowledge Item dialog: cancelled.", 3);
    return IDCANCEL;
}

TzItemDlgFactory TzSetItemDlgFactory(TzItemDlgFactory factory) { return g_factory.exchange(factory); }

std::unique_ptr<CTzItemDlg> TzCreateItemDlg(CTzSDoc* doc) {
    if (TzItemDlgFactory factory = g_factory.load()) {
        if (std::unique_ptr<CTzItemDlg> dlg = factory(doc)) return dlg;
    }
    return std::make_unique<CTzHeadlessItemDlg>();
}
