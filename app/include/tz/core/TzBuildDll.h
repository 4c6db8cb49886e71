// What the application core uses of the sleep-mode plug-in (the unattended
// maintenance run), reached by name through CTzApp::CallDll.
#pragma once

inline constexpr const char* kTzSleepModeDll = "TzBDLL15";

// Starts the sleep-mode task; argument: a CTzNetMsg whose type word holds the
// sleep-mode options, or none.
inline constexpr const char* kTzExportRunSleepMode = "RunSleepMode";
inline constexpr int kTzRunSleepModeDone = 4;
// Posts the stop command to the running sleep-mode task; argument not used.
inline constexpr const char* kTzExportStopSleepMode = "StopSleepMode";
inline constexpr int kTzStopSleepModeDone = 5;
// Scans the pointers for share-level exceptions; argument: an empty
// CTzNetMsg, whose text holds the report afterwards. The result is not used.
inline constexpr const char* kTzExportScanAllPointers = "ScanAllPointers";
