// What the application's commands use of the database-manager plug-in,
// reached by name through CTzApp::CallDll with no argument; the results are
// not used.
#pragma once

inline constexpr const char* kTzDbmDll = "TzBDLL10";

// Opens the user's database file.
inline constexpr const char* kTzExportOpenDBF = "OpenDBF";
// Lets the user choose a new database file.
inline constexpr const char* kTzExportNewDBF = "NewDBF";
