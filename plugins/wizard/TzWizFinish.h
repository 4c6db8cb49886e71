// The finishing actions of the two wizard pages that have them.
#pragma once

#include <string>

class CTzApp;
class TzWizPage;

// What pages 11 to 14 gathered.
struct TzWizSetup {
    std::string userName, userId;
    bool homeTopic = false;
    std::string orgName, ownerName;
    std::string baseId, baseName, baseOwner, copyright, copyDate;
    int baseNo = 1;
    std::string browser, editor, dialer;
    bool useLan = true;
};

// Collects the values from the four pages.
TzWizSetup TzWizGatherSetup(const TzWizPage& user, const TzWizPage& org, const TzWizPage& base,
                            const TzWizPage& programs);

// The finish of the initial set-up: writes the profile values, all or none
// ("LAS140 ..." reported and false when a write fails, then nothing else is
// done); names the user; sets or clears NetOpt bit 4 (through the network
// manager, else in the profile); asks the administration plug-in to create
// the user's home topic when the box was ticked and the name is not "Usr"
// in any case.
bool TzWizFinishSetup(CTzApp* app, const TzWizSetup& setup);

// The finish of the support page: with remote operation allowed (SystemState
// bit 2) the user's scheduled events are switched on and reloaded, and the
// log's first trap group gets the levels 10, 25, 43 and 48; else the trap
// group is cleared and the user's options stay.
void TzWizFinishSupport(CTzApp* app);
