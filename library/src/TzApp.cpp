#include "tz/kb/TzApp.h"

CTzApp* TzGetApp() { return dynamic_cast<CTzApp*>(AfxGetApp()); }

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
