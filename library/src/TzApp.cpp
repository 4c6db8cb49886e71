#include "tz/kb/TzApp.h"

#include <atomic>
#include <utility>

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

namespace {
thread_local TzDetailLinesTo* t_detailLines = nullptr;
thread_local bool t_inDetailSink = false;
}  // namespace

TzDetailLinesTo::TzDetailLinesTo(Sink sink, int first)
    : m_sink(std::move(sink)), m_first(first), m_outer(t_detailLines) {
    t_detailLines = this;
}

TzDetailLinesTo::~TzDetailLinesTo() { t_detailLines = m_outer; }

bool TzDetailLinesTo::Route(const std::string& text, int level) {
    TzDetailLinesTo* scope = t_detailLines;
    if (!scope || !scope->m_sink || t_inDetailSink || level < scope->m_first || level > kLast) return false;
    t_inDetailSink = true;
    try {
        scope->m_sink(text, level);
    } catch (...) {
        t_inDetailSink = false;
        throw;
    }
    t_inDetailSink = false;
    return true;
}

void TzLog(const std::string& text, int level) {
    if (TzDetailLinesTo::Route(text, level)) return;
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
