#include "tz/net/TzTls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "tz/platform/Profile.h"

namespace tz::net {

namespace {

namespace fs = std::filesystem;

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

std::string BioText(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return std::string(data, n > 0 ? static_cast<std::size_t>(n) : 0);
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return static_cast<bool>(in) || in.eof();
}

// Writes the file whole under a temporary name of mode 0600 and renames it
// over the path, so the file is never seen half-written.
bool WritePrivate(const std::string& path, const std::string& bytes, std::string& why) {
    const std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    if (!ok) why = tmp + ": " + std::strerror(errno);
    ::close(fd);
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        why = path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

Cert SelfSigned(EVP_PKEY* key) {
    Cert cert(X509_new());
    if (!cert) return nullptr;
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 20L * 365 * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("WinVLO server"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key);
    if (X509_sign(cert.get(), key, EVP_sha256()) <= 0) return nullptr;
    return cert;
}

std::string Pair(const TzServerIdentity& id) { return "\"" + id.keyFile + "\" and \"" + id.certFile + "\""; }

// The pair's texts, parsed and matched; empty why when usable.
bool Parse(const std::string& keyPem, const std::string& certPem, Key& key, Cert& cert) {
    Bio kb(BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size())));
    Bio cb(BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size())));
    key.reset(PEM_read_bio_PrivateKey(kb.get(), nullptr, nullptr, nullptr));
    cert.reset(PEM_read_bio_X509(cb.get(), nullptr, nullptr, nullptr));
    return key && cert && X509_check_private_key(cert.get(), key.get()) == 1;
}

}  // namespace

std::string TzServerIdentity::DefaultFolder() {
    return fs::path(TzIniProfile::UserFile("WinVLO")).parent_path().string();
}

TzServerIdentity TzServerIdentity::In(const std::string& folder) {
    return {(fs::path(folder) / kKeyName).string(), (fs::path(folder) / kCertName).string()};
}

bool TzServerIdentity::Ensure(std::string& message) const {
    std::error_code ec;
    const bool haveKey = fs::exists(keyFile, ec);
    const bool haveCert = fs::exists(certFile, ec);
    if (haveKey || haveCert) {
        std::string keyPem, certPem;
        Key key;
        Cert cert;
        if (haveKey && haveCert && ReadWhole(keyFile, keyPem) && ReadWhole(certFile, certPem) &&
            Parse(keyPem, certPem, key, cert))
            return true;
        message = "IAX150 The server's key and certificate files " + Pair(*this) +
                  " are damaged or incomplete; the server does not start. Restore both files, or remove both "
                  "to make a new pair (clients that trusted the old certificate then refuse this server until "
                  "their entry is removed).";
        return false;
    }
    Key key(EVP_EC_gen("P-256"));
    Cert cert = key ? SelfSigned(key.get()) : nullptr;
    Bio kb(BIO_new(BIO_s_mem()));
    Bio cb(BIO_new(BIO_s_mem()));
    if (!cert || PEM_write_bio_PrivateKey(kb.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(cb.get(), cert.get()) != 1) {
        message = "IAX151 The server's key and certificate could not be made.";
        return false;
    }
    const fs::path folder = fs::path(keyFile).parent_path();
    fs::create_directories(folder, ec);
    std::string why;
    // The certificate goes last: a pair with a certificate is whole.
    if (!WritePrivate(keyFile, BioText(kb.get()), why) || !WritePrivate(certFile, BioText(cb.get()), why)) {
        message = "IAX151 The server's key and certificate files " + Pair(*this) + " could not be written: " + why;
        return false;
    }
    SyncFolder(folder.string());
    return true;
}

TzSslCtx TzServerContext(const std::string& folder, std::string& message) {
    static std::mutex mutex;
    static std::map<std::string, TzSslCtx> contexts;
    std::lock_guard lock(mutex);
    if (auto it = contexts.find(folder); it != contexts.end()) return it->second;
    const TzServerIdentity id = TzServerIdentity::In(folder);
    if (!id.Ensure(message)) return nullptr;
    std::string keyPem, certPem;
    Key key;
    Cert cert;
    if (!ReadWhole(id.keyFile, keyPem) || !ReadWhole(id.certFile, certPem) || !Parse(keyPem, certPem, key, cert)) {
        message = "IAX150 The server's key and certificate files " + Pair(id) + " are damaged or incomplete.";
        return nullptr;
    }
    TzSslCtx ctx(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    if (!ctx || !SSL_CTX_set_min_proto_version(ctx.get(), TLS1_3_VERSION) ||
        !SSL_CTX_set_max_proto_version(ctx.get(), TLS1_3_VERSION) || SSL_CTX_use_certificate(ctx.get(), cert.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1) {
        message = "IAX151 The TLS context of the server could not be made from " + Pair(id) + ".";
        return nullptr;
    }
    SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_OFF);
    SSL_CTX_set_num_tickets(ctx.get(), 0);
    contexts[folder] = ctx;
    return ctx;
}

TzSslCtx TzClientContext() {
    static const TzSslCtx ctx = [] {
        TzSslCtx c(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
        if (c) {
            SSL_CTX_set_min_proto_version(c.get(), TLS1_3_VERSION);
            SSL_CTX_set_max_proto_version(c.get(), TLS1_3_VERSION);
            SSL_CTX_set_verify(c.get(), SSL_VERIFY_NONE, nullptr);
        }
        return c;
    }();
    return ctx;
}

std::string TzCertFingerprint(X509* cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), md, &n) != 1) return {};
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
        if (i) out += ':';
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

}  // namespace tz::net
