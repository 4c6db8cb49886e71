#include "tz/net/TzTls.h"
#include "tz/net/TzTrust.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TzTestApp.h"
#include "TzTestFolder.h"

using namespace tz::net;
namespace fs = std::filesystem;

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

class TlsIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        folder = TzTestFolder("tls-id");
        fs::remove_all(folder);
        id = TzServerIdentity::In(folder.string());
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
    TzServerIdentity id;
};

}  // namespace

TEST_F(TlsIdentity, MadeOnceWithModeSixHundredAndReusedAsItIs) {
    std::string message;
    ASSERT_TRUE(id.Ensure(message)) << message;
    EXPECT_EQ(Mode(id.keyFile), 0600u);
    EXPECT_EQ(Mode(id.certFile), 0600u);
    EXPECT_NE(Read(id.keyFile).find("PRIVATE KEY"), std::string::npos);
    const std::string key = Read(id.keyFile), cert = Read(id.certFile);
    // A later start (another server, or the program again) keeps the pair.
    ASSERT_TRUE(id.Ensure(message)) << message;
    EXPECT_EQ(Read(id.keyFile), key);
    EXPECT_EQ(Read(id.certFile), cert);
    EXPECT_FALSE(fs::exists(id.keyFile + ".tmp"));
    EXPECT_NE(TzServerContext(folder.string(), message), nullptr) << message;
}

TEST_F(TlsIdentity, DamagedOrHalfPresentPairIsRefusedNamingBothFilesAndKept) {
    const struct {
        const char* name;
        void (*damage)(const TzServerIdentity&);
    } cases[] = {
        {"key missing", [](const TzServerIdentity& i) { fs::remove(i.keyFile); }},
        {"certificate missing", [](const TzServerIdentity& i) { fs::remove(i.certFile); }},
        {"certificate truncated", [](const TzServerIdentity& i) { fs::resize_file(i.certFile, 40); }},
        {"key of another pair", [](const TzServerIdentity& i) {
             const fs::path other = fs::path(i.keyFile).parent_path() / "other";
             TzServerIdentity o = TzServerIdentity::In(other.string());
             std::string m;
             o.Ensure(m);
             fs::copy_file(o.keyFile, i.keyFile, fs::copy_options::overwrite_existing);
         }},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        std::string message;
        ASSERT_TRUE(id.Ensure(message)) << message;
        c.damage(id);
        const std::string key = fs::exists(id.keyFile) ? Read(id.keyFile) : "";
        const std::string cert = fs::exists(id.certFile) ? Read(id.certFile) : "";
        message.clear();
        EXPECT_FALSE(id.Ensure(message)) << c.name;
        EXPECT_NE(message.find(id.keyFile), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find(id.certFile), std::string::npos) << c.name << ": " << message;
        // Never silently replaced.
        EXPECT_EQ(fs::exists(id.keyFile) ? Read(id.keyFile) : "", key) << c.name;
        EXPECT_EQ(fs::exists(id.certFile) ? Read(id.certFile) : "", cert) << c.name;
    }
}

TEST(TlsTrust, FirstUseStoresSameIsAcceptedChangedIsRefusedRemovedPinsAnew) {
    CTzTestApp app;
    const std::string a = "AA:01", b = "BB:02";
    std::string message;
    EXPECT_TRUE(TzCheckServerTrust("srv:5001", a, message));
    EXPECT_EQ(app.GetProfileString("TrustedServers", "srv:5001", ""), a);
    EXPECT_TRUE(TzCheckServerTrust("srv:5001", a, message));
    // Another port of the same host is another entry.
    EXPECT_TRUE(TzCheckServerTrust("srv:5002", b, message));

    EXPECT_FALSE(TzCheckServerTrust("srv:5001", b, message));
    for (const std::string& wanted : {std::string("srv:5001"), a, b, std::string("TrustedServers")})
        EXPECT_NE(message.find(wanted), std::string::npos) << wanted << " in: " << message;
    EXPECT_EQ(app.GetProfileString("TrustedServers", "srv:5001", ""), a);

    app.WriteProfileString("TrustedServers", "srv:5001", "");
    EXPECT_TRUE(TzCheckServerTrust("srv:5001", b, message));
    EXPECT_EQ(app.GetProfileString("TrustedServers", "srv:5001", ""), b);
}
