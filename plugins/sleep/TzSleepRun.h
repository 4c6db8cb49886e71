// The sleep-mode run and the two other exports' work:
//
//   TzScanAllFilesWorker  the ScanAllFiles worker (on the module's control
//                         block, TzSleepModule.h): checks, table build, the
//                         scan of every topic (TzSleepScan.h), the normalise
//                         decision and pass, the summary node "TzB Summary"
//                         of "WorkArea.htx", the index and pointer-list
//                         rebuilds and the tables' save; 0 done, -10 stopped,
//                         -1 refused
//   TzScanOneTopic        the same repairs on the topic of the active node
//                         document (export 6)
//   TzScanAllPointers     the share-level audit of every pointer, written to
//                         the node "Share Level Exception" (export 7)
#pragma once

#include <string>

#include "TzSleepModule.h"

class CTzNetMsg;
class CTzStatPak;

int TzScanAllFilesWorker(TzWork& work);
int ScanAllFiles(TzSleepControl& control);
int TzScanOneTopic(CTzNetMsg* msg);
int TzScanAllPointers(CTzNetMsg* msg);

// The summary lines of a run's statistics (CR LF separated, no end line),
// each but the first logged at level 3. `stamp` is the date and time text.
std::string TzSleepSummary(const CTzStatPak& stats, const std::string& stamp, bool log);
