#include "tz/core/TzFeatures.h"

#include "tz/kb/TzApp.h"

namespace {
constexpr const char* kSection = "Options";
constexpr const char* kMaskKey = "FeatureMask";
constexpr const char* kBitsKey = "Features";

uint32_t Read(CTzApp& app, const char* key) { return static_cast<uint32_t>(app.GetProfileInt(kSection, key, 0)); }
}  // namespace

void TzStoreFeatureChoice(CTzApp& app, uint32_t clear, uint32_t set) {
    const uint32_t chosen = clear | set;
    const uint32_t mask = Read(app, kMaskKey) | chosen;
    const uint32_t bits = ((Read(app, kBitsKey) & ~chosen) | set) & mask;
    app.WriteProfileInt(kSection, kMaskKey, static_cast<int>(mask));
    app.WriteProfileInt(kSection, kBitsKey, static_cast<int>(bits));
}

uint32_t TzApplyFeatureChoice(CTzApp& app, uint32_t word) {
    const uint32_t mask = Read(app, kMaskKey);
    return (word & ~mask) | (Read(app, kBitsKey) & mask);
}
