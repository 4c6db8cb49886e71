// The desktop's sound device through pcaudiolib, the audio layer that
// espeak-ng itself plays through: PulseAudio when a server answers, else the
// ALSA default device.
#include "TzSpeechLibs.h"
#include "tz/core/TzSpeech.h"

namespace {

class DeviceOutput : public TzSoundOutput {
public:
    ~DeviceOutput() override {
        if (m_open) Close(false);
        if (m_device) m_audio->destroy(m_device);
    }

    uint32_t Open(int rate) override {
        if (m_open) Close(false);
        if (rate <= 0) return TZSPEECH_INVALID_ARG;
        if (!m_audio) m_audio = TzPcAudioLibrary();
        if (!m_audio) return TZSPEECH_NO_SOUND_DEVICE;
        if (!m_device) m_device = m_audio->createDevice(nullptr, "WinVLO", "Spoken messages");
        if (!m_device) return TZSPEECH_NO_SOUND_DEVICE;
        if (m_audio->open(m_device, AUDIO_OBJECT_FORMAT_S16LE, static_cast<uint32_t>(rate), 1) != 0)
            return TZSPEECH_NO_SOUND_DEVICE;
        m_open = true;
        return TZSPEECH_OK;
    }

    bool Write(const int16_t* samples, size_t count) override {
        return m_open && m_audio->write(m_device, samples, count * sizeof(int16_t)) == 0;
    }

    void Close(bool drain) override {
        if (!m_open) return;
        if (drain) m_audio->drain(m_device);
        else m_audio->flush(m_device);
        m_audio->close(m_device);
        m_open = false;
    }

private:
    const TzPcAudioCalls* m_audio = nullptr;  // loaded by the first Open
    audio_object* m_device = nullptr;
    bool m_open = false;
};

}  // namespace

std::unique_ptr<TzSoundOutput> TzCreateDeviceOutput() { return std::make_unique<DeviceOutput>(); }
