// The operations of a remote-administration session: the names a console
// sends in a RUN_PROCESS request and that the operations library "TzBDLL05"
// exports, one export per name, each `int Name(CTzNetMsg*)`. An export takes
// the request (text the operation name, first list its items) and leaves its
// reply items in the first list with the text unchanged.
#pragma once

#include <array>

namespace tz::net {

inline constexpr const char* kRAOOperationsLibrary = "TzBDLL05";

inline constexpr const char* kOpGetEnvironment = "GetEnvironment";
inline constexpr const char* kOpGetSystemEnvironment = "GetSystemEnvironment";
inline constexpr const char* kOpGetSystemFiles = "GetSystemFiles";
inline constexpr const char* kOpModifyEnvironment = "ModifyEnvironment";
inline constexpr const char* kOpBuildTzBTables = "BuildTzBTables";
inline constexpr const char* kOpDisplayTzBStatus = "DisplayTzBStatus";
inline constexpr const char* kOpLoadEventTable = "LoadEventTable";

// Every operation a console may name; nothing else is looked up in the
// library. Names are compared without regard to case.
inline constexpr std::array<const char*, 7> kRAOOperations = {
    kOpGetEnvironment, kOpGetSystemEnvironment, kOpGetSystemFiles, kOpModifyEnvironment,
    kOpBuildTzBTables, kOpDisplayTzBStatus,     kOpLoadEventTable};

// Those that run on the application thread (they use its tables and
// dialogs); the others run in the administered side's session task.
inline constexpr std::array<const char*, 3> kRAOApplicationOperations = {kOpBuildTzBTables, kOpDisplayTzBStatus,
                                                                         kOpLoadEventTable};

// The environment of the administered side: 33 items in this order.
inline constexpr int kRAOEnvironmentItems = 33;
// Positions (1-based) of the two items that never travel in clear.
inline constexpr int kRAOPasswordItem = 15;
inline constexpr int kRAOTokenItem = 18;
// What stands for a secret item in a reply, and, sent back unchanged in
// "ModifyEnvironment", leaves it as it is.
inline constexpr const char* kRAOHiddenValue = "********";

}  // namespace tz::net
