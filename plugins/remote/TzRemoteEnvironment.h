// The environment of this workstation as a remote administrator's console
// sees it: 33 items in a fixed order (owner, knowledge base, user, options,
// programs, defaults, system), each a text. The password and the token are
// never given: they read as asterisks. Flags read "Yes" or "No".
//
// A console sends the items back, edited, by position. An item that may be
// changed from afar is stored where the settings sheet stores it; the others
// (identities, levels, secrets, the programs this workstation runs, the
// system's names) stay as they are. A value that would not be valid for its
// item is refused and logged, and the others still apply.
#pragma once

#include <string>
#include <vector>

class CTzApp;

namespace tz::remote {

// The 33 values, in order.
std::vector<std::string> ReadEnvironment(CTzApp& app);

// Applies values[n - 1] to item n for every position given (more than 33
// values: the rest are ignored). An item whose value equals its current one,
// and a secret sent back as asterisks, are left alone. Returns the number of
// items changed.
int ApplyEnvironment(CTzApp& app, const std::vector<std::string>& values);

}  // namespace tz::remote
