#include "tz/platform/MessageBox.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<TzMessageBoxHandler*> g_handler{nullptr};
}

int TzDefaultButton(unsigned style) {
    bool second = (style & MB_DEFBUTTON2) != 0;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return second ? IDCANCEL : IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL: return second ? IDNO : IDYES;
    default: return IDOK;
    }
}

int TzMessageBox(const std::string& text, unsigned style, const std::string& caption) {
    if (TzMessageBoxHandler* h = g_handler.load()) return h->Show(text, caption, style);
    int answer = TzDefaultButton(style);
    std::fprintf(stderr, "[box%s%s] %s -> %d\n", caption.empty() ? "" : " ", caption.c_str(), text.c_str(), answer);
    return answer;
}

TzMessageBoxHandler* TzSetMessageBoxHandler(TzMessageBoxHandler* handler) { return g_handler.exchange(handler); }
