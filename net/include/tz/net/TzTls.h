// TLS 1.3 for every connection: the server's identity (an EC P-256 key and a
// self-signed certificate, made on a server's first start and reused by every
// server of the program), the contexts of the two ends, and certificate
// fingerprints.
#pragma once

#include <memory>
#include <string>

struct ssl_ctx_st;
struct x509_st;

namespace tz::net {

using TzSslCtx = std::shared_ptr<ssl_ctx_st>;

// The files of the server identity in a folder.
struct TzServerIdentity {
    std::string keyFile;   // PEM private key, mode 0600
    std::string certFile;  // PEM self-signed certificate, mode 0600

    static constexpr const char* kKeyName = "WinVLO-server.key";
    static constexpr const char* kCertName = "WinVLO-server.crt";

    // The program's config folder, beside the profile.
    static std::string DefaultFolder();
    static TzServerIdentity In(const std::string& folder);

    // Makes the pair when neither file exists (each written whole under a
    // temporary name and renamed, mode 0600). A pair with one file missing,
    // unreadable or not matching the other is never replaced: false, and
    // message names both files and what to do.
    bool Ensure(std::string& message) const;
};

// The server context of the identity in folder, made once per folder and
// shared by every server of the process; null with message when the
// identity is missing or damaged.
TzSslCtx TzServerContext(const std::string& folder, std::string& message);
// The client context: TLS 1.3 only; the server's certificate is checked by
// its pinned fingerprint (TzTrust.h), not by a chain.
TzSslCtx TzClientContext();

// The SHA-256 fingerprint of a certificate: 32 bytes in upper-case hex
// pairs joined by ':'.
std::string TzCertFingerprint(x509_st* cert);

}  // namespace tz::net
