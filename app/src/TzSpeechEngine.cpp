#include "tz/core/TzSpeech.h"

#include "TzSpeechLibs.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The synthesiser is one per process and not re-entrant: it is set up once
// and used by one thread at a time.
struct Synthesiser {
    std::mutex mutex;
    int rate = 0;  // 0: not set up
    const TzSpeechEngine::ChunkSink* sink = nullptr;
};

Synthesiser& Synth() {
    static Synthesiser s;
    return s;
}

int OnSamples(short* wav, int count, espeak_EVENT*) {
    const TzSpeechEngine::ChunkSink* sink = Synth().sink;
    if (!wav || count <= 0 || !sink) return 0;
    return (*sink)(reinterpret_cast<const int16_t*>(wav), static_cast<size_t>(count)) ? 0 : 1;
}

// Under the synthesiser's mutex.
bool SetUpLocked(Synthesiser& s) {
    static std::once_flag once;
    std::call_once(once, [&s] {
        // Synchronous: samples come back through the callback, nothing is
        // played by the library itself. Missing data must not end the process.
        const TzEspeakCalls* espeak = TzEspeakLibrary();
        if (!espeak) return;
        const int rate = espeak->initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) return;
        if (espeak->setVoiceByName("en") != EE_OK) return;
        espeak->setSynthCallback(&OnSamples);
        s.rate = rate;
    });
    return s.rate > 0;
}

}  // namespace

int TzSpeechEngine::SampleRate() {
    Synthesiser& s = Synth();
    std::lock_guard lock(s.mutex);
    return SetUpLocked(s) ? s.rate : 0;
}

uint32_t TzSpeechEngine::Synthesize(const std::wstring& text, const ChunkSink& sink) {
    Synthesiser& s = Synth();
    std::lock_guard lock(s.mutex);
    if (!SetUpLocked(s)) return TZSPEECH_NO_SYNTHESISER;
    if (text.empty()) return TZSPEECH_OK;
    s.sink = &sink;
    const espeak_ERROR result = TzEspeakLibrary()->synth(text.c_str(), (text.size() + 1) * sizeof(wchar_t), 0, POS_CHARACTER, 0,
                                             espeakCHARS_WCHAR, nullptr, nullptr);
    s.sink = nullptr;
    switch (result) {
        case EE_OK: return TZSPEECH_OK;
        case EE_NOT_FOUND: return TZSPEECH_NO_SYNTHESISER;
        default: return TZSPEECH_FAILED;
    }
}

struct TzSpeechEngine::Worker {
    std::mutex mutex;
    std::condition_variable wake;  // a text came or the worker is to end
    std::condition_variable idle;  // the queue ran empty
    std::deque<std::wstring> queue;
    bool busy = false;             // a text is being spoken
    bool quit = false;
    std::atomic<uint64_t> generation{0};  // raised by every purge
    std::thread thread;
};

TzSpeechEngine::TzSpeechEngine(std::unique_ptr<TzSoundOutput> output, FailureSink onFailure)
    : m_output(std::move(output)), m_onFailure(std::move(onFailure)), m_worker(std::make_unique<Worker>()) {}

TzSpeechEngine::~TzSpeechEngine() {
    if (!m_worker->thread.joinable()) return;
    Purge();
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->quit = true;
    }
    m_worker->wake.notify_all();
    m_worker->thread.join();
}

uint32_t TzSpeechEngine::Start() {
    if (m_started) return TZSPEECH_OK;
    const int rate = SampleRate();
    if (rate <= 0) return TZSPEECH_NO_SYNTHESISER;
    if (!m_output) return TZSPEECH_NO_SOUND_DEVICE;
    if (const uint32_t code = m_output->Open(rate); code != TZSPEECH_OK) return code;
    m_output->Close(false);
    m_worker->thread = std::thread([this] { Run(); });
    m_started = true;
    return TZSPEECH_OK;
}

bool TzSpeechEngine::Speak(std::wstring text) {
    if (!m_started) return false;
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->queue.push_back(std::move(text));
    }
    m_worker->wake.notify_one();
    return true;
}

void TzSpeechEngine::Purge() {
    std::lock_guard lock(m_worker->mutex);
    m_worker->queue.clear();
    ++m_worker->generation;
}

void TzSpeechEngine::WaitUntilDone() {
    std::unique_lock lock(m_worker->mutex);
    m_worker->idle.wait(lock, [this] { return m_worker->queue.empty() && !m_worker->busy; });
}

void TzSpeechEngine::Run() {
    Worker& w = *m_worker;
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&w] { return w.quit || !w.queue.empty(); });
        if (w.quit) break;
        std::wstring text = std::move(w.queue.front());
        w.queue.pop_front();
        const uint64_t generation = w.generation;
        w.busy = true;
        lock.unlock();
        SpeakOne(text, generation);
        lock.lock();
        w.busy = false;
        if (w.queue.empty()) w.idle.notify_all();
    }
    w.busy = false;
    w.idle.notify_all();
}

void TzSpeechEngine::SpeakOne(const std::wstring& text, uint64_t generation) {
    const int rate = SampleRate();
    if (const uint32_t code = m_output->Open(rate); code != TZSPEECH_OK) {
        if (m_onFailure) m_onFailure(code);
        return;
    }
    bool played = true;
    const ChunkSink sink = [&](const int16_t* samples, size_t count) {
        if (m_worker->generation != generation) return false;
        played = m_output->Write(samples, count);
        return played;
    };
    const uint32_t code = Synthesize(text, sink);
    const bool purged = m_worker->generation != generation;
    m_output->Close(!purged && played);
    if (m_onFailure && !purged) {
        if (code != TZSPEECH_OK) m_onFailure(code);
        else if (!played) m_onFailure(TZSPEECH_NO_SOUND_DEVICE);
    }
}
