// The feature switches a user chose, kept in the profile so that they apply
// at every later start: "Options"/"FeatureMask" holds every bit that was
// ever chosen and "Options"/"Features" their values. A profile that never
// chose keeps the application's initial word.
#pragma once

#include <cstdint>

class CTzApp;

// Records a choice: the bits of `clear` and `set` are chosen, those of `set`
// on and the others off. Other bits keep what was chosen before.
void TzStoreFeatureChoice(CTzApp& app, uint32_t clear, uint32_t set);
// The word with the chosen bits of the profile put in.
uint32_t TzApplyFeatureChoice(CTzApp& app, uint32_t word);
