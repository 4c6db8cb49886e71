// The desktop's sound device through pcaudiolib, the audio layer that
// espeak-ng itself plays through: PulseAudio when a server answers, else the
// ALSA default device.
#include <pcaudiolib/audio.h>

#include "tz/core/TzSpeech.h"

namespace {

class DeviceOutput : public TzSoundOutput {
public:
    ~DeviceOutput() override {
        if (m_open) Close(false);
        if (m_device) audio_object_destroy(m_device);
    }

    uint32_t Open(int rate) override {
        if (m_open) Close(false);
        if (rate <= 0) return TZSPEECH_INVALID_ARG;
        if (!m_device) m_device = create_audio_device_object(nullptr, "WinVLO", "Spoken messages");
        if (!m_device) return TZSPEECH_NO_SOUND_DEVICE;
        if (audio_object_open(m_device, AUDIO_OBJECT_FORMAT_S16LE, static_cast<uint32_t>(rate), 1) != 0)
            return TZSPEECH_NO_SOUND_DEVICE;
        m_open = true;
        return TZSPEECH_OK;
    }

    bool Write(const int16_t* samples, size_t count) override {
        return m_open && audio_object_write(m_device, samples, count * sizeof(int16_t)) == 0;
    }

    void Close(bool drain) override {
        if (!m_open) return;
        if (drain) audio_object_drain(m_device);
        else audio_object_flush(m_device);
        audio_object_close(m_device);
        m_open = false;
    }

private:
    audio_object* m_device = nullptr;
    bool m_open = false;
};

}  // namespace

std::unique_ptr<TzSoundOutput> TzCreateDeviceOutput() { return std::make_unique<DeviceOutput>(); }
