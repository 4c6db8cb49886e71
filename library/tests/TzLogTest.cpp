// The daily log against real files in a private home folder, with the wall
// clock and tick count set by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "ScriptedAnswerer.h"
#include "TzTestApp.h"
#include "TzTestFiles.h"
#include "tz/kb/TzLog.h"
#include "tz/platform/Clock.h"

namespace fs = std::filesystem;

namespace {

std::time_t At(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

void SetNow(std::time_t t) {
    tz::SetClock([t] { return t; });
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::path(std::getenv("HOME")) / "LogTest";
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        app.m_baseDir = "C:\\LogTest\\";
        SetNow(At(2026, 12, 13, 10, 0, 0));
    }
    void TearDown() override {
        tz::SetClock({});
        tz::SetTickSource({});
    }
    std::string Day(const char* name = "KB261213.LOG") const { return TzReadFile(m_dir / name); }
    bool Has(const std::string& text, const char* name = "KB261213.LOG") const {
        return Day(name).find(": " + text) != std::string::npos;
    }

    fs::path m_dir;
    CTzTestApp app;
    TzScriptedAnswerer boxes;
};

TEST_F(LogTest, LevelRules) {
    struct Case {
        const char* name;
        uint32_t appOptions;
        int msgLevel;
        int trap1, trap5;
        bool loggingOn;
        int level;
        bool written;
    };
    const Case cases[] = {
        {"level 0 by default", 0, 3, 0, 0, true, 0, true},
        {"level 3 by default", 0, 3, 0, 0, true, 3, true},
        {"level 4 above the message level", 0, 3, 0, 0, true, 4, false},
        {"level 5 by default", 0, 3, 0, 0, true, 5, false},
        {"level 10 trapped in group 1", 0, 3, 10, 0, true, 10, true},
        {"level 41 trapped in group 2", 0, 3, 0, 41, true, 41, true},
        {"level 20 under a raised level", 0, 20, 0, 0, true, 20, true},
        {"level 0 with logging off", 0, 3, 0, 0, false, 0, true},
        {"level 3 with logging off", 0, 3, 0, 0, false, 3, false},
        {"level 10 trapped with logging off", 0, 3, 10, 0, false, 10, false},
        {"production: level 80", TZOPT_PRODUCTION, 3, 0, 0, true, 80, true},
        {"production: level -1", TZOPT_PRODUCTION, 3, 0, 0, true, -1, true},
        {"production: level 70", TZOPT_PRODUCTION, 3, 0, 0, true, 70, false},
        {"no production: level 80", 0, 3, 0, 0, true, 80, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.m_options = c.appOptions;
        app.WriteProfileInt("TzBLog", "LogOptions", int(TZLOG_LOGGING));  // the last case may have stored another
        CTzLog log;
        log.SetMsgLevel(c.msgLevel);
        log.SetTrapGroup1(c.trap1, 0, 0, 0);
        log.SetTrapGroup2(0, 0, 0, c.trap5);
        if (!c.loggingOn) log.SetOptions(TZLOG_LOGGING, 0);
        const uint32_t events = log.GetEventCount();
        const std::string text = "KKT" + std::to_string(100 + n++) + " " + c.name;
        log.Write(text, c.level);
        log.Flush();
        EXPECT_EQ(log.GetEventCount(), events + 1);
        EXPECT_EQ(Has(text), c.written);
        // Asked ahead, the log drops exactly the lines Write leaves out and
        // counts a dropped one as Write would.
        EXPECT_EQ(log.DropsLine(c.level), !c.written);
        EXPECT_EQ(log.GetEventCount(), events + (c.written ? 1 : 2));
    }
}

TEST_F(LogTest, TracedAndErrorLinesAreNeverDropped) {
    app.WriteProfileInt("TzBLog", "LogOptions", int(TZLOG_LOGGING));
    CTzLog log;
    EXPECT_TRUE(log.DropsLine(48));
    EXPECT_FALSE(log.DropsLine(2));
    log.StartTrace();
    const uint32_t events = log.GetEventCount();
    EXPECT_FALSE(log.DropsLine(48));
    EXPECT_EQ(log.GetEventCount(), events);
}

TEST_F(LogTest, ErrorIsMarkedAndSwitchesWriteAllOn) {
    CTzLog log;
    ASSERT_FALSE(log.TestOptions(TZLOG_WRITE_ALL));
    log.Write("KKE101 Something broke", 2);
    log.Write("ab", 2);  // too short to carry a mark
    log.Flush();
    EXPECT_TRUE(log.TestOptions(TZLOG_WRITE_ALL));
    EXPECT_EQ(log.GetErrorCount(), 2u);
    const std::string t = "\n10:00:00 12/13/26: ";
    EXPECT_NE(Day().find(t + "KKS121 CTzLog Start WriteAll." + t + "KKE101*Something broke" + t + "ab"),
              std::string::npos)
        << Day();
    EXPECT_EQ(Day().find("CTzLog Start WriteAll.", Day().find("KKE101")), std::string::npos);  // announced once
}

// The day's file has a byte bound, counted with what the file held when it
// was opened: past it only errors are written, and that is said once.
TEST_F(LogTest, PastTheDaysBoundOnlyErrorsAreWrittenAndThatIsSaidOnce) {
    TzWriteFile(m_dir / "KB261213.LOG", std::string(900, 'x'));  // an earlier run of the day
    CTzLog log;
    log.Write("KKT301 fits", 3);
    log.Flush();
    log.SetMaxDayBytes(fs::file_size(m_dir / "KB261213.LOG"));  // what the earlier run and this one wrote
    for (int i = 0; i < 50; ++i) log.Write("KKT302 past the bound " + std::to_string(i), 3);
    log.Write("KKE303 an error", 2);
    log.Write("KKT304 past the bound", 0);
    log.Write("KKE305 another error", 2);
    log.Flush();
    const std::string day = Day();
    EXPECT_TRUE(Has("KKT301 fits"));
    EXPECT_EQ(day.find("KKT302"), std::string::npos);
    EXPECT_EQ(day.find("KKT304"), std::string::npos);
    EXPECT_TRUE(Has("KKE303*an error"));
    EXPECT_TRUE(Has("KKE305*another error"));
    size_t told = 0;
    for (size_t at = day.find("KKS123"); at != std::string::npos; at = day.find("KKS123", at + 1)) ++told;
    EXPECT_EQ(told, 1u) << day;
    EXPECT_LT(day.size(), 1200u);
    // The next day's file starts empty and takes ordinary lines again.
    SetNow(At(2026, 12, 14, 0, 0, 1));
    log.LogSwitch();
    log.Write("KKT306 a new day", 3);
    log.Flush();
    EXPECT_TRUE(Has("KKT306 a new day", "KB261214.LOG"));
}

// A caller asks before it builds a line: past the bound the answer is no
// for all but errors, and the bound is told once even when no line follows.
TEST_F(LogTest, PastTheDaysBoundOnlyErrorsAreAskedFor) {
    CTzLog log;
    log.Write("KKT311 fits", 3);
    log.Flush();
    EXPECT_FALSE(log.DropsLine(3));
    log.SetMaxDayBytes(fs::file_size(m_dir / "KB261213.LOG"));
    const uint32_t events = log.GetEventCount();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(log.DropsLine(3));
        EXPECT_TRUE(log.DropsLine(0));
        EXPECT_FALSE(log.DropsLine(2));
    }
    EXPECT_EQ(log.GetEventCount(), events + 6);  // the lines not built are counted
    log.Flush();
    const std::string day = Day();
    size_t told = 0;
    for (size_t at = day.find("KKS123"); at != std::string::npos; at = day.find("KKS123", at + 1)) ++told;
    EXPECT_EQ(told, 1u) << day;
}

TEST_F(LogTest, LinesReachTheFileWithinTheFlushDelay) {
    uint64_t tick = 1000;
    tz::SetTickSource([&tick] { return tick; });
    CTzLog log;
    log.Write("KKS101 first", 0);
    log.FlushIfDue();
    EXPECT_FALSE(Has("KKS101 first")) << "not due yet";
    tick += CTzLog::kFlushDelayMs;
    log.FlushIfDue();
    EXPECT_TRUE(Has("KKS101 first"));
    // A steady writer flushes by itself once its oldest line is due.
    log.Write("KKS102 second", 0);
    tick += CTzLog::kFlushDelayMs;
    log.Write("KKS103 third", 0);
    EXPECT_TRUE(Has("KKS103 third"));
}

// A box that stays open until the check holds (or a minute has passed), as
// a start-up question stays open until the user answers.
class BoxOpenUntil : public TzMessageBoxHandler {
public:
    explicit BoxOpenUntil(std::function<bool()> check)
        : m_check(std::move(check)), m_previous(TzSetMessageBoxHandler(this)) {}
    ~BoxOpenUntil() override { TzSetMessageBoxHandler(m_previous); }
    int Show(const std::string&, const std::string&, unsigned) override {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(held = m_check()) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return IDOK;
    }
    bool held = false;

private:
    std::function<bool()> m_check;
    TzMessageBoxHandler* m_previous;
};

TEST_F(LogTest, ALineReachesTheFileWhileItsWriterWaitsInABox) {
    CTzLog log;
    log.Write("KKS104 written before the box", 3);
    BoxOpenUntil box([this] { return Has("KKS104 written before the box"); });
    TzMessageBox("KKS104 Answer me later?", MB_YESNO);
    EXPECT_TRUE(box.held) << "the line was not on disk while the box was open";
}

TEST_F(LogTest, SettingsAreLimitedStoredAndAnnounced) {
    CTzLog log;
    log.SetMsgLevel(99);
    log.Flush();
    EXPECT_EQ(log.GetMsgLevel(), 60);
    EXPECT_EQ(app.GetProfileInt("TzBLog", "MsgLevel", 0), 60);
    EXPECT_TRUE(Has("TZP112 CTzLog Set Msg Level to 60."));

    log.SetTrapGroup1(70, 5, 0, 0);
    int a, b, c, d;
    log.GetTrapGroup1(a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{0, 5, 0, 0}));
    EXPECT_EQ(app.GetProfileInt("TzBLog", "LogTrapGrp1", -1), 5 << 8);

    app.m_options = TZOPT_SUPPORT | TZOPT_PRODUCTION;
    log.SetMsgLevel(99);
    EXPECT_EQ(log.GetMsgLevel(), 99);
    log.SetTrapGroup2(1, 2, 3, 70);
    log.GetTrapGroup2(a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{1, 2, 3, 70}));
    EXPECT_EQ(app.GetProfileInt("TzBLog", "LogTrapGrp2", -1), 1 | 2 << 8 | 3 << 16 | 70 << 24);

    app.m_options = 0;
    log.ResetLevels();
    log.Flush();
    EXPECT_EQ(log.GetMsgLevel(), 3);
    log.GetTrapGroup1(a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{10, 0, 0, 0}));
    const std::string day = Day();
    EXPECT_LT(day.find("Set Msg Level to 1."), day.find("Set Msg Level to 3."));

    // A new log reads what was stored.
    CTzLog again;
    EXPECT_EQ(again.GetMsgLevel(), 3);
    again.GetTrapGroup1(a, b, c, d);
    EXPECT_EQ(a, 10);
}

TEST_F(LogTest, OptionWordFromProfileAndMirroredToApplication) {
    app.WriteProfileInt("TzBLog", "LogOptions", int(TZLOG_LOGGING | TZLOG_WRITE_ALL | TZLOG_TRACE_AT_END | TZLOG_NET));
    {
        CTzLog log;
        EXPECT_TRUE(log.TestOptions(TZLOG_NET));
        EXPECT_FALSE(log.TestOptions(TZLOG_WRITE_ALL | TZLOG_TRACE_AT_END));
        EXPECT_TRUE(log.IsLogging());
        EXPECT_TRUE(app.m_options & TZOPT_NET_LOG);
        log.SetOptions(TZLOG_NET, 0);
        EXPECT_FALSE(app.m_options & TZOPT_NET_LOG);
        EXPECT_EQ(app.GetProfileInt("TzBLog", "LogOptions", -1), int(TZLOG_LOGGING));
        log.StopLogging();
        EXPECT_FALSE(log.IsLogging());
    }
    EXPECT_EQ(app.GetProfileInt("TzBLog", "LogOptions", -1), 0);
    EXPECT_TRUE(Has("TzS109 CTzLog Stop Logging."));

    // A log that does not log at start writes nothing, not even level 0.
    CTzLog quiet;
    quiet.Write("KKT150 Unseen", 0);
    EXPECT_FALSE(Has("KKT150 Unseen"));
    EXPECT_EQ(quiet.GetEventCount(), 1u);
}

TEST_F(LogTest, SwitchKeepsTheDayAndMovesOnAtMidnight) {
    uint64_t tick = 1000;
    tz::SetTickSource([&] { return tick; });
    SetNow(At(2026, 12, 13, 23, 59, 30));
    CTzLog log;
    log.Write("KKT200 Before midnight", 3);
    log.LogSwitch();  // same day: same file, no empty line, no run time
    log.Write("KKT201 Still the same day", 3);

    tick += 12005;
    SetNow(At(2026, 12, 14, 0, 0, 10));
    log.Write("KKT202 Written to the open file", 3);
    log.LogSwitch();
    log.Write("KKT203 After midnight", 3);
    log.Flush();

    const std::string a = "\n23:59:30 12/13/26: ", b = "\n00:00:10 12/14/26: ";
    EXPECT_EQ(Day("KB261213.LOG"),
              "\n" + a + "KKS102 CTzLog Start Logging." + a + "KKT200 Before midnight" + a +
                  "KKS997 Log events = 2, report = 2, errors = 0." + a + "KKT201 Still the same day" + b +
                  "KKT202 Written to the open file" + b + "KKS997 Log events = 5, report = 5, errors = 0." + b +
                  "KKS999 WinVLO total run time was 12.005 seconds" + b + "KKS999 WinVLO Log Switch is starting");
    EXPECT_EQ(Day("KB261214.LOG"), "\n" + b + "KKS101 WinVLO Log Switch is complete" + b +
                                       "KKS997 Log events = 9, report = 9, errors = 0." + b + "KKT203 After midnight");
}

TEST_F(LogTest, RunTimeHasThreeDecimals) {
    const std::pair<uint64_t, const char*> cases[] = {{12005, "12.005"}, {65, "0.065"}, {3000, "3.000"}, {999, "0.999"}};
    int day = 1;
    uint64_t tick = 0;
    tz::SetTickSource([&] { return tick; });
    for (auto [ms, text] : cases) {
        tick = 500;
        SetNow(At(2026, 3, day, 12, 0, 0));
        CTzLog log;
        tick += ms;
        SetNow(At(2026, 3, ++day, 12, 0, 0));
        log.LogSwitch();
        log.Flush();
        char name[32];
        std::snprintf(name, sizeof name, "KB2603%02d.LOG", day - 1);
        EXPECT_TRUE(Has(std::string("KKS999 WinVLO total run time was ") + text + " seconds", name)) << Day(name);
    }
}

// A second thread takes the log's lock and keeps it until told to let go.
class LockHolder {
public:
    explicit LockHolder(CTzLog& log) : m_log(log) {
        m_thread = std::thread([this] {
            m_log.TzLock();
            Signal(m_held);
            Await(m_release);
            m_log.TzUnLock();
            Signal(m_released);
        });
        Await(m_held);
    }
    ~LockHolder() {
        Release();
        m_thread.join();
    }
    void Release() {
        Signal(m_release);
        Await(m_released);
    }

private:
    void Signal(bool& flag) {
        std::lock_guard lock(m_mutex);
        flag = true;
        m_cv.notify_all();
    }
    void Await(bool& flag) {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [&] { return flag; });
    }
    CTzLog& m_log;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_held = false, m_release = false, m_released = false;
    std::thread m_thread;
};

const char kAsk[] = "KKS162 TzLog::TzLock Timeout - continue wait?";

TEST_F(LogTest, LockTimeOutYesWaitsAgainNoSuspends) {
    CTzLog log;
    log.SetLockWaits(20, 20);
    log.StartTrace();
    log.Write("KKT300 Before the stall", 3);
    const uint32_t events = log.GetEventCount();
    {
        LockHolder holder(log);
        boxes.Answer(IDYES);
        boxes.Answer(IDNO);
        log.Write("KKT301 Blocked", 3);
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kAsk, kAsk, "KKS162 CTzLog::TzLock Timeout."}));
        EXPECT_EQ(boxes.Boxes()[0].style, MB_YESNO | MB_ICONQUESTION);
        EXPECT_TRUE(log.IsSuspended());
    }
    // Suspended for good: nothing is counted or written, and the trace is
    // not written out without the lock.
    log.Write("KKT302 After the stall", 0);
    log.LogSwitch();
    EXPECT_FALSE(log.FlushTrace());
    log.Flush();
    EXPECT_EQ(log.GetEventCount(), events);
    EXPECT_FALSE(Has("KKT301 Blocked"));
    EXPECT_FALSE(Has("KKT302 After the stall"));
    EXPECT_FALSE(fs::exists(m_dir / "TR261213.LOG"));
    EXPECT_EQ(boxes.Texts().size(), 3u);
}

// Answers the first question with Yes after the holder has let go.
class ReleasingAnswerer : public TzScriptedAnswerer {
public:
    LockHolder* holder = nullptr;
    int Show(const std::string& text, const std::string& caption, unsigned style) override {
        int answer = TzScriptedAnswerer::Show(text, caption, style);
        if (holder) std::exchange(holder, nullptr)->Release();
        return answer;
    }
};

TEST_F(LogTest, LockObtainedAfterYesWritesTheLineAndTheTrace) {
    ReleasingAnswerer answerer;
    CTzLog log;
    log.SetLockWaits(20, 20);
    log.StartTrace();
    log.Write("KKT310 Before the stall", 30);  // filtered from the day's file, kept in the trace
    {
        LockHolder holder(log);
        answerer.holder = &holder;
        answerer.Answer(IDYES);
        log.Write("KKT311 Waited for", 3);
        EXPECT_EQ(answerer.Texts(), std::vector<std::string>{kAsk});
    }
    EXPECT_FALSE(log.IsSuspended());
    log.Flush();
    EXPECT_TRUE(Has("KKT311 Waited for"));
    EXPECT_FALSE(Has("KKT310 Before the stall"));
    EXPECT_TRUE(Has("KKT310 Before the stall", "TR261213.LOG"));
}

TEST_F(LogTest, WritersOnManyThreadsLoseNoLine) {
    CTzLog log;
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i) log.Write("KKT" + std::to_string(t) + "00 line " + std::to_string(i), 3);
        });
    for (auto& th : threads) th.join();
    log.Flush();
    std::istringstream in(Day());
    std::string line;
    int count = 0;
    const std::regex form(R"(10:00:00 12/13/26: KKT[0-3]00 line \d+)");
    while (std::getline(in, line))
        if (line.find("KKT") != std::string::npos) {
            EXPECT_TRUE(std::regex_match(line, form)) << line;
            ++count;
        }
    EXPECT_EQ(count, kThreads * kLines);
    EXPECT_EQ(log.GetReportCount(), uint32_t(kThreads * kLines + 1));
}

TEST_F(LogTest, TimingLevelCountsAndStatus) {
    app.m_options = TZOPT_PRODUCTION;
    CTzLog log;
    log.WriteTiming("S", "StoreFileList", 5);
    log.WriteTiming("E", "StoreFileList", 3);
    log.Write("KKT400 x", 5);
    log.Flush();
    EXPECT_TRUE(std::regex_search(Day(), std::regex(R"(: E \d+ \d+ StoreFileList)")));
    EXPECT_FALSE(std::regex_search(Day(), std::regex(R"(: S \d+ \d+ StoreFileList)")));
    std::string counts;
    log.GetLevelCounts(counts);
    EXPECT_EQ(counts, "  0 =        1\r\n  3 =        1\r\n  5 =        2\r\n");
    std::string status;
    log.GetStatus(status);
    EXPECT_EQ(status, "KKS997 Log events = 4, report = 2, errors = 0.");
}

TEST_F(LogTest, ApplicationLinesReachAWiredLogAndAreStillRecorded) {
    CTzLog log;
    app.LogMsg("KKS400 before wiring", 0);
    app.m_log = &log;
    app.LogMsg("KKS401 through the application", 0);
    app.LogTiming("E", "StoreFileList", 0);
    app.m_log = nullptr;
    log.Flush();
    EXPECT_FALSE(Has("KKS400 before wiring"));
    EXPECT_TRUE(Has("KKS401 through the application"));
    EXPECT_TRUE(std::regex_search(Day(), std::regex(R"(: E \d+ \d+ StoreFileList)")));
    EXPECT_TRUE(app.Logged("KKS400 before wiring"));
    EXPECT_TRUE(app.Logged("KKS401 through the application"));
    EXPECT_TRUE(app.Logged("E StoreFileList"));
}

TEST_F(LogTest, FolderThatCannotBeOpenedIsReportedAndTheTraceStillFills) {
    const fs::path missing = fs::path(std::getenv("HOME")) / "Missing";
    fs::remove_all(missing);
    app.m_baseDir = "C:\\Missing\\";
    app.m_options = TZOPT_TEST;  // starts the trace
    CTzLog log;
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, "Error opening file C:\\Missing\\KB261213.LOG");
    EXPECT_EQ(boxes.Boxes()[0].style & MB_ICONMASK, MB_ICONSTOP);
    log.Write("KKT500 Dropped", 0);
    EXPECT_EQ(log.GetReportCount(), 0u);
    fs::create_directories(missing);
    EXPECT_TRUE(log.FlushTrace());
    EXPECT_NE(TzReadFile(missing / "TR261213.LOG").find(": KKT500 Dropped"),
              std::string::npos);
}

}  // namespace
