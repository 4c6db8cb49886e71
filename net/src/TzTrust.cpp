#include "tz/net/TzTrust.h"

#include "tz/kb/TzApp.h"

namespace tz::net {

bool TzCheckServerTrust(const std::string& address, const std::string& presented, std::string& message) {
    CTzApp* app = TzGetApp();
    if (!app) {
        message = "IAX141 No profile to keep the trusted certificate of " + address + "; connection refused.";
        return false;
    }
    const std::string stored = app->GetProfileString(kTrustSection, address, "");
    if (stored.empty()) {
        if (app->WriteProfileString(kTrustSection, address, presented)) return true;
        message = "IAX141 The certificate of " + address + " could not be stored in the profile (section \"" +
                  kTrustSection + "\"); connection refused.";
        return false;
    }
    if (stored == presented) return true;
    message = "IAX142 The server " + address + " presented a changed certificate: trusted fingerprint " + stored +
              ", presented fingerprint " + presented +
              ". Connection refused. To trust the new certificate, remove the entry \"" + address +
              "\" of the profile section \"" + kTrustSection + "\".";
    return false;
}

}  // namespace tz::net
