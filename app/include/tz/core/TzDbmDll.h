// What the application's commands use of the database-manager plug-in,
// reached by name through CTzApp::CallDll with no argument; the results are
// not used. Also the part of the plug-in's open table that the database
// import and export library uses.
#pragma once

#include <string>

#include "tz/platform/Object.h"

inline constexpr const char* kTzDbmDll = "TzBDLL10";

// Opens the user's database file.
inline constexpr const char* kTzExportOpenDBF = "OpenDBF";
// Lets the user choose a new database file.
inline constexpr const char* kTzExportNewDBF = "NewDBF";

// An open table of the database manager as other libraries see it. The order
// of these virtual operations is an interface: never insert, remove or move
// one.
class CTzDBFBase : public CObject {
public:
    // The name of the record map for records leaving the table ("Map"
    // "Output" of its file definition).
    virtual std::string GetMapOutput() = 0;
    // The name of the view last shown on the table.
    virtual std::string GetViewName() = 0;
};
