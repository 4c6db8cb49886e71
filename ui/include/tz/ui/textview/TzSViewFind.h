// Find, replace and spell-check helpers of the base text view that do not
// need a window: the word test of the spell check and the pause after the
// find boxes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CTzEList;

// System-state bits the word test reads.
inline constexpr uint32_t kTzStateSpellAll = 0x400000;  // offer every word
inline constexpr uint32_t kTzStateAuxWords = 0x1000000;  // consult the auxiliary list too

// The spell-check message states (the type word of the view's m_spellMsg).
inline constexpr uint32_t kTzSpellReady = 0;    // a word is ready
inline constexpr uint32_t kTzSpellReplace = 1;  // replace the word by the message text
inline constexpr uint32_t kTzSpellStop = 2;     // the check ends

// The window message the spell-check dialog posts to the view after a choice.
inline constexpr unsigned kTzSpellCheckStepMsg = 0x81F9;

// True when the word must be offered to the user: always with `spellAll`;
// otherwise a word in `words` is accepted; without `useAux` any other word is
// offered; with it a word in `aux` is accepted and any other offered.
bool TzOfferWord(const std::string& word, bool spellAll, const CTzEList& words, bool useAux, const CTzEList& aux);

// Waits the given milliseconds measured on tz::TickCount (tests replace the
// tick source and never wait).
void TzFindPause(int milliseconds);
