// Scheduled events: the timer period, tick arithmetic and time windows, and
// each kind of event run through the real component on a knowledge base in a
// temporary drive C:, with a main frame that records what it is asked.
#include <gtest/gtest.h>
#include <strings.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>

#include "ProcessStateGuard.h"
#include "ProfileGuard.h"
#include "TzKbBuilder.h"
#include "TzNullFrame.h"
#include "TzTestFiles.h"
#include "TzTestFolder.h"
#include "tz/core/TzBSelf.h"
#include "tz/core/TzEvent.h"
#include "tz/core/TzFocus.h"
#include "tz/core/TzKbCopy.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzMainApp.h"
#include "tz/core/TzMsgWindow.h"
#include "tz/core/TzTaskMgr.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Clock.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

namespace {

constexpr std::time_t kApr22 = 1303482600;  // 22 April 2011 14:30:00 UTC

// The application object of the program, with the services these events use
// answered by the test.
class EventApp : public CTzMainApp {
public:
    CTzUser* m_user = nullptr;
    CTzTaskMgr* m_mgr = nullptr;
    std::unique_ptr<CTzBSelf> m_state;
    std::string m_base = "C:\\KB1\\";
    std::vector<std::string> m_calls;  // plug-in calls and backups asked for

    CTzUser* GetUser() override { return m_user; }
    CTzParm* GetParm() override { return nullptr; }
    CTzProj* GetProj() override { return nullptr; }
    std::string GetTzBaseDir() override { return m_base; }
    bool GetParmValue(const std::string& name, std::string& text) override {
        if (strcasecmp(name.c_str(), "TzBBase") != 0) return false;
        text = m_base;
        return true;
    }
    CObject* GetComponent(const std::string& name) override {
        if (strcasecmp(name.c_str(), "TzBMgr") != 0) return nullptr;
        if (!m_state) m_state = std::make_unique<CTzBSelf>();
        return m_state.get();
    }
    void AddThread(CTzTask* task, bool ordinary) override {
        if (m_mgr) m_mgr->AddThread(task, ordinary);
    }
    int RemoveThread(CTzTask* task) override { return m_mgr ? m_mgr->RemoveThread(task) : 0; }
    int CallDll(const std::string& plugin, const std::string& exportName, void*) override {
        Record(plugin + " " + exportName);
        return 0;
    }
    void RunBackup(int mode) override { Record("RunBackup " + std::to_string(mode)); }
    bool IsSupOpt(uint32_t) override { return false; }
    void LogMsg(std::string text, int level) override {
        std::lock_guard lock(m_mutex);
        m_lines.push_back({std::move(text), level});
    }
    void LogTiming(std::string, std::string, int) override {}

    bool Logged(const std::string& text) const {
        std::lock_guard lock(m_mutex);
        for (const auto& line : m_lines)
            if (line.first == text) return true;
        return false;
    }
    bool LoggedPrefix(const std::string& prefix) const {
        std::lock_guard lock(m_mutex);
        for (const auto& line : m_lines)
            if (line.first.rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    void Record(const std::string& call) { m_calls.push_back(call); }
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, int>> m_lines;
};

// The main frame as the event component sees it.
class EventFrame : public CTzNullMFrame {
public:
    std::vector<unsigned> periods;
    int kills = 0;
    int logSwitches = 0;
    int raoSessions = 0;

    int StartEventTimer(unsigned seconds) override {
        periods.push_back(seconds);
        return 1;
    }
    void KillEventTimer() override { ++kills; }
    void SwitchLogFiles() override { ++logSwitches; }
    int OnBeginRAOSessionMsg(TzWParam, TzLParam) override {
        ++raoSessions;
        return 0;
    }
};

// "EList.dbf" records: kind, interval, from, to and the three arguments.
std::string Record(const std::string& kind, const std::string& interval, const std::string& a11 = {},
                   const std::string& a12 = {}, const std::string& a13 = {}, const std::string& from = "00:00:00",
                   const std::string& to = "23:59:59", const std::string& active = "0", const std::string& run = "0") {
    return active + "<>" + run + "<>001<>04/01/11<>09:00<>" + kind + "<>" + interval + "<><>" + from + "<>" + to +
           "<>" + a11 + "<>" + a12 + "<>" + a13 + "<>\r\n";
}

// A program that was not waited for leaves its mark in its own time: look
// for it for a generous while (this checks that it ran, not how fast).
bool AppearsSoon(const fs::path& path) {
    for (int i = 0; i < 3000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(path);
}

class Events : public ::testing::Test {
protected:
    TzProcessStateGuard m_processState;  // first member: restores drives and clocks last
    TzProfileGuard m_profile;  // before the application objects, which write the profile as they go

    void SetUp() override {
        m_root = TzTestFolder("events");
        fs::remove_all(m_root);
        m_kb.emplace(m_root / "C");  // drive C: with the knowledge base KB1
        fs::create_directories(m_root / "E");
        tz::SetDriveMapping('E', (m_root / "E").string());
        tz::SetClock([] { return kApr22; });
        user = std::make_unique<CTzUser>();
        user->SetUserID("U01");
        user->SetUserOpt(0, TZUSR_EVENTS);
        app.m_user = user.get();
        app.m_mgr = &mgr;
        app.SetMainFrame(&frame);
    }
    void TearDown() override {
        app.SetMainFrame(nullptr);
        app.m_user = nullptr;
        m_kb.reset();
        fs::remove_all(m_root);
    }

    fs::path Kb() const { return m_kb->Kb(); }
    void WriteTable(const std::string& text) const { m_kb->Write("EList.dbf", text); }
    // A component on the table, ticked once.
    std::unique_ptr<CTzEvent> TickOnce(const std::string& table) {
        WriteTable(table);
        auto events = std::make_unique<CTzEvent>();
        EXPECT_EQ(events->CheckEvent(kTzEventTimerId, 0), 1);
        return events;
    }

    EventApp app;
    CTzTaskMgr mgr;
    EventFrame frame;
    std::unique_ptr<CTzUser> user;
    std::optional<TzKbBuilder> m_kb;
    fs::path m_root;
};

}  // namespace

TEST_F(Events, TimerPeriodIsTheSmallestIntervalOfTheActiveRecords) {
    struct Case {
        std::string table;
        bool eventsAllowed;
        unsigned period;
    };
    const Case cases[] = {
        {"", true, 1800},
        {Record("LogSwitch", "600") + Record("LogSwitch", "900"), true, 600},
        {Record("LogSwitch", "3600"), true, 1800},
        {Record("LogSwitch", "0") + Record("LogSwitch", "abc") + Record("LogSwitch", "-5"), true, 1800},
        {Record("LogSwitch", "OnDate") + Record("LogSwitch", "60d"), true, 1800},
        {Record("LogSwitch", "60", {}, {}, {}, "00:00:00", "23:59:59", "1"), true, 1800},  // switched off
        {Record("LogSwitch", "60", {}, {}, {}, "00:00:00", "23:59:59", "0", "1"), true, 60},  // held back
        {Record("LogSwitch", "600"), false, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        user->SetUserOpt(TZUSR_EVENTS, c.eventsAllowed ? TZUSR_EVENTS : 0);
        frame.periods.clear();
        WriteTable(c.table);
        CTzEvent events;
        EXPECT_EQ(events.GetPeriod(), c.period);
        EXPECT_EQ(frame.periods, std::vector<unsigned>{c.period});
        EXPECT_TRUE(app.Logged("KXS126 Event Table was loaded."));
    }
    EXPECT_EQ(frame.kills, 8);
}

TEST_F(Events, TicksRunARecordWhenElapsedTimeIsAMultipleOfItsInterval) {
    struct Case {
        unsigned period;
        unsigned interval;
        unsigned ticks;
        std::vector<unsigned> runs;  // the ticks (counted from 1) at which it runs
    };
    const Case cases[] = {
        {600, 600, 4, {1, 2, 3, 4}},
        {600, 900, 9, {3, 6, 9}},
        {1800, 86400, 100, {48, 96}},
        {1700, 86400, 200, {}},  // elapsed wraps before it reaches a day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.period) + "/" + std::to_string(c.interval));
        TzEventRecord record{{"0", "0", "001", "", "", "LogSwitch", std::to_string(c.interval), "", "00:00:00",
                              "23:59:59"}};
        unsigned tickCount = 0;
        std::vector<unsigned> runs;
        for (unsigned tick = 1; tick <= c.ticks; ++tick)
            if (TzEventDue(record, TzEventElapsed(c.period, tickCount), "12:00:00")) runs.push_back(tick);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(Events, TimeWindowsIncludeTheirEndsAndNeverWrapPastMidnight) {
    struct Case {
        std::string from, to, now;
        bool due;
    };
    const Case cases[] = {
        {"08:00:00", "17:00:00", "12:00:00", true},  {"08:00:00", "17:00:00", "08:00:00", true},
        {"08:00:00", "17:00:00", "17:00:00", true},  {"08:00:00", "17:00:00", "07:59:59", false},
        {"08:00:00", "17:00:00", "17:00:01", false}, {"22:00:00", "06:00:00", "23:00:00", false},
        {"22:00:00", "06:00:00", "01:00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + "-" + c.to + " " + c.now);
        TzEventRecord record{{"0", "0", "001", "", "", "LogSwitch", "600", "", c.from, c.to}};
        EXPECT_EQ(TzEventDue(record, 1200, c.now), c.due);
    }
    TzEventRecord heldBack{{"0", "1", "001", "", "", "LogSwitch", "600", "", "00:00:00", "23:59:59"}};
    EXPECT_FALSE(TzEventDue(heldBack, 600, "12:00:00"));
}

TEST_F(Events, BackupFolderIsNamedAfterTheTimeAndTheSource) {
    EXPECT_EQ(TzKbCopyTarget("E:\\Save", "C:\\KB\\KB1\\", kTzBackupPattern, kApr22),
              "E:\\Save\\BkpY11\\M04D22\\H14M30\\C\\KB\\KB1\\");
    EXPECT_EQ(TzKbCopyTarget("E:\\Save", "C:\\KB\\KB1\\", kTzArchivePattern, kApr22),
              "E:\\Save\\ArcY11\\M04D22\\H14M30\\C\\KB\\KB1\\");
    EXPECT_EQ(TzKbCopyTarget("E:\\Save", "KB1\\", kTzBackupPattern, kApr22), "E:\\Save\\BkpY11\\M04D22\\H14M30\\");
    // Only plain name parts of the source: the folder never leaves the target.
    EXPECT_EQ(TzKbCopyTarget("E:\\Save", "C:\\..\\..\\..\\Outside\\", kTzBackupPattern, kApr22),
              "E:\\Save\\BkpY11\\M04D22\\H14M30\\C\\Outside\\");
    EXPECT_EQ(TzKbCopyTarget("E:\\Save", "C:/KB/./../KB1", kTzBackupPattern, kApr22),
              "E:\\Save\\BkpY11\\M04D22\\H14M30\\C\\KB\\KB1\\");
}

TEST_F(Events, TheTreeCopyNeverWritesOrReadsThroughALink) {
    const fs::path outside = m_root / "Outside";
    const fs::path save = m_root / "E" / "Save";
    fs::create_directories(outside / "dir");
    std::ofstream(outside / "victim.txt") << "victim";
    std::ofstream(outside / "secret.txt") << "secret";
    std::ofstream(Kb() / "Topic.htx") << "topic";
    fs::create_directories(Kb() / "Sub");
    std::ofstream(Kb() / "Sub" / "Inner.htx") << "inner";
    fs::create_symlink(outside / "secret.txt", Kb() / "Link.htx");
    fs::create_directories(save);
    fs::create_symlink(outside / "victim.txt", save / "Topic.htx");
    fs::create_symlink(outside / "dir", save / "Sub");

    std::string error;
    std::vector<std::string> refused;
    EXPECT_FALSE(TzCopyTree("C:\\KB1\\", "E:\\Save", error, &refused));
    EXPECT_EQ(refused.size(), 2u);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(TzReadFile(outside / "victim.txt"), "victim");
    EXPECT_TRUE(fs::is_empty(outside / "dir"));
    // The knowledge base's link is copied as a link, not as the bytes it names.
    ASSERT_TRUE(fs::is_symlink(save / "Link.htx"));
    EXPECT_EQ(fs::read_symlink(save / "Link.htx"), outside / "secret.txt");

    // A dated folder that a link in the configured folder takes elsewhere
    // is refused: nothing is written through it.
    fs::create_symlink(outside / "dir", save / "BkpY11");
    EXPECT_FALSE(TzCopyTree("C:\\KB1\\", "E:\\Save\\BkpY11\\M04D22\\", error, nullptr, "E:\\Save"));
    EXPECT_NE(error.find("BkpY11 in the target is a link or no folder"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(outside / "dir"));

    // Without links in the way the copy is whole, and copying again replaces.
    fs::remove(save / "Topic.htx");
    fs::remove(save / "Sub");
    ASSERT_TRUE(TzCopyTree("C:\\KB1\\", "E:\\Save", error)) << error;
    ASSERT_TRUE(TzCopyTree("C:\\KB1\\", "E:\\Save", error)) << error;
    EXPECT_EQ(TzReadFile(save / "Topic.htx"), "topic");
    EXPECT_EQ(TzReadFile(save / "Sub" / "Inner.htx"), "inner");
}

TEST_F(Events, BackupCopiesTheKnowledgeBaseOnceItChanged) {
    fs::copy(fs::path(TZ_SOURCE_DIR) / "samples" / "KB1", Kb(), fs::copy_options::recursive);
    app.m_state = std::make_unique<CTzBSelf>();
    ASSERT_TRUE(app.m_state->SetFlags(0, TZB_CONTENT_MODIFIED));
    const std::string table = Record("RunProcess", "600", "BackupTzB", {}, "E:\\Save");
    auto events = TickOnce(table);

    const fs::path copy = m_root / "E" / "Save" / "BkpY11" / "M04D22" / "H14M30" / "C" / "KB1";
    EXPECT_TRUE(app.Logged("KXS120 Run Copy C:\\KB1\\*.* E:\\Save\\BkpY11\\M04D22\\H14M30\\C\\KB1\\"));
    for (const char* file : {"TzB.PTH", "Garden/HTX/Roses/Roses.htx", "Compost/HTX/Heaps/Heaps.htx", "EList.dbf"})
        EXPECT_EQ(TzReadFile(copy / file), TzReadFile(Kb() / file)) << file;
    EXPECT_FALSE(app.m_state->TestFlags(TZB_CONTENT_MODIFIED));

    fs::remove_all(m_root / "E" / "Save");
    EXPECT_EQ(events->CheckEvent(kTzEventTimerId, 0), 1);  // nothing changed since
    EXPECT_TRUE(app.Logged("KXS120 BackupTzB Not Run."));
    EXPECT_FALSE(fs::exists(m_root / "E" / "Save"));
}

TEST_F(Events, FailedCopyKeepsTheContentModifiedFlag) {
    struct Case {
        const char* kind;
        const char* target;
        const char* error;
    };
    const Case cases[] = {
        {"BackupTzB", "C:\\KB1\\Save", "KXE120 BackupTzB Not Completed: "},  // into itself
        {"BackupTzB", "Q:\\Save", "KXE120 BackupTzB Not Completed: "},      // drive not mapped
        {"ArchiveTzB", "Q:\\Save", "KXE121 ArchiveTzB Not Completed: "},
    };
    std::ofstream(Kb() / "Topic.htx") << "text";
    app.m_state = std::make_unique<CTzBSelf>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_TRUE(app.m_state->SetFlags(0, TZB_CONTENT_MODIFIED));
        TickOnce(Record("RunProcess", "600", c.kind, {}, c.target));
        EXPECT_TRUE(app.LoggedPrefix(c.error));
        EXPECT_TRUE(app.m_state->TestFlags(TZB_CONTENT_MODIFIED));
    }
    EXPECT_FALSE(fs::exists(Kb() / "Save"));
}

TEST_F(Events, ProgramsGetTheirArgumentsAsWrittenWithoutAShell) {
    const fs::path bin = m_root / "C" / "bin";
    fs::create_directories(bin);
    const fs::path script = bin / "argv.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/$(basename \"$0\").out\"\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                             "mv \"$out.tmp\" \"$out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    fs::copy_file(script, bin / "gen.sh");

    TickOnce(Record("RunProcess", "600", "General", "C:\\bin\\argv.sh one \"two words\" ;rm -rf $(id) `x` | y") +
             Record("RunProcess", "600", "GenBackup", "C:\\bin\\gen.sh", "E:\\Save; touch oops"));
    ASSERT_TRUE(AppearsSoon(bin / "argv.sh.out"));
    EXPECT_EQ(TzReadFile(bin / "argv.sh.out"), "one\ntwo words\n;rm\n-rf\n$(id)\n`x`\n|\ny\n");
    EXPECT_TRUE(app.Logged("KXS122 Run Process 'C:\\bin\\argv.sh one \"two words\" ;rm -rf $(id) `x` | y'"));
    ASSERT_TRUE(AppearsSoon(bin / "gen.sh.out"));
    EXPECT_EQ(TzReadFile(bin / "gen.sh.out"), "E:\\Save; touch oops\n\\BkpY11\\M04D22\\H14M30\\\n");
    EXPECT_TRUE(app.Logged("KXS124 Run Process 'C:\\bin\\gen.sh' to 'E:\\Save; touch oops'"));
}

TEST_F(Events, ReminderReachesTheStatusMonitor) {
    TzHeadlessMsgWindows windows;
    TzMsgWindowFactory* previous = TzSetMsgWindowFactory(&windows);
    TickOnce(Record("ShowReminder", "600", "Water", "the roses") + Record("LogReminder", "600", "Call", "Ann"));
    EXPECT_TRUE(app.Logged("KXS123 Reminder Event was displayed."));
    EXPECT_TRUE(app.Logged("KXS123 Reminder: Call Ann."));
    ASSERT_TRUE(windows.WaitFor([](const auto& w) { return !w.empty() && w[0].textsShown >= 1; }, 60000));
    EXPECT_EQ(windows.Windows()[0].templateId, IDD_TZ_REMINDER);
    EXPECT_EQ(windows.Windows()[0].text, "At 11:04:22 14:30:00 Reminder: Water the roses ");
    EXPECT_EQ(mgr.GetCount(), 1u);

    mgr.StopThreads();  // the user closes the program
    EXPECT_EQ(mgr.GetCount(), 0u);
    TzSetMsgWindowFactory(previous);
}

TEST_F(Events, EachKindReachesItsService) {
    user->SetUserOpt(0, TZUSR_SLEEP_MODE);
    TickOnce(Record("RunProcess", "600", "LocalTzBBackup") + Record("runprocess", "600", "remotetzbbackup") +
             Record("StartSleep", "600") + Record("StopSleep", "600") + Record("StartRAOClient", "600") +
             Record("LogSwitch", "600") + Record("RunProcess", "600", "Other") + Record("Unknown", "600"));
    EXPECT_EQ(app.m_calls, (std::vector<std::string>{"RunBackup 2", "RunBackup 4", "TzBDLL15 RunSleepMode",
                                                     "TzBDLL15 StopSleepMode"}));
    EXPECT_EQ(frame.raoSessions, 1);  // no parameter object: the session is begun
    EXPECT_TRUE(app.Logged("KXS127 Attempt to start RAOClient."));
    EXPECT_EQ(frame.logSwitches, 1);
    EXPECT_TRUE(fs::exists(Kb() / "USR" / "U01" / "Focus.bin"));

    app.m_calls.clear();
    user->SetUserOpt(TZUSR_SLEEP_MODE, 0);
    TickOnce(Record("StartSleep", "600"));
    EXPECT_TRUE(app.m_calls.empty());
}

TEST_F(Events, TicksAreIgnoredWithoutTheFrameTheTimerOrAUserAllowingEvents) {
    WriteTable(Record("LogReminder", "600", "Call", "Ann"));
    CTzEvent events;
    EXPECT_EQ(events.CheckEvent(kTzEventTimerId + 1, 0), 0);
    user->SetUserOpt(TZUSR_EVENTS, 0);
    EXPECT_EQ(events.CheckEvent(kTzEventTimerId, 0), 0);
    user->SetUserOpt(0, TZUSR_EVENTS);
    app.SetMainFrame(nullptr);
    EXPECT_EQ(events.CheckEvent(kTzEventTimerId, 0), 0);
    EXPECT_EQ(events.GetTickCount(), 0u);
    EXPECT_FALSE(app.Logged("KXS123 Reminder: Call Ann."));
}

TEST_F(Events, StatusTextCountsRecordsAndActiveOnes) {
    WriteTable("");
    CTzEvent empty;
    std::string text;
    EXPECT_TRUE(empty.GetStatusText(text));
    EXPECT_EQ(text, "KXS125 Event List is empty.\n");
    EXPECT_EQ(empty.CheckEvent(kTzEventTimerId, 0), 0);

    WriteTable(Record("LogSwitch", "600") + Record("LogSwitch", "600", {}, {}, {}, "00:00:00", "23:59:59", "1"));
    CTzEvent events;
    events.GetStatusText(text);
    EXPECT_EQ(text, "KXS125 Event List has 2 entries: with 1 active.\n");
}
