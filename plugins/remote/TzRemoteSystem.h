// The knowledge system of this workstation as a remote administrator's
// console asks for it: where its system tables are, which of them exist for
// the groups, the knowledge base's status and the start of a table build.
#pragma once

#include <string>
#include <vector>

class CTzApp;

namespace tz::remote {

// The system folder, the user table, the path table of the knowledge base,
// the subject table (the groups' subjects) and the system path table: five
// paths in drive form.
std::vector<std::string> SystemEnvironment(CTzApp& app);

// The four tables of SystemEnvironment after the folder, then the group
// access file (".gac") of every group found in the user base folder, in name
// order.
std::vector<std::string> SystemFiles(CTzApp& app);

// The status of the knowledge base: the application's status line when it
// gives one, the counts of its tables ("not loaded" for a table it lacks)
// and whether they are valid.
std::vector<std::string> StatusLines(CTzApp& app);

// Starts the table build of the table-building plug-in; one line saying
// whether it started.
std::vector<std::string> BuildTables(CTzApp& app, bool& started);

}  // namespace tz::remote
