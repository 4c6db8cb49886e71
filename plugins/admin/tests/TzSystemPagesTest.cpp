// The system, knowledge-base, user, context, function, default and
// restore-defaults settings pages over a test application's profile: what
// they show, the dependencies between their boxes and what OK stores.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../TzSettingsPS.h"
#include "../TzSystemPages.h"
#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzOwner.h"
#include "tz/core/TzStore.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzUserToken.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"

#ifdef TZ_ADMIN_SHEET
#include <QTabWidget>

#include "../TzSettingsSheet.h"
#include "TzQtTestApp.h"
#endif

namespace fs = std::filesystem;

namespace {

class StoreApp : public CTzTestApp {
public:
    CTzStore* store = nullptr;
    CTzStore* GetStore() override { return store; }
};

class SettingsPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_app.WriteProfileString("TzBUser", "UserName", "ann");
        m_user = std::make_unique<CTzUser>();
        m_user->SetName("ann");
        m_app.m_user = m_user.get();
    }
    // Loads the page in a sheet as the dialog does when its tab is shown.
    void Show(CTzSettingsPage& page) {
        m_sheet.AddPage(&page);
        page.Load(&m_sheet);
    }

    StoreApp m_app;
    std::unique_ptr<CTzUser> m_user;
    TzScriptedAnswerer m_boxes;
    CTzSettingsPS m_sheet{"System Definition", &m_app, 0};
};

TEST_F(SettingsPages, RestoreDefaultsPlacesTheMainFrameByTheScreen) {
    struct Case {
        int cx, cy;
        int storedCX, storedCY, movedCX, movedCY;
    };
    const Case cases[] = {{1024, 768, 652, 500, 652, 572}, {640, 480, 620, 430, 640, 452}};
    for (const Case& c : cases) {
        CTzRestorePg page;
        page.m_nScreenCX = c.cx;
        page.m_nScreenCY = c.cy;
        int moved[4] = {-1, -1, -1, -1};
        page.m_moveMainWindow = [&moved](int x, int y, int cx, int cy) {
            moved[0] = x, moved[1] = y, moved[2] = cx, moved[3] = cy;
        };
        CTzSettingsPS sheet("WinTzB Settings", &m_app, 0);
        sheet.AddPage(&page);
        page.Load(&sheet);
        page.EditCheck(1030, true);
        page.Store();
        EXPECT_EQ(3, m_app.GetProfileInt("Windows", "TzBMFState", 0));
        EXPECT_EQ(c.storedCX, m_app.GetProfileInt("Windows", "TzBMFCX", 0)) << c.cx;
        EXPECT_EQ(c.storedCY, m_app.GetProfileInt("Windows", "TzBMFCY", 0)) << c.cy;
        EXPECT_EQ(0, moved[0]);
        EXPECT_EQ(c.movedCX, moved[2]);
        EXPECT_EQ(c.movedCY, moved[3]);
        EXPECT_FALSE(page.FindField(1030)->checked);
    }
}

TEST_F(SettingsPages, TheBaseIdClosesTheProgramOnlyWhenItReallyChanges) {
    {
        CTzKBasePg first;
        Show(first);
        EXPECT_EQ("KB1", first.FindField(1087)->text);
        EXPECT_EQ("Knowledge Base One", first.FindField(1088)->text);
        EXPECT_EQ("ann", first.FindField(1089)->text);
        EXPECT_EQ(4u, first.FindField(1100)->text.size());
        EXPECT_TRUE(first.IsModified());  // stored without an edit
        first.Store();
        EXPECT_EQ(1, m_app.GetProfileInt("TzBase", "TzBaseNo", 0));
        EXPECT_EQ("KB1", m_app.GetProfileString("TzBase", "TzBaseID", ""));
        EXPECT_EQ(0, m_sheet.m_bRestart);
    }
    struct Step {
        const char* id;
        bool restart;
        const char* logged;  // nullptr: no CFS126 line
    };
    const Step steps[] = {
        {"kb1", false, nullptr},
        {"KB2", true, "CFS126 TzB changed from kb1 to KB2."},
    };
    for (const Step& s : steps) {
        CTzSettingsPS sheet("System Definition", &m_app, 0);
        CTzKBasePg page;
        sheet.AddPage(&page);
        page.Load(&sheet);
        page.EditText(1087, s.id);
        page.Store();
        EXPECT_EQ(s.id, m_app.GetProfileString("TzBase", "TzBaseID", ""));
        EXPECT_EQ(s.restart ? 1 : 0, sheet.m_bRestart) << s.id;
        if (s.logged) EXPECT_TRUE(m_app.Logged(s.logged)) << s.id;
        sheet.m_bRestart = 0;
    }
    EXPECT_FALSE(m_app.LoggedPrefix("CFS126 TzB changed from KB1 to kb1"));

    // An id that cannot name a folder is refused.
    CTzKBasePg bad;
    Show(bad);
    bad.EditText(1087, "..\\x");
    bad.Store();
    EXPECT_EQ("KB2", m_app.GetProfileString("TzBase", "TzBaseID", ""));
    ASSERT_FALSE(m_boxes.Texts().empty());
    EXPECT_EQ(0u, m_boxes.Texts().back().rfind("KJS140", 0));
}

TEST_F(SettingsPages, FunctionBoxesKeepTheirDependencies) {
    m_app.m_options = TZOPT_EDITNODE | TZOPT_FILEEDIT | TZOPT_LAB;
    m_user->SetUserOpt(0x3F00, TZUSR_AUTHOR | TZUSR_NODE_EDIT | TZUSR_FILE_EDIT);
    CTzFunctionPg page;
    Show(page);
    EXPECT_TRUE(page.FindField(1110)->checked);
    page.EditCheck(1105, false);  // author off: node and file editing go, one beep each
    EXPECT_FALSE(page.FindField(1110)->checked);
    EXPECT_FALSE(page.FindField(1111)->checked);
    EXPECT_EQ(2, page.Beeps());
    page.EditCheck(1110, true);
    EXPECT_FALSE(page.FindField(1110)->checked);
    EXPECT_EQ(3, page.Beeps());

    page.EditCheck(1439, true);  // sleep mode needs event scheduling
    EXPECT_TRUE(page.FindField(1412)->checked);
    page.EditCheck(1412, false);
    EXPECT_FALSE(page.FindField(1439)->checked);
    page.EditCheck(1109, true);
    page.Store();
    EXPECT_EQ(TZUSR_LAB, m_user->GetUserOpt() & 0x3F00);
}

TEST_F(SettingsPages, AUserSelectedLocationProposesDocumentsAndRestarts) {
    m_app.m_options = TZOPT_PRODUCTION;
    CTzConTextPg page;
    Show(page);
    EXPECT_TRUE(page.FindField(1435)->enabled);
    page.EditCheck(1435, true);
    EXPECT_EQ("Documents", page.FindField(1066)->text);
    EXPECT_FALSE(page.FindField(1434)->checked);
    page.Store();
    EXPECT_EQ("Documents", m_app.GetProfileString("Configuration", "U3Prefix", ""));
    EXPECT_EQ(1, m_sheet.m_bRestart);
}

TEST_F(SettingsPages, ALookedUpUserNameIsShownAsOwnerName) {
    m_app.WriteProfileString("TzBUser", "UserName", "USER name");
    CTzSystemPg page;
    Show(page);
    EXPECT_EQ("Owner Name", page.FindField(1079)->text);
    EXPECT_TRUE(page.IsModified());
    EXPECT_FALSE(page.FindField(1362)->visible);  // not a distributed system
    page.Store();
    EXPECT_EQ("Owner Name", m_app.GetProfileString(kTzOwnerSection, "OwnerName", ""));

    CTzSystemPg again;
    Show(again);
    EXPECT_TRUE(again.FindField(1079)->readOnly);  // the owner recorded once stays
}

// Until the System page stores another, the support access code is the one
// the program ships with; the page keeps a new one only as its hash, and only
// when the code in force is given (or in support mode): a wrong one changes
// nothing and is logged.
TEST_F(SettingsPages, TheSystemPageChangesTheSupportAccessCode) {
    auto setting = [this] { return m_app.GetProfileString("Configuration", "SupportCode", kTzSupportCodeDefault); };
    EXPECT_TRUE(TzVerifyAccessCode(setting(), "36275"));
    CTzSystemPg page;
    Show(page);
    EXPECT_TRUE(page.FindField(CTzSystemPg::kSupportCode)->secret);
    EXPECT_TRUE(page.FindField(CTzSystemPg::kCurrentSupportCode)->secret);
    for (const char* wrong : {"", "36276"}) {
        m_boxes.Answer(IDOK);
        page.EditText(CTzSystemPg::kCurrentSupportCode, wrong);
        page.EditText(CTzSystemPg::kSupportCode, "garden-41");
        page.Store();
        EXPECT_TRUE(TzVerifyAccessCode(setting(), "36275")) << wrong;
        EXPECT_TRUE(m_app.Logged("CNS118 The support access code was not changed: the current code is not right."));
        EXPECT_TRUE(page.FindField(CTzSystemPg::kSupportCode)->text.empty());
        EXPECT_TRUE(page.FindField(CTzSystemPg::kCurrentSupportCode)->text.empty());
    }
    page.EditText(CTzSystemPg::kCurrentSupportCode, "36275");
    page.EditText(CTzSystemPg::kSupportCode, "garden-42");
    page.Store();
    EXPECT_EQ(std::string::npos, setting().find("garden-42"));
    EXPECT_TRUE(TzVerifyAccessCode(setting(), "garden-42"));
    EXPECT_FALSE(TzVerifyAccessCode(setting(), "36275"));
    EXPECT_TRUE(page.FindField(CTzSystemPg::kSupportCode)->text.empty());
    // Support mode needs no current code.
    m_app.m_options |= TZOPT_SUPPORT;
    page.EditText(CTzSystemPg::kSupportCode, "garden-43");
    page.Store();
    EXPECT_TRUE(TzVerifyAccessCode(setting(), "garden-43"));
    m_app.m_options &= ~TZOPT_SUPPORT;

    // An empty field keeps the code set.
    const std::string kept = setting();
    page.EditText(1080, "Other Org");
    page.Store();
    EXPECT_EQ(kept, setting());
}

TEST_F(SettingsPages, AUserTokenServesThisRunAndIsNeverWritten) {
    m_app.m_options = TZOPT_SYSTEM;
    m_app.WriteProfileString("TzBUser", "UserID", "ANN");
    CTzUserPg page;
    Show(page);
    EXPECT_EQ("", page.FindField(1369)->text);
    page.EditText(1369, "abc");
    page.LeaveField(1369);
    EXPECT_EQ(1, page.Beeps());
    EXPECT_EQ("", page.FindField(1374)->text);
    page.EditText(1369, "12345678");
    page.LeaveField(1369);
    EXPECT_EQ(0u, page.FindField(1374)->text.rfind("$argon2id$", 0));
    page.Store();
    EXPECT_EQ("12345678", m_user->GetUserToken());
    EXPECT_EQ("<none>", m_app.GetProfileString("TzBUser", "UserToken", "<none>"));

    // A single-user page hides the sharing controls and wipes nothing.
    m_app.m_options = 0;
    m_app.WriteProfileString("TzBUser", "UserToken", "old");
    CTzUserPg single;
    Show(single);
    EXPECT_FALSE(single.FindField(1369)->visible);
    single.EditText(1371, "ANN");
    single.Store();
    EXPECT_EQ("old", m_app.GetProfileString("TzBUser", "UserToken", ""));
    EXPECT_EQ("12345678", m_user->GetUserToken());
}

TEST_F(SettingsPages, DefaultsKeepAStoredGroupAndMoveTheSettings) {
    const fs::path root = TzTestFolder("tzdefaultspage");
    fs::remove_all(root);
    fs::create_directories(root / "App" / "Prp" / "WinVLO");
    tz::SetDriveMapping('C', root.string());
    m_app.m_appFolder = "C:\\App\\";
    std::ofstream(root / "App" / "Prp" / "Property.dbf", std::ios::binary)
        << "0<>0<>001<>d<>t<>RDF<>Configuration<>DefaultGroup<>S<><>\r\n";
    m_app.WriteProfileString("Configuration", "DefaultGroup", "Gone");
    CTzStore store;
    m_app.store = &store;
    ASSERT_FALSE(store.IsStoreActive());

    CTzDefaultPg page;
    Show(page);
    EXPECT_EQ("Gone", page.FindField(1044)->text);  // kept though no list holds it
    EXPECT_TRUE(page.FindField(1011)->enabled);
    page.EditCheck(1011, true);
    page.EditText(1047, "D:");
    page.Store();
    EXPECT_EQ("Gone", m_app.GetProfileString("Configuration", "DefaultGroup", ""));
    EXPECT_TRUE(store.IsStoreActive());
    m_app.store = nullptr;
    tz::SetDriveMapping('C', {});
    fs::remove_all(root);
}

#ifdef TZ_ADMIN_SHEET
TEST_F(SettingsPages, TheSystemDefinitionSheetOpensAtTheUserPage) {
    TzTestQApp();
    CTzSystemPg system;
    CTzKBasePg base;
    CTzUserPg user;
    CTzConTextPg context;
    CTzFunctionPg functions;
    CTzDefaultPg defaults;
    CTzSettingsPS sheet("System Definition", &m_app, 2);
    for (CTzSettingsPage* page : std::initializer_list<CTzSettingsPage*>{&system, &base, &user, &context, &functions, &defaults})
        sheet.AddPage(page);
    CTzSettingsSheet dlg(sheet);
    std::string tabs;
    for (int i = 0; i < dlg.Tabs()->count(); ++i) tabs += dlg.Tabs()->tabText(i).toStdString() + " ";
    EXPECT_EQ("System TzB User Context Functions Defaults ", tabs);
    EXPECT_EQ(2, dlg.Tabs()->currentIndex());
    EXPECT_TRUE(user.IsLoaded());
    EXPECT_FALSE(system.IsLoaded());
    dlg.accept();
    EXPECT_EQ("ann", m_app.GetProfileString("TzBUser", "UserName", ""));
}
#endif

}  // namespace
