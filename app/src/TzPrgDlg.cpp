#include "tz/core/TzPrgDlg.h"

#include <atomic>

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"

TZ_IMPLEMENT_DYNCREATE(CTzPrgDlg, CObject)
TZ_IMPLEMENT_COMPONENT(CTzPrgDlg)

namespace {
std::atomic<CTzPrgDlg::WindowFactory> g_windowFactory{nullptr};

std::unique_ptr<TzProgressWindow> MakeWindow() {
    if (CTzPrgDlg::WindowFactory factory = g_windowFactory.load()) {
        if (auto window = factory()) return window;
    }
    return std::make_unique<TzHeadlessProgressWindow>();
}
}  // namespace

CTzPrgDlg::WindowFactory CTzPrgDlg::SetWindowFactory(WindowFactory factory) { return g_windowFactory.exchange(factory); }

CTzPrgDlg::CTzPrgDlg() {
    TzLog("CBS101 Start ProgressDlg Construct.", 16);
    m_text.clear();
    m_window = MakeWindow();
    DoDataExchange();
}

CTzPrgDlg::~CTzPrgDlg() = default;

void CTzPrgDlg::SetProgressText(const std::string& text) {
    m_text = text;
    DoDataExchange();
}

void CTzPrgDlg::DoDataExchange() {
    TzLog("CBS102 Start ProgressDlg Do Data Exchange.", 16);
    m_window->ShowLine(m_text);
}
