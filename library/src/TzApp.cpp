#include "tz/kb/TzApp.h"

#include <atomic>

namespace {

std::atomic<CTzApp*> g_lastApp{nullptr};

}  // namespace

CTzApp::CTzApp() { g_lastApp.store(this, std::memory_order_release); }

CTzApp::~CTzApp() {
    CTzApp* self = this;
    g_lastApp.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

CTzApp* TzGetApp() {
    CWinApp* app = AfxGetApp();
    CTzApp* last = g_lastApp.load(std::memory_order_acquire);
    if (last && last == app) return last;
    return dynamic_cast<CTzApp*>(app);
}

void TzLog(const std::string& text, int level) {
    CTzApp* app = TzGetApp();
    if (app && !app->DropsLogLine(level)) app->LogMsg(text, level);
}

bool TzLogs(int level) {
    CTzApp* app = TzGetApp();
    return app && !app->DropsLogLine(level);
}

bool TzIsOpt(uint32_t bits) {
    CTzApp* app = TzGetApp();
    return app && app->IsOpt(bits);
}

bool TzIsSupOpt(uint32_t bits) {
    CTzApp* app = TzGetApp();
    return app && app->IsSupOpt(bits);
}
