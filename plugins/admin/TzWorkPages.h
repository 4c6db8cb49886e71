// The settings pages of daily work: how nodes are shown, edited, focused,
// spoken, reported, logged and built, and what the program loads at start.
// Page models over CTzSettingsPage (no widgets); each field carries its
// control id. Most values are bits of the current user's UserOptions and
// NDocOpt; the others are profile values, the voice component's flags and
// the log's settings.
#pragma once

#include <cstdint>

#include "TzSettingsPage.h"

// "Display": the browser's look, the knowledge-base view options and the
// prompts the user may switch off (a ticked prompt box clears its bit).
class CTzDisplayPg : public CTzSettingsPage {
public:
    CTzDisplayPg();

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "Edit": tabs entered as spaces, and how many ("Edit"/"TabToSpaces",
// "Edit"/"TabSpaces" 1 to 20). The count is enabled only with the box.
class CTzEditPg : public CTzSettingsPage {
public:
    CTzEditPg();

protected:
    void OnLoad() override;
    void OnStore() override;
    bool OnEdited(int id) override;
};

// "Focus": NDocOpt 0x400000, the automatic focus.
class CTzFocusPg : public CTzSettingsPage {
public:
    CTzFocusPg();

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "Voice": the voice component's Speak and Listen flags; OK starts or stops
// speech output and listening at once.
class CTzVoicePg : public CTzSettingsPage {
public:
    CTzVoicePg();

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "Report": the user's report line limit (0 to 9999) and three NDocOpt bits.
class CTzReportPg : public CTzSettingsPage {
public:
    CTzReportPg();

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "Logging": the log's state, message and trap levels, "Write All", the
// extended format and (in support mode or a production version) the trace.
// OK always logs "CNS116 Log Report levels have changed.".
class CTzLoggingPg : public CTzSettingsPage {
public:
    CTzLoggingPg();

protected:
    void OnLoad() override;
    void OnStore() override;
    bool OnEdited(int id) override;
};

// "Build": what the link list of a table build holds, and (in a production
// version) the developer switch.
class CTzBuildPg : public CTzSettingsPage {
public:
    CTzBuildPg();

protected:
    void OnLoad() override;
    void OnStore() override;
    bool OnEdited(int id) override;
};

// "StartUp": the tables loaded at start, automatic saving and the main
// topic as entry point. Not loading a table marks the tables not valid.
class CTzStartUpPg : public CTzSettingsPage {
public:
    CTzStartUpPg();

protected:
    void OnLoad() override;
    void OnStore() override;
};

namespace tzbits {
inline uint32_t Bit(bool on, uint32_t bit) { return on ? bit : 0; }
// The word with `bit` set or cleared.
inline uint32_t Put(uint32_t word, uint32_t bit, bool on) { return on ? word | bit : word & ~bit; }
// A box over one bit of an option word; an inverted box is ticked while the
// bit is clear (the bit switches a prompt or feature off).
struct BitBox {
    int id;
    const char* text;
    uint32_t bit;
    bool inverted;
};
}  // namespace tzbits
