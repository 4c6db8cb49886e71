// The speech synthesiser and the sound layer, loaded at their first use: a
// run that never speaks maps neither of them, nor the many audio libraries
// they bring, at its start. Each is loaded once and kept for the process's
// life; null when it is not installed or lacks a function.
#pragma once

#include <espeak-ng/speak_lib.h>
#include <pcaudiolib/audio.h>

struct TzEspeakCalls {
    decltype(&espeak_Initialize) initialize;
    decltype(&espeak_SetVoiceByName) setVoiceByName;
    decltype(&espeak_SetSynthCallback) setSynthCallback;
    decltype(&espeak_Synth) synth;
};
const TzEspeakCalls* TzEspeakLibrary();

struct TzPcAudioCalls {
    decltype(&create_audio_device_object) createDevice;
    decltype(&audio_object_open) open;
    decltype(&audio_object_write) write;
    decltype(&audio_object_drain) drain;
    decltype(&audio_object_flush) flush;
    decltype(&audio_object_close) close;
    decltype(&audio_object_destroy) destroy;
};
const TzPcAudioCalls* TzPcAudioLibrary();
