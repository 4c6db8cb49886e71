// Trust on first use of a server's certificate: the first connection to an
// address stores the fingerprint of the certificate the server presented in
// the profile (section "TrustedServers", key "host:port"); later connections
// must present the same. Removing the entry trusts the next certificate anew.
#pragma once

#include <string>

namespace tz::net {

inline constexpr const char* kTrustSection = "TrustedServers";

// True when the presented fingerprint may be used for the address
// ("host:port"): stored now on first use, or equal to the stored one. False
// with message naming the address, both fingerprints and the entry to remove
// when it changed, or when there is no profile to keep it in.
bool TzCheckServerTrust(const std::string& address, const std::string& presented, std::string& message);

}  // namespace tz::net
