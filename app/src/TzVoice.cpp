#include "tz/core/TzVoice.h"

#include <cstdio>

#include "tz/kb/TzApp.h"
#include "tz/core/TzComponent.h"
#include "tz/core/TzSpeech.h"

TZ_IMPLEMENT_DYNCREATE(CTzVoice, CObject)
TZ_IMPLEMENT_COMPONENT(CTzVoice)

namespace {

constexpr const char* kSection = "Voice";

// Decodes one UTF-8 sequence at text[i]; 0 when there is none.
size_t DecodeUtf8(const std::string& text, size_t i, char32_t& out) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = b(i);
    size_t length;
    char32_t c;
    if (lead < 0x80) return out = lead, 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07;
    else return 0;
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return length;
}

// The 8-bit text as wide characters: UTF-8 when the whole text is valid
// UTF-8, else one character per byte (Latin-1).
std::wstring Widen(const std::string& text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t used = DecodeUtf8(text, i, c);
        if (used == 0) {
            wide.clear();
            for (unsigned char byte : text) wide.push_back(static_cast<wchar_t>(byte));
            return wide;
        }
        wide.push_back(static_cast<wchar_t>(c));
        i += used;
    }
    return wide;
}

// Bytes of a character in the 16-bit wide form.
size_t WideBytes(wchar_t c) { return c > 0xFFFF ? 4 : 2; }

// Cuts the text so that its 16-bit wide form with the terminator fits in
// `limit` bytes; the bytes it needed before.
size_t FitWide(std::wstring& text, size_t limit) {
    size_t needed = 2;  // terminator
    size_t keep = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        needed += WideBytes(text[i]);
        if (needed > limit && keep == text.size()) keep = i;
    }
    text.resize(keep);
    return needed;
}

std::string Format(const char* format, uint32_t code) {
    char line[128];
    std::snprintf(line, sizeof line, format, static_cast<unsigned>(code));
    return line;
}

}  // namespace

const char* CTzVoice::ResultName(uint32_t code) {
    struct Name {
        uint32_t code;
        const char* name;
    };
    // Searched in this order; the first match wins.
    static const Name names[] = {
        {0x80040206, "VTXTERR_INVALIDMODE"},   {0x80070057, "E_INVALIDARG"},
        {0x8004000F, "VTXTERR_INVALIDWINDOW"}, {0x80040719, "VTXTERR_NOTENABLED"},
        {0x80040201, "VTXTERR_NOTENOUGHDATA"}, {0x80004001, "E_NOTIMPL"},
        {0x8007000E, "E_OUTOFMEMORY"},         {0x8004020A, "VTXTERR_QUEUEFULL"},
        {0x80040203, "VTXTERR_WAVEDEVICEBUSY"}, {0x800401FD, "CO_E_OBJNOTCONNECTED"},
        {0x80070005, "E_ACCESSDENIED"},        {0x8004020E, "E_BUFFERTOOSMALL"},
        {0x80004005, "E_FAIL"},                {0x80004002, "E_NOINTERFACE"},
        {0x8000FFFF, "E_UNEXPECTED"},          {0x8004020D, "E_WRONGTYPE"},
        {0x00040806, "LEXERR_ALREADYINLEX"},   {0x80040808, "LLEXERR_ENGBUFTOOSMALL"},
        {0x80040805, "LEXERR_INVALIDPRONCHAR"}, {0x80040802, "LEXERR_INVALIDSENSE"},
        {0x80040801, "LEXERR_INVALIDTEXTCHAR"}, {0x80040803, "LEXERR_NOTINLEX"},
        {0x80040804, "LEXERR_OUTOFDISK"},      {0x80040807, "LEXERR_PRNBUFTOOSMALL"},
        {0x80040155, "REGDB_E_IIDNOTREG"},     {0x80040154, "REGDB_E_CLASSNOTREG"},
        {0x00000000, "NOERROR"},
    };
    for (const Name& n : names)
        if (n.code == code) return n.name;
    return "Unknown error";
}

CTzVoice::CTzVoice() : m_pApp(TzGetApp()) {
    if (!m_pApp) return;
    m_bSpeak = m_pApp->GetProfileString(kSection, "Speak", "FALSE") == "TRUE";
    m_bListen = m_pApp->GetProfileString(kSection, "Listen", "FALSE") == "TRUE";
}

// The engine goes first: its worker may still report through this object.
CTzVoice::~CTzVoice() { m_engine.reset(); }

void CTzVoice::WriteFlag(const char* key, int flag) {
    if (m_pApp) m_pApp->WriteProfileString(kSection, key, flag == 1 ? "TRUE" : "FALSE");
}

void CTzVoice::SetListen(int flag) {
    if (flag == m_bListen) return;
    m_bListen = flag;
    WriteFlag("Listen", flag);
}

void CTzVoice::SetSpeak(int flag) {
    if (flag == m_bSpeak) return;
    m_bSpeak = flag;
    WriteFlag("Speak", flag);
}

bool CTzVoice::IsListenOpt() { return TzIsOpt(TZOPT_LISTEN); }
bool CTzVoice::IsVoiceOpt() { return TzIsOpt(TZOPT_VOICE); }
bool CTzVoice::IsActive() { return m_engine != nullptr; }

void CTzVoice::SetOutput(std::unique_ptr<TzSoundOutput> output) { m_output = std::move(output); }

void CTzVoice::WaitUntilDone() {
    if (m_engine) m_engine->WaitUntilDone();
}

void CTzVoice::LogResult(uint32_t code) { TzLog(std::string("SVS126 Result = ") + ResultName(code), 21); }

void CTzVoice::LogFailure(const char* format, uint32_t code, int level) {
    TzLog(Format(format, code), level);
    LogResult(code);
}

void CTzVoice::InitVoice() {
    if (!m_bSpeak || m_engine) return;
    // The synthesiser and the sound device together are the speech object:
    // when either is missing the voice stays inactive.
    auto engine = std::make_unique<TzSpeechEngine>(
        m_output ? std::move(m_output) : TzCreateDeviceOutput(),
        [this](uint32_t code) { LogFailure("SVX125 Voice Text Speak failed [%X].", code, 3); });
    if (const uint32_t code = engine->Start(); code != TZSPEECH_OK) {
        LogFailure("SVE120 SAPI51 CoCreateInstance failed [%X].", code, 21);
        TzLog("SVX120 Voice Text is NOT active.", 3);
        return;
    }
    m_engine = std::move(engine);
    TzLog("SVS120 Voice Text is active.", 3);
    m_strMsgText = "The knowledge base has started";
    SpeakText(m_strMsgText);
}

int CTzVoice::InitListen() { return 0; }
void CTzVoice::ExitListen() {}

bool CTzVoice::SpeakText(const std::string& text) {
    if (!m_engine) return false;
    std::wstring wide = Widen(text);
    if (const size_t needed = FitWide(wide, kBufferBytes); needed > kBufferBytes) {
        char line[96];
        std::snprintf(line, sizeof line, "SVX125 Voice Text Truncated [%d/%d].", static_cast<int>(kBufferBytes),
                      static_cast<int>(needed));
        TzLog(line, 3);
    }
    if (!m_engine->Speak(std::move(wide))) {
        LogFailure("SVX125 Voice Text Speak failed [%X].", TZSPEECH_FAILED, 3);
        return false;
    }
    TzLog("SVS125 SpeakText was used.", 3);
    return true;
}

void CTzVoice::StopSpeaking() {
    if (m_engine) m_engine->Purge();
}

void CTzVoice::ReleaseVoice() {
    TzLog("SVS121 Release Voice Text.", 25);
    if (m_engine) m_engine->Purge();
}
