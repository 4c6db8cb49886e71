// Feature switches: the bits of the application's Options word.
#pragma once

#include <cstdint>

inline constexpr uint32_t TZOPT_VOICE = 0x1;
inline constexpr uint32_t TZOPT_LISTEN = 0x2;
inline constexpr uint32_t TZOPT_TEST = 0x4;
inline constexpr uint32_t TZOPT_KBASE = 0x8;
inline constexpr uint32_t TZOPT_SYSTEM = 0x10;
inline constexpr uint32_t TZOPT_LAB = 0x20;
inline constexpr uint32_t TZOPT_NET = 0x40;
inline constexpr uint32_t TZOPT_DBM = 0x80;
inline constexpr uint32_t TZOPT_DBFILE = 0x100;
inline constexpr uint32_t TZOPT_OPEN_CMDLINE = 0x400;
inline constexpr uint32_t TZOPT_NET_LOG = 0x800;
inline constexpr uint32_t TZOPT_WIZARD_LOCAL = 0x1000;
inline constexpr uint32_t TZOPT_CHAT_CLIENT = 0x2000;
inline constexpr uint32_t TZOPT_CHAT_SERVER = 0x4000;
inline constexpr uint32_t TZOPT_SUPPORT = 0x8000;
inline constexpr uint32_t TZOPT_WIZARD_SINGLE = 0x10000;
inline constexpr uint32_t TZOPT_PUBLISH = 0x20000;
inline constexpr uint32_t TZOPT_RAO_SESSION = 0x40000;
inline constexpr uint32_t TZOPT_SUPPORT_CHAT = 0x80000;
inline constexpr uint32_t TZOPT_FILEEDIT = 0x100000;
inline constexpr uint32_t TZOPT_EDITNODE = 0x200000;
inline constexpr uint32_t TZOPT_DEVVIEW = 0x400000;
inline constexpr uint32_t TZOPT_PRODUCTION = 0x800000;
inline constexpr uint32_t TZOPT_ADD_USER_SELF = 0x2000000;
inline constexpr uint32_t TZOPT_SETUP_OWNER = 0x4000000;
inline constexpr uint32_t TZOPT_REFERENCE = 0x8000000;
inline constexpr uint32_t TZOPT_PROJECT = 0x10000000;
inline constexpr uint32_t TZOPT_MAIL = 0x20000000;
inline constexpr uint32_t TZOPT_RSO_USER_CHECK = 0x40000000;

// The Options word of a newly constructed application object.
inline constexpr uint32_t TZOPT_DEFAULT = 0x323F7459;

// Support switches: the bits of the support option word "Options"/"SupOpt",
// named after the check boxes of the support page.
inline constexpr uint32_t TZSUP_TEST = 0x4;               // "Test Mode": TZOPT_TEST at start-up
inline constexpr uint32_t TZSUP_MODULE_CALLS = 0x10;      // "Module Calls"
inline constexpr uint32_t TZSUP_NET_TRAFFIC = 0x20;       // "Network Traffic"
inline constexpr uint32_t TZSUP_DRIVER_SCRIPT = 0x40;     // "Driver Script"
inline constexpr uint32_t TZSUP_PERFORMANCE = 0x80;       // "Performance Events"
inline constexpr uint32_t TZSUP_TASK_EVENTS = 0x100;      // "Task Events"
inline constexpr uint32_t TZSUP_GDF_TRAFFIC = 0x200;      // "GDF Traffic"
inline constexpr uint32_t TZSUP_TZB_ACCESS = 0x400;       // "TzB Access"
inline constexpr uint32_t TZSUP_LOCK_EVENTS = 0x800;      // "Lock Events"
inline constexpr uint32_t TZSUP_SUPPORT = 0x8000;         // "Support Mode": TZOPT_SUPPORT at start-up
inline constexpr uint32_t TZSUP_F1 = 0x10000;             // "F1" .. "F4": spare trace functions
inline constexpr uint32_t TZSUP_F2 = 0x20000;
inline constexpr uint32_t TZSUP_F3 = 0x40000;
inline constexpr uint32_t TZSUP_F4 = 0x80000;
