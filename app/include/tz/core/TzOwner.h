// The profile section that holds the installation's owner values: "OrgName"
// (the organisation) and "OwnerName". The set-up wizard and the first-run
// defaults write it; the settings sheet, the administration pages and the
// discussion logon read it.
#pragma once

inline constexpr const char* kTzOwnerSection = "License";
