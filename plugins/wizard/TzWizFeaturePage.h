// The set-up wizard's feature page (18), without widgets: the application's
// twenty feature switches as boxes. Three of them ("Data Base Manager",
// "Data Base File", "Reference function") may be changed here; the others
// are shown read-only. Finish applies the page's feature word to the running
// application under the mask 0x383F71D9 (so "Lab support" and "Production
// version" are never switched off) and closes all documents so that their
// views are rebuilt. Nothing is stored: the switches come back at the next
// start.
#pragma once

#include <cstdint>
#include <string>

#include "TzWizPage.h"

inline constexpr uint32_t TZWIZ_FEATURE_MASK = 0x383F71D9;

class TzWizFeaturePage : public TzWizPage {
public:
    TzWizFeaturePage();
    bool OnNext(TzWizRun& run) override;
    std::string HelpText() const override;

    // feature word = set | (feature word & ~clear).
    bool SetFeatures(uint32_t clear, uint32_t set);
    bool TestFeatures(uint32_t mask) const { return (m_features & mask) != 0; }
    uint32_t Features() const { return m_features; }

protected:
    void OnEveryShow(TzWizRun& run) override;
    void OnClick(int id) override;

private:
    uint32_t m_features = 0;
};
