// The machine-wide values that programs on the original platform read from
// keys under HKEY_LOCAL_MACHINE. Here they come from a read-only INI file
// beside the machine-wide profile, "/etc/xdg/Harrow Lane Software/
// Machine.ini", whose sections are the key paths ("[Software\Harrow Lane
// Software\Lantern Notebook\1.3.2.50]") and whose keys are the value names.
// An installer writes that file; the program never does, and it is absent
// by default. The key "Software\Microsoft\Windows\CurrentVersion" is the
// account's: "RegisteredOwner" is the full name of the account (its GECOS
// name up to the first comma), else its login name; "RegisteredOrganization"
// is empty.
#pragma once

#include <string>

namespace tz {

// The file of the machine-wide values; SetMachineValuesFile replaces it (an
// empty text restores the default).
std::string MachineValuesFile();
void SetMachineValuesFile(const std::string& file);

// The value (at most 60 characters), empty when the file, the key or the
// value is missing. Key paths and value names match without regard to case.
std::string MachineString(const std::string& keyPath, const std::string& valueName);

// The account's full name, else its login name; empty when neither is known.
std::string AccountFullName();

}  // namespace tz
