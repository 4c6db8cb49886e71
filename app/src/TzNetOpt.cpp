// The network options word "Options"/"NetOpt": its default and its one
// read-modify-write, used by the network manager and wherever the program
// runs without one.
#include <mutex>

#include "tz/core/TzNet.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzOptions.h"

namespace {

constexpr const char* kSection = "Options";
constexpr const char* kKey = "NetOpt";

// Held around every change of the stored word, whoever makes it and from
// whatever thread, so that no change is built on a word another one is
// replacing.
std::mutex& NetOptLock() {
    static std::mutex lock;
    return lock;
}

// The word as stored, the default when the profile has none.
uint32_t StoredWord(CTzApp& app) {
    return static_cast<uint32_t>(app.GetProfileInt(kSection, kKey, static_cast<int>(TzNetOptDefault(app))));
}

}  // namespace

uint32_t TzNetOptDefault(CTzApp& app) {
    uint32_t word = NETOPT_CHAT | NETOPT_CHAT_SERVER | NETOPT_AUTOSTART;
    if (app.GetOpt() & TZOPT_WIZARD_LOCAL) word |= NETOPT_RSO_CLIENT;
    return word;
}

uint32_t TzLoadNetOpt(CTzApp& app) { return StoredWord(app) | NETOPT_RAO_SERVER; }

bool TzStoreNetOpt(CTzApp& app, uint32_t clear, uint32_t set, uint32_t& word, bool writeAlways) {
    std::lock_guard lock(NetOptLock());
    const uint32_t stored = StoredWord(app);
    const uint32_t changed = (stored & ~clear) | set;
    word = changed | NETOPT_RAO_SERVER;
    if (changed == stored && !writeAlways) return true;
    return app.WriteProfileInt(kSection, kKey, static_cast<int>(changed));
}

uint32_t TzGetNetOpt(CTzApp* app, bool reload) {
    if (!app) return 0;
    if (CTzNet* net = app->GetNet()) return net->GetNetOpt(reload);
    return TzLoadNetOpt(*app);
}

bool TzSetNetOpt(CTzApp* app, uint32_t clear, uint32_t set) {
    if (!app) return false;
    if (CTzNet* net = app->GetNet()) return net->SetNetOpt(clear, set);
    uint32_t word = 0;
    return TzStoreNetOpt(*app, clear, set, word);
}
