#include "TzSpeechLibs.h"

#include <dlfcn.h>

#include <type_traits>

namespace {

// Loads the library and fills `calls` from its functions; false when one is
// missing.
template <class Calls, class Fill>
bool Load(const char* soname, Calls& calls, Fill fill) {
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    bool whole = true;
    auto take = [library, &whole](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(library, name));
        whole = whole && slot != nullptr;
    };
    fill(calls, take);
    return whole;
}

}  // namespace

const TzEspeakCalls* TzEspeakLibrary() {
    static TzEspeakCalls calls{};
    static const bool loaded = Load("libespeak-ng.so.1", calls, [](TzEspeakCalls& c, auto take) {
        take(c.initialize, "espeak_Initialize");
        take(c.setVoiceByName, "espeak_SetVoiceByName");
        take(c.setSynthCallback, "espeak_SetSynthCallback");
        take(c.synth, "espeak_Synth");
    });
    return loaded ? &calls : nullptr;
}

const TzPcAudioCalls* TzPcAudioLibrary() {
    static TzPcAudioCalls calls{};
    static const bool loaded = Load("libpcaudio.so.0", calls, [](TzPcAudioCalls& c, auto take) {
        take(c.createDevice, "create_audio_device_object");
        take(c.open, "audio_object_open");
        take(c.write, "audio_object_write");
        take(c.drain, "audio_object_drain");
        take(c.flush, "audio_object_flush");
        take(c.close, "audio_object_close");
        take(c.destroy, "audio_object_destroy");
    });
    return loaded ? &calls : nullptr;
}
