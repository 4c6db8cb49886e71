// The voice component with the real synthesiser: speech into a sound output
// that keeps the samples in memory, and the desktop's sound device made
// unreachable for the no-device case.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TzTestApp.h"
#include "tz/core/TzSpeech.h"
#include "tz/core/TzVoice.h"

namespace {

// What a memory output received.
struct Played {
    std::mutex mutex;
    std::condition_variable changed;
    int opens = 0;
    int writes = 0;
    std::vector<int16_t> samples;
    std::vector<bool> closes;  // the drain flag of each close
    bool gate = false;         // the first write waits until the gate opens
    bool gateOpen = false;

    void OpenGate() {
        std::lock_guard lock(mutex);
        gateOpen = true;
        changed.notify_all();
    }
    void WaitForWrite() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return writes > 0; });
    }
};

class MemoryOutput : public TzSoundOutput {
public:
    explicit MemoryOutput(std::shared_ptr<Played> played) : m_played(std::move(played)) {}
    uint32_t Open(int rate) override {
        EXPECT_GT(rate, 0);
        std::lock_guard lock(m_played->mutex);
        ++m_played->opens;
        return TZSPEECH_OK;
    }
    bool Write(const int16_t* samples, size_t count) override {
        std::unique_lock lock(m_played->mutex);
        ++m_played->writes;
        m_played->samples.insert(m_played->samples.end(), samples, samples + count);
        m_played->changed.notify_all();
        if (m_played->gate) m_played->changed.wait(lock, [this] { return m_played->gateOpen; });
        return true;
    }
    void Close(bool drain) override {
        std::lock_guard lock(m_played->mutex);
        m_played->closes.push_back(drain);
    }

private:
    std::shared_ptr<Played> m_played;
};

// Speakable text of exactly n bytes.
std::string Words(size_t n) {
    std::string s;
    while (s.size() < n) s += "so ";
    s.resize(n);
    return s;
}

bool Audible(const std::vector<int16_t>& samples) {
    for (int16_t s : samples)
        if (s > 500 || s < -500) return true;
    return false;
}

// A voice whose profile asks for speech, speaking into memory.
struct SpeakingVoice {
    explicit SpeakingVoice(CTzTestApp& app) {
        app.WriteProfileString("Voice", "Speak", "TRUE");
        voice = std::make_unique<CTzVoice>();
        voice->SetOutput(std::make_unique<MemoryOutput>(played));
    }
    std::shared_ptr<Played> played = std::make_shared<Played>();
    std::unique_ptr<CTzVoice> voice;
};

}  // namespace

TEST(Voice, FlagsComeFromTheProfileAndAreWrittenOnlyWhenTheyChange) {
    CTzTestApp app;
    struct Case {
        const char* stored;
        int flag;
    };
    for (const Case& c : {Case{"TRUE", 1}, Case{"true", 0}, Case{"FALSE", 0}, Case{"", 0}}) {
        app.WriteProfileString("Voice", "Speak", c.stored);
        app.WriteProfileString("Voice", "Listen", c.stored);
        CTzVoice voice;
        EXPECT_EQ(c.flag, voice.GetSpeak()) << c.stored;
        EXPECT_EQ(c.flag, voice.GetListen()) << c.stored;
    }

    app.WriteProfileString("Voice", "Speak", "TRUE");
    CTzVoice voice;
    app.WriteProfileString("Voice", "Speak", "untouched");
    voice.SetSpeak(1);  // the stored value: nothing written
    EXPECT_EQ("untouched", app.GetProfileString("Voice", "Speak", ""));
    voice.SetSpeak(2);  // any value but 1 is written as FALSE
    EXPECT_EQ(2, voice.GetSpeak());
    EXPECT_EQ("FALSE", app.GetProfileString("Voice", "Speak", ""));
    voice.SetListen(1);
    EXPECT_EQ("TRUE", app.GetProfileString("Voice", "Listen", ""));
}

TEST(Voice, ResultCodesAreNamedFromTheTable) {
    EXPECT_STREQ("NOERROR", CTzVoice::ResultName(0));
    EXPECT_STREQ("E_FAIL", CTzVoice::ResultName(0x80004005));
    EXPECT_STREQ("LEXERR_ALREADYINLEX", CTzVoice::ResultName(0x00040806));
    EXPECT_STREQ("VTXTERR_WAVEDEVICEBUSY", CTzVoice::ResultName(TZSPEECH_NO_SOUND_DEVICE));
    EXPECT_STREQ("Unknown error", CTzVoice::ResultName(0x80041234));
}

TEST(Voice, SynthesisFillsABufferAndStopsBetweenChunks) {
    ASSERT_GT(TzSpeechEngine::SampleRate(), 0);
    std::vector<int16_t> samples;
    EXPECT_EQ(TZSPEECH_OK, TzSpeechEngine::Synthesize(L"The knowledge base has started", [&](const int16_t* s, size_t n) {
                  samples.insert(samples.end(), s, s + n);
                  return true;
              }));
    // Well over a quarter of a second of sound.
    EXPECT_GT(samples.size(), static_cast<size_t>(TzSpeechEngine::SampleRate() / 4));
    EXPECT_TRUE(Audible(samples));

    int chunks = 0;
    EXPECT_EQ(TZSPEECH_OK, TzSpeechEngine::Synthesize(std::wstring(2000, L'a') + L" and more words", [&](const int16_t*, size_t) {
                  ++chunks;
                  return false;
              }));
    EXPECT_EQ(1, chunks);
}

TEST(Voice, SetUpSpeaksTheGreetingOnTheOutput) {
    CTzTestApp app;
    SpeakingVoice v(app);
    EXPECT_FALSE(v.voice->IsActive());
    EXPECT_FALSE(v.voice->SpeakText("nothing is set up"));

    v.voice->InitVoice();
    ASSERT_TRUE(v.voice->IsActive());
    EXPECT_TRUE(app.Logged("SVS120 Voice Text is active."));
    EXPECT_TRUE(app.Logged("SVS125 SpeakText was used."));
    EXPECT_EQ("The knowledge base has started", v.voice->GetMessageText());
    v.voice->WaitUntilDone();
    {
        std::lock_guard lock(v.played->mutex);
        EXPECT_TRUE(Audible(v.played->samples));
        // One probe at set-up, one for the greeting; both closed, the greeting played out.
        EXPECT_EQ(2, v.played->opens);
        EXPECT_EQ((std::vector<bool>{false, true}), v.played->closes);
    }

    // A second set-up changes nothing.
    app.ClearLines();
    v.voice->InitVoice();
    EXPECT_TRUE(app.Lines().empty());
}

TEST(Voice, WithoutTheSpeakFlagNothingIsSetUp) {
    CTzTestApp app;
    CTzVoice voice;
    auto played = std::make_shared<Played>();
    voice.SetOutput(std::make_unique<MemoryOutput>(played));
    voice.InitVoice();
    EXPECT_FALSE(voice.IsActive());
    EXPECT_EQ(0, played->opens);
}

TEST(Voice, LongTextsAreCutToTheSpeechBuffer) {
    CTzTestApp app;
    SpeakingVoice v(app);
    v.voice->InitVoice();
    ASSERT_TRUE(v.voice->IsActive());
    v.voice->StopSpeaking();
    struct Case {
        std::string text;
        const char* line;  // null: not cut
    };
    const Case cases[] = {
        {Words(4999), nullptr},  // 9998 bytes and the terminator fit
        {Words(5000), "SVX125 Voice Text Truncated [10000/10002]."},
        {Words(6000), "SVX125 Voice Text Truncated [10000/12002]."},
        // Two bytes of UTF-8 are one wide character.
        {[] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "\xC3\xA9";
             return s;
         }(),
         "SVX125 Voice Text Truncated [10000/10002]."},
    };
    for (const Case& c : cases) {
        app.ClearLines();
        EXPECT_TRUE(v.voice->SpeakText(c.text));
        v.voice->StopSpeaking();
        EXPECT_EQ(c.line != nullptr, app.LoggedPrefix("SVX125 Voice Text Truncated")) << c.text.size();
        if (c.line) {
            EXPECT_TRUE(app.Logged(c.line)) << c.text.size();
        }
    }
    v.voice->WaitUntilDone();
}

TEST(Voice, StoppingEndsTheTextAtTheNextChunkAndDropsTheQueue) {
    CTzTestApp app;
    SpeakingVoice v(app);
    v.voice->InitVoice();
    ASSERT_TRUE(v.voice->IsActive());
    v.voice->WaitUntilDone();
    {
        std::lock_guard lock(v.played->mutex);
        v.played->writes = 0;
        v.played->closes.clear();
        v.played->gate = true;
    }
    std::string longText;
    for (int i = 0; i < 200; ++i) longText += "compost heaps need turning. ";
    ASSERT_TRUE(v.voice->SpeakText(longText));
    ASSERT_TRUE(v.voice->SpeakText("this is never heard"));
    v.played->WaitForWrite();
    v.voice->StopSpeaking();
    v.played->OpenGate();
    v.voice->WaitUntilDone();
    std::lock_guard lock(v.played->mutex);
    EXPECT_EQ(1, v.played->writes);
    EXPECT_EQ((std::vector<bool>{false}), v.played->closes);  // dropped, not played out
    EXPECT_FALSE(app.LoggedPrefix("SVX125 Voice Text Speak failed"));
}

TEST(Voice, WithoutASoundDeviceTheVoiceLogsAndStaysSilent) {
    // No sound server and an ALSA configuration without a default device.
    struct NoSoundDevice {
        NoSoundDevice() {
            std::ofstream(config) << "\n";
            setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
            setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
        }
        ~NoSoundDevice() {
            unsetenv("PULSE_SERVER");
            unsetenv("ALSA_CONFIG_PATH");
            std::filesystem::remove(config);
        }
        const std::filesystem::path config = std::filesystem::path(::testing::TempDir()) / "voice-no-alsa.conf";
    } noDevice;

    CTzTestApp app;
    app.WriteProfileString("Voice", "Speak", "TRUE");
    CTzVoice voice;
    voice.InitVoice();
    EXPECT_FALSE(voice.IsActive());
    EXPECT_TRUE(app.Logged("SVE120 SAPI51 CoCreateInstance failed [80040203]."));
    EXPECT_TRUE(app.Logged("SVS126 Result = VTXTERR_WAVEDEVICEBUSY"));
    EXPECT_TRUE(app.Logged("SVX120 Voice Text is NOT active."));
    EXPECT_FALSE(voice.SpeakText("The knowledge base has stopped"));

    voice.ReleaseVoice();
    EXPECT_TRUE(app.Logged("SVS121 Release Voice Text."));
}
