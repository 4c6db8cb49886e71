// What the application's commands use of the reference-manager plug-in,
// reached by name through CTzApp::CallDll with no argument; the results are
// not used.
#pragma once

inline constexpr const char* kTzRefDll = "TzBDLL40";

// Opens the reference manager's view on the current reference file.
inline constexpr const char* kTzExportRunRef = "RunRef";
// Lets the user choose a new reference file.
inline constexpr const char* kTzExportNewRef = "NewRef";
