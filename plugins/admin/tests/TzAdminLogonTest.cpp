// The core's logon over the real administration plug-in: a member of a
// system without a user table defines it, and the administrator's first
// logon stores the hash of the token typed.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzDLM.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserDlg.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzDBFile.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

// An application whose plug-in calls go to the real loader.
class LoaderApp : public CTzTestApp {
public:
    int CallDll(const std::string& plugin, const std::string& name, void* arg) override {
        return m_loader.CallDll(plugin, name, arg);
    }
    CTzDLMList m_loader;
};

// The logon dialog: answers with the queued tokens, Cancel once they run out.
struct ScriptedUserDlg : CTzUserDlg {
    int DoModal() override {
        if (tokens.empty()) return IDCANCEL;
        m_strPassword = tokens.front();
        tokens.pop_front();
        return IDOK;
    }
    static inline std::deque<std::string> tokens;
};

std::string Field9(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    CTzDBFile table;
    table.SetText({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    table.GetLineText(1);
    const std::string* field = table.GetField(9);
    return field ? *field : "(none)";
}

TEST(AdminLogon, TheFirstAdministratorLogonStoresTheHashOfTheTokenTyped) {
    const fs::path root = TzTestFolder("tzadminlogon");
    fs::remove_all(root);
    fs::create_directories(root / "KB1");
    tz::SetDriveMapping('C', root.string());
    auto previous = TzSetUserDlgFactory([]() -> std::unique_ptr<CTzUserDlg> {
        return std::make_unique<ScriptedUserDlg>();
    });
    {
        TzScriptedAnswerer boxes;
        LoaderApp app;
        app.m_baseDir = "C:\\KB1\\";
        app.m_options |= TZOPT_SYSTEM;
        app.WriteProfileString("TzBUser", "UserName", "Ann");
        app.WriteProfileString("TzBUser", "UserID", "ANN");
        app.WriteProfileInt("Options", "HTXDocOpt", 0x1700106 | TZNDOC_SYSTEM_MEMBER);

        // Ann, a member, finds no user table and says she is the administrator.
        ScriptedUserDlg::tokens = {"", "adminpw1"};
        boxes.Answer(IDYES);
        CTzUser user;
        ASSERT_TRUE(user.LogonUser());
        EXPECT_EQ(1, user.IsSystemAdmin());
        const std::string hash = Field9(root / "KB1" / "TzBUsr.utf");
        EXPECT_TRUE(TzIsUserTokenHash(hash)) << hash;
        EXPECT_EQ(TzTokenMatch::Hash, TzVerifyUserToken(hash, "SAD", "adminpw1"));

        // A second claim with another token finds the table and is refused.
        app.WriteProfileString("TzBUser", "UserName", "System Administrator");
        ScriptedUserDlg::tokens = {"guessed1", "guessed1"};
        boxes.Answer(IDYES);
        CTzUser intruder;
        EXPECT_FALSE(intruder.LogonUser());
        EXPECT_EQ(hash, Field9(root / "KB1" / "TzBUsr.utf"));
    }
    TzSetUserDlgFactory(previous);
    tz::SetDriveMapping('C', {});
    fs::remove_all(root);
}

}  // namespace
