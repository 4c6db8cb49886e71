// The working settings pages over a test application's profile, a real user
// object and a real log: which bits each box shows, what OK stores, and the
// effects on the log and the voice component.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../TzSettingsPS.h"
#include "../TzWorkPages.h"
#include "TzTestApp.h"
#include "TzTestFolder.h"
#include "tz/core/TzUser.h"
#include "tz/core/TzVoice.h"
#include "tz/kb/TzLog.h"
#include "tz/kb/TzOptions.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

// A voice component that records what the page starts and stops.
class FakeVoice : public CTzVoice {
public:
    std::vector<std::string> calls;
    void InitVoice() override { calls.push_back("InitVoice"); }
    void ReleaseVoice() override { calls.push_back("ReleaseVoice"); }
    int InitListen() override {
        calls.push_back("InitListen");
        return 0;
    }
    void ExitListen() override { calls.push_back("ExitListen"); }
};

// Records, when the tables are marked not valid, what "LoadTzF" held then.
class WorkApp : public CTzTestApp {
public:
    CTzVoice* GetVoice() override { return voice; }
    void SetTzBaseValid(int valid) override {
        invalidatedWhile.push_back(std::to_string(valid) + ":" + GetProfileString("StartUp", "LoadTzF", "-"));
    }
    CTzVoice* voice = nullptr;
    std::vector<std::string> invalidatedWhile;
};

class WorkPages : public ::testing::Test {
protected:
    void SetUp() override {
        m_user = std::make_unique<CTzUser>();
        m_app.m_user = m_user.get();
    }
    // Loads the page as the sheet does when its tab is first shown.
    void Show(CTzSettingsPage& page) {
        m_sheet.AddPage(&page);
        page.Load(&m_sheet);
    }
    // The user's words before a page loads.
    void Words(uint32_t ndoc, uint32_t user) {
        m_user->SetNDocOptWord(ndoc);
        m_user->SetUserOpt(0xFFFFFFFF, user);
    }

    WorkApp m_app;
    std::unique_ptr<CTzUser> m_user;
    CTzSettingsPS m_sheet{"TzB Settings", &m_app, 0};
};

TEST_F(WorkPages, DisplayBoxesShowAndStoreTheirBits) {
    struct Case {
        const char* what;
        uint32_t ndoc, user;
        int box;
        bool shownBefore;  // the box as loaded
        bool tick;         // the edit
        uint32_t ndocAfter, userAfter;
    };
    const Case cases[] = {
        {"Show Tabs for 0x4000 alone, both bits written", 0x4000, 0, 1311, true, true, 0x4004, 0},
        {"Show Tabs cleared drops both", 0x4004, 0, 1311, true, false, 0, 0},
        {"ticking Node Not Found clears its bit", 0, 0x10000, 1012, false, true, 0, 0},
        {"clearing Select Help sets its bit", 0, 0, 1075, true, false, 0, 0x800000},
        {"Adjust page height is inverted", 0x80, 0, 1450, false, true, 0, 0},
        {"Read for Update is plain", 0, 0, 1009, false, true, 0, 0x400000},
        {"Show TzTree View", 0, 0, 1011, false, true, 0x40000, 0},
    };
    // The inverted prompt boxes of a user word 0 are ticked; their bits stay 0.
    for (const Case& c : cases) {
        Words(c.ndoc, c.user);
        CTzDisplayPg page;
        Show(page);
        EXPECT_EQ(c.shownBefore, page.FindField(c.box)->checked) << c.what;
        page.EditCheck(c.box, c.tick);
        page.Store();
        EXPECT_EQ(c.ndocAfter, m_user->GetNDocOpt()) << c.what;
        EXPECT_EQ(c.userAfter, m_user->GetUserOpt() & 0xFF0000) << c.what;
    }
}

TEST_F(WorkPages, WithoutAUserDisplayShowsBothWordsAsZeroAndStoresNothing) {
    m_app.m_user = nullptr;
    CTzDisplayPg page;
    Show(page);
    EXPECT_TRUE(page.FindField(1012)->checked);   // inverted prompt
    EXPECT_FALSE(page.FindField(1310)->checked);
    page.EditCheck(1310, true);
    page.Store();
    EXPECT_FALSE(page.IsModified());
}

TEST_F(WorkPages, ReportAndBuildShareOnePointersBit) {
    Words(0, 0);
    CTzReportPg report;
    CTzBuildPg build;
    Show(report);
    Show(build);
    EXPECT_FALSE(build.FindField(1055)->checked);
    report.EditCheck(1012, true);  // "Report Special Nodes"
    build.EditCheck(1054, true);   // the alias box follows the nodes box
    EXPECT_TRUE(build.FindField(1012)->checked);
    report.Store();
    build.Store();  // stored later: its cleared box wins
    EXPECT_EQ(0x1000000u, m_user->GetNDocOpt() & 0x3000000);

    report.EditCheck(1012, true);
    report.Store();
    CTzBuildPg again;
    Show(again);
    EXPECT_TRUE(again.FindField(1055)->checked);
}

TEST_F(WorkPages, ABooleanOtherThanTRUEReadsAsCleared) {
    m_app.WriteProfileString("Edit", "TabToSpaces", "true");
    m_app.WriteProfileString("StartUp", "LoadTzS", "true");
    CTzEditPg edit;
    CTzStartUpPg startUp;
    Show(edit);
    Show(startUp);
    EXPECT_FALSE(edit.FindField(1211)->checked);
    EXPECT_FALSE(edit.FindField(1212)->enabled);  // the count goes with the box
    EXPECT_FALSE(startUp.FindField(1052)->checked);
    EXPECT_TRUE(startUp.FindField(1024)->checked);  // missing: "TRUE"
    edit.EditText(1212, "8");
    edit.Store();
    startUp.EditCheck(1057, true);
    startUp.Store();
    EXPECT_EQ("FALSE", m_app.GetProfileString("Edit", "TabToSpaces", ""));
    EXPECT_EQ(8, m_app.GetProfileInt("Edit", "TabSpaces", 0));
    EXPECT_EQ("FALSE", m_app.GetProfileString("StartUp", "LoadTzS", ""));
}

TEST_F(WorkPages, NumbersOutOfRangeAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        int field;
        const char* typed;
        bool stored;
    };
    const Case cases[] = {{1212, "0", false}, {1212, "21", false}, {1212, "20", true}, {1212, "x", false}, {1212, "1", true}};
    for (const Case& c : cases) {
        m_app.WriteProfileInt("Edit", "TabSpaces", 4);
        CTzEditPg page;
        Show(page);
        page.EditText(c.field, c.typed);
        EXPECT_EQ(c.stored, page.Store()) << c.typed;
        EXPECT_EQ(c.stored ? std::stoi(c.typed) : 4, m_app.GetProfileInt("Edit", "TabSpaces", 0)) << c.typed;
        EXPECT_EQ(!c.stored, page.IsModified()) << c.typed;
    }
    CTzReportPg report;
    Show(report);
    report.EditText(1056, "10000");
    int bad = 0;
    std::string message;
    EXPECT_FALSE(report.Validate(&bad, &message));
    EXPECT_EQ(1056, bad);
    EXPECT_EQ("Please enter an integer between 0 and 9999.", message);
}

TEST_F(WorkPages, ClearingTheFileTableMarksTheTablesNotValidBeforeItIsWritten) {
    m_user->SetNDocOpt(0x10000, 0);
    m_app.WriteProfileString("StartUp", "LoadTzF", "TRUE");
    CTzStartUpPg page;
    Show(page);
    page.EditCheck(1024, false);
    page.EditCheck(1315, true);
    page.Store();
    EXPECT_EQ(std::vector<std::string>{"0:TRUE"}, m_app.invalidatedWhile);
    EXPECT_EQ("FALSE", m_app.GetProfileString("StartUp", "LoadTzF", ""));
    EXPECT_EQ("TRUE", m_app.GetProfileString("StartUp", "LoadTzL", ""));
    EXPECT_TRUE(m_user->TestNDocOpt(0x10000));
}

class LoggingPage : public WorkPages {
protected:
    void SetUp() override {
        WorkPages::SetUp();
        m_root = TzTestFolder("tzloggingpage");
        fs::remove_all(m_root);
        fs::create_directories(m_root / "KB1");
        tz::SetDriveMapping('C', m_root.string());
        m_app.m_baseDir = "C:\\KB1\\";
        m_log = std::make_unique<CTzLog>();
        m_log->StartLogging();
        m_app.m_log = m_log.get();
    }
    void TearDown() override {
        m_app.m_log = nullptr;
        m_log.reset();
        tz::SetDriveMapping('C', {});
        fs::remove_all(m_root);
    }
    fs::path m_root;
    std::unique_ptr<CTzLog> m_log;
};

TEST_F(LoggingPage, SetsTheLevelsAndLogsTheChangeEvenWithoutAChangeOfState) {
    m_app.WriteProfileInt("StartUp", "RunCount", 41);
    CTzLoggingPg page;
    Show(page);
    EXPECT_TRUE(page.FindField(1026)->checked);
    EXPECT_EQ("42", page.FindField(1028)->text);
    EXPECT_FALSE(page.FindField(1011)->visible);  // no support mode: no trace box
    EXPECT_FALSE(page.FindField(1012)->enabled);
    page.EditText(1066, "7");
    page.EditText(1027, "12");
    ASSERT_TRUE(page.Store());
    EXPECT_TRUE(m_log->IsLogging());
    EXPECT_EQ(12, m_log->GetMsgLevel());
    int l5 = 0, l6 = 0, l7 = 0, l8 = 0;
    m_log->GetTrapGroup2(l5, l6, l7, l8);
    EXPECT_EQ(7, l5);
    EXPECT_TRUE(m_app.Logged("CNS116 Log Report levels have changed."));

    CTzLoggingPg off;
    Show(off);
    off.EditCheck(1026, false);
    off.EditCheck(1013, true);
    off.Store();
    EXPECT_FALSE(m_log->IsLogging());
    EXPECT_TRUE(m_log->TestOptions(TZLOG_WRITE_ALL));
}

TEST_F(LoggingPage, InSupportModeATraceCanBeStartedButNotStopped) {
    m_app.m_options = TZOPT_SUPPORT;
    CTzLoggingPg page;
    Show(page);
    ASSERT_TRUE(page.FindField(1011)->visible);
    EXPECT_TRUE(page.FindField(1011)->enabled);
    page.EditCheck(1011, true);
    page.Store();
    EXPECT_TRUE(m_log->TestOptions(TZLOG_TRACE));
    CTzLoggingPg again;
    Show(again);
    EXPECT_TRUE(again.FindField(1011)->checked);
    EXPECT_FALSE(again.FindField(1011)->enabled);
}

TEST_F(WorkPages, VoiceStartsAndStopsTheVoiceComponent) {
    FakeVoice voice;
    m_app.voice = &voice;
    m_app.m_options = TZOPT_LISTEN;
    CTzVoicePg page;
    Show(page);
    EXPECT_TRUE(page.FindField(1122)->enabled);
    page.EditCheck(1121, true);
    page.EditCheck(1122, false);
    page.Store();
    EXPECT_EQ((std::vector<std::string>{"InitVoice", "ExitListen"}), voice.calls);
    EXPECT_EQ(1, voice.GetSpeak());
    EXPECT_EQ("TRUE", m_app.GetProfileString("Voice", "Speak", ""));

    voice.calls.clear();
    m_app.m_options = 0;
    CTzVoicePg again;
    Show(again);
    EXPECT_TRUE(again.FindField(1121)->checked);
    EXPECT_FALSE(again.FindField(1122)->enabled);  // no listening without the feature
    again.EditCheck(1121, false);
    again.Store();
    EXPECT_EQ((std::vector<std::string>{"ReleaseVoice", "ExitListen"}), voice.calls);
}

}  // namespace
