// The settings pages of the optional features: the laboratory reports, the
// network functions, the unattended maintenance run (sleep mode), the
// support switches and the parameter object's fixed date and time. Page
// models over CTzSettingsPage (no widgets).
#pragma once

#include <cstdint>

#include "TzSettingsPage.h"

// "Lab": the bits of "Options"/"LabOpt" that have a box; the others keep
// their stored value.
class CTzLabPg : public CTzSettingsPage {
public:
    CTzLabPg();
    uint32_t m_nLabOpt = 0;  // the word as read at load

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "Net": the network options of "Options"/"NetOpt" that it shows (every
// other bit of the word, such as 0x80 away, survives a store), the chat
// server's address and port (1 to 65533: the node-server and
// remote-administration ports are the next two) and the dialer. The word is
// read and changed through the network manager that owns it (TzGetNetOpt,
// TzSetNetOpt).
class CTzNetPg : public CTzSettingsPage {
public:
    CTzNetPg();
    // The NetOpt bits the page shows.
    static constexpr uint32_t kShownBits = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x100 | 0x200 | 0x400;

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "Sleep": the bits of "Options"/"SleepOpt" that have a box (0x1, 0x80 and
// the bits above 0x10000 keep their stored value), and the subjects of the
// path table, shown only.
class CTzSleepPg : public CTzSettingsPage {
public:
    CTzSleepPg();
    uint32_t m_nSleepOpt = 0;  // the word as read at load

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "Support": the support and test modes, the support options (trace
// functions and run-time controls) and the log's trace options. Its store
// logs "CNS116 Support Options have changed." and leaves Apply enabled.
class CTzSupportPg : public CTzSettingsPage {
public:
    CTzSupportPg();

protected:
    void OnLoad() override;
    void OnStore() override;
};

// "Parameters": the date and time that the parameter object reports, fixed
// texts or (box ticked) the current ones. The box always starts cleared.
class CTzParmPg : public CTzSettingsPage {
public:
    CTzParmPg();

protected:
    void OnLoad() override;
    void OnStore() override;
};
