// The voice component "TzVoice": speaks short texts (the greeting at
// start-up, the farewell at shut-down, messages of other parts) through the
// speech layer of tz/TzSpeech.h, when the user wants speech ("Voice"/"Speak").
// Speech input ("Voice"/"Listen") is only a stored setting.
//
// Log lines carry the codes of the voice family (SV) and name every failure's
// result code ("SVS126 Result = <name>"). Without a synthesiser or a sound
// device the voice stays inactive and says nothing.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tz/platform/Object.h"

class CTzApp;
class TzSoundOutput;
class TzSpeechEngine;

class CTzVoice : public CObject {
    TZ_DECLARE_DYNCREATE(CTzVoice)

public:
    // Reads both flags from the profile ("TRUE" exactly turns one on); sets
    // up nothing.
    CTzVoice();
    // Stops what is being spoken and ends the speech worker.
    ~CTzVoice() override;
    CTzVoice(const CTzVoice&) = delete;
    CTzVoice& operator=(const CTzVoice&) = delete;

    // Store the flag and write "TRUE" (1) or "FALSE" (any other value) to the
    // profile, only when it differs from the stored one.
    virtual void SetListen(int flag);
    virtual void SetSpeak(int flag);
    // The feature switches TZOPT_LISTEN and TZOPT_VOICE.
    virtual bool IsListenOpt();
    virtual bool IsVoiceOpt();
    // True while speech is set up.
    virtual bool IsActive();
    // Queues the text (cut to the size of the speech buffer) and returns
    // before it is spoken; true when it was accepted.
    virtual bool SpeakText(const std::string& text);
    // Drops what is queued and stops the text being spoken.
    virtual void StopSpeaking();
    // With the Speak flag on and no speech yet: sets it up and speaks the
    // greeting. Otherwise does nothing.
    virtual void InitVoice();
    // Returns 0; speech input does not exist.
    virtual int InitListen();
    // Stops speaking; the speech worker ends with the object.
    virtual void ReleaseVoice();
    virtual void ExitListen();

    int GetSpeak() const { return m_bSpeak; }
    int GetListen() const { return m_bListen; }
    // The last status text; the greeting once speech is set up.
    const std::string& GetMessageText() const { return m_strMsgText; }
    // The sound output of the next set-up (by default the desktop's sound
    // device).
    void SetOutput(std::unique_ptr<TzSoundOutput> output);
    // Returns when everything queued has been spoken.
    void WaitUntilDone();

    // The name of a result code; "Unknown error" for a code without one.
    static const char* ResultName(uint32_t code);
    // Size of the speech buffer in bytes: a text whose wide form with its
    // terminator needs more is cut.
    static constexpr size_t kBufferBytes = 10000;

private:
    void LogResult(uint32_t code);
    void LogFailure(const char* format, uint32_t code, int level);
    void WriteFlag(const char* key, int flag);

    int m_bSpeak = 0;
    int m_bListen = 0;
    CTzApp* m_pApp = nullptr;
    std::string m_strMsgText;
    std::unique_ptr<TzSoundOutput> m_output;   // taken by the next set-up
    std::unique_ptr<TzSpeechEngine> m_engine;  // set up: speech is active
};
