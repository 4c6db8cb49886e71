// The speech layer under the voice component: a synthesiser (the espeak-ng
// library, set up once per process) and a sound output, driven by one worker
// thread that speaks queued texts in order.
//
// Synthesis is synchronous on the worker: each chunk of samples goes to the
// sound output as it comes, and a purge stops the text being spoken at its
// next chunk. Results are 32-bit codes; the voice component logs them by name
// (CTzVoice::ResultName).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

inline constexpr uint32_t TZSPEECH_OK = 0x00000000;                 // "NOERROR"
inline constexpr uint32_t TZSPEECH_FAILED = 0x80004005;             // "E_FAIL"
inline constexpr uint32_t TZSPEECH_INVALID_ARG = 0x80070057;        // "E_INVALIDARG"
inline constexpr uint32_t TZSPEECH_OUT_OF_MEMORY = 0x8007000E;      // "E_OUTOFMEMORY"
inline constexpr uint32_t TZSPEECH_NO_SYNTHESISER = 0x80040154;     // "REGDB_E_CLASSNOTREG"
inline constexpr uint32_t TZSPEECH_NO_SOUND_DEVICE = 0x80040203;    // "VTXTERR_WAVEDEVICEBUSY"

// Where synthesised samples (16-bit, mono) are played.
class TzSoundOutput {
public:
    virtual ~TzSoundOutput() = default;
    // Opens the output for `rate` samples per second; TZSPEECH_OK when open.
    virtual uint32_t Open(int rate) = 0;
    // False when the samples could not be played.
    virtual bool Write(const int16_t* samples, size_t count) = 0;
    // Closes the output; with `drain` after playing what was written,
    // otherwise dropping it.
    virtual void Close(bool drain) = 0;
};

// The desktop's default sound device (PulseAudio, else ALSA).
std::unique_ptr<TzSoundOutput> TzCreateDeviceOutput();

class TzSpeechEngine {
public:
    // Receives a chunk of samples; false stops the synthesis.
    using ChunkSink = std::function<bool(const int16_t* samples, size_t count)>;
    // Told on the worker thread when a queued text could not be spoken.
    using FailureSink = std::function<void(uint32_t code)>;

    TzSpeechEngine(std::unique_ptr<TzSoundOutput> output, FailureSink onFailure);
    // Purges the queue and waits for the worker to end.
    ~TzSpeechEngine();
    TzSpeechEngine(const TzSpeechEngine&) = delete;
    TzSpeechEngine& operator=(const TzSpeechEngine&) = delete;

    // Sets up the synthesiser, checks that the output opens and starts the
    // worker. TZSPEECH_NO_SYNTHESISER without the synthesiser's data,
    // the output's code when it does not open; TZSPEECH_OK when started.
    uint32_t Start();
    bool IsStarted() const { return m_started; }

    // Queues a text and returns at once; false when not started.
    bool Speak(std::wstring text);
    // Drops the queued texts and stops the one being spoken at its next
    // chunk.
    void Purge();
    // Returns when nothing is queued or being spoken.
    void WaitUntilDone();

    // Synthesises the text on the calling thread, chunk by chunk, at
    // SampleRate(); TZSPEECH_OK also when the sink stopped it. Calls from
    // several threads take turns.
    static uint32_t Synthesize(const std::wstring& text, const ChunkSink& sink);
    // Samples per second of the synthesiser; 0 when it cannot be set up.
    static int SampleRate();

private:
    struct Worker;
    void Run();
    void SpeakOne(const std::wstring& text, uint64_t generation);

    std::unique_ptr<TzSoundOutput> m_output;
    FailureSink m_onFailure;
    std::unique_ptr<Worker> m_worker;
    bool m_started = false;
};
