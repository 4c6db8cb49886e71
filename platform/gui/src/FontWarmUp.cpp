#include "tz/gui/FontWarmUp.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

namespace {
// The warm-up running now, for Wait().
std::mutex g_lock;
TzFontWarmUp* g_current = nullptr;

// The font library's initialisation, when the window system already loaded
// the library: it is not loaded for this.
void InitFontConfiguration() {
    void* library = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return;
    using Init = int (*)();
    if (auto init = reinterpret_cast<Init>(::dlsym(library, "FcInit"))) init();
    ::dlclose(library);
}
}  // namespace

TzFontWarmUp::TzFontWarmUp() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_current) return;  // one per process
    try {
        m_thread = std::thread(InitFontConfiguration);
    } catch (const std::system_error&) {
        return;  // no thread: the first window reads the configuration itself
    }
    g_current = this;
}

TzFontWarmUp::~TzFontWarmUp() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (m_thread.joinable()) m_thread.join();
    if (g_current == this) g_current = nullptr;
}

void TzFontWarmUp::Wait() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_current && g_current->m_thread.joinable()) g_current->m_thread.join();
}
